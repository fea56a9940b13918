// Runs the Win32 layer against real windows (under Wine here): lists what it opened, grabs what it
// painted, reads back owners and toast styles. Qt-free; prints one fact a line for the host test.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/toast_win32.h"
#include "platform/win32/win32_api.h"

using namespace dorzan::win32;

namespace {

// Fills the client area with one known colour, so a grab of it has a predictable result.
// BeginPaint also validates the dirty region; without it Windows would keep sending WM_PAINT.
LRESULT CALLBACK paint_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        HBRUSH b = CreateSolidBrush(RGB(10, 200, 30));
        FillRect(dc, &rc, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

// Handles this thread's window messages for about `ms` milliseconds. The windows belong to this
// thread, so a plain Sleep would leave them unpainted and unresponsive.
void pump(int ms) {
    const DWORD until = GetTickCount() + static_cast<DWORD>(ms);
    while (GetTickCount() < until) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        Sleep(10);
    }
}

// Makes a title safe for the space-separated output: L"toast" becomes 746f617374. An empty title
// gives "-" so that the field is still present on the line.
std::string hex_utf8(const std::wstring& w) {
    std::string out;
    if (w.empty()) return "-";
    // The first call only measures the UTF-8 bytes, the second writes them. The length is passed
    // explicitly, so no terminator is counted.
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string u(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), u.data(), n, nullptr, nullptr);
    static const char* d = "0123456789abcdef";
    // Unsigned matters: a signed byte of 0x80 or more would give a negative index into the digits.
    for (unsigned char c : u) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// `cw` and `ch` are the client size, while `x` and `y` place the outer frame. AdjustWindowRect
// grows the rectangle around the client area, making left and top negative, hence the subtractions
// for the outer size.
HWND open_window(const wchar_t* title, int x, int y, int cw, int ch) {
    RECT r{0, 0, cw, ch};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND h = CreateWindowExW(0, L"dorzan_run", title, WS_OVERLAPPEDWINDOW, x, y, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    return h;
}

// Prints a line for each top-level window, tagged with `stage` so that the reader can keep the
// listings before and after minimising apart.
void list(const char* stage) {
    std::vector<TopWindow> wins;
    if (!list_windows(wins)) {
        std::printf("list-failed %s\n", stage);
        return;
    }
    for (const TopWindow& w : wins)
        std::printf("win %s %llu %d %d %d %d %d %d %d %s\n", stage, static_cast<unsigned long long>(w.handle),
                    w.visible ? 1 : 0, w.iconic ? 1 : 0, w.failed ? 1 : 0, w.client_left, w.client_top,
                    w.client_width, w.client_height, hex_utf8(w.title).c_str());
}

}  // namespace

int main() {
    // Comes before any window exists, so that window coordinates and grabbed pixels use the same
    // scale.
    enable_dpi_awareness();
    WNDCLASSW wc{};
    wc.lpfnWndProc = paint_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"dorzan_run";
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    if (!RegisterClassW(&wc)) return 2;
    HWND game = open_window(L"케르노아", 120, 90, 640, 400);
    HWND side = open_window(L"케르노아 도르잔", 200, 150, 900, 700);  // our own window never counts
    if (!game || !side) return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    pump(1500);

    // The frame's thickness is up to the system, so the client origin is asked for rather than
    // computed from 120, 90.
    POINT origin{0, 0};
    ClientToScreen(game, &origin);
    std::printf("game %llu %ld %ld\n",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(game)), origin.x, origin.y);
    list("shown");

    // The grab of the game's client area, away from the edges.
    std::vector<unsigned char> px(20 * 10 * 4);
    // The side window covers part of the game from x = 200. This block ends at 120 + 30 + 20 = 170
    // plus the left border, so it stays on the visible strip of the game.
    const bool ok = grab(origin.x + 30, origin.y + 40, 20, 10, px.data());
    std::printf("grab %d %d %d %d %d\n", ok ? 1 : 0, px[0], px[1], px[2], px[3]);
    const bool again = grab(origin.x + 35, origin.y + 45, 20, 10, px.data());  // the kept DIB
    // The block has 20 * 10 = 200 pixels of four bytes, so 4 * 199 is the start of the last one.
    std::printf("grab-again %d %d %d %d\n", again ? 1 : 0, px[4 * 199], px[4 * 199 + 1], px[4 * 199 + 2]);
    std::printf("grab-bad %d\n", grab(0, 0, 0, 10, px.data()) ? 1 : 0);

    std::wstring err;
    const bool owned =
        set_owner(reinterpret_cast<std::uintptr_t>(side), reinterpret_cast<std::uintptr_t>(game), &err);
    // The owner is also read back from the system, so the call's own result is not the sole
    // evidence.
    std::printf("owner %d %d\n", owned ? 1 : 0, GetWindow(side, GW_OWNER) == game ? 1 : 0);

    HWND toast = CreateWindowExW(0, L"dorzan_run", L"toast", WS_POPUP, 10, 10, 200, 60, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    toast_no_focus(reinterpret_cast<std::uintptr_t>(toast), 0);
    const LONG_PTR ex = GetWindowLongPtrW(toast, GWL_EXSTYLE);
    std::printf("toast-style %d %d\n", (ex & WS_EX_NOACTIVATE) ? 1 : 0, (ex & WS_EX_TOOLWINDOW) ? 1 : 0);
    std::uint64_t before = 0, after = 0;
    // Clicking needs WS_EX_NOACTIVATE gone, while the tool-window and topmost styles must be
    // present afterwards. The expected line is 1 0 1 1.
    const bool click = toast_allow_click(reinterpret_cast<std::uintptr_t>(toast), before, after, &err);
    std::printf("toast-click %d %d %d %d\n", click ? 1 : 0, (after & WS_EX_NOACTIVATE) ? 1 : 0,
                (after & WS_EX_TOOLWINDOW) ? 1 : 0, (after & WS_EX_TOPMOST) ? 1 : 0);
    no_activate(reinterpret_cast<std::uintptr_t>(side));
    std::printf("no-activate %d\n", (GetWindowLongPtrW(side, GWL_EXSTYLE) & WS_EX_NOACTIVATE) ? 1 : 0);

    // The overlay's calls: styles, a layered push read back by a grab, a refused push, the hotkey.
    HWND ovl = CreateWindowExW(WS_EX_TOPMOST, L"dorzan_run", L"ovl", WS_POPUP, 700, 600, 40, 20, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    click_through(reinterpret_cast<std::uintptr_t>(ovl), true);
    LONG_PTR oex = GetWindowLongPtrW(ovl, GWL_EXSTYLE);
    std::printf("ovl-style %d %d %d %d\n", (oex & WS_EX_LAYERED) ? 1 : 0, (oex & WS_EX_TRANSPARENT) ? 1 : 0,
                (oex & WS_EX_TOOLWINDOW) ? 1 : 0, (oex & WS_EX_NOACTIVATE) ? 1 : 0);
    // Turning click-through off must clear only the transparent style here: the layered one has to
    // stay, because UpdateLayeredWindow works on layered windows alone.
    click_through(reinterpret_cast<std::uintptr_t>(ovl), false);
    oex = GetWindowLongPtrW(ovl, GWL_EXSTYLE);
    std::printf("ovl-style-off %d %d\n", (oex & WS_EX_LAYERED) ? 1 : 0, (oex & WS_EX_TRANSPARENT) ? 1 : 0);
    ShowWindow(ovl, SW_SHOWNOACTIVATE);
    int ox = 0, oy = 0;
    const bool placed =
        window_origin(reinterpret_cast<std::uintptr_t>(ovl), ox, oy);  // before its first push
    std::printf("ovl-origin %d %d %d\n", placed ? 1 : 0, ox, oy);
    std::vector<unsigned char> pic(40 * 20 * 4);
    // BGRA for RGB(10, 200, 30). With alpha 255 the premultiplied and plain colour values are
    // equal, so the grab should return the same bytes.
    for (size_t i = 0; i < pic.size(); i += 4)
        pic[i] = 30, pic[i + 1] = 200, pic[i + 2] = 10, pic[i + 3] = 255;
    OvlLayer layer;
    std::wstring perr;
    const bool pushed =
        layer.push(reinterpret_cast<std::uintptr_t>(ovl), pic.data(), 40, 20, 700, 600, &perr);
    pump(500);
    std::vector<unsigned char> seen(4);
    // Screen point 710, 605 is pixel 10, 5 of the overlay placed at 700, 600.
    const bool grabbed = grab(710, 605, 1, 1, seen.data());
    std::printf("ovl-push %d %d %d %d %d\n", pushed ? 1 : 0, grabbed ? 1 : 0, seen[0], seen[1], seen[2]);
    perr.clear();
    // The side window lacks the layered style, so this push must fail. `perr` was cleared first,
    // and rfind with position 0 tests just the start of the message, leaving the rest free to
    // vary.
    const bool refused = !layer.push(reinterpret_cast<std::uintptr_t>(side), pic.data(), 40, 20, 0, 0, &perr);
    std::printf("ovl-push-bad %d %d\n", refused ? 1 : 0, perr.rfind(L"UpdateLayeredWindow", 0) == 0 ? 1 : 0);
    std::printf("ovl-title %s\n", hex_utf8(window_title(reinterpret_cast<std::uintptr_t>(game))).c_str());

    // Two loops: the first holds the key, the second is told "fail"; WM_QUIT ends the first.
    std::mutex m;
    // `notes` and `wake` are shared by the loop threads and this one; `m` guards them while those
    // threads run.
    std::vector<std::string> notes;
    std::function<void()> wake;
    // Runs one hotkey loop. Each note gets the loop's number in front, so a failure in the second
    // reads "2fail". Only the first loop's wake function is kept, as the second is expected to end
    // by itself.
    auto loop = [&](int who) {
        hotkey_loop(
            [&](const char* n) {
                std::lock_guard<std::mutex> l(m);
                notes.push_back(std::to_string(who) + n);
            },
            [&](std::function<void()> w) {
                std::lock_guard<std::mutex> l(m);
                if (who == 1) wake = std::move(w);
                return true;
            });
    };
    std::thread first(loop, 1);
    // Gives the first loop time to take the key; if both started together, either could be the one
    // refused.
    pump(500);
    std::thread second(loop, 2);
    second.join();
    {
        std::lock_guard<std::mutex> l(m);
        // Asks the first loop to end; without this the join below would wait on a loop still
        // holding the key. `wake` stays empty if that loop never handed one over.
        if (wake) wake();
    }
    first.join();
    // Both threads have been joined, so the notes can be read without the lock.
    std::string all;
    for (const auto& n : notes) all += (all.empty() ? "" : ",") + n;
    std::printf("hotkey %s\n", all.empty() ? "-" : all.c_str());
    DestroyWindow(ovl);

    ShowWindow(game, SW_MINIMIZE);
    // Lets the minimise take effect before the second listing, in which the game must no longer be
    // picked.
    pump(800);
    list("minimised");
    // The host test treats a missing "done" as a program that stopped early, so this follows the
    // last check.
    std::printf("done\n");
    std::fflush(stdout);
    DestroyWindow(toast);
    // Destroying an owner also destroys the windows it owns, so the side window goes before the
    // game.
    DestroyWindow(side);
    DestroyWindow(game);
    return 0;
}
