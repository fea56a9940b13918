#pragma once
// The user's guild as the hub keeps it.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace dorzan {

class App;

struct GuildState {
    std::optional<QJsonObject> guild;  // GuildInfo, nothing outside a guild
    QString guild_rank = QStringLiteral("mate");
    QString guild_tab = QStringLiteral("mates");
    QString guild_tab_prev = QStringLiteral("mates");
    bool guild_waiting = false;
    QPointer<QWidget> ginvite_win;
    // Brings the game chat reader in line with the record's relay switches (the reader fills it).
    std::function<void(App&)> relay_sync;
    // Tab bodies and windows of the guild page that other features fill; empty: nothing there.
    std::function<void(App&, QWidget* body)> guild_events;       // the events tab
    std::function<void(App&)> guild_event_new;                   // the guild event editor
    std::function<void(App&, QWidget* body)> guild_relay_tab;    // "게임 채팅", only while relay.on
    std::function<void(App&, QWidget* body)> guild_discord_tab;  // the Discord tab
    // The success notice of a guild_dc_ request; empty text or slot: nothing shown.
    std::function<QString(const QJsonObject& reply)> gdc_done_text;
};

}  // namespace dorzan
