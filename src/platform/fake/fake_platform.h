#pragma once
// A scripted stand-in of the platform for unit tests: windows, captures and the foreground are
// set by the test; every call that acts on the system is recorded instead.
#include <QMap>
#include <QStringList>
#include <atomic>
#include <deque>

#include "platform/platform.h"

namespace dorzan {

class FakePlatform : public Platform {
  public:
    // Script.
    bool windows = false;                                                        // answers of is_windows()
    std::optional<QVector<WindowRecord>> window_list = QVector<WindowRecord>{};  // nothing: enumeration fails
    std::deque<Capture> frames;  // handed out one per grab; the last one repeats
    std::uintptr_t foreground = 0;
    QMap<std::uintptr_t, std::int64_t> processes;  // window handle to process id
    std::optional<WorkArea> area;
    bool compositor = true;
    bool owner_reads_back = true;               // set_owner's answer
    bool link_opens = true;                     // open_link's answer
    QMap<std::uintptr_t, QString> titles;       // window handle to title
    std::optional<std::pair<int, int>> origin;  // window_origin's answer
    bool push_fails = false;                    // push_layered fails
    std::atomic<bool> hotkey_fails{false};      // the hotkey loop notes "fail"

    // Record.
    QStringList calls;   // "flash", "set_owner", "dark_title", "dpi", "hidden:<path>", "wav:<path>", ...
    QStringList links;   // every link handed to open_link
    QStringList wavs;    // every file handed to play_wav_async
    QStringList hidden;  // every path handed to set_hidden_attribute
    QVector<QWidget*> flashed;
    QVector<std::pair<QWidget*, QWidget*>> owners;
    QStringList pushes;  // "WxH@x,y" per layered push

    std::optional<bool> services;  // window_services(); follows `windows` when unset
    bool is_windows() const override { return windows; }
    bool window_services() const override { return services.value_or(windows); }
    std::optional<QVector<WindowRecord>> list_windows() override { return window_list; }
    std::optional<Capture> grab(int left, int top, int width, int height) override;
    std::uintptr_t native_handle(QWidget* w) override;
    std::uintptr_t foreground_window() override { return foreground; }
    std::int64_t window_process(std::uintptr_t handle) override { return processes.value(handle, 0); }
    void flash(QWidget* w) override;
    bool set_owner(QWidget* win, QWidget* owner) override;
    std::optional<WorkArea> work_area() override { return area; }
    void dark_title(QWidget* w, bool dark, std::uint32_t caption, std::uint32_t text,
                    std::uint32_t border) override;
    bool has_compositor() override { return compositor; }
    void enable_dpi_awareness() override { calls << "dpi"; }
    void set_hidden_attribute(const QString& path) override;
    void play_wav_async(const QString& path) override;
    bool open_link(const QString& link) override;
    bool no_activate_window(QWidget* w) override;
    void click_through(QWidget* w, bool on) override;
    QString window_title(std::uintptr_t handle) override { return titles.value(handle); }
    std::optional<std::pair<int, int>> window_origin(QWidget*) override { return origin; }
    bool push_layered(std::uintptr_t handle, const unsigned char* bgra, int w, int h, int x, int y,
                      QString* error) override;
    void hotkey_loop(const std::function<void(const char*)>& note, HotkeyWake& wake) override;
};

// Installs a new FakePlatform for the life of a test and restores the system's own afterwards.
class FakePlatformScope {
  public:
    FakePlatformScope();
    ~FakePlatformScope();
    FakePlatformScope(const FakePlatformScope&) = delete;
    FakePlatformScope& operator=(const FakePlatformScope&) = delete;
    FakePlatform* operator->() const { return fake_; }
    FakePlatform& operator*() const { return *fake_; }

  private:
    FakePlatform* fake_;
};

}  // namespace dorzan
