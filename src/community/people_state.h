/*
 * Plain data with its starting values, which the people feature's handlers and pages share through
 * App::people_state().
 */
#pragma once
// Friends, blocking and notes held by the hub.
#include <QJsonArray>
#include <QJsonValue>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace dorzan {

struct FriendLists {
    QJsonArray friends, incoming, outgoing, blocked;
};

struct BadgeCounts {
    int requests = 0;
    int notes = 0;
};

struct PeopleState {
    FriendLists friends;
    QString friend_tab = QStringLiteral("friends");
    // No value differs from an empty array: the first means no list is held, the second a list
    // without notes.
    QMap<QString, std::optional<QJsonArray>> notes{{QStringLiteral("in"), std::nullopt},
                                                   {QStringLiteral("out"), std::nullopt}};
    QString inbox_box = QStringLiteral("in");
    std::optional<QJsonValue> inbox_sel;  // the note opened
    BadgeCounts counts;
    // A pointer turns null when its window is destroyed, though its key can remain.
    QMap<QString, QPointer<QWidget>> note_windows;
};

}  // namespace dorzan
