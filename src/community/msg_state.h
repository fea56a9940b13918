#pragma once
// One-to-one messages, conversations and presence held by the hub.
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>

namespace dorzan {

class App;

struct MsgState {
    QMap<QString, QPointer<QWidget>> msg_windows;
    QMap<QString, QJsonArray> msg_log;
    QMap<QString, QJsonObject> chats;
    int chat_seq = 0;
    QSet<QString> status_online, status_mobile;
};

}  // namespace dorzan
