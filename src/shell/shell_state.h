#pragma once
// The client shell's own attributes held by the hub (the page, the popups, characters to switch to,
// the update). The windows themselves are the shell's (shell.h).
#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace dorzan {

struct ShellState {
    QString page = QStringLiteral("home");
    QPointer<QWidget> popup, menu;
    QJsonArray alts;
    QPointer<QWidget> alt_window;
    bool char_switch = false;
    QString new_ver;
};

}  // namespace dorzan
