// The Windows layer behind the platform interface: Qt on one side, the plain Win32 calls on the other.
#if defined(_WIN32)
#include "platform/win32_platform.h"

#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include "platform/link_check.h"
#include "platform/win32/win32_api.h"
#include "ui/platform_services.h"

namespace dorzan {

namespace {
// The pointer reads the string's own buffer, so it holds only while s lives unchanged; use it
// within one call. wchar_t has 16 bits on Windows, which makes the cast fit.
const wchar_t* wide(const QString& s) {
    return reinterpret_cast<const wchar_t*>(s.utf16());
}
// Gives the handle of the top-level window whichever child is passed. Null gives 0, which win32
// calls such as set_owner and click_through turn away.
std::uintptr_t hwnd(QWidget* w) {
    return w ? static_cast<std::uintptr_t>(w->window()->winId()) : 0;
}
}  // namespace

// A failed enumeration gives nullopt, so a caller can tell it from an empty list. One unreadable
// window does not fail the call; its record just has failed set.
std::optional<QVector<WindowRecord>> Win32Platform::list_windows() {
    std::vector<win32::TopWindow> wins;
    if (!win32::list_windows(wins)) return std::nullopt;
    QVector<WindowRecord> out;
    out.reserve(static_cast<qsizetype>(wins.size()));
    for (const auto& w : wins) {
        WindowRecord r;
        r.handle = w.handle;
        r.title = QString::fromWCharArray(w.title.data(), static_cast<qsizetype>(w.title.size()));
        r.visible = w.visible;
        r.iconic = w.iconic;
        r.client_left = w.client_left;
        r.client_top = w.client_top;
        r.client_width = w.client_width;
        r.client_height = w.client_height;
        r.failed = w.failed;
        out.push_back(r);
    }
    return out;
}

std::optional<Capture> Win32Platform::grab(int left, int top, int width, int height) {
    Capture c;
    if (!grab_into(left, top, width, height, c)) return std::nullopt;
    return c;
}

bool Win32Platform::grab_into(int left, int top, int width, int height, Capture& out) {
    // Checked here as well as in win32::grab, because capture_buffer runs with these sizes before
    // win32::grab gets to see them.
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return false;
    return win32::grab(left, top, width, height, capture_buffer(out, width, height));
}

std::uintptr_t Win32Platform::native_handle(QWidget* w) {
    return hwnd(w);
}
std::uintptr_t Win32Platform::foreground_window() {
    return win32::foreground_window();
}
std::int64_t Win32Platform::window_process(std::uintptr_t h) {
    return win32::window_process(h);
}
void Win32Platform::flash(QWidget* w) {
    win32::flash(hwnd(w));
}
bool Win32Platform::set_owner(QWidget* win, QWidget* owner) {
    std::wstring err;
    const bool ok = win32::set_owner(hwnd(win), hwnd(owner), &err);
    // Text comes only with a missing handle or a failed call. An owner that does not read back
    // gives false and logs nothing.
    if (!err.empty())
        diag(QString::fromUtf8("주인 창 지정 실패 ") +
             QString::fromWCharArray(err.data(), static_cast<qsizetype>(err.size())));
    return ok;
}

std::optional<WorkArea> Win32Platform::work_area() {
    win32::Rect r;
    if (!win32::work_area(r)) return std::nullopt;
    return WorkArea{r.left, r.top, r.right, r.bottom};
}

void Win32Platform::dark_title(QWidget* w, bool dark, std::uint32_t caption, std::uint32_t text,
                               std::uint32_t border) {
    win32::dark_title(hwnd(w), dark, caption, text, border);
}

bool Win32Platform::has_compositor() {
    return win32::has_compositor();
}
void Win32Platform::enable_dpi_awareness() {
    win32::enable_dpi_awareness();
}
void Win32Platform::set_hidden_attribute(const QString& path) {
    win32::set_hidden_attribute(wide(path));
}
void Win32Platform::play_wav_async(const QString& path) {
    if (!win32::play_wav_async(wide(path)))
        diag(QString::fromUtf8("알림음을 내지 못했습니다 : PlaySound 가 ") + path +
             QString::fromUtf8(" 을 틀지 못했습니다"));
}

bool Win32Platform::open_link(const QString& link) {
    // What gets opened is c.text, the checked form, not the raw argument. A kind other than
    // discord or web falls through to false.
    const CheckedLink c = check_link(link);
    if (c.kind == LinkKind::discord) return win32::shell_open(wide(c.text));  // QUrl refuses this form
    return c.kind == LinkKind::web && QDesktopServices::openUrl(QUrl(c.text, QUrl::StrictMode));
}

bool Win32Platform::no_activate_window(QWidget* w) {
    // w must not be null: the attribute is set on it before hwnd() could turn null into 0. The Qt
    // attribute covers showing the window, the extended style covers later clicks.
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    win32::no_activate(hwnd(w));
    return true;
}

void Win32Platform::click_through(QWidget* w, bool on) {
    win32::click_through(hwnd(w), on);
}

QString Win32Platform::window_title(std::uintptr_t handle) {
    const std::wstring t = win32::window_title(handle);
    return QString::fromWCharArray(t.data(), static_cast<qsizetype>(t.size()));
}

std::optional<std::pair<int, int>> Win32Platform::window_origin(QWidget* w) {
    int x = 0, y = 0;
    if (!win32::window_origin(hwnd(w), x, y)) return std::nullopt;
    return std::make_pair(x, y);
}

bool Win32Platform::push_layered(std::uintptr_t handle, const unsigned char* bgra, int w, int h, int x, int y,
                                 QString* error) {
    // One object serves all calls; push keeps nothing in it, since the handles it makes are local
    // to each call.
    static win32::OvlLayer layer;
    std::wstring err;
    const bool ok = layer.push(handle, bgra, w, h, x, y, &err);
    if (!ok && error) *error = QString::fromWCharArray(err.data(), static_cast<qsizetype>(err.size()));
    return ok;
}

void Win32Platform::hotkey_loop(const std::function<void(const char*)>& note, HotkeyWake& wake) {
    // Blocks until the loop ends. The lambda can hold wake by reference because it is used only
    // while this call runs. disarm follows on every return, also when arm answered false or the
    // key could not be registered.
    win32::hotkey_loop(note, [&wake](std::function<void()> fn) { return wake.arm(std::move(fn)); });
    wake.disarm();
}

}  // namespace dorzan
#endif
