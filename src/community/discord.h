#pragma once
// Discord: the user's own link, the guild's link and its actions, opening channels and voice rooms,
// the channel picker, the Discord events and the guild page's Discord tab.
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>

class QWidget;

namespace dorzan {

class App;

inline constexpr int GDC_VOICE_MAX = 3;
inline const QHash<QString, QString> DISCORD_WHY{
    {QStringLiteral("not_linked"), QStringLiteral("디스코드를 먼저 연결해 주세요 (문양 → 개인 페이지)")},
    {QStringLiteral("relink"),
     QStringLiteral("디스코드 연결이 풀렸습니다. 개인 페이지에서 다시 연결해 주세요.")},
    {QStringLiteral("not_member"), QStringLiteral("파티원만 들어갈 수 있습니다.")},
    {QStringLiteral("gone"), QStringLiteral("없어진 파티입니다.")},
    {QStringLiteral("no_setup"), QStringLiteral("디스코드 연동이 아직 준비되지 않았습니다.")},
    {QStringLiteral("busy"), QStringLiteral("디스코드가 잠시 대답하지 않습니다. 잠시 뒤 다시 해 주세요.")},
};

// A Discord id as text: it comes as a string, or as a number from older rows.
QString discord_id_text(const QJsonValue& v);
void discord_link(App& app);
void discord_unlink(App& app);

// The guild record's Discord link, empty when there is none.
QJsonObject gdc(const App& app);
// The web address of a channel on the guild's Discord server; empty unless both ids are digits.
QString gdc_url(const App& app, const QString& channel_id);
// Asks to link first when the guild's channel needs a linked account; true when the caller stops.
bool gdc_need_link(App& app);
void gdc_make(App& app);
void gdc_own_invite(App& app);
void gdc_own_channel(App& app);
void gdc_open(App& app);
void gdc_voice(App& app, const QString& room_id = {});
void gdc_voice_add(App& app);
void gdc_voice_del(App& app, const QString& room_id);
void gdc_voice_name(App& app, const QString& room_id);
void gdc_set_ally(App& app, bool on);
void gdc_delete(App& app);
void gdc_pick(App& app, const QJsonObject& got);

// The success notice of a guild_dc_ result, or nothing for the kinds that show none.
std::optional<QString> gdc_done_text(const QString& what);

void got_discord(App& app, const QJsonObject& ev);
void got_discord_url(App& app, const QJsonObject& ev);
void got_discord_fail(App& app, const QJsonObject& ev);
void got_gdc_own_ready(App& app, const QJsonObject& ev);

// The guild page's Discord tab.
void guild_discord_tab(App& app, QWidget* parent);

// The user's Discord record as stored, nothing until it arrives.
const QJsonObject* discord_record(const App& app);

}  // namespace dorzan
