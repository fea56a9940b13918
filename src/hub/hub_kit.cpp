/*
 * Answers the widget kit's questions by reading App's root, shell, toasts and hooks at each call,
 * keeping no copy of its own.
 */
#include "hub/hub_kit.h"

#include "hub/app.h"

namespace dorzan {

QWidget* HubKit::root() {
    return app_.root.data();
}
int HubKit::msg_window_count() const {
    return app_.hooks.msg_window_count(app_);
}
int HubKit::note_window_count() const {
    return app_.hooks.note_window_count(app_);
}
int HubKit::item_window_count() const {
    return app_.hooks.item_window_count(app_);
}
void HubKit::open_msg(const QString& nick) {
    // The qualification is needed: a plain open_msg would find this member and hide the free
    // function.
    dorzan::open_msg(app_, nick);
}
Toasts* HubKit::toasts() {
    return &app_.toasts();
}
QWidget* HubKit::main_window() {
    // The root becomes the main window when it opens.
    return app_.shell_ && app_.shell_->main_exists() ? app_.root.data() : nullptr;
}

}  // namespace dorzan
