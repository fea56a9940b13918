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
    // Filled by the game chat link (empty: nothing happens).
    std::function<void(App&)> overlay_open;
    std::function<void(App&, const QJsonObject& ev)> overlay_add;  // may throw
    std::function<void(App&, const QJsonObject& line)> relay_fix_dialog;
    // Filled by the Discord feature.
    std::function<void(App&)> gdc_open;
    std::function<void(App&)> gdc_voice;
};

}  // namespace dorzan
