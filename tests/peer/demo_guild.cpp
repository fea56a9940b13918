// The demo account's guild: LT하늘 is master of 류트상회 (12 members, join requests, the game chat
// relay, an alliance of three), its guild chat with an older page, echoes and a relayed line now
// and then.
#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

#include "demo.h"
#include "demo_discord.h"

using namespace dorzan::peer;

namespace {

// Plays a guild from state shared by all connections: a chat log and a guild record, both in gw().
// A greeting fills the log once, sends the record and starts a chain of relayed lines for that
// connection. Requests that change the guild first call guild_record so that the record exists,
// then edit it in place, answer with "done" and, where others should notice, broadcast an event.
// Chat lines go into the log before they are broadcast, and history pages are cut from that same
// log.
const QStringList MATES = {"LT하늘", "LT바람", "LT구름", "LT모래", "LT모과", "LT별빛",
                           "LT노을", "LT새벽", "LT여름", "LT겨울", "LT가을", "LT봄비"};

struct GuildWorld {
    QJsonArray log;  // oldest first
    qint64 next = 1;
    bool made = false;
    QJsonObject rec;  // the guild record as it now stands; empty until the first greeting
    // Turned off by leaving or deleting the guild. Both call guild_record first, so the record is
    // already built by the time this becomes false.
    bool in = true;   // the demo account is still in the guild
};

GuildWorld& gw() {
    static GuildWorld w;
    return w;
}

QJsonObject first_record(const DemoCtx& ctx) {
    QJsonArray mates;
    // The first row takes the account's own nick in place of the list's entry. Rows 0 to 3 are
    // online, which gives the count of 4.
    for (int i = 0; i < MATES.size(); ++i)
        mates.append(QJsonObject{{"nick", i == 0 ? ctx.nick : MATES[i]},
                                 {"rank", i == 0   ? "master"
                                          : i == 1 ? "vice"
                                                   : "mate"},
                                 {"on", i < 4},
                                 {"joined", "2026-03-01T10:00:00Z"}});
    const QJsonObject ally{
        {"name", "남부 연합"},
        {"made", "2026-10-02"},
        {"guilds",
         QJsonArray{QJsonObject{{"name", "류트상회"}, {"master", ctx.nick}, {"n", 12}, {"head", true}},
                    QJsonObject{{"name", "달빛단"}, {"master", "LT달빛"}, {"n", 20}},
                    QJsonObject{{"name", "새벽지기"}, {"master", "LT새벽별"}, {"n", 8}}}},
        {"got", QJsonArray{QJsonObject{{"gid", "g77"}, {"name", "별똥별"}, {"left", "2일"}}}},
        {"sent", QJsonArray{QJsonObject{{"name", "은하수"}, {"left", "1일"}}}},
        {"send", "tag"},
        {"i_head", true}};
    const QJsonObject relay{{"on", true},
                            {"use", true},
                            {"share", true},
                            {"boss", true},
                            {"call", false},
                            {"ai_tag", true},
                            {"senders", QJsonArray{"LT바람"}}};
    return {{"ev", "guild"},
            {"ok", true},
            {"id", 501},
            {"name", "류트상회"},
            {"server", "류트"},
            {"made", "2026-02-11T09:00:00Z"},
            {"online", 4},
            {"notice", "토요일 저녁 9시 길드전 · 늦으면 디스코드로 말해 주세요"},
            {"rank", "master"},
            {"mates", mates},
            {"asks", QJsonArray{QJsonObject{{"nick", "LT지나가던"}, {"word", ""}},
                                QJsonObject{{"nick", "LT새내기"}, {"word", "주말마다 접속해요"}}}},
            {"relay", relay},
            {"ally", ally}};
}

// Returns a copy for sending and builds the stored record on the first call, which several
// handlers rely on by calling it and dropping the result. The online count and the Discord block
// are filled in afresh on the copy, so a change in either shows without touching the stored
// record. Outside the guild the answer is just ok = false.
QJsonObject guild_record(const DemoCtx& ctx) {
    GuildWorld& w = gw();
    if (!w.in) return {{"ev", "guild"}, {"ok", false}};
    if (w.rec.isEmpty()) w.rec = first_record(ctx);
    QJsonObject r = w.rec;
    int online = 0;
    for (const QJsonValue& m : r["mates"].toArray()) online += m["on"].toBool() ? 1 : 0;
    r["online"] = online;
    r["discord"] = demo_guild_discord(ctx);
    return r;
}

// Index of nick in a list of {nick} objects, or -1.
int index_of(const QJsonArray& rows, const QString& nick) {
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].toObject().value("nick").toString() == nick) return i;
    return -1;
}

// Takes the next id from the shared counter, so a line should be appended to the log right after
// it is made: that keeps the ids rising in log order. Callers overwrite the default fields for
// special kinds of line.
QJsonObject gline(const QString& from, const QString& text, const QDateTime& at) {
    return {{"id", double(gw().next++)},
            {"from", from},
            {"srv", "LT"},
            {"text", text},
            {"at", at.toUTC().toString(Qt::ISODate)},
            {"tags", QJsonArray{}},
            {"game", false},
            {"ai", false},
            {"by", ""},
            {"dev", "pc"}};
}

// Matches whole words after an @ against the nicks without their first two characters: "@바람" gives
// "LT바람", while "@바람님" gives nothing. "@모두" ends the search and returns just "*", dropping any
// names found before it.
QJsonArray tags_of(const QString& text) {
    QJsonArray tags;
    static const QRegularExpression re("@([^\\s@]+)", QRegularExpression::UseUnicodePropertiesOption);
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured(1);
        if (w == "모두") return {"*"};
        for (const QString& m : MATES)
            if (m.mid(2) == w) tags.append(m);
    }
    return tags;
}

void guild_make(const DemoCtx& ctx) {
    GuildWorld& w = gw();
    // Greetings come with every connection; without this check a second one would append another
    // 90 lines.
    if (w.made) return;
    w.made = true;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 90; ++i) {
        // Lines are 20 minutes apart: the first is 90 * 1200 seconds, or 30 hours, old and the
        // last 20 minutes.
        const QDateTime at = now.addSecs(-qint64(90 - i) * 1200);
        const QString from = MATES[1 + i % 5];
        QJsonObject o = gline(from, QString("길드 이야기 %1").arg(i + 1), at);
        // Gives every run of nine lines one of each kind, with i % 9 == 0 left as a plain line.
        switch (i % 9) {
            case 1:
                o["dev"] = "phone";
                o["text"] = "폰으로 들어왔어요";
                break;
            case 2:
                o["dc"] = true;
                o["dev"] = "dc";
                // A line from Discord carries no server, so the default set by gline is taken out
                // again.
                o.remove("srv");
                o["from"] = "디코길드원";
                break;
            case 3:
                o["ally"] = "달빛단";
                o["from"] = "LT달빛";
                o["text"] = "@동맹 오늘 같이 가실 분";
                break;
            case 4:
                o["game"] = true;
                o["by"] = "LT바람";
                o["text"] = "게임에서 읽은 줄입니다";
                // Alternates between game lines, as i goes up by nine: true for i = 4, false for
                // 13, true for 22.
                o["ai"] = i % 2 == 0;
                break;
            case 5:
                o["game"] = true;
                o["by"] = "LT바람";
                o["fixed"] = "LT하늘";
                o["text"] = "바로잡은 게임 줄";
                break;
            case 6:
                o["text"] = "@" + ctx.nick.mid(2) + " 보스 같이 가요";
                o["tags"] = QJsonArray{ctx.nick};
                break;
            case 7:
                o["text"] = "@모두 길드전 10분 전!";
                o["tags"] = QJsonArray{"*"};
                break;
            case 8:
                o["from"] = ctx.nick;
                o["text"] = "네 알겠습니다";
                break;
            default:
                break;
        }
        w.log.append(o);
    }
}

// Each call arms one shot, and the shot arms the next after sending, so the chain ends by itself
// once the connection is gone. The socket is the timer's context, which drops a pending shot when
// the socket is destroyed. ctx is held as a plain pointer and has to outlive the chain.
void relay_later(QPointer<QWebSocket> ws, DemoCtx* ctx) {
    QTimer::singleShot(30000, ws.data(), [ws, ctx] {
        if (!ws || ws->state() != QAbstractSocket::ConnectedState) return;
        QJsonObject o = gline("LT구름", "게임 안에서 한 말이 전해졌어요", QDateTime::currentDateTimeUtc());
        o["game"] = true;
        o["by"] = "LT바람";
        gw().log.append(o);
        // Added after the line was stored, so the log holds plain lines without an event name.
        o["ev"] = "guild_chat";
        ctx->broadcast(o);
        relay_later(ws, ctx);
    });
}

void guild_done(Conn& c, const QString& what, bool ok = true, const QString& why = {}) {
    QJsonObject r{{"ev", "done"}, {"what", what}, {"ok", ok}};
    // The reason is left out when empty, so a plain success has no "why" key.
    if (!why.isEmpty()) r["why"] = why;
    c.send(r);
}

}  // namespace

DORZAN_DEMO_FILE(guild) {
    demo_on_hello([](Conn& c, const Frame&, DemoCtx& ctx) {
        guild_make(ctx);
        c.send(guild_record(ctx));
        // Runs for each greeting, so two open connections mean two chains, both writing to the
        // same log.
        relay_later(c.socket(), &ctx);
    });
    demo_on("guild", [](Conn& c, const Frame&, DemoCtx& ctx) { c.send(guild_record(ctx)); });
    demo_on("guild_hist", [](Conn& c, const Frame& f, DemoCtx&) {
        const qint64 before = qint64(f.obj.value("before").toDouble());
        QJsonArray older;
        // A missing or zero "before" takes the whole log; otherwise the lines with a smaller id.
        for (const QJsonValue& v : gw().log)
            if (before == 0 || qint64(v.toObject().value("id").toDouble()) < before) older.append(v);
        QJsonArray page;
        // Takes the last 60 of those lines and keeps them oldest first. With the 90 seeded lines
        // the first page is ids 31 to 90 with more to come; asking before 31 gives ids 1 to 30,
        // where 30 - 60 is raised to 0, and no more.
        for (qsizetype i = std::max<qsizetype>(0, older.size() - 60); i < older.size(); ++i)
            page.append(older[i]);
        c.send(
            {{"ev", "guild_hist"}, {"list", page}, {"before", double(before)}, {"more", older.size() > 60}});
    });
    demo_on("guild_chat", [](Conn&, const Frame& f, DemoCtx& ctx) {
        const QString text = f.obj.value("text").toString();
        QJsonObject o = gline(ctx.nick, text, QDateTime::currentDateTimeUtc());
        o["tags"] = tags_of(text);
        // The alliance call sets a flag of its own; it is no member's name, so tags_of adds
        // nothing for it.
        if (text.startsWith("@동맹")) o["to_ally"] = true;
        gw().log.append(o);
        o["ev"] = "guild_chat";
        ctx.broadcast(o);
        // Sends a separate notice when the account names itself. A line for everyone is tagged
        // "*", which does not equal the nick and so brings no such notice.
        for (const QJsonValue& t : o["tags"].toArray())
            if (t.toString() == ctx.nick)
                ctx.broadcast({{"ev", "guild_tag"}, {"from", ctx.nick}, {"text", text}});
    });
    demo_on("guild_chat_del", [](Conn&, const Frame& f, DemoCtx& ctx) {
        const QJsonValue id = f.obj.value("id");
        GuildWorld& w = gw();
        for (qsizetype i = 0; i < w.log.size(); ++i)
            if (w.log[i].toObject().value("id") == id) {
                w.log.removeAt(i);
                break;
            }
        // Sent even if the log had no such line, so clients drop their copy in either case. There
        // is no "done" answer.
        ctx.broadcast({{"ev", "guild_chat_del"}, {"id", id}});
    });
    for (const char* k : {"guild_ally_invite", "guild_ally_cancel", "guild_ally_accept", "guild_ally_decline",
                          "guild_ally_leave", "guild_ally_kick", "guild_ally_send"}) {
        // Copied into a QString because the handler outlives the loop that named it.
        const QString what = k;
        demo_on(what, [what](Conn& c, const Frame&, DemoCtx& ctx) {
            // Kicking is answered with a refusal. The other six report success and send the record
            // again, but change nothing in it.
            if (what == "guild_ally_kick") return guild_done(c, what, false, "not_head");
            guild_done(c, what);
            c.send(guild_record(ctx));
        });
    }
    demo_on("guild_invite_ok", [](Conn& c, const Frame&, DemoCtx&) { guild_done(c, "guild_invite_ok"); });
    demo_on("guild_notice", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        // Called for its side effect: it builds the stored record, which the next line would
        // otherwise start with nothing but a notice.
        guild_record(ctx);
        gw().rec["notice"] = f.obj.value("text").toString();
        guild_done(c, "guild_notice");
        ctx.broadcast({{"ev", "guild_notice"}, {"text", gw().rec["notice"]}, {"by", ctx.nick}});
    });
    demo_on("guild_ask_ok", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        guild_record(ctx);
        const QString nick = f.obj.value("nick").toString();
        QJsonArray asks = gw().rec["asks"].toArray();
        const int i = index_of(asks, nick);
        if (i < 0) return guild_done(c, "guild_ask_ok", false, "no_guild");
        // The request goes away whether it is accepted or refused. Arrays read from the record are
        // copies, so they have to be written back.
        asks.removeAt(i);
        gw().rec["asks"] = asks;
        if (f.obj.value("yes").toBool()) {
            QJsonArray mates = gw().rec["mates"].toArray();
            // The new member counts as online, so the next record sent shows one more, such as 5
            // after 4.
            mates.append(QJsonObject{{"nick", nick},
                                     {"rank", "mate"},
                                     {"on", true},
                                     {"joined", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
            gw().rec["mates"] = mates;
            ctx.broadcast({{"ev", "guild_join"}, {"nick", nick}});
        }
        guild_done(c, "guild_ask_ok");
    });
    demo_on("guild_rank", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        guild_record(ctx);
        const QString nick = f.obj.value("nick").toString();
        const QString rank = f.obj.value("rank").toString();
        QJsonArray mates = gw().rec["mates"].toArray();
        const int i = index_of(mates, nick);
        if (i < 0) return guild_done(c, "guild_rank", false, "not_mate");
        // Handing the master rank to another member lowers the account's own row and the record's
        // own "rank" to "mate". The latter is what "guild_out" checks, so the account can leave
        // afterwards.
        if (rank == "master") {
            const int me = index_of(mates, ctx.nick);
            if (me >= 0) {
                QJsonObject m = mates[me].toObject();
                m["rank"] = "mate";
                mates[me] = m;
            }
            gw().rec["rank"] = "mate";
        }
        QJsonObject m = mates[i].toObject();
        m["rank"] = rank;
        mates[i] = m;
        gw().rec["mates"] = mates;
        guild_done(c, "guild_rank");
        ctx.broadcast({{"ev", "guild_rank"}, {"nick", nick}, {"rank", rank}});
    });
    demo_on("guild_out", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        guild_record(ctx);
        const QString nick = f.obj.value("nick").toString();
        // Without a nick the account itself leaves, which a master may not do before passing the
        // rank on. With a nick that member is removed, unless the row is the master's.
        if (nick.isEmpty()) {
            if (gw().rec["rank"].toString() == "master")
                return guild_done(c, "guild_out", false, "master_out");
            gw().in = false;
            return guild_done(c, "guild_out");
        }
        QJsonArray mates = gw().rec["mates"].toArray();
        const int i = index_of(mates, nick);
        if (i < 0) return guild_done(c, "guild_out", false, "not_mate");
        if (mates[i].toObject().value("rank").toString() == "master")
            return guild_done(c, "guild_out", false, "cant_out");
        mates.removeAt(i);
        gw().rec["mates"] = mates;
        guild_done(c, "guild_out");
        ctx.broadcast({{"ev", "guild_left"}, {"nick", nick}});
    });
    demo_on("guild_ask", [](Conn& c, const Frame& f, DemoCtx&) {
        const QString name = f.obj.value("name").toString();
        if (gw().in) return guild_done(c, "guild_ask", false, "already_in");
        // The guild's name travels back in the "nick" field. Asking does not put the account into
        // a guild.
        c.send({{"ev", "done"}, {"what", "guild_ask"}, {"ok", true}, {"nick", name}});
    });
    demo_on("guild_delete", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString name = f.obj.value("name").toString();
        // The name has to be repeated exactly, or nothing is deleted.
        if (guild_record(ctx)["name"].toString() != name)
            return guild_done(c, "guild_delete", false, "name_diff");
        gw().in = false;
        c.send({{"ev", "done"}, {"what", "guild_delete"}, {"ok", true}, {"nick", name}});
        ctx.broadcast({{"ev", "guild_gone"}, {"name", name}});
    });
    // The service lists members, blocked players and the user too; the client leaves them out.
    demo_on("who", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        // Searches with another tag get no answer from this handler.
        if (f.obj.value("tag").toString() != "ginvite") return;
        const QString q = f.obj.value("q").toString().trimmed();
        QJsonArray out;
        for (const QString& n :
             {ctx.nick, QString("LT바람"), QString("WF먹구름"), QString("LT하늘빛"), QString("LT새싹"),
              QString("LT여울"), QString("LT이슬"), QString("LT달무리")})
            if (q.isEmpty() || n.mid(2).contains(q)) out.append(QJsonObject{{"nick", n}});
        c.send({{"ev", "who"}, {"srv", f.obj.value("srv")}, {"list", out}, {"tag", "ginvite"}});
    });
    demo_on("guild_invite", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString nick = f.obj.value("nick").toString();
        c.send({{"ev", "done"}, {"what", "guild_invite"}, {"ok", true}, {"nick", nick}});
        // The invitee thinks it over and declines.
        QPointer<QWebSocket> ws = c.socket();
        DemoCtx* cx = &ctx;
        // The answer comes after four seconds, and not at all if the inviting connection has
        // closed by then.
        QTimer::singleShot(4000, ws.data(), [ws, cx, nick] {
            if (ws && ws->state() == QAbstractSocket::ConnectedState)
                cx->broadcast({{"ev", "guild_invite_no"}, {"nick", nick}});
        });
    });
}
