#pragma once
// Guild chat state held by the hub.
#include <QJsonArray>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace dorzan {

class App;

// The oldest time the log may hold, with the log's size and end ids when it was taken: a live line
// trims without re-reading the log, and any other change of the log voids it.
struct GchatLogMark {
    std::optional<qint64> oldest;
    qsizetype size = 0;
    qint64 first = 0, last = 0;
};

struct GuildChatState {
    QJsonArray gchat_log;
    std::optional<GchatLogMark> gchat_mark;
    bool gchat_loaded = false;
    bool gchat_more_flag = false;
    bool gchat_keep_top = false;
    QPointer<QWidget> gchat_view;
};

}  // namespace dorzan
