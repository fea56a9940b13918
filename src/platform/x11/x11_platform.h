#pragma once
// The Linux stand-in of the Windows calls, on Xlib. Each thread keeps one display connection of its
// own, so the window locator and the grab run on any thread and in the worker processes.
#include "platform/platform.h"

namespace dorzan {

class X11Platform : public Platform {
  public:
    bool window_services() const override;
    std::optional<QVector<WindowRecord>> list_windows() override;
    bool can_grab() override;
    // Shared-memory grab into a reused segment per size; XGetImage where the extension is missing.
    std::optional<Capture> grab(int left, int top, int width, int height) override;
    bool grab_into(int left, int top, int width, int height, Capture& out) override;
    // XGetImage alone, and whether this thread's grabs take the shared-memory road.
    std::optional<Capture> grab_plain(int left, int top, int width, int height);
    bool grab_uses_shm();
    std::uintptr_t native_handle(QWidget* w) override;
    std::uintptr_t foreground_window() override;
    std::int64_t window_process(std::uintptr_t handle) override;
    void flash(QWidget* w) override;
    bool set_owner(QWidget* win, QWidget* owner) override;
    std::optional<WorkArea> work_area() override;
    void dark_title(QWidget* w, bool dark, std::uint32_t caption, std::uint32_t text,
                    std::uint32_t border) override;
    bool has_compositor() override;
    void enable_dpi_awareness() override {}
    void set_hidden_attribute(const QString&) override {}  // the folder is already out of sight
    void play_wav_async(const QString& path) override;
    bool open_link(const QString& link) override;
    bool no_activate_window(QWidget* w) override;
    // XShape: an empty input region lets the pointer through; the default region takes it again.
    void click_through(QWidget* w, bool on) override;
    QString window_title(std::uintptr_t handle) override;
    std::optional<std::pair<int, int>> window_origin(QWidget* w) override;
    // A passive grab of the key on the root, on the calling thread's own connection.
    void hotkey_loop(const std::function<void(const char*)>& note, HotkeyWake& wake) override;
};

}  // namespace dorzan
