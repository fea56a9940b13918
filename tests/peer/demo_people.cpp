// The demo account's people: who is online, friends with requests both ways and a blocked nickname,
// the badges, and notes in both boxes. Every action is answered as the service would.
#include "demo_people.h"

#include <QDateTime>
#include <QJsonArray>

#include "demo.h"

using namespace dorzan::peer;

namespace {

// All state sits in one process-wide People object whose rows are JSON objects ready to send, so
// edits last as long as the process and every connection sees them. Friend and block requests
// share one handler, which moves a nickname between the four lists, reports the result and signals
// that they changed. Note requests edit the two boxes, and those that read or delete also send
// fresh badge counts. Separately, a fixed list of online people is built once and serves the
// search here and the other demos.
struct People {
    QJsonArray friends, incoming, outgoing, blocked;
    QJsonArray in, out;  // notes
    // Above the seeded note ids, 1 to 4 and 11 to 12, so a new note's id is unique in both boxes.
    int next_id = 100;
};

// UTC in ISO form, the same shape as the seeded times, so both kinds can stand in one list.
QString now_iso() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// Filled on first use and returned by reference; what handlers change here is what later requests
// see.
People& people() {
    static People p = [] {
        People s;
        s.friends = {
            QJsonObject{
                {"nick", "LT바람"}, {"online", true}, {"mob", false}, {"seen", "2026-12-15T08:00:00Z"}},
            QJsonObject{
                {"nick", "WF달빛"}, {"online", true}, {"mob", true}, {"seen", "2026-12-15T07:30:00Z"}},
            QJsonObject{
                {"nick", "MD새벽"}, {"online", false}, {"mob", false}, {"seen", "2026-12-14T21:10:00Z"}}};
        s.incoming = {QJsonObject{{"nick", "HP노을"}, {"at", "2026-12-15T06:10:00Z"}},
                      QJsonObject{{"nick", "LT구름"}, {"at", "2026-12-14T12:40:00Z"}}};
        s.outgoing = {QJsonObject{{"nick", "TW별빛"}, {"at", "2026-12-13T19:00:00Z"}}};
        // LT차단됨 also talks in the public chat demo, so its hidden lines show there.
        s.blocked = {QJsonObject{{"nick", "WF먹구름"}, {"at", "2026-12-01T10:00:00Z"}},
                     QJsonObject{{"nick", "LT차단됨"}, {"at", "2026-12-05T18:20:00Z"}}};
        auto note = [](int id, const char* nick, const char* srv, const char* text, const char* at,
                       bool read) {
            return QJsonObject{{"id", id},     {"nick", nick}, {"srv", srv},
                               {"text", text}, {"at", at},     {"read", read}};
        };
        // Just the first note is unread, so the notes badge starts at 1.
        s.in = {note(1, "LT바람", "류트", "오늘 저녁 9시에 보스 같이 가요!\n자리 비워 둘게요.",
                     "2026-12-15T09:12:00Z", false),
                note(2, "WF달빛", "울프", "어제 파티 고마웠어요. 다음에 또 불러 주세요.",
                     "2026-12-14T22:40:00Z", true),
                note(3, "MD새벽", "만돌린", "길드 가입 신청 넣었어요~ 확인 부탁드려요.",
                     "2026-12-13T11:05:00Z", true),
                note(4, "HP노을", "하프", "경매장에 올리신 검 아직 있나요? 가격 조정 가능할까요?",
                     "2026-12-10T15:30:00Z", true)};
        s.out = {note(11, "LT바람", "류트", "좋아요, 9시에 봐요.", "2026-12-15T09:20:00Z", false),
                 note(12, "TW별빛", "해외", "친구 신청 보냈어요!", "2026-12-13T19:01:00Z", true)};
        return s;
    }();
    return p;
}

// Exact, case-sensitive match on "nick", giving the first row or -1. It works for any of the
// lists, since they all use that key.
int find(const QJsonArray& rows, const QString& nick) {
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].toObject().value("nick").toString() == nick) return i;
    return -1;
}

// Counts the inbox alone; the read marks on sent notes don't touch the badge.
int unread() {
    int n = 0;
    for (const QJsonValue& v : people().in)
        if (!v.toObject().value("read").toBool()) ++n;
    return n;
}

void send_lists(Conn& c) {
    const People& p = people();
    c.send({{"ev", "friends"},
            {"friends", p.friends},
            {"incoming", p.incoming},
            {"outgoing", p.outgoing},
            {"blocked", p.blocked}});
    // Requests counts incoming ones, which wait for the user, and leaves out the outgoing ones.
    c.send({{"ev", "counts"}, {"requests", int(p.incoming.size())}, {"notes", unread()}});
}

void people_done(Conn& c, const QString& what, bool ok, const QString& nick, const QString& why = {}) {
    // The nickname is sent even when empty, as after deleting notes; the reason is left out when
    // there is none.
    QJsonObject d{{"ev", "done"}, {"what", what}, {"ok", ok}, {"nick", nick}};
    if (!why.isEmpty()) d["why"] = why;
    c.send(d);
}

}  // namespace

const QJsonArray& dorzan::peer::demo_online_people() {
    static const QJsonArray list = [] {
        const char* names[] = {"바람", "하늘빛", "구름", "노을", "새싹", "여울", "이슬", "달무리"};
        const char* codes[] = {"LT", "WF", "MD", "HP", "TW"};
        // These two come first with a set mobile flag, matching their rows in the friends list.
        QJsonArray out{QJsonObject{{"nick", "LT바람"}, {"mob", false}},
                       QJsonObject{{"nick", "WF달빛"}, {"mob", true}}};
        int i = 0;
        for (const char* code : codes)
            for (const char* name : names) {
                const QString nick = QString::fromUtf8(code) + QString::fromUtf8(name);
                // LT바람 comes up again in the combinations below; without this it would be listed
                // twice.
                if (nick == "LT바람" || find(out, nick) >= 0) continue;
                // The counter moves on for added people alone, so the 1st, 7th, 13th and so on of
                // them are mobile.
                out.append(QJsonObject{{"nick", nick}, {"mob", i++ % 6 == 0}});
                // Five codes by eight names give 40, less the one skipped, plus the two above: 41.
                // The cap therefore drops the last, TW달무리.
                if (out.size() >= 40) return out;
            }
        return out;
    }();
    return list;
}

// False gives everyone, mobile people included; true keeps the mobile ones. The order of the list
// is kept.
QStringList dorzan::peer::demo_online_nicks(bool mobile_only) {
    QStringList out;
    for (const QJsonValue& v : demo_online_people())
        if (!mobile_only || v.toObject().value("mob").toBool()) out << v.toObject().value("nick").toString();
    return out;
}

namespace {

void friends_action(Conn& c, const Frame& f, DemoCtx& ctx) {
    const QString what = f.kind();
    const QString nick = f.obj.value("nick").toString();
    People& p = people();
    // Result first, then a bare signal without the lists; those go out on a "friends" request.
    auto changed = [&] {
        people_done(c, what, true, nick);
        c.send({{"ev", "friend_changed"}});
    };
    // Stands before the branches, so it holds for all seven kinds, unblock included.
    if (nick.isEmpty() || nick == ctx.nick) return people_done(c, what, false, nick, "no_user");
    if (what == "friend_add") {
        // The order picks the reason: a block is reported before any other state the nickname may
        // be in.
        if (find(p.blocked, nick) >= 0) return people_done(c, what, false, nick, "blocked");
        if (find(p.friends, nick) >= 0) return people_done(c, what, false, nick, "already");
        if (find(p.outgoing, nick) >= 0) return people_done(c, what, false, nick, "pending");
        // They had already asked, so adding them makes a friend at once. Adding HP노을 takes it out
        // of incoming and answers "accepted", not a new outgoing request.
        if (const int i = find(p.incoming, nick); i >= 0) {
            p.incoming.removeAt(i);
            p.friends.append(
                QJsonObject{{"nick", nick}, {"online", true}, {"mob", false}, {"seen", now_iso()}});
            people_done(c, what, true, nick, "accepted");
            c.send({{"ev", "friend_changed"}});
            return;
        }
        p.outgoing.append(QJsonObject{{"nick", nick}, {"at", now_iso()}});
        return changed();
    }
    if (what == "friend_accept" || what == "friend_reject") {
        const int i = find(p.incoming, nick);
        // Accept and reject both need a waiting request; without one the lists stay untouched.
        if (i < 0) return people_done(c, what, false, nick, "no_request");
        p.incoming.removeAt(i);
        if (what == "friend_accept")
            p.friends.append(
                QJsonObject{{"nick", nick}, {"online", true}, {"mob", false}, {"seen", now_iso()}});
        return changed();
    }
    if (what == "friend_cancel") {
        const int i = find(p.outgoing, nick);
        // Cancelling a request that isn't there still counts as done, whereas removing an unknown
        // friend fails.
        if (i >= 0) p.outgoing.removeAt(i);
        return changed();
    }
    if (what == "friend_remove") {
        const int i = find(p.friends, nick);
        if (i < 0) return people_done(c, what, false, nick, "no_user");
        p.friends.removeAt(i);
        return changed();
    }
    if (what == "block") {
        // Blocking ends every other tie, so the nickname is left in the blocked list alone.
        // Pointers are used so that the stored arrays change, not copies.
        for (QJsonArray* l : {&p.friends, &p.incoming, &p.outgoing})
            if (const int i = find(*l, nick); i >= 0) l->removeAt(i);
        // Blocking twice keeps the first row and its time.
        if (find(p.blocked, nick) < 0) p.blocked.append(QJsonObject{{"nick", nick}, {"at", now_iso()}});
        return changed();
    }
    if (what == "unblock") {
        if (const int i = find(p.blocked, nick); i >= 0) p.blocked.removeAt(i);
        return changed();
    }
}

}  // namespace

DORZAN_DEMO_FILE(people) {
    demo_on("friends", [](Conn& c, const Frame&, DemoCtx&) { send_lists(c); });
    // One function serves all seven kinds and tells them apart by the frame's kind, so a new
    // action needs an entry here and a branch there.
    for (const char* kind : {"friend_add", "friend_accept", "friend_reject", "friend_cancel", "friend_remove",
                             "block", "unblock"})
        demo_on(kind, friends_action);
    demo_on("who", [](Conn& c, const Frame& f, DemoCtx&) {
        const QString srv = f.obj.value("srv").toString();
        const QString q = f.obj.value("q").toString().trimmed();
        const QString tag = f.obj.value("tag").toString();
        QJsonArray list;
        for (const QJsonValue& v : demo_online_people()) {
            const QString nick = v.toObject().value("nick").toString();
            // A nickname opens with a two-letter server code: "LT구름" gives "LT", which maps to the
            // server name the client filters by.
            const QString code = nick.left(2);
            static const QHash<QString, QString> names{
                {"LT", "류트"}, {"WF", "울프"}, {"MD", "만돌린"}, {"HP", "하프"}, {"TW", "해외"}};
            // An unknown code maps to an empty name and so fails any server filter.
            if (!srv.isEmpty() && names.value(code) != srv) continue;
            // Searches behind the code, so typing "LT" doesn't match everyone on that server.
            if (!q.isEmpty() && !nick.mid(2).contains(q, Qt::CaseInsensitive)) continue;
            list.append(v);
        }
        // For all servers the service lists part of everyone online.
        const int total = srv.isEmpty() && q.isEmpty() ? int(list.size()) + 17 : int(list.size());
        // Without filters the 40 people listed come with a total of 57; with a server or search
        // text the total is the list's size. The tag goes back unchanged.
        c.send({{"ev", "who"}, {"srv", srv}, {"total", total}, {"list", list}, {"tag", tag}});
    });
    demo_on("notes", [](Conn& c, const Frame& f, DemoCtx&) {
        // Anything other than "out", a missing box included, means the inbox.
        const QString box = f.obj.value("box").toString() == "out" ? "out" : "in";
        c.send({{"ev", "notes"}, {"box", box}, {"list", box == "out" ? people().out : people().in}});
    });
    demo_on("note_read", [](Conn& c, const Frame& f, DemoCtx&) {
        People& p = people();
        for (int i = 0; i < p.in.size(); ++i) {
            // A copy of the row, so the changed note has to be put back with replace() to count as
            // read.
            QJsonObject n = p.in[i].toObject();
            if (n.value("id") == f.obj.value("id")) {
                n["read"] = true;
                p.in.replace(i, n);
            }
        }
        // Sent even when no note matched, with the badge then unchanged.
        c.send({{"ev", "counts"}, {"requests", int(p.incoming.size())}, {"notes", unread()}});
    });
    demo_on("note_del", [](Conn& c, const Frame& f, DemoCtx&) {
        People& p = people();
        // A reference to the stored box; a copy would lose the deletions.
        QJsonArray& box = f.obj.value("box").toString() == "out" ? p.out : p.in;
        // After a removal the next row slides into place i, and i-- makes the loop look there
        // again.
        for (int i = 0; i < box.size(); ++i)
            if (box[i].toObject().value("id") == f.obj.value("id")) box.removeAt(i--);
        people_done(c, "note_del", true, {});
        c.send({{"ev", "counts"}, {"requests", int(p.incoming.size())}, {"notes", unread()}});
    });
    demo_on("note_del_all", [](Conn& c, const Frame& f, DemoCtx&) {
        People& p = people();
        (f.obj.value("box").toString() == "out" ? p.out : p.in) = QJsonArray{};
        people_done(c, "note_del_all", true, {});
        // Clearing the inbox brings the notes badge to 0; clearing the outbox leaves it as it was.
        c.send({{"ev", "counts"}, {"requests", int(p.incoming.size())}, {"notes", unread()}});
    });
    demo_on("note", [](Conn& c, const Frame& f, DemoCtx&) {
        People& p = people();
        const QString to = f.obj.value("to").toString();
        const QString text = f.obj.value("text").toString().trimmed();
        // Checked before the text, so an empty note to someone blocked is refused as "blocked".
        if (find(p.blocked, to) >= 0) return people_done(c, "note", false, to, "blocked");
        if (text.isEmpty()) return people_done(c, "note", false, to, "empty");
        static const QHash<QString, QString> names{
            {"LT", "류트"}, {"WF", "울프"}, {"MD", "만돌린"}, {"HP", "하프"}, {"TW", "해외"}};
        // Goes to the front, so the newest note comes first. The server name is derived from the
        // code and stays empty for an unknown one. No counts follow, as sent notes aren't part of
        // the badge.
        p.out.prepend(QJsonObject{{"id", p.next_id++},
                                  {"nick", to},
                                  {"srv", names.value(to.left(2))},
                                  {"text", text},
                                  {"at", now_iso()},
                                  {"read", false}});
        people_done(c, "note", true, to);
    });
}
