#pragma once
// Group rooms held by the hub.
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace dorzan {

struct RoomState {
    QMap<QString, QJsonObject> rooms;
    QMap<QString, QJsonArray> room_log;
    QMap<QString, QPointer<QWidget>> room_windows;
    QPointer<QWidget> invite_win;
};

}  // namespace dorzan
