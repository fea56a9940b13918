#pragma once
// A hub double for the toasts: a root and a main window, and a record of opened conversations.
#include <QStringList>
#include <QWidget>

#include "ui/kit_host.h"

namespace dorzan::test {

struct ToastHost : KitHost {
    QWidget root_window, main;
    QStringList opened;
    QWidget* root() override { return &root_window; }
    QWidget* main_window() override { return &main; }
    void open_msg(const QString& nick) override { opened << nick; }
};

}  // namespace dorzan::test
