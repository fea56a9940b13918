#pragma once
// The account's own characters: the list, the character menu, switching, adding and removing
// alternates, and the texts of the refusals.
#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace dorzan {

class App;

inline constexpr int ALT_MAX = 3;

// The refusal text of adding an alternate; "등록하지 못했습니다." for an unknown reason.
QString alt_why(const QString& why);
// The refusal text of deleting the account; "지우지 못했습니다." for an unknown reason.
QString account_delete_why(const QString& why);
// The alt_fail text: the reason's, or for other_name with a shouting character, its own line.
QString alt_fail_text(const QString& why, const QString& chr);

// The main character (when known) first, then the alternates other than it, in the order of alts;
// only non-empty texts count, and none twice.
QStringList my_chars(const QString& main, const QString& nick, const QJsonArray& alts);
QStringList my_chars(const App& app);
// The main character: the service's, else the current one unless it is an alternate; empty when
// not known.
QString known_main(const QString& main, const QString& nick, const QJsonArray& alts);
QString known_main(const App& app);
// The alternates of my_chars: what the limit ALT_MAX counts.
int alt_count(const App& app);

// One row of the character menu.
struct CharRow {
    QString text;
    QString colour;
    std::function<void(App&)> run;
};
std::vector<CharRow> char_menu_rows(const App& app);

// Opens the character menu at the pointer + (4, 12), or without one near the root's corner.
void char_menu(App& app, std::optional<QPoint> at);
void alt_use(App& app, const QString& nick);
void alt_add_open(App& app);
void alt_del(App& app, const QString& nick);

// Whitespace removed; equal to the main character's bare name or its full nickname.
bool delete_confirm_ok(const QString& typed, const QString& main_nick, QString* cleaned = nullptr);

}  // namespace dorzan
