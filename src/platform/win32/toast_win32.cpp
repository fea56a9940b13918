/*
 * Adjusts the extended style and stacking of a toast window that already exists. toast_no_focus
 * marks it as not to be activated and gives the foreground back to the earlier window if that lost
 * it. toast_allow_click lifts the mark again, so that a click can activate the toast, and
 * toast_topmost_at places and shows it without activating it.
 */
#include "platform/win32/toast_win32.h"

#include <windows.h>

namespace dorzan::win32 {

namespace {
HWND as_hwnd(std::uintptr_t h) {
    return reinterpret_cast<HWND>(h);
}

std::wstring error_text(DWORD code) {
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring out = n && buf ? std::wstring(buf, n) : L"error " + std::to_wstring(code);
    if (buf) LocalFree(buf);
    while (!out.empty() && (out.back() == L'\n' || out.back() == L'\r')) out.pop_back();
    return out;
}
}  // namespace

void toast_no_focus(std::uintptr_t hwnd, std::uintptr_t before) {
    const HWND h = as_hwnd(hwnd);
    if (!h) return;
    const LONG_PTR ex = GetWindowLongPtrW(h, GWL_EXSTYLE);
    SetWindowLongPtrW(h, GWL_EXSTYLE, ex | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
    if (before && GetForegroundWindow() != as_hwnd(before)) SetForegroundWindow(as_hwnd(before));
}

bool toast_allow_click(std::uintptr_t hwnd, std::uint64_t& style_before, std::uint64_t& style_after,
                       std::wstring* error) {
    const HWND h = as_hwnd(hwnd);
    if (!h || !IsWindow(h)) {
        if (error) *error = L"no window";
        return false;
    }
    // SetWindowLongPtrW returns the previous style, which may itself be 0, so only a 0 together
    // with a newly set error means failure.
    SetLastError(0);
    const LONG_PTR ex = GetWindowLongPtrW(h, GWL_EXSTYLE);
    // A style of 0x08000080 becomes 0x80: the no-activate bit goes and the tool-window bit stays.
    const LONG_PTR now = (ex & ~static_cast<LONG_PTR>(WS_EX_NOACTIVATE)) | WS_EX_TOOLWINDOW;
    if (!SetWindowLongPtrW(h, GWL_EXSTYLE, now) && GetLastError() != 0) {
        if (error) *error = error_text(GetLastError());
        return false;
    }
    // SWP_FRAMECHANGED makes the window apply the changed style; the position and size zeros are
    // ignored.
    if (!SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0,
                      SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED)) {
        if (error) *error = error_text(GetLastError());
        return false;
    }
    // Both are written only on success, and the second is read back to show what the window really
    // has.
    style_before = static_cast<std::uint64_t>(ex);
    style_after = static_cast<std::uint64_t>(GetWindowLongPtrW(h, GWL_EXSTYLE));
    return true;
}

void toast_topmost_at(std::uintptr_t hwnd, int x, int y) {
    if (hwnd)
        SetWindowPos(as_hwnd(hwnd), HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

}  // namespace dorzan::win32
