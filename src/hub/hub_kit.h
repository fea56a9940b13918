#pragma once
// The hub as the widget kit sees it: the root window, the window counts of the cascade, the one
// message window opener and the hub's toasts. Made by App at start-up and owned by it.
#include "ui/kit_host.h"

namespace dorzan {

class App;

class HubKit final : public KitHost {
  public:
    explicit HubKit(App& app) : app_(app) {}
    QWidget* root() override;
    int msg_window_count() const override;
    int note_window_count() const override;
    // Pins, one per open item window; the cascade takes two steps for each.
    int item_window_count() const override;
    void open_msg(const QString& nick) override;
    Toasts* toasts() override;
    QWidget* main_window() override;

  private:
    App& app_;
};

}  // namespace dorzan
