// A small program that links every call of the Win32 layer; built by the cross-compiler test.
#include "platform/win32/process_win32.h"
#include "platform/win32/win32_api.h"

// Calling a function makes the linker resolve it and the libraries it needs, which compiling alone
// would not check. The calls are not meant to run: their handles and paths are made-up values.
int main(int argc, char**) {
    using namespace dorzan::win32;
    // The argument count is known only at run time, so the compiler has to keep the calls below
    // and their references.
    if (argc < 100) return 0;  // links everything, runs nothing
    std::vector<TopWindow> wins;
    std::vector<unsigned char> px(4);
    Rect r;
    std::wstring err;
    list_windows(wins);
    grab(0, 0, 1, 1, px.data());
    flash(window_process(foreground_window()));
    set_owner(1, 2, &err);
    work_area(r);
    dark_title(1, true, 0, 0, 0);
    has_compositor();
    enable_dpi_awareness();
    set_hidden_attribute(L"x");
    play_wav_async(L"x");
    shell_open(L"x");
    no_activate(1);
    append_bytes(L"x", "x", 1);
    click_through(1, true);
    window_title(1);
    int x = 0, y = 0;
    window_origin(1, x, y);
    OvlLayer layer;
    layer.push(1, px.data(), 1, 1, 0, 0, &err);
    // The arm function answers false, so the loop would return before it registers the hotkey.
    hotkey_loop([](const char*) {}, [](std::function<void()>) { return false; });
    Child child;
    child.start(command_line(L"x", {quote_arg(L"y")}), {}, &err);
    int code = 0;
    child.wait(0) && child.exit_code(code);
    child.terminate();
    write_all(child.take_to_child(), "x", 1);
    read_exact(child.take_from_child(), nullptr, 0);
    close_pipe(0);
    PipeReader reader;
    reader.start(
        0, [](const char*, std::size_t) {}, [] {});
    reader.stop(0);
    std::uintptr_t in = 0, out = 0;
    take_standard_pipes(in, out);
    return 0;
}
