#pragma once
// Shared set-up of the widget-kit tests: a theme, a platform double with a switchable compositor
// and a fixed work area, and a hub double with settable cascade counts.
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

#include "platform/platform.h"
#include "ui/anim.h"
#include "ui/kit_host.h"
#include "ui/theme.h"

namespace dorzan::test {

class KitPlatform : public Platform {
public:
    bool compositor = false;
    WorkArea area{0, 0, 1920, 1040};
    int owner_calls = 0;
    std::optional<QVector<WindowRecord>> list_windows() override { return std::nullopt; }
    std::optional<Capture> grab(int, int, int, int) override { return std::nullopt; }
    std::uintptr_t native_handle(QWidget*) override { return 0; }
    std::uintptr_t foreground_window() override { return 0; }
    std::int64_t window_process(std::uintptr_t) override { return 0; }
    void flash(QWidget*) override {}
    bool set_owner(QWidget*, QWidget* owner) override {
        ++owner_calls;
        return owner != nullptr;
    }
    std::optional<WorkArea> work_area() override { return area; }
    void dark_title(QWidget*, bool, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    bool has_compositor() override { return compositor; }
    void enable_dpi_awareness() override {}
    void set_hidden_attribute(const QString&) override {}
    void play_wav_async(const QString&) override {}
    bool open_link(const QString&) override { return false; }
    bool no_activate_window(QWidget*) override { return false; }
};

class FakeHost : public KitHost {
public:
    QWidget* root_window = nullptr;
    int msgs = 0, notes = 0, items = 0;
    QWidget* root() override { return root_window; }
    int msg_window_count() const override { return msgs; }
    int note_window_count() const override { return notes; }
    int item_window_count() const override { return items; }
};

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        theme_set_current("night");
        palette_init();
        auto p = std::make_unique<KitPlatform>();
        plat = p.get();
        set_platform(std::move(p));
        set_anim_instant(false);
    }
    void TearDown() override {
        set_anim_instant(false);
        set_kit_host(nullptr);
        set_platform(nullptr);
    }
    KitPlatform* plat = nullptr;
};

}  // namespace dorzan::test
