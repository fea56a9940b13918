#pragma once
// Small pieces of the guild that other features read: role names and colours, the reason texts of
// guild and guild-Discord requests, and the rounded card of the guild page's tabs.
#include <QJsonObject>
#include <QMap>
#include <QString>

class QWidget;

namespace dorzan {

class App;

// Master or vice: invites, the notice, join requests, removing members, "모두", guild events.
bool guild_boss(const App& app);
// The master of the alliance and Discord tabs: the master, or the hub's own boss (`hub_boss`).
bool guild_master(const App& app);

extern const char* const RANK_KEYS[3];
// The role of a member record or event: "mate" when missing.
QString rank_of(const QJsonObject& o);
// A missing or unknown role reads as a member's.
QString rank_name(const QString& rank);
QString rank_color(const QString& rank);

// Reason texts of guild requests, and of guild_ally_ and guild_dc_ requests.
const QMap<QString, QString>& GUILD_WHY();
const QMap<QString, QString>& GDC_WHY();
// The red text of a failed guild request ("declined" counts the minutes left).
QString guild_why_text(const QJsonObject& reply);
// The red text of a failed guild_ally_ or guild_dc_ request: the service's `msg`, else its reason's.
QString gdc_why_text(const QJsonObject& reply);

// The inner frame of a rounded card packed full width into parent's column, 20 px side margins.
QWidget* card(QWidget* parent, int above = 0, int below = 10);

}  // namespace dorzan
