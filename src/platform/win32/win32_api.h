#pragma once
// The real Windows calls, free of Qt so that the cross compiler checks them on every test run.
// Handles travel as integers; texts as UTF-16 (wchar_t on Windows).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dorzan::win32 {

struct TopWindow {
    std::uintptr_t handle = 0;
    std::wstring title;
    bool visible = false, iconic = false;
    int client_left = 0, client_top = 0, client_width = 0, client_height = 0;
    bool failed = false;
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Top-level windows in z-order, frontmost first; false when the enumeration itself failed.
bool list_windows(std::vector<TopWindow>& out);
// Screen pixels as BGRA into width*height*4 bytes at `bgra`; false on failure. Each thread keeps
// its DIB sections (one per size, a few sizes) for the next grab.
bool grab(int left, int top, int width, int height, unsigned char* bgra);
std::uintptr_t foreground_window();
std::uint32_t window_process(std::uintptr_t hwnd);  // 0 when unknown
void flash(std::uintptr_t hwnd);
// Makes owner the window's owner; true when the owner reads back. `error` takes a failure's text.
bool set_owner(std::uintptr_t hwnd, std::uintptr_t owner, std::wstring* error);
bool work_area(Rect& out);
void dark_title(std::uintptr_t hwnd, bool dark, std::uint32_t caption, std::uint32_t text,
                std::uint32_t border);
bool has_compositor();
void enable_dpi_awareness();
void set_hidden_attribute(const wchar_t* path);
bool play_wav_async(const wchar_t* path);
bool shell_open(const wchar_t* link);
void no_activate(std::uintptr_t hwnd);
// The game overlay's calls.
// Layered, tool and no-activate styles; WS_EX_TRANSPARENT with `on` (the mouse passes through).
void click_through(std::uintptr_t hwnd, bool on);
std::wstring window_title(std::uintptr_t hwnd);
bool window_origin(std::uintptr_t hwnd, int& x, int& y);  // GetWindowRect's left and top

// Puts premultiplied BGRA pixels on a layered window with UpdateLayeredWindow; every handle it
// makes is released, also on failure.
class OvlLayer {
  public:
    bool push(std::uintptr_t hwnd, const unsigned char* bgra, int w, int h, int x, int y,
              std::wstring* error);
};

// RegisterHotKey (Ctrl+Shift+G, no repeat) and a GetMessageW loop on the calling thread. `arm`
// receives the loop's wake-up (WM_QUIT to this thread) and answers false when stopping came first.
void hotkey_loop(const std::function<void(const char*)>& note,
                 const std::function<bool(std::function<void()>)>& arm);

// Appends bytes with one write to a file opened for appending only, so concurrent writers never mix.
bool append_bytes(const wchar_t* path, const char* data, unsigned long size);

}  // namespace dorzan::win32
