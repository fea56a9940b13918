#pragma once
// The client shell's own attributes held by the hub (pages, characters, update and tray, the
// phone-app link). The windows themselves are the shell's (shell.h).
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "shell/app_card.h"
#include "shell/tray.h"

namespace dorzan {

// Own characters, account deletion, the info page and patch notes.
struct CharsState {
    QPointer<QWidget> del_win;                   // the last deletion window made
    QString notes_mode = QStringLiteral("all");  // "new" for the check after start, else "all"
    QPointer<QWidget> notes_win;                 // the open patch-notes window
    std::optional<QJsonObject> links;            // SupportLinks, none until they arrive
    QPixmap info_badge;                          // the info page's 110 px emblem, while the page exists
};

struct ShellState : TrayState, AppLinkState, CharsState {
    QString page = QStringLiteral("home");
    QPointer<QWidget> popup, menu;
    QJsonArray alts;
    QPointer<QWidget> alt_window;
    bool char_switch = false;
    QString new_ver;
};

}  // namespace dorzan
