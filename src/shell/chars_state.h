#pragma once
// Own characters, account deletion, the info page and patch notes: state held by the hub.
#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace dorzan {

struct CharsState {
    QPointer<QWidget> del_win;                   // the last deletion window made
    QString notes_mode = QStringLiteral("all");  // "new" for the check after start, else "all"
    QPointer<QWidget> notes_win;                 // the open patch-notes window
    std::optional<QJsonObject> links;            // SupportLinks, none until they arrive
    QPixmap info_badge;                          // the info page's 110 px emblem, while the page exists
};

}  // namespace dorzan
