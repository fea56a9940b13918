#pragma once
// Shared set-up of the widget-kit tests: a theme, the platform double without a compositor and
// with a fixed work area, and a hub double with settable cascade counts.
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

#include "platform/fake/fake_platform.h"
#include "ui/anim.h"
#include "ui/kit_host.h"
#include "ui/theme.h"

namespace dorzan::test {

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
        auto p = std::make_unique<FakePlatform>();
        p->compositor = false;
        p->area = WorkArea{0, 0, 1920, 1040};
        plat = p.get();
        set_platform(std::move(p));
        set_anim_instant(false);
    }
    void TearDown() override {
        set_anim_instant(false);
        set_kit_host(nullptr);
        set_platform(nullptr);
    }
    FakePlatform* plat = nullptr;
};

}  // namespace dorzan::test
