#pragma once
// The administrator's member page (search, block, memo, delete) and moderator page (appoint,
// change, dismiss).
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <array>

namespace dorzan {

class App;

// Members a page of the service holds.
inline constexpr int MEMBERS_PER_PAGE = 200;

struct PermName {
    const char* word;
    const char* text;
};
// The permission words a moderator can hold, in order.
extern const std::array<PermName, 5> MOD_PERM_NAMES;
QString mod_why(const QString& why);

// Sends `members` with the query of mem_opt.
void members_ask(App& app);
// "450명 중 401~450": the footer's count part.
QString members_range(qint64 total, int page);
void build_members(App& app, QWidget* page);
void build_mods(App& app, QWidget* page);

// The words in MOD_PERM_NAMES order, unknown ones dropped.
QJsonArray mod_perm_order(const QStringList& words);

// Router branches.
void got_members(App& app, const QJsonObject& ev);
void got_mods(App& app, const QJsonObject& ev);
void member_result(App& app, const QJsonObject& r);
void mod_set_result(App& app, const QJsonObject& r);

}  // namespace dorzan
