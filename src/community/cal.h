#pragma once
// The calendar: a month's items by day, moving between months and days, the edit window's opening
// and deleting, the guild events tab, and the calendar's events and results.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class QMessageBox;
class QWidget;

namespace dorzan {

class App;

QString CAL_BLUE();
QString CAL_GREEN();
inline const QStringList WEEK_NAMES{QStringLiteral("일"), QStringLiteral("월"), QStringLiteral("화"),
                                    QStringLiteral("수"), QStringLiteral("목"), QStringLiteral("금"),
                                    QStringLiteral("토")};
inline const std::vector<std::pair<int, QString>> CAL_REMIND{{-1, QStringLiteral("안 받음")},
                                                             {10, QStringLiteral("10분 전")},
                                                             {30, QStringLiteral("30분 전")},
                                                             {60, QStringLiteral("1시간 전")}};
inline const QHash<QString, QString> CAL_WHY{
    {QStringLiteral("no_title"), QStringLiteral("제목을 적어 주세요.")},
    {QStringLiteral("bad_day"), QStringLiteral("날짜를 2026-10-24 처럼 적어 주세요.")},
    {QStringLiteral("bad_time"), QStringLiteral("시간을 19:00 처럼 적어 주세요 (하루 종일이면 비워 두기).")},
    {QStringLiteral("too_many"), QStringLiteral("일정이 너무 많습니다. 지난 일정을 지워 주세요.")},
    {QStringLiteral("not_boss"), QStringLiteral("길드 일정은 길드장 · 부길드장만 올릴 수 있습니다.")},
    {QStringLiteral("no_item"), QStringLiteral("이미 지워진 일정입니다.")},
};

struct CalItem {
    QString colour, time, title, kind;  // kind: world, guild or mine
    QJsonObject rec;
};

// The loaded month, or an empty object while it is not loaded.
QJsonObject cal_month_data(const App& app);
// How many guild events the loaded list holds (none loaded: 0).
qsizetype guild_event_count(const App& app);
// The items of one day, all-day first, then by time; the service's before the others at one time.
QList<CalItem> cal_items_of(const App& app, const QString& day);
// cal_items_of for every day of the loaded month at once (days without items left out).
QHash<QString, QList<CalItem>> cal_items_by_day(const App& app);

// "9:30" -> "09:30"; anything else unchanged (the service judges it).
QString cal_time_text(const QString& typed);
// "10월 24일 토요일" for a valid day, else the text itself; with `brackets` "10월 24일 (토)".
QString cal_day_title(const QString& day, bool brackets = false);
QString cal_today_text();

void build_cal(App& app, QWidget* page);
void guild_events(App& app, QWidget* parent);
// The names of those who attend and who do not (bare), in an information box over the main window.
QMessageBox* gev_who_open(App& app, const QStringList& yes, const QStringList& no);

void cal_move(App& app, int step);
void cal_today(App& app);
void cal_pick(App& app, const QString& day);
void cal_edit_open(App& app, const QJsonObject& rec = {}, const QString& kind = QStringLiteral("mine"),
                   const QString& day = {});
void cal_delete(App& app, const QJsonObject& rec, const QString& kind = QStringLiteral("mine"));

void got_cal(App& app, const QJsonObject& ev);
void got_cal_changed(App& app, const QJsonObject& ev);
void got_cal_remind(App& app, const QJsonObject& ev);
void got_guild_ev(App& app, const QJsonObject& ev);
void got_guild_ev_changed(App& app, const QJsonObject& ev);
void cal_done(App& app, const QJsonObject& reply);

}  // namespace dorzan
