// The party finder of the stand-in: about eight parties of the demo account's server, every party
// request answered with its result and the party's new state, and a few pushes after the first visit.
#include <QDateTime>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

#include "demo.h"

using namespace dorzan::peer;

namespace {

// Parties are kept as plain JSON objects in one process-wide array, in the same shape in which
// they go to the client. The "party" request fills that array and must come first, since the other
// requests look parties up in it by id. Most edits run through change(), which finds the party,
// lets a lambda alter a copy, stores it and sends the result followed by the new state. The first
// visit with a live socket also starts timed pushes, once per process.
qint64 now() {
    return QDateTime::currentSecsSinceEpoch();
}

// Hands out the stored array itself, so callers edit the shared list in place. New parties go to
// the front.
QJsonArray& parties() {
    static QJsonArray list;
    return list;
}
// Held in memory for all connections; a restart of the process turns it back on.
bool auto_on = true;
// Starts well above the seeded ids 101 to 108, so a new party can't collide with one of them.
int next_id = 500;

void seed(const DemoCtx& ctx) {
    // Keeps edits across repeated visits. A list emptied through party_out is seeded afresh on the
    // next visit, with times counted back from that moment.
    if (!parties().isEmpty()) return;
    const QString me = ctx.nick;
    parties() = {
        QJsonObject{
            {"id", 101},
            {"where", "브리 레흐"},
            {"by", me},
            {"need", 4},
            {"count", 2},
            {"mates", QJsonArray{me, "LT바람"}},
            {"guild", "달빛"},
            {"word", "딜러 구해요 · 첫 트 아님"},
            {"at", now() - 60},
            {"asks", QJsonArray{QJsonObject{{"nick", "LT초코우유"}, {"word", "힐러 갑니다"}, {"guild", ""}},
                                QJsonObject{{"nick", "LT은빛늑대"}, {"word", ""}, {"guild", "새벽"}}}}},
        QJsonObject{{"id", 102},
                    {"where", "글렌 베르나"},
                    {"by", "LT세바스찬"},
                    {"need", 8},
                    {"count", 5},
                    {"mates", QJsonArray{"LT세바스찬", me, "LT루나", "LT모리안", "LT엘나"}},
                    {"voice", 3},
                    {"word", "하드 반복"},
                    {"at", now() - 1500},
                    {"asks", QJsonArray{}}},
        QJsonObject{{"id", 103},
                    {"where", "크롬 바스"},
                    {"by", "LT별빛여행"},
                    {"need", 4},
                    {"count", 4},
                    {"mates", QJsonArray{"LT별빛여행", "LT하늘다람", "LT검은고양이", "LT라비헌터"}},
                    {"closed", true},
                    {"closed_why", "full"},
                    {"word", "다 찼어요"},
                    {"at", now() - 2400},
                    {"asks", QJsonArray{}}},
        QJsonObject{{"id", 104},
                    {"where", "탈라 가흐"},
                    {"by", "LT달빛소나타"},
                    {"need", 4},
                    {"count", 2},
                    {"mates", QJsonArray{"LT달빛소나타", "LT브리지기"}},
                    {"closed", true},
                    {"closed_why", "manual"},
                    {"word", "잠시 쉽니다"},
                    {"at", now() - 3600},
                    {"asks", QJsonArray{}}},
        QJsonObject{{"id", 105},
                    {"where", "크롬 바스 심연"},
                    {"by", "LT글렌마스터"},
                    {"need", 4},
                    {"count", 1},
                    {"mates", QJsonArray{"LT글렌마스터"}},
                    {"horn", true},
                    {"roles", "힐러, 탱커"},
                    {"word", "심연 한 바퀴"},
                    {"horn_text", "글렌마스터 : [채널 3] 크롬 바스 심연 힐러 탱커 구해요 [1/4명]"},
                    {"at", now() - 300},
                    {"asks", QJsonArray{}}},
        QJsonObject{{"id", 106},
                    {"where", "마그 멜"},
                    {"by", "LT초코우유"},
                    {"need", 8},
                    {"count", 3},
                    {"mates", QJsonArray{"LT초코우유", "LT새벽바람", "LT루나"}},
                    {"guests", 1},
                    {"word", "초보 환영"},
                    {"at", now() - 4200},
                    {"asks", QJsonArray{}}},
        QJsonObject{
            {"id", 107},
            {"where", "몽환의 라비"},
            {"by", "LT은빛늑대"},
            {"need", 8},
            {"count", 6},
            {"mates", QJsonArray{"LT은빛늑대", "LT엘나", "LT모리안", "LT루나", "LT세바스찬", "LT바람"}},
            {"word", ""},
            {"at", now() - 5400},
            {"asks", QJsonArray{QJsonObject{{"nick", me}, {"word", "같이 가요"}}}}},
        QJsonObject{{"id", 108},
                    {"where", "동굴 탐사"},
                    {"by", "LT라비헌터"},
                    {"need", 3},
                    {"count", 1},
                    {"mates", QJsonArray{"LT라비헌터"}},
                    {"word", "목록에 없는 곳"},
                    {"at", now() - 6000},
                    {"asks", QJsonArray{}}},
    };
}

// Compares JSON values without conversion: the number 101 matches, the string "101" or a missing
// id gives -1. The index holds until the list is next inserted into or removed from.
int party_index_of(const QJsonValue& id) {
    for (int i = 0; i < parties().size(); ++i)
        if (parties()[i].toObject().value("id") == id) return i;
    return -1;
}

void answer(Conn& c, const QString& what, bool ok, const QString& why = {}, const QJsonObject& more = {}) {
    QJsonObject d{{"ev", "done"}, {"what", what}, {"ok", ok}};
    // The key is left out when there is no reason, so its presence tells the client something. A
    // reason can also come with ok true, as in a withdrawn ask.
    if (!why.isEmpty()) d["why"] = why;
    for (auto it = more.begin(); it != more.end(); ++it) d[it.key()] = it.value();
    c.send(d);
}

void send_one(Conn& c, const QJsonObject& p) {
    // The event name goes on a copy, so it doesn't end up in the stored party.
    QJsonObject o = p;
    o["ev"] = "party_one";
    c.send(o);
}

// Changes one party and answers with `done`, then the party's new state.
template <class F>
void change(Conn& c, const Frame& f, F&& edit) {
    const QString what = f.kind();
    const int i = party_index_of(f.obj.value("id"));
    if (i < 0) {
        answer(c, what, false, "gone");
        return;
    }
    // A copy: when edit returns false, whatever it already changed is thrown away and the list
    // stays as it was.
    QJsonObject p = parties()[i].toObject();
    QString why;
    QJsonObject more;
    // The callback may set why for either outcome, while more is sent on success alone.
    if (!edit(p, why, more)) {
        answer(c, what, false, why);
        return;
    }
    // Written back before anything is sent. The index is still right because the callbacks touch
    // just the copy and not the list.
    parties()[i] = p;
    answer(c, what, true, why, more);
    send_one(c, p);
}

// Set once for the process, so a reconnecting client doesn't get the scripted pushes again.
bool pushed = false;

}  // namespace

DORZAN_DEMO_FILE(party) {
    demo_on("party", [](Conn& c, const Frame&, DemoCtx& ctx) {
        seed(ctx);
        // Sent before the horn party is added below, so on the first visit the client doesn't get
        // it in this list.
        c.send({{"ev", "party"}, {"list", parties()}});
        // Without a socket the flag stays unset, and a later visit can still start the pushes.
        if (pushed || !c.socket()) return;
        pushed = true;
        // Turns null when the socket is destroyed; the socket is also the timers' context, so
        // pending pushes end with it.
        QPointer<QWebSocket> ws(c.socket());
        const QString me = ctx.nick;
        auto later = [ws](int ms, QJsonObject ev) {
            QTimer::singleShot(ms, ws, [ws, ev] {
                if (ws)
                    ws->sendTextMessage(QString::fromUtf8(QJsonDocument(ev).toJson(QJsonDocument::Compact)));
            });
        };
        // An announcement and nothing more: the stored party 101 keeps its count of 2 and its
        // asks, although the event says 3 of 4.
        later(4000, {{"ev", "party_join"},
                     {"id", 101},
                     {"nick", "LT은빛늑대"},
                     {"where", "브리 레흐"},
                     {"count", 3},
                     {"need", 4}});
        later(7000, {{"ev", "party_ask_new"}, {"nick", "LT모리안"}, {"where", "브리 레흐"}});
        QJsonObject horn{{"id", next_id++},
                         {"where", "글렌 베르나"},
                         {"by", me},
                         {"need", 4},
                         {"count", 1},
                         {"mates", QJsonArray{me}},
                         {"horn", true},
                         {"roles", "딜러"},
                         {"horn_text", "하늘 : 글렌 베르나 딜러 구해요 [1/4명]"},
                         {"at", now()},
                         {"asks", QJsonArray{QJsonObject{{"nick", "LT루나"}, {"word", "원딜 갑니다"}}}}};
        // Stored before "ev" is set on the local object, so the list entry stays a plain party
        // while the push carries the event name.
        parties().prepend(horn);
        horn["ev"] = "party_auto";
        later(10000, horn);
    });
    demo_on("party_auto_get", [](Conn& c, const Frame&, DemoCtx&) {
        c.send({{"ev", "party_auto_set"}, {"on", auto_on}});
    });
    demo_on("party_auto_set", [](Conn& c, const Frame& f, DemoCtx&) {
        // A missing or non-boolean "on" reads as false and switches it off. The reply has the same
        // form as the one to party_auto_get.
        auto_on = f.obj.value("on").toBool();
        c.send({{"ev", "party_auto_set"}, {"on", auto_on}});
    });
    demo_on("party_new", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        // One party per nickname, closed ones included. Seeded party 101 already belongs to the
        // user, so a new one is refused until the user's parties are taken out.
        for (const QJsonValue& v : parties())
            if (v.toObject().value("by").toString() == ctx.nick)
                return answer(c, "party_new", false, "already_mine");
        if (f.obj.value("where").toString().isEmpty()) return answer(c, "party_new", false, "no_where");
        // Place, need and word are copied as they came. The maker is the first mate, hence a count
        // of 1.
        const QJsonObject p{{"id", next_id++},
                            {"where", f.obj.value("where")},
                            {"by", ctx.nick},
                            {"need", f.obj.value("need")},
                            {"count", 1},
                            {"mates", QJsonArray{ctx.nick}},
                            {"word", f.obj.value("word")},
                            {"at", now()},
                            {"asks", QJsonArray{}}};
        parties().prepend(p);
        answer(c, "party_new", true);
        send_one(c, p);
    });
    demo_on("party_out", [](Conn& c, const Frame& f, DemoCtx&) {
        const int i = party_index_of(f.obj.value("id"));
        if (i < 0) return answer(c, "party_out", false, "gone");
        // The client gets the id with a gone mark instead of a party state, since nothing is left
        // to send.
        const QJsonValue id = f.obj.value("id");
        parties().removeAt(i);
        answer(c, "party_out", true);
        c.send({{"ev", "party_one"}, {"id", id}, {"gone", true}});
    });
    demo_on("party_close", [](Conn& c, const Frame& f, DemoCtx&) {
        change(c, f, [](QJsonObject& p, QString&, QJsonObject&) {
            // One request both closes and reopens. A party without the key counts as open, so its
            // first toggle closes it.
            const bool closed = !p.value("closed").toBool();
            p["closed"] = closed;
            p["closed_why"] = closed ? "manual" : "";
            return true;
        });
    });
    demo_on("party_ask", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        // The key's presence decides, not its text: an ask with an empty word is still an ask, and
        // leaving the key out withdraws it.
        const bool withdraw = !f.obj.contains("word");
        change(c, f, [&](QJsonObject& p, QString& why, QJsonObject&) {
            // Applies to withdrawing too, since it comes before the two cases part.
            if (p.value("closed").toBool()) {
                why = "closed";
                return false;
            }
            // Rebuilt without the user's earlier ask, under either the current or the main
            // nickname, so asking twice replaces the entry. In party 107 the seeded ask goes and
            // the new one is put at the end.
            QJsonArray asks;
            for (const QJsonValue& a : p.value("asks").toArray())
                if (a.toObject().value("nick").toString() != ctx.nick &&
                    a.toObject().value("nick").toString() != ctx.main)
                    asks.append(a);
            if (!withdraw)
                asks.append(QJsonObject{{"nick", ctx.nick}, {"word", f.obj.value("word")}, {"guild", ""}});
            p["asks"] = asks;
            // Success with a reason, which lets the client tell a withdrawal from a new ask.
            if (withdraw) why = "cancel";
            return true;
        });
    });
    demo_on("party_ask_ok", [](Conn& c, const Frame& f, DemoCtx&) {
        const QString nick = f.obj.value("nick").toString();
        const bool yes = f.obj.value("yes").toBool();
        change(c, f, [&](QJsonObject& p, QString& why, QJsonObject& more) {
            // One pass both looks for the asker and collects everyone else; the shorter list is
            // stored when the asker was found.
            QJsonArray asks;
            bool found = false;
            for (const QJsonValue& a : p.value("asks").toArray()) {
                if (a.toObject().value("nick").toString() == nick)
                    found = true;
                else
                    asks.append(a);
            }
            if (!found) {
                why = "no_ask";
                return false;
            }
            p["asks"] = asks;
            // A refusal just removes the ask. Accepting both askers of party 101 takes its count
            // from 2 to 3 and then to 4, which meets its need of 4 and closes it as full.
            if (yes) {
                QJsonArray mates = p.value("mates").toArray();
                mates.append(nick);
                p["mates"] = mates;
                p["count"] = p.value("count").toInt() + 1;
                if (p["count"].toInt() >= p.value("need").toInt()) {
                    p["closed"] = true;
                    p["closed_why"] = "full";
                }
            }
            more["nick"] = nick;
            return true;
        });
    });
    demo_on("party_guest", [](Conn& c, const Frame& f, DemoCtx&) {
        const int d = f.obj.value("d").toInt();
        change(c, f, [d](QJsonObject& p, QString&, QJsonObject&) {
            // The change d may be negative; guests stop at 0 and the count at 1.
            p["guests"] = std::max(0, p.value("guests").toInt() + d);
            p["count"] = std::max(1, p.value("count").toInt() + d);
            // Closed follows the count alone here. Party 106 has 1 guest and 3 of 8: adding 5
            // gives 6 guests and 8 of 8, so it closes, and taking one away reopens it.
            const bool full = p["count"].toInt() >= p.value("need").toInt();
            p["closed"] = full;
            p["closed_why"] = full ? "full" : "";
            return true;
        });
    });
    demo_on("party_restart", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        change(c, f, [&](QJsonObject& p, QString&, QJsonObject&) {
            // Back to the user alone, with a fresh time. Id, place, need, word and waiting asks
            // are kept.
            p["closed"] = false;
            p["closed_why"] = "";
            p["guests"] = 0;
            p["count"] = 1;
            p["mates"] = QJsonArray{ctx.nick};
            p["at"] = now();
            return true;
        });
    });
    demo_on("party_voice", [](Conn& c, const Frame& f, DemoCtx&) {
        // Looked up directly instead of through change(), because the replies are other events
        // than "done" and the party isn't altered.
        if (party_index_of(f.obj.value("id")) < 0) {
            c.send({{"ev", "discord_fail"}, {"why", "gone"}});
            return;
        }
        c.send({{"ev", "party_voice"}, {"url", "https://discord.com/channels/1111111111/2222222222"}});
    });
}
