// The demo account's calendar: any month has the service's events, attended guild events and
// personal items (one day with three); saves and deletions change the store and send cal_changed;
// three guild events with answers; a reminder 20 s after the greeting.
#include <QHash>
#include <QJsonArray>
#include <QTimer>

#include "demo.h"

using namespace dorzan::peer;

namespace {

// One store in memory for the whole process, shared by all connections and gone at exit. next_id
// numbers personal items and new guild events alike, and starts well above the built-in event ids
// 1 to 3.
struct Cal {
    QHash<QString, QJsonArray> mine;  // month -> personal items
    QJsonArray events;                // guild events
    int next_id = 500;
};

QJsonObject item(const QString& day, const char* time, const char* title) {
    return {{"day", day}, {"time", time}, {"title", title}};
}

Cal& cal() {
    // The lambda runs once, on the first call, and fills in the guild events; personal items are
    // made later, month by month, in mine_of.
    static Cal c = [] {
        Cal s;
        auto ev = [](int id, const char* day, const char* time, const char* title, const char* word,
                     QJsonArray yes, QJsonArray no, const char* me) {
            return QJsonObject{{"id", id},     {"day", day}, {"time", time}, {"title", title},
                               {"word", word}, {"yes", yes}, {"no", no},     {"me", me}};
        };
        s.events = {ev(1, "2026-12-19", "21:00", "4관 정기 공대", "물약 챙겨 오세요",
                       {"LT하늘", "LT바람", "WF달빛"}, {"MD새벽"}, "yes"),
                    ev(2, "2026-12-24", "", "길드 크리스마스 모임", "", {}, {}, ""),
                    ev(3, "2026-12-27", "20:30", "탈라 가흐 연습", "처음 오는 분 환영", {"LT바람"},
                       {"LT하늘"}, "no")};
        return s;
    }();
    return c;
}

// Gives a month its four sample items the first time it is asked for, then returns what is stored.
// The test is for the key and not for an empty list, so samples the user has deleted don't come
// back.
QJsonArray mine_of(const QString& ym) {
    Cal& c = cal();
    if (!c.mine.contains(ym)) {
        auto mk = [&](const char* d, const char* time, const char* title, int remind, const char* memo) {
            QJsonObject o = item(ym + "-" + d, time, title);
            // Ids are handed out as months are opened, so the same sample item can have another id
            // in another run.
            o["id"] = c.next_id++;
            o["remind"] = remind;
            o["memo"] = memo;
            return o;
        };
        c.mine[ym] = {mk("05", "20:00", "경매장 정리", 10, ""), mk("12", "", "길드비 내기", -1, "10만 골드"),
                      mk("19", "19:00", "물약 사기", 30, "4관 전에"), mk("22", "09:00", "출석 체크", 60, "")};
    }
    return c.mine[ym];
}

// Joins three sources into one reply: fixed service events, guild events answered with yes, and
// personal items. `ym` must look like "2026-12", since it is used as a prefix of the day. For that
// month the built-in events give only the first, as the second has no answer and the third a no. A
// month without an attended event gets one made up on the 19th, so the guild list is not empty.
QJsonObject month(const QString& ym) {
    QJsonArray guild;
    for (const QJsonValue& v : cal().events) {
        const QJsonObject e = v.toObject();
        if (e.value("me").toString() == "yes" && e.value("day").toString().startsWith(ym))
            guild.append(QJsonObject{
                {"day", e["day"]}, {"time", e["time"]}, {"title", e["title"]}, {"word", e["word"]}});
    }
    // Attended events of the month shown, whichever month is asked.
    if (guild.isEmpty())
        guild.append(QJsonObject{{"day", ym + "-19"}, {"time", "21:00"}, {"title", "4관 정기 공대"}});
    const QJsonArray world{item(ym + "-01", "", "시즌 시작"), item(ym + "-19", "19:00", "점검 연장 안내"),
                           item(ym + "-28", "18:00", "이벤트 마감")};
    return {{"ev", "cal"}, {"ym", ym}, {"world", world}, {"guild", guild}, {"mine", mine_of(ym)}};
}

// Reports the result of a request. `why` is left out when no reason is passed, as on success.
void calendar_done(Conn& c, const char* what, bool ok, const char* why = nullptr) {
    QJsonObject d{{"ev", "done"}, {"what", what}, {"ok", ok}};
    if (why) d["why"] = why;
    c.send(d);
}

}  // namespace

DORZAN_DEMO_FILE(calendar) {
    demo_on("cal_month",
            [](Conn& c, const Frame& f, DemoCtx&) { c.send(month(f.obj.value("ym").toString())); });
    demo_on("cal_save", [](Conn& c, const Frame& f, DemoCtx&) {
        const QString title = f.obj.value("title").toString(), day = f.obj.value("day").toString();
        const QString time = f.obj.value("time").toString();
        if (title.isEmpty()) return calendar_done(c, "cal_save", false, "no_title");
        // Checks the shape alone: ten characters with dashes in the right places. The code below
        // relies on it, because left(7) of "2026-12-19" gives the month key "2026-12".
        if (day.size() != 10 || day[4] != '-' || day[7] != '-')
            return calendar_done(c, "cal_save", false, "bad_day");
        if (!time.isEmpty() && (time.size() != 5 || time[2] != ':'))
            return calendar_done(c, "cal_save", false, "bad_time");
        QJsonArray& list = cal().mine[day.left(7)];
        if (list.isEmpty()) list = mine_of(day.left(7));
        // A missing memo becomes an empty text and a missing remind becomes -1, the value the
        // untimed sample item has.
        QJsonObject rec{{"day", day},
                        {"time", time},
                        {"title", title},
                        {"memo", f.obj.value("memo").toString()},
                        {"remind", f.obj.value("remind").toInt(-1)}};
        const QJsonValue id = f.obj.value("id");
        bool replaced = false;
        // Looks through all months, not just the new day's, because an edit can move an item.
        // Changing 2026-12-19 to 2027-01-02 takes it out of December here and adds it to January
        // below.
        for (auto& m : cal().mine)
            for (int i = 0; i < m.size(); ++i)
                if (!id.isUndefined() && m[i].toObject().value("id") == id) {
                    m.removeAt(i);
                    replaced = true;
                    break;
                }
        // An edited item keeps its id, so the client can still refer to it. A request without an
        // id, or with one that isn't stored, makes a new item with the next number.
        rec["id"] = replaced ? id : QJsonValue(cal().next_id++);
        cal().mine[day.left(7)].append(rec);
        calendar_done(c, "cal_save", true);
        c.send({{"ev", "cal_changed"}});
    });
    demo_on("cal_del", [](Conn& c, const Frame& f, DemoCtx&) {
        for (auto& m : cal().mine)
            for (int i = 0; i < m.size(); ++i)
                if (m[i].toObject().value("id") == f.obj.value("id")) {
                    m.removeAt(i);
                    calendar_done(c, "cal_del", true);
                    // Leaves both loops at once; after the removal the later indexes have moved
                    // down by one.
                    return c.send({{"ev", "cal_changed"}});
                }
        calendar_done(c, "cal_del", false, "no_item");
    });
    demo_on("guild_ev_list", [](Conn& c, const Frame&, DemoCtx&) {
        c.send({{"ev", "guild_ev"}, {"list", cal().events}});
    });
    demo_on("guild_ev_rsvp", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        QJsonArray& evs = cal().events;
        for (int i = 0; i < evs.size(); ++i) {
            QJsonObject e = evs[i].toObject();
            if (e.value("id") != f.obj.value("id")) continue;
            const bool yes = f.obj.value("yes").toBool();
            QJsonArray y, n;
            // The nick is taken out of both lists before it joins one, so repeating or changing an
            // answer never lists it twice. A yes to event 3 moves LT하늘 from `no` to `yes`, beside
            // LT바람.
            for (const QJsonValue& v : e["yes"].toArray())
                if (v.toString() != ctx.nick) y.append(v);
            for (const QJsonValue& v : e["no"].toArray())
                if (v.toString() != ctx.nick) n.append(v);
            (yes ? y : n).append(ctx.nick);
            e["yes"] = y;
            e["no"] = n;
            e["me"] = yes ? "yes" : "no";
            // `e` is a copy of the stored object, so without this the new answer would be lost.
            evs.replace(i, e);
            calendar_done(c, "guild_ev_rsvp", true);
            c.send({{"ev", "guild_ev_changed"}});
            // The calendar shows events answered with yes, so an answer changes the month view as
            // well as the event list.
            return c.send({{"ev", "cal_changed"}});
        }
        calendar_done(c, "guild_ev_rsvp", false, "no_item");
    });
    demo_on("guild_ev_save", [](Conn& c, const Frame& f, DemoCtx&) {
        if (f.obj.value("title").toString().isEmpty())
            return calendar_done(c, "guild_ev_save", false, "no_title");
        QJsonObject e{{"day", f.obj.value("day")},
                      {"time", f.obj.value("time")},
                      {"title", f.obj.value("title")},
                      {"word", f.obj.value("word")},
                      {"yes", QJsonArray{}},
                      {"no", QJsonArray{}},
                      {"me", ""}};
        QJsonArray& evs = cal().events;
        bool kept = false;
        for (int i = 0; i < evs.size(); ++i)
            if (evs[i].toObject().value("id") == f.obj.value("id")) {
                QJsonObject old = evs[i].toObject();
                // Copies only the four editable fields, so an edit keeps the id and the answers
                // people have already given.
                for (const char* k : {"day", "time", "title", "word"}) old[k] = e[k];
                evs.replace(i, old);
                kept = true;
            }
        // Nothing matched the id, so the event is new: it gets the next number, empty answer lists
        // and no answer from the user.
        if (!kept) {
            e["id"] = cal().next_id++;
            evs.append(e);
        }
        calendar_done(c, "guild_ev_save", true);
        c.send({{"ev", "guild_ev_changed"}});
    });
    demo_on("guild_ev_del", [](Conn& c, const Frame& f, DemoCtx&) {
        QJsonArray& evs = cal().events;
        for (int i = 0; i < evs.size(); ++i)
            if (evs[i].toObject().value("id") == f.obj.value("id")) {
                evs.removeAt(i);
                calendar_done(c, "guild_ev_del", true);
                return c.send({{"ev", "guild_ev_changed"}});
            }
        calendar_done(c, "guild_ev_del", false, "no_item");
    });
    demo_on_hello([](Conn& c, const Frame&, DemoCtx&) {
        QWebSocket* ws = c.socket();
        if (!ws) return;
        // The socket is the timer's context, so Qt drops the call if the socket is destroyed
        // within the 20 seconds. The open() test covers a connection that has closed while its
        // socket still exists.
        QTimer::singleShot(20000, ws, [&c] {
            if (c.open())
                c.send({{"ev", "cal_remind"},
                        {"kind", "guild"},
                        {"title", "4관 정기 공대"},
                        {"when", "30분 뒤"}});
        });
    });
}
