#pragma once
// What the client asks of the operating system. One implementation per system (x11/ for Linux,
// win32/ for the real thing, fake/ for unit tests); features call platform() and never the system.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QWidget;

namespace dorzan {

// One top-level window as the system lists it, frontmost first.
struct WindowRecord {
    std::uintptr_t handle = 0;
    QString title;
    bool visible = true;
    bool iconic = false;
    int client_left = 0, client_top = 0;  // screen position of the client area's top-left corner
    int client_width = 0, client_height = 0;
    bool failed = false;  // looking at this window raised an error
};

struct WorkArea {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// A BGRA screen capture (4 bytes a pixel, rows of width*4 bytes).
struct Capture {
    int width = 0, height = 0;
    QByteArray bgra;
};

// The capture's buffer sized for width × height BGRA, kept when it already has that size and
// nothing else shares it: a reader grabbing several times a second then writes into the same
// pages instead of fresh ones each time.
unsigned char* capture_buffer(Capture& c, int width, int height);

// How another thread ends a hotkey loop: the loop arms its own wake-up, stop() runs it once.
class HotkeyWake {
  public:
    // False when stop() came first: the loop ends at once.
    bool arm(std::function<void()> wake);
    void disarm();  // before the loop frees what its wake-up touches
    void stop();    // any thread
    bool stopped();

  private:
    std::mutex m_;
    std::function<void()> wake_;
    bool stopped_ = false;
};

class Platform {
  public:
    virtual ~Platform() = default;
    virtual bool is_windows() const { return false; }
    // The window services (foreground, owners, flashing, window list) reach a real desktop. The X11
    // stand-in answers true only on an X display, so offscreen runs take the neutral answers.
    virtual bool window_services() const { return is_windows(); }
    // Top-level windows, frontmost first; nothing when the enumeration itself failed.
    virtual std::optional<QVector<WindowRecord>> list_windows() = 0;
    // A screen rectangle as BGRA; nothing on any failure (never an exception).
    virtual std::optional<Capture> grab(int left, int top, int width, int height) = 0;
    // The same into out (its buffer reused, see capture_buffer); false on any failure.
    virtual bool grab_into(int left, int top, int width, int height, Capture& out) {
        auto c = grab(left, top, width, height);
        if (!c) return false;
        out = std::move(*c);
        return true;
    }
    // The screen can be grabbed at all in this process (workers ask this, not the toolkit).
    virtual bool can_grab() { return is_windows(); }
    // Native top-level handle of a widget's window, 0 on failure.
    virtual std::uintptr_t native_handle(QWidget* w) = 0;
    virtual std::uintptr_t foreground_window() = 0;
    virtual std::int64_t window_process(std::uintptr_t handle) = 0;  // 0 when unknown
    virtual void flash(QWidget* w) = 0;
    virtual bool set_owner(QWidget* win, QWidget* owner) = 0;  // true when the owner reads back
    virtual std::optional<WorkArea> work_area() = 0;           // nothing: use the screen fallback
    virtual void dark_title(QWidget* w, bool dark, std::uint32_t caption, std::uint32_t text,
                            std::uint32_t border) = 0;
    virtual bool has_compositor() = 0;  // window opacity and transparent colours work
    virtual void enable_dpi_awareness() = 0;
    virtual void set_hidden_attribute(const QString& path) = 0;
    virtual void play_wav_async(const QString& path) = 0;
    // Hands a link to the system opener as text (QUrl refuses some schemes); false on failure.
    virtual bool open_link(const QString& link) = 0;
    virtual bool no_activate_window(QWidget* w) = 0;  // shows without taking the focus

    // The game overlay's calls; the defaults are the answers of a system without them.
    // Mouse passes through the shown window (on) or reaches it again (off), without re-showing it.
    virtual void click_through(QWidget* w, bool on) {
        (void)w;
        (void)on;
    }
    // A top-level window's title; empty when unknown.
    virtual QString window_title(std::uintptr_t handle) {
        (void)handle;
        return {};
    }
    // A window's outer top-left corner on the screen as the system has it; nothing when unknown.
    virtual std::optional<std::pair<int, int>> window_origin(QWidget* w) {
        (void)w;
        return std::nullopt;
    }
    // Premultiplied BGRA pixels (w * h * 4, rows from the top) as the whole content of a layered
    // window with its corner at (x, y); false with the failure's text.
    virtual bool push_layered(std::uintptr_t handle, const unsigned char* bgra, int w, int h, int x, int y,
                              QString* error) {
        (void)handle, (void)bgra, (void)w, (void)h, (void)x, (void)y;
        if (error) *error = QStringLiteral("layered windows missing");
        return false;
    }
    // The hotkey thread's body: holds Ctrl+Shift+G and calls note("hot") per press until wake.stop();
    // note("fail") when the key cannot be had; ends at once, without a note, where there is no hotkey.
    virtual void hotkey_loop(const std::function<void(const char*)>& note, HotkeyWake& wake) {
        (void)note;
        (void)wake;
    }
};

Platform& platform();
// Installs another implementation (tests); nullptr restores the system's own.
void set_platform(std::unique_ptr<Platform> p);

}  // namespace dorzan
