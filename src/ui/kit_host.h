#pragma once
// What the widget kit needs of the application hub, and nothing more: the kit is built and tested
// before the hub exists, and the hub implements this interface.
#include <QString>

class QWidget;

namespace dorzan {

class Toasts;

class KitHost {
public:
    virtual ~KitHost() = default;
    // The hub's root window: parent of floating panels and child windows.
    virtual QWidget* root() = 0;
    // What the child-window cascade counts; 0 until those windows exist.
    virtual int msg_window_count() const { return 0; }
    virtual int note_window_count() const { return 0; }
    virtual int item_window_count() const { return 0; }
    // Opens the one-to-one message window with a full nickname.
    virtual void open_msg(const QString& nick) { (void)nick; }
    // The hub's desktop notifications, or nothing before they are built.
    virtual Toasts* toasts() { return nullptr; }
};

// The hub of the run, or nothing (tests, start-up).
KitHost* kit_host();
void set_kit_host(KitHost* host);

}  // namespace dorzan
