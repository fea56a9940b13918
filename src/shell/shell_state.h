#pragma once
// The client shell's own attributes held by the hub (pages, characters, update and tray, the
// phone-app link). The windows themselves are the shell's (shell.h).
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "shell/app_card.h"
#include "shell/tray.h"

namespace dorzan {

struct ShellState : TrayState, AppLinkState {
    QString page = QStringLiteral("home");
    QPointer<QWidget> popup, menu;
    QJsonArray alts;
    QPointer<QWidget> alt_window;
    bool char_switch = false;
    QString new_ver;
};

}  // namespace dorzan
