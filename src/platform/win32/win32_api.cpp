/*
 * Wraps the Win32 calls for windows, screen pixels, sound, files and hotkeys in plain functions
 * that take handles as integers and answer with values, booleans or error text. The window
 * functions act on the handle they are given and keep nothing between calls. Screen grabs are
 * different: each thread holds a small cache of bitmaps keyed by size, so repeated grabs of one
 * size skip the GDI setup. The hotkey loop blocks its thread until a quit message arrives, and the
 * wake-up it hands out posts that message.
 */
#include "platform/win32/win32_api.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <dwmapi.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <windows.h>

#include <cstring>
#include <cwchar>

namespace dorzan::win32 {

namespace {

HWND as_hwnd(std::uintptr_t h) {
    return reinterpret_cast<HWND>(h);
}

// Call it right after the failing call, since a later API call may replace the thread's error
// code. The buffer starts zeroed, so a code without a system text still gives the number.
std::wstring last_error_text() {
    const DWORD code = GetLastError();
    wchar_t buf[256] = {0};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf, 255,
                   nullptr);
    return L"오류 " + std::to_wstring(code) + L" " + buf;
}

// EnumWindows hands the vector through as the LPARAM. Each window adds one entry, even one whose
// geometry can't be read: that one is marked failed and keeps its zero position and size.
BOOL CALLBACK collect(HWND hwnd, LPARAM param) {
    auto* out = reinterpret_cast<std::vector<TopWindow>*>(param);
    TopWindow w;
    w.handle = reinterpret_cast<std::uintptr_t>(hwnd);
    w.visible = IsWindowVisible(hwnd) != FALSE;
    w.iconic = IsIconic(hwnd) != FALSE;
    const int len = GetWindowTextLengthW(hwnd);
    if (len > 0) {
        // One extra place for the terminating zero, which the returned count leaves out: a
        // 5-letter title needs 6 and assigns 5. The title can change between the two calls, so the
        // second count decides.
        std::vector<wchar_t> buf(static_cast<size_t>(len) + 1);
        const int got = GetWindowTextW(hwnd, buf.data(), len + 1);
        w.title.assign(buf.data(), got > 0 ? static_cast<size_t>(got) : 0);
    }
    // A client rectangle starts at (0, 0) in its own coordinates, so the screen position comes
    // from mapping that origin.
    RECT rc{};
    POINT origin{0, 0};
    if (!GetClientRect(hwnd, &rc) || !ClientToScreen(hwnd, &origin)) {
        w.failed = true;
    } else {
        w.client_left = origin.x;
        w.client_top = origin.y;
        w.client_width = rc.right - rc.left;
        w.client_height = rc.bottom - rc.top;
    }
    out->push_back(std::move(w));
    return TRUE;  // always go on
}

}  // namespace

bool list_windows(std::vector<TopWindow>& out) {
    out.clear();
    return EnumWindows(&collect, reinterpret_cast<LPARAM>(&out)) != FALSE;
}

namespace {

// A DIB section of one size with its memory DC, kept for the thread and reused by every grab.
struct Dib {
    int width = 0, height = 0;
    HDC mem = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    void* bits = nullptr;
    // The bitmap must leave the DC before it is deleted. The tests allow for a half-built object,
    // which dib_for deletes when a step fails. The memory at bits belongs to the bitmap and goes
    // with it.
    ~Dib() {
        if (mem && old) SelectObject(mem, old);
        if (bmp) DeleteObject(bmp);
        if (mem) DeleteDC(mem);
    }
};

struct DibCache {
    std::vector<Dib*> kept;  // newest last
    ~DibCache() {
        for (Dib* d : kept) delete d;
    }
};

// One cache per thread, so grabs need no lock and a memory DC stays with the thread that made it.
thread_local DibCache dibs;

// Looks for the exact size first and moves a hit to the end, which leaves the least recently used
// at the front. The cache keeps ownership: a later call with other sizes can delete the returned
// object.
Dib* dib_for(HDC screen, int width, int height) {
    for (size_t i = 0; i < dibs.kept.size(); ++i) {
        Dib* d = dibs.kept[i];
        if (d->width == width && d->height == height) {
            dibs.kept.erase(dibs.kept.begin() + static_cast<long>(i));
            dibs.kept.push_back(d);
            return d;
        }
    }
    Dib* d = new Dib;
    d->width = width;
    d->height = height;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top-down rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    d->mem = CreateCompatibleDC(screen);
    d->bmp = d->mem ? CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &d->bits, nullptr, 0) : nullptr;
    if (!d->bmp || !d->bits) {
        delete d;
        return nullptr;
    }
    d->old = SelectObject(d->mem, d->bmp);
    dibs.kept.push_back(d);
    // A seventh size drops the front entry. The new one was just added at the end, so it is never
    // the one deleted.
    if (dibs.kept.size() > 6) {  // the recorder alternates four or five sizes
        delete dibs.kept.front();
        dibs.kept.erase(dibs.kept.begin());
    }
    return d;
}

}  // namespace

bool grab(int left, int top, int width, int height, unsigned char* bgra) {
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768 || !bgra) return false;
    HDC screen = GetDC(nullptr);
    if (!screen) return false;
    bool ok = false;
    if (Dib* d = dib_for(screen, width, height)) {
        // No CAPTUREBLT: layered windows (our own overlay) stay out of the picture.
        ok = BitBlt(d->mem, 0, 0, width, height, screen, left, top, SRCCOPY) != FALSE;
        // GDI may batch its calls; the flush completes the copy before the pixels are read through
        // the pointer. The fourth byte of a screen copy holds no useful alpha, so it becomes 255.
        if (ok) {
            GdiFlush();
            const auto* src = static_cast<const unsigned char*>(d->bits);
            const size_t n = static_cast<size_t>(width) * height * 4;
            for (size_t i = 0; i < n; i += 4) {
                bgra[i] = src[i];
                bgra[i + 1] = src[i + 1];
                bgra[i + 2] = src[i + 2];
                bgra[i + 3] = 255;
            }
        }
    }
    ReleaseDC(nullptr, screen);
    return ok;
}

std::uintptr_t foreground_window() {
    return reinterpret_cast<std::uintptr_t>(GetForegroundWindow());
}

std::uint32_t window_process(std::uintptr_t hwnd) {
    if (!hwnd) return 0;
    // Stays 0 when the handle no longer names a window.
    DWORD pid = 0;
    GetWindowThreadProcessId(as_hwnd(hwnd), &pid);
    return pid;
}

void flash(std::uintptr_t hwnd) {
    FLASHWINFO fi{};
    fi.cbSize = sizeof(FLASHWINFO);
    fi.hwnd = as_hwnd(hwnd);
    fi.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;  // 15: caption and taskbar until it comes forward
    fi.uCount = 0;
    fi.dwTimeout = 0;
    FlashWindowEx(&fi);
}

bool set_owner(std::uintptr_t hwnd, std::uintptr_t owner, std::wstring* error) {
    if (!hwnd || !owner) {
        if (error) *error = L"창 핸들 없음";
        return false;
    }
    // The call below returns the previous owner, which is 0 for a window that had none, so 0 alone
    // does not mean failure. With the last error cleared first, a nonzero code afterwards does.
    SetLastError(0);
    if (!SetWindowLongPtrW(as_hwnd(hwnd), GWLP_HWNDPARENT, static_cast<LONG_PTR>(owner)) &&
        GetLastError() != 0) {
        if (error) *error = last_error_text();
        return false;
    }
    SetWindowPos(as_hwnd(hwnd), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED);
    // A refusal that set no error code still shows here; the answer is then false without any
    // error text.
    const HWND got = GetWindow(as_hwnd(hwnd), GW_OWNER);
    return got != nullptr && got == as_hwnd(owner);
}

bool work_area(Rect& out) {
    RECT rc{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0)) return false;
    out = {rc.left, rc.top, rc.right, rc.bottom};
    return true;
}

void dark_title(std::uintptr_t hwnd, bool dark, std::uint32_t caption, std::uint32_t text,
                std::uint32_t border) {
    const HWND h = as_hwnd(hwnd);
    const int on = dark ? 1 : 0;
    // 20 is the dark-mode switch; 19 is the same switch on older Windows 10 builds.
    if (DwmSetWindowAttribute(h, 20, &on, sizeof(on)) != S_OK) DwmSetWindowAttribute(h, 19, &on, sizeof(on));
    // Windows reads these as COLORREF, 0x00BBGGRR, so pure red is 0x000000FF. The results are
    // ignored: a system without these attributes keeps its own colours.
    const DWORD cap = caption, txt = text, bor = border;
    DwmSetWindowAttribute(h, 35, &cap, sizeof(cap));
    DwmSetWindowAttribute(h, 36, &txt, sizeof(txt));
    DwmSetWindowAttribute(h, 34, &bor, sizeof(bor));
}

bool has_compositor() {
    BOOL on = FALSE;
    return SUCCEEDED(DwmIsCompositionEnabled(&on)) && on;
}

void enable_dpi_awareness() {
    // shcore's call exists from Windows 8.1 on; older systems have only user32's.
    using SetAwareness = HRESULT(WINAPI*)(int);
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        if (auto fn = reinterpret_cast<SetAwareness>(
                reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")))) {
            // The result is not looked at, and the user32 call is not tried after this one even if
            // it fails.
            fn(2);  // per monitor
            return;
        }
    }
    SetProcessDPIAware();
}

void set_hidden_attribute(const wchar_t* path) {
    SetFileAttributesW(path, FILE_ATTRIBUTE_HIDDEN);
}

bool play_wav_async(const wchar_t* path) {
    // SND_ASYNC returns without waiting for the end of the sound; SND_NODEFAULT keeps Windows from
    // playing its default sound when the file is missing.
    return PlaySoundW(path, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT) != FALSE;
}

bool shell_open(const wchar_t* link) {
    const auto rc =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", link, nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success as a value above 32; 2, for a file not found, gives false.
    return rc > 32;
}

void no_activate(std::uintptr_t hwnd) {
    const HWND h = as_hwnd(hwnd);
    SetWindowLongPtrW(h, GWL_EXSTYLE, GetWindowLongPtrW(h, GWL_EXSTYLE) | WS_EX_NOACTIVATE);
}

bool append_bytes(const wchar_t* path, const char* data, unsigned long size) {
    // Append rights only: the system places every write at the end, atomically.
    HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(f, data, size, &written, nullptr);
    CloseHandle(f);
    // A short write counts as a failure too, though the bytes already written stay in the file.
    return ok && written == size;
}

void click_through(std::uintptr_t hwnd, bool on) {
    HWND h = as_hwnd(hwnd);
    if (!h) return;
    LONG_PTR ex = GetWindowLongPtrW(h, GWL_EXSTYLE);
    // These three stay set when the pass-through is turned off, so the window still takes no
    // activation and remains layered.
    ex |= WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    if (on)
        ex |= WS_EX_TRANSPARENT;
    else
        ex &= ~static_cast<LONG_PTR>(WS_EX_TRANSPARENT);
    SetWindowLongPtrW(h, GWL_EXSTYLE, ex);
}

std::wstring window_title(std::uintptr_t hwnd) {
    HWND h = as_hwnd(hwnd);
    if (!h) return {};
    const int len = GetWindowTextLengthW(h);
    if (len <= 0) return {};
    std::vector<wchar_t> buf(static_cast<size_t>(len) + 1);
    const int got = GetWindowTextW(h, buf.data(), len + 1);
    return std::wstring(buf.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

bool window_origin(std::uintptr_t hwnd, int& x, int& y) {
    RECT r{};
    if (!hwnd || !GetWindowRect(as_hwnd(hwnd), &r)) return false;
    x = r.left;
    y = r.top;
    return true;
}

bool OvlLayer::push(std::uintptr_t hwnd, const unsigned char* bgra, int w, int h, int x, int y,
                    std::wstring* error) {
    if (w <= 0 || h <= 0 || !bgra) {
        if (error) *error = L"empty picture";
        return false;
    }
    HDC screen = GetDC(nullptr);
    if (!screen) {
        if (error) *error = L"GetDC";
        return false;
    }
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // rows from the top
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = mem ? CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    bool ok = false;
    if (!bmp || !bits) {
        if (error) *error = L"CreateDIBSection";
    } else {
        std::memcpy(bits, bgra, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        HGDIOBJ old = SelectObject(mem, bmp);
        POINT dst{x, y}, src{0, 0};
        SIZE size{w, h};
        // Constant alpha 255 leaves the opacity to each pixel. The colours must already be
        // multiplied by it: half-transparent white is 128, 128, 128, 128.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ok = UpdateLayeredWindow(as_hwnd(hwnd), screen, &dst, &size, mem, &src, 0, &blend, ULW_ALPHA) != 0;
        // Read before SelectObject, which could replace the code.
        const DWORD code = ok ? 0 : GetLastError();
        SelectObject(mem, old);
        if (!ok && error)
            *error = L"UpdateLayeredWindow" + (code ? L" " + std::to_wstring(code) : std::wstring());
    }
    if (bmp) DeleteObject(bmp);
    if (mem) DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

void hotkey_loop(const std::function<void(const char*)>& note,
                 const std::function<bool(std::function<void()>)>& arm) {
    MSG m;
    PeekMessageW(&m, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes this thread's queue
    // The queue has to exist before arm hands out the wake-up, because PostThreadMessageW fails
    // for a thread without one. A stop posted early then waits in the queue and ends the first
    // GetMessageW.
    const DWORD tid = GetCurrentThreadId();
    if (!arm([tid] { PostThreadMessageW(tid, WM_QUIT, 0, 0); })) return;
    constexpr int HOTKEY_ID = 0xB0D;
    // With no window given, WM_HOTKEY goes to this thread's queue, so the loop must run on the
    // registering thread.
    if (!RegisterHotKey(nullptr, HOTKEY_ID, MOD_CONTROL | MOD_SHIFT | 0x4000 /* MOD_NOREPEAT */, 0x47)) {
        note("fail");
        return;
    }
    for (;;) {
        const BOOL r = GetMessageW(&m, nullptr, 0, 0);
        if (r == 0) break;  // WM_QUIT
        if (r == -1) {
            note("fail");
            break;
        }
        if (m.message == WM_HOTKEY) note("hot");
    }
}

}  // namespace dorzan::win32
