#pragma once
// The fight records page: the recorder's status and live line, the clear summary, one day's runs
// grouped by failures of one boss, party-size chips and each clear's ranking state.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <vector>

class QWidget;

namespace dorzan {

class App;
class Pill;

void build_fight(App& app, QWidget* page);

// One group of the run list: a single run, or failures of one boss in a row.
struct FightGroup {
    std::vector<QJsonObject> runs;
    bool failures = false;
};
std::vector<FightGroup> fight_groups(const QJsonArray& logs);

// What the right end of a run row shows (first case that holds).
enum class RunEnd { mate_ok, mate_wait, alt_run, alt_login, ok, no, wait, submit, no_pictures, none };
RunEnd run_end(const App& app, const QJsonObject& run);

// The days either side of the shown one in `days` (newest first): older, newer; empty for none.
std::pair<QString, QString> fight_arrows(const QJsonArray& days, const QString& day);

Pill* size_chip(App& app, QWidget* parent, const QJsonObject& one);
void fight_go_day(App& app, const QString& day);
void fight_set_filter(App& app, const QString& filter);
void fight_toggle(App& app, const QString& key);
void fight_set_size(App& app, const QJsonObject& one, int size);

// Router branches.
void got_fight_mine(App& app, const QJsonObject& ev);
void got_fight_logged(App& app, const QJsonObject& ev);
void fight_size_result(App& app, const QJsonObject& r);

// Asks for the user's fight records of the day shown (`fight_mine` {day}).
void fight_ask(App& app);

}  // namespace dorzan
