#pragma once
// Win32 calls of the desktop toasts, free of Qt so that the cross compiler checks them.
#include <cstdint>
#include <string>

namespace dorzan::win32 {

// Adds WS_EX_NOACTIVATE and WS_EX_TOOLWINDOW, then gives the foreground back to `before` when
// something else took it. `before` 0 leaves the foreground alone.
void toast_no_focus(std::uintptr_t hwnd, std::uintptr_t before);

// Drops WS_EX_NOACTIVATE (WS_EX_TOOLWINDOW stays) and re-applies topmost without activating, so that
// clicks reach the toast. Reports the extended style before and after; false with `error` on failure.
bool toast_allow_click(std::uintptr_t hwnd, std::uint64_t& style_before, std::uint64_t& style_after,
                       std::wstring* error);

// Topmost at (x, y), shown, without activating.
void toast_topmost_at(std::uintptr_t hwnd, int x, int y);

}  // namespace dorzan::win32
