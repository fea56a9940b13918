#pragma once
// Guild chat state held by the hub.
#include <QJsonArray>
#include <QPointer>
#include <QWidget>

namespace dorzan {

struct GuildChatState {
    QJsonArray gchat_log;
    bool gchat_loaded = false;
    bool gchat_more_flag = false;
    bool gchat_keep_top = false;
    QPointer<QWidget> gchat_view;
};

}  // namespace dorzan
