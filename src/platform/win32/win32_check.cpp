// A small program that links every call of the Win32 layer; built by the cross-compiler test.
#include "platform/win32/win32_api.h"

int main(int argc, char**) {
    using namespace dorzan::win32;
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
    hotkey_loop([](const char*) {}, [](std::function<void()>) { return false; });
    return 0;
}
