// The fight records' demo: a week of the demo character's runs (failure groups, clears with every
// ranking state, a party member's submission, an alternate's run), its clear summary, and the runs
// the recorder reports (`fight_log`) added to today.
#include "demo_fights.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <QTimeZone>

#include "demo.h"

using namespace dorzan::peer;

namespace {

// Answers the fight requests from one in-memory set of runs, grouped by Korean calendar day, which
// runs() builds at its first call and keeps for the rest of the process. "fight_mine" reads a day
// from it, "fight_log" adds to it and "fight_size" edits it, while demo_fight_run and
// demo_fight_mark reach the same runs from other files. Within a day the newest run comes first,
// and code that adds runs has to keep that order. The clear summary stands apart: its figures are
// fixed and do not follow later changes.
const char* const BOSSES[] = {"브리 레흐 3관", "브리 레흐 4관", "탈라 가흐", "크롬 바스 심연"};

// Adds nine hours before formatting, so the day turns at 15:00 UTC: 54000 seconds, 15:00 on the
// epoch's first day, already gives the second day.
QString kst_day(qint64 at) {
    return QDateTime::fromSecsSinceEpoch(at, Qt::UTC).addSecs(9 * 3600).toString("yyyy-MM-dd");
}

struct Runs {
    QMap<QString, QJsonArray> days;  // day -> runs, newest first
    int next_id = 9100;              // logged runs are numbered after the seeded ones (9001-9030)
};

QJsonObject run(int id, qint64 at, const char* boss, bool clear, double secs, int size = 0) {
    QJsonObject r{{"id", id},
                  {"at", at},
                  {"boss", QString::fromUtf8(boss)},
                  {"result", clear ? "clear" : "fail"},
                  {"secs", secs}};
    // A size of 0 means none was given, and the key is then left out rather than sent as 0.
    if (size) r["size"] = size;
    return r;
}

Runs& runs() {
    static Runs r = [] {
        Runs out;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Files a run under the day of its own time, so on a start soon after midnight some of
        // today's runs land on the day before. The calls below go from newest to oldest, which
        // keeps the lists newest first.
        auto add = [&](QJsonObject r) { out.days[kst_day(r.value("at").toInteger())].append(r); };
        // Today, newest first: three failures of one boss, a clear, two failures of another.
        add(run(9001, now - 600, BOSSES[0], false, 142.4, 4));
        add(run(9002, now - 1500, BOSSES[0], false, 201.85));
        add(run(9003, now - 2400, BOSSES[0], false, 96.1, 4));
        QJsonObject c = run(9004, now - 3300, BOSSES[2], true, 245.25, 3);
        c["near"] = 231.5;
        add(c);
        add(run(9005, now - 4200, BOSSES[1], false, 188.0));
        add(run(9006, now - 5100, BOSSES[1], false, 175.3, 2));
        // Yesterday: an accepted clear, a refused one, one waiting, a party member's submission.
        const qint64 y = now - 86400;
        QJsonObject ok = run(9010, y - 600, BOSSES[0], true, 301.5, 4);
        ok["status"] = "ok";
        ok["near"] = 280.0;
        add(ok);
        QJsonObject no = run(9011, y - 1800, BOSSES[0], true, 318.2, 4);
        no["status"] = "no";
        no["reason"] = "끝 그림에 보스 이름이 안 보입니다";
        add(no);
        add(run(9012, y - 3000, BOSSES[3], false, 402.0, 4));
        QJsonObject wait = run(9013, y - 4200, BOSSES[3], true, 655.75, 4);
        wait["status"] = "wait";
        add(wait);
        QJsonObject mate = run(9014, y - 5400, BOSSES[1], true, 288.1, 2);
        mate["mate_sub"] = QJsonObject{{"nick", "LT바람"}, {"status", "ok"}};
        add(mate);
        // Three days ago: an alternate's run, and a clear from an earlier start of the program.
        const qint64 d3 = now - 3 * 86400;
        QJsonObject alt = run(9020, d3 - 900, BOSSES[2], true, 262.0, 1);
        alt["alt"] = "LT구름";
        add(alt);
        add(run(9021, d3 - 2000, BOSSES[2], true, 249.9, 1));
        add(run(9022, d3 - 3100, BOSSES[2], false, 120.4, 1));
        // Six days ago: one failure.
        add(run(9030, now - 6 * 86400, BOSSES[3], false, 512.0, 4));
        return out;
    }();
    return r;
}

// Not recounted from runs(): logging, marking or resizing a run leaves these numbers as they are.
// A boss's "n" need not equal the sum over its sizes, as with 6 against 4 + 1 for the first.
QJsonObject summary() {
    QJsonObject s;
    s[QString::fromUtf8(BOSSES[0])] =
        QJsonObject{{"n", 6},
                    {"sizes", QJsonObject{{"4", QJsonObject{{"n", 4}, {"ok", 301.5}, {"best", 301.5}}},
                                          {"2", QJsonObject{{"n", 1}, {"best", 355.2}}}}}};
    s[QString::fromUtf8(BOSSES[1])] = QJsonObject{
        {"n", 2}, {"sizes", QJsonObject{{"2", QJsonObject{{"n", 2}, {"ok", 301.0}, {"best", 288.1}}}}}};
    s[QString::fromUtf8(BOSSES[2])] =
        QJsonObject{{"n", 4},
                    {"sizes", QJsonObject{{"1", QJsonObject{{"n", 2}, {"best", 249.9}}},
                                          {"3", QJsonObject{{"n", 1}, {"best", 245.25}}}}}};
    return s;
}

QJsonObject day_answer(const QString& asked) {
    Runs& r = runs();
    QJsonArray days;
    // The map sorts its yyyy-MM-dd keys by date, so walking back from the end lists the newest day
    // first.
    for (auto it = r.days.end(); it != r.days.begin();) {
        --it;
        days.append(QJsonObject{{"d", it.key()}, {"n", it.value().size()}});
    }
    // With no day asked for, the latest day that has runs is shown. A day without runs gives an
    // empty list, zero counts and no "best".
    const QString day = asked.isEmpty() && !r.days.isEmpty() ? r.days.lastKey() : asked;
    const QJsonArray logs = r.days.value(day);
    int clears = 0, fails = 0;
    QJsonObject best;
    for (const QJsonValue& v : logs) {
        const QJsonObject o = v.toObject();
        if (o.value("result").toString() != "clear") {
            ++fails;
            continue;
        }
        ++clears;
        // The strict comparison keeps the newer of two equally fast clears. Of clears of 301.5,
        // 318.2, 655.75 and 288.1 seconds, the last one ends up as best.
        if (best.isEmpty() || o.value("secs").toDouble() < best.value("secs").toDouble())
            best =
                QJsonObject{{"boss", o.value("boss")}, {"secs", o.value("secs")}, {"size", o.value("size")}};
    }
    QJsonObject sum{{"clear", clears}, {"fail", fails}};
    if (!best.isEmpty()) sum["best"] = best;
    return {{"ev", "fight_mine"}, {"summary", summary()}, {"alt_of", ""}, {"days", days},
            {"day", day},         {"day_sum", sum},       {"logs", logs}};
}

}  // namespace

// Compares JSON values, so the string "9001" does not find the run numbered 9001. The result is a
// copy; changes go through demo_fight_mark.
QJsonObject dorzan::peer::demo_fight_run(const QJsonValue& id) {
    for (const QJsonArray& logs : runs().days)
        for (const QJsonValue& v : logs)
            if (v.toObject().value("id") == id) return v.toObject();
    return {};
}

void dorzan::peer::demo_fight_mark(const QJsonValue& id, const QString& status) {
    for (auto it = runs().days.begin(); it != runs().days.end(); ++it)
        for (int i = 0; i < it.value().size(); ++i) {
            QJsonObject o = it.value()[i].toObject();
            if (o.value("id") != id) continue;
            o["status"] = status;
            // toObject() returned a copy, so without this write the new status would be lost.
            it.value()[i] = o;
        }
}

DORZAN_DEMO_FILE(fights) {
    demo_on("fight_mine",
            [](Conn& c, const Frame& f, DemoCtx&) { c.send(day_answer(f.obj.value("day").toString())); });
    demo_on("fight_log", [](Conn& c, const Frame& f, DemoCtx&) {
        Runs& r = runs();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The counter is raised before use, so the first logged run gets 9101. A field absent from
        // the request is undefined, and inserting that leaves the key out.
        QJsonObject o{{"id", ++r.next_id},           {"at", now},
                      {"boss", f.obj.value("boss")}, {"result", f.obj.value("result")},
                      {"secs", f.obj.value("secs")}, {"size", f.obj.value("size")}};
        if (f.obj.value("near_secs").isDouble()) o["near"] = f.obj.value("near_secs");
        // Creates the day if this is its first run; prepending keeps the list newest first.
        QJsonArray& today = r.days[kst_day(now)];
        today.prepend(o);
        c.send({{"ev", "fight_logged"}, {"local", f.obj.value("local")}, {"id", r.next_id}});
    });
    demo_on("fight_size", [](Conn& c, const Frame& f, DemoCtx&) {
        bool ok = false;
        for (auto it = runs().days.begin(); it != runs().days.end(); ++it) {
            QJsonArray& logs = it.value();
            for (int i = 0; i < logs.size(); ++i) {
                QJsonObject o = logs[i].toObject();
                if (o.value("id") != f.obj.value("id")) continue;
                // A run that already has a ranking status keeps its size. An id found in no day
                // leaves ok false.
                ok = !o.contains("status");
                if (ok) o["size"] = f.obj.value("size");
                logs[i] = o;
            }
        }
        c.send({{"ev", "done"}, {"what", "fight_size"}, {"ok", ok}, {"why", ok ? "" : "has_status"}});
    });
}
