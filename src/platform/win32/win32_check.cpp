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
    return 0;
}
