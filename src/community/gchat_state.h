#pragma once
// Guild chat state held by the hub.
#include <QJsonArray>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace dorzan {

class App;

struct GuildChatState {
    QJsonArray gchat_log;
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
