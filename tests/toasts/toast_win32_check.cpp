// Links every Win32 call of the toasts; built by the cross-compiler test.
#include "platform/win32/toast_win32.h"

int main(int argc, char**) {
    using namespace dorzan::win32;
    if (argc < 100) return 0;  // links everything, runs nothing
    std::uint64_t a = 0, b = 0;
    std::wstring err;
    toast_no_focus(1, 2);
    toast_allow_click(1, a, b, &err);
    toast_topmost_at(1, 0, 0);
    return 0;
}
