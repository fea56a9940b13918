// The demo account's conversations: a friend writes soon after the greeting and answers every
// message; rooms are made, echoed, invited into and left; a stranger invites the user into a room.
#include <QDateTime>
#include <QJsonArray>
#include <QSet>
#include <QTimer>

#include "demo.h"
#include "demo_people.h"

using namespace dorzan::peer;

namespace {

// Handlers answer each request at once on its own connection and queue the scripted replies
// through later(), which finds the connection again by index when the timer fires. Who can be
// reached comes from the people demo's online list. Rooms and the reply counter live in one
// process-wide Rooms object, so they outlast a single connection and are shared by all of them. A
// room's members must be stored before room_ev() runs, because it reads them back from there.
QString messages_now_iso() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// Copied once on first use; the people demo builds its list once too, so the copy can't go stale.
const QStringList& online() {
    static const QStringList l = demo_online_nicks();
    return l;
}
const QStringList& mobile() {
    static const QStringList l = demo_online_nicks(true);
    return l;
}

struct Rooms {
    QHash<QString, QStringList> members;
    // One counter numbers both the scripted "demo" rooms and the user's "r" rooms, so no number is
    // used twice.
    int next = 1;
    // Counts up across direct messages and rooms alike; it picks the next reply and decides which
    // room messages get one.
    int answers = 0;
};
Rooms& rooms() {
    static Rooms r;
    return r;
}

// Runs fn later on connection `index` while it is still open.
void later(DemoCtx& ctx, int index, int ms, std::function<void(Conn&)> fn) {
    // The timer takes the peer and an index, not the Conn, which may be gone by then. With the
    // peer as context object, the timer dies with it.
    Peer* p = ctx.peer;
    if (!p) return;
    QTimer::singleShot(ms, p, [p, index, fn] {
        if (Conn* c = p->conn(index); c && c->open()) fn(*c);
    });
}

// An unknown rid gives an empty member list. "joined" names just the newcomers, "members" the
// whole room.
QJsonObject room_ev(const QString& rid, const QString& by, const QStringList& joined) {
    return {{"ev", "room"},
            {"rid", rid},
            {"members", QJsonArray::fromStringList(rooms().members.value(rid))},
            {"by", by},
            {"joined", QJsonArray::fromStringList(joined)}};
}

void room_line(Conn& c, const QString& rid, const QString& from, const QString& text) {
    c.send({{"ev", "room_msg"}, {"rid", rid}, {"from", from}, {"text", text}, {"at", messages_now_iso()}});
}

const char* REPLIES[] = {"ㅋㅋ 그러게요",
                         "좋아요!",
                         "잠깐만요, 보스 잡는 중이에요",
                         "이따 파티 가실래요?",
                         "오 그거 경매장에 싸게 나왔던데요",
                         "네 알겠어요~"};

}  // namespace

DORZAN_DEMO_FILE(messages) {
    demo_on_hello([](Conn& c, const Frame&, DemoCtx& ctx) {
        const int index = c.index();
        later(ctx, index, 8000, [](Conn& c) {
            c.send({{"ev", "msg"},
                    {"from", "LT바람"},
                    {"text", "하늘님 오늘 보스 가세요?"},
                    {"at", messages_now_iso()}});
        });
        later(ctx, index, 20000, [](Conn& c) {
            // Post-increment: with next at 1 the room is "demo1" and next becomes 2, which is why
            // the follow-up below looks for next - 1.
            const QString rid = QStringLiteral("demo%1").arg(rooms().next++);
            rooms().members[rid] = {"HP노을", "LT하늘", "TW새싹"};
            c.send(room_ev(rid, "HP노을", {"LT하늘", "TW새싹"}));
        });
        later(ctx, index, 21500, [](Conn& c) {
            const QString rid = QStringLiteral("demo%1").arg(rooms().next - 1);
            // The user may have left in the 1.5 s since the invitation; then the line is dropped.
            if (rooms().members.contains(rid)) room_line(c, rid, "HP노을", "같이 레이드 가실 분 모였어요!");
        });
    });
    demo_on("msg", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString to = f.obj.value("to").toString();
        const QString text = f.obj.value("text").toString().trimmed();
        // Tested before the text, so an empty message to someone offline fails as "offline".
        if (!online().contains(to)) {
            c.send({{"ev", "msg_fail"}, {"to", to}, {"why", "offline"}});
            return;
        }
        if (text.isEmpty()) {
            c.send({{"ev", "msg_fail"}, {"to", to}, {"why", "empty"}});
            return;
        }
        c.send({{"ev", "msg_ok"}, {"to", to}, {"text", text}, {"at", messages_now_iso()}});
        // Chosen now rather than in the timer, so replies follow the order of the messages. Six
        // entries wrap round: counter 5 takes the last, 6 the first again.
        const QString reply = QString::fromUtf8(REPLIES[rooms().answers++ % std::size(REPLIES)]);
        later(ctx, c.index(), 1500, [to, reply](Conn& c) {
            c.send({{"ev", "msg"}, {"from", to}, {"text", reply}, {"at", messages_now_iso()}});
        });
    });
    demo_on("read", [](Conn&, const Frame&, DemoCtx&) {});
    demo_on("status", [](Conn& c, const Frame& f, DemoCtx&) {
        QJsonArray on, mob;
        for (const QJsonValue& v : f.obj.value("nicks").toArray()) {
            const QString n = v.toString();
            // A mobile nickname is online as well and lands in both lists; an offline or unknown
            // one lands in neither.
            if (online().contains(n)) on.append(n);
            if (mobile().contains(n)) mob.append(n);
        }
        c.send({{"ev", "status"}, {"online", on}, {"mobile", mob}});
    });
    demo_on("room_make", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        QStringList asked, in, out;
        for (const QJsonValue& v : f.obj.value("nicks").toArray()) asked << v.toString();
        for (const QString& n : asked) (online().contains(n) ? in : out) << n;
        // Refused before a number is taken or a room stored.
        if (in.isEmpty()) {
            c.send({{"ev", "done"}, {"what", "room_make"}, {"ok", false}, {"why", "no_one"}});
            return;
        }
        const QString rid = QStringLiteral("r%1").arg(rooms().next++);
        rooms().members[rid] = QStringList{ctx.nick} + in;
        c.send(room_ev(rid, ctx.nick, in));
        // The room exists by now, so this second answer is still ok and just names those left out.
        if (!out.isEmpty())
            c.send({{"ev", "done"},
                    {"what", "room_make"},
                    {"ok", true},
                    {"why", "some_skipped"},
                    {"nick", out.join(", ")}});
        const QString first = in.first();
        later(ctx, c.index(), 1200,
              [rid, first](Conn& c) { room_line(c, rid, first, "안녕하세요! 초대 고마워요"); });
    });
    demo_on("room_invite", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString rid = f.obj.value("rid").toString();
        if (!rooms().members.contains(rid)) {
            c.send({{"ev", "done"}, {"what", "room_invite"}, {"ok", false}, {"why", "no_room"}});
            return;
        }
        QStringList in, out;
        for (const QJsonValue& v : f.obj.value("nicks").toArray())
            (online().contains(v.toString()) ? in : out) << v.toString();
        if (!in.isEmpty()) {
            // Stored first, so the event built next already shows the newcomers among the members.
            rooms().members[rid] += in;
            c.send(room_ev(rid, ctx.nick, in));
        }
        // Inviting one online and one offline nickname gives ok with "some_skipped"; with nobody
        // online ok is false, though the reason stays the same.
        if (!out.isEmpty())
            c.send({{"ev", "done"},
                    {"what", "room_invite"},
                    {"ok", in.size() > 0},
                    {"why", "some_skipped"},
                    {"nick", out.join(", ")}});
        else
            c.send({{"ev", "done"}, {"what", "room_invite"}, {"ok", true}});
    });
    demo_on("room_msg", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString rid = f.obj.value("rid").toString();
        const QString text = f.obj.value("text").toString().trimmed();
        // Dropped without an answer, unlike a direct message, which gets msg_fail.
        if (!rooms().members.contains(rid) || text.isEmpty()) return;
        room_line(c, rid, ctx.nick, text);
        const QStringList others = [&] {
            QStringList o = rooms().members.value(rid);
            o.removeAll(ctx.nick);
            return o;
        }();
        // An empty room stops the test early and leaves the counter alone. Otherwise every call
        // counts and an even value gets a reply.
        if (others.isEmpty() || rooms().answers++ % 2) return;
        // Uses the counter after its increment: from 0 it is now 1, so with two others the second
        // one speaks, using REPLIES[1].
        const QString who = others.at(rooms().answers % others.size());
        const QString reply = QString::fromUtf8(REPLIES[rooms().answers % std::size(REPLIES)]);
        later(ctx, c.index(), 1500, [rid, who, reply](Conn& c) { room_line(c, rid, who, reply); });
    });
    demo_on("room_leave", [](Conn& c, const Frame& f, DemoCtx&) {
        const QString rid = f.obj.value("rid").toString();
        // Forgets the room for everyone in it; an unknown rid changes nothing and is still
        // answered ok.
        rooms().members.remove(rid);
        c.send({{"ev", "done"}, {"what", "room_leave"}, {"ok", true}, {"rid", rid}});
    });
}
