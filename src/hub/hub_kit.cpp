#include "hub/hub_kit.h"

#include "community/msg_state.h"
#include "community/people_state.h"
#include "hub/app.h"
#include "market/item_state.h"

namespace dorzan {

namespace {
template <class Map>
int alive(const Map& windows) {
    int n = 0;
    for (const auto& w : windows)
        if (w) ++n;
    return n;
}
}  // namespace

QWidget* HubKit::root() {
    return app_.root.data();
}
int HubKit::msg_window_count() const {
    return alive(app_.msg_state().msg_windows);
}
int HubKit::note_window_count() const {
    return alive(app_.people_state().note_windows);
}
int HubKit::item_window_count() const {
    return alive(app_.item_state().pins);
}
void HubKit::open_msg(const QString& nick) {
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
