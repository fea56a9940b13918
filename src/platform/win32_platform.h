/*
 * Declares the Windows implementation of the platform interface. The class has no fields of its
 * own, and its widget calls work on the top-level window that holds the widget. Calls that can
 * fail answer with nullopt or false where their signature allows it.
 */
#pragma once
// The Windows layer behind the platform interface (built on Windows only).
#include "platform/platform.h"

namespace dorzan {

class Win32Platform : public Platform {
  public:
    bool is_windows() const override { return true; }
    std::optional<QVector<WindowRecord>> list_windows() override;
    std::optional<Capture> grab(int left, int top, int width, int height) override;
    // Fills the caller's Capture, where grab makes a new one for each call.
    bool grab_into(int left, int top, int width, int height, Capture& out) override;
    std::uintptr_t native_handle(QWidget* w) override;
    std::uintptr_t foreground_window() override;
    std::int64_t window_process(std::uintptr_t handle) override;
    void flash(QWidget* w) override;
    bool set_owner(QWidget* win, QWidget* owner) override;
    std::optional<WorkArea> work_area() override;
    void dark_title(QWidget* w, bool dark, std::uint32_t caption, std::uint32_t text,
                    std::uint32_t border) override;
    bool has_compositor() override;
    void enable_dpi_awareness() override;
    void set_hidden_attribute(const QString& path) override;
    void play_wav_async(const QString& path) override;
    bool open_link(const QString& link) override;
    bool no_activate_window(QWidget* w) override;
    void click_through(QWidget* w, bool on) override;
    QString window_title(std::uintptr_t handle) override;
    std::optional<std::pair<int, int>> window_origin(QWidget* w) override;
    bool push_layered(std::uintptr_t handle, const unsigned char* bgra, int w, int h, int x, int y,
                      QString* error) override;
    // Blocks the calling thread until the wake-up comes or the hotkey can't be registered, so it
    // needs a thread of its own.
    void hotkey_loop(const std::function<void(const char*)>& note, HotkeyWake& wake) override;
};

}  // namespace dorzan
