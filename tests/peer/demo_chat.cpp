// Public chat of the demo: days of history in both channels with older pages, live lines every few
// seconds, echoes of sent lines with the service's refusals, deletion of one's own line.
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QMap>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebSocket>

#include "demo.h"

using namespace dorzan::peer;

namespace {

const QStringList PEOPLE = {"LT바람", "WF달빛", "MD새벽", "HP노을", "LT구름", "WF별빛", "OV여름", "LT차단됨"};
const QStringList SAYS = {
    "오늘 보스 몇 시에 가요?",
    "경매장에 활 싸게 나왔네요",
    "다들 좋은 저녁이에요",
    "파티 구합니다 (2/4)",
    "방금 업데이트 됐어요? 접속이 잠깐 끊겼네요",
    "이번 시즌 랭킹 보셨어요? 이번에는 위쪽 경쟁이 꽤 치열하던데 다들 어떻게 준비하시는지 궁금하네요. 저는 "
    "장비부터 "
    "다시 맞추려고요.",
    "ㅋㅋㅋ",
    "거뿔 좀 그만 불어요 ㅠㅠ",
};

// The game servers by nickname code; each has its own channel.
const QMap<QString, QString> SERVERS = {{"LT", "류트"}, {"WF", "울프"}, {"MD", "만돌린"}, {"HP", "하프"}};
// Names without a server code, which is put in front when a line is made. The index expressions
// use 4, so the count must stay at four.
const QStringList SERVER_PEOPLE = {"바람", "달빛", "새벽", "노을"};

// The channel of the character's own server, or nothing for a code without one.
QString own_channel(const QString& nick) {
    return SERVERS.value(nick.left(2));
}

// Each channel numbers its own lines, so an id is unique only together with its channel. Ids start
// at 1, which leaves 0 free for chat_more to mean no limit.
struct Channel {
    QJsonArray lines;  // oldest first
    qint64 next = 1;
};

// last_text and last_sent are shared by all connections and channels, so the limits on sending
// apply across them together.
struct ChatWorld {
    QMap<QString, Channel> ch;
    QString last_text;
    QElapsedTimer last_sent;
    bool made = false;
};

ChatWorld& world() {
    static ChatWorld w;
    return w;
}

// Takes the next id but doesn't store the line; the caller appends it. Appending straight away
// keeps the ids rising along the list, which the paging relies on.
QJsonObject make_line(Channel& c, const QString& ch, const QString& from, const QString& text,
                      const QDateTime& at) {
    QJsonObject o{{"id", double(c.next++)},
                  {"ch", ch},
                  {"from", from},
                  {"srv", from.left(2)},
                  {"guild", from == "LT구름" ? "류트상회" : ""},
                  {"text", text},
                  {"at", at.toUTC().toString(Qt::ISODate)}};
    return o;
}

// Discord lines carry no `srv`.
QJsonObject discord_line(Channel& c, const QString& ch, const QDateTime& at) {
    QJsonObject o = make_line(c, ch, "디코손님", "디스코드에서 인사드려요", at);
    o.remove("srv");
    o["dc"] = true;
    return o;
}

// Fills the history on the first greeting and returns at once on later ones. Lines are made from
// oldest to newest, so ids and times rise together.
void make(const DemoCtx& ctx) {
    ChatWorld& w = world();
    if (w.made) return;
    w.made = true;
    auto* rnd = QRandomGenerator::global();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Channel& all = w.ch["전체"];
    const int n = 420;  // 300 shown first, the rest as one older page and a bit
    for (int i = 0; i < n; ++i) {
        const QDateTime at = now.addSecs(-qint64(n - i) * 900);  // one line every 15 minutes: days back
        const QString from = PEOPLE[int(rnd->bounded(PEOPLE.size()))];
        QJsonObject o;
        // The first matching case wins. i = 380 is the notice, 5 and 42 mention the user, 7 and 60
        // call everyone, 3 and 44 come from Discord, 9 and 38 are the user's own, and the rest are
        // random.
        if (i == n - 40) {
            o = {{"id", double(all.next++)},
                 {"sys", "notice"},
                 {"title", "점검 안내"},
                 {"body",
                  "목요일 오전 6시부터 8시까지 서버 점검이 있습니다. 점검 중에는 채팅과 경매장을 쓸 수 "
                  "없습니다."},
                 {"at", at.toString(Qt::ISODate)}};
        } else if (i % 37 == 5) {
            o = make_line(all, "전체", from, "@" + ctx.main.mid(2) + " 혹시 오늘 시간 되세요?", at);
            // The tag holds the full nick with its server code, while the text shows the name
            // without it. The lines to everyone use "*" instead.
            o["tags"] = QJsonArray{ctx.main};
        } else if (i % 53 == 7) {
            o = make_line(all, "전체", "LT바람", "@모두 길드전 30분 전입니다", at);
            o["tags"] = QJsonArray{"*"};
        } else if (i % 41 == 3) {
            o = discord_line(all, "전체", at);
        } else if (i % 29 == 9) {
            o = make_line(all, "전체", ctx.nick, "저도 갈게요", at);
        } else {
            o = make_line(all, "전체", from, SAYS[int(rnd->bounded(SAYS.size()))], at);
        }
        all.lines.append(o);
    }
    for (auto it = SERVERS.begin(); it != SERVERS.end(); ++it) {
        // Each server gets 60 lines half an hour apart, so its history goes back 30 hours.
        Channel& srv = w.ch[it.value()];
        for (int i = 0; i < 60; ++i) {
            const QDateTime at = now.addSecs(-qint64(60 - i) * 1800);
            srv.lines.append(
                make_line(srv, it.value(), it.key() + SERVER_PEOPLE[i % 4], SAYS[i % SAYS.size()], at));
        }
    }
}

// Returns the last n lines, still oldest first. With 420 lines and n = 300 it starts at index 120;
// with fewer than n lines the max keeps the start at 0.
QJsonArray newest(const Channel& c, int n) {
    QJsonArray out;
    for (qsizetype i = std::max<qsizetype>(0, c.lines.size() - n); i < c.lines.size(); ++i)
        out.append(c.lines[i]);
    return out;
}

// Adds one line after 3 to 6 seconds and then schedules itself again, until the socket is gone or
// no longer connected. Each greeting starts such a chain. ctx is a bare pointer kept between the
// timers, so it must outlive them.
void schedule_live(QPointer<QWebSocket> ws, DemoCtx* ctx) {
    const int ms = 3000 + int(QRandomGenerator::global()->bounded(3000));
    QTimer::singleShot(ms, ws.data(), [ws, ctx] {
        if (!ws || ws->state() != QAbstractSocket::ConnectedState) return;
        ChatWorld& w = world();
        const QString own = own_channel(ctx->nick);
        // About one line in four goes to the current character's server. It is worked out anew
        // each time, so the lines follow a switch of character; a code without a server gets the
        // common channel only.
        const bool srv = !own.isEmpty() && QRandomGenerator::global()->bounded(4) == 0;
        const QString ch = srv ? own : "전체";
        Channel& c = w.ch[ch];
        const QString from =
            srv ? ctx->nick.left(2) + SERVER_PEOPLE[int(QRandomGenerator::global()->bounded(4))]
                : PEOPLE[int(QRandomGenerator::global()->bounded(PEOPLE.size()))];
        QJsonObject o = make_line(c, ch, from, SAYS[int(QRandomGenerator::global()->bounded(SAYS.size()))],
                                  QDateTime::currentDateTimeUtc());
        c.lines.append(o);
        // Added after the line is stored, so the history keeps plain lines and only the pushed
        // copy carries an event name.
        o["ev"] = "chat";
        ctx->broadcast(o);
        schedule_live(ws, ctx);
    });
}

}  // namespace

DORZAN_DEMO_FILE(chat) {
    demo_on_hello([](Conn& c, const Frame&, DemoCtx& ctx) {
        make(ctx);
        // Everyone's channel and the current character's server: after a switch, the new one.
        const QString own = own_channel(ctx.nick);
        // Sends the stored history before the live lines begin; the channels of the other servers
        // are skipped.
        for (auto it = world().ch.begin(); it != world().ch.end(); ++it)
            if (it.key() == "전체" || it.key() == own)
                c.send({{"ev", "chat_hist"},
                        {"ch", it.key()},
                        {"list", newest(*it, it.key() == "전체" ? 300 : 60)}});
        schedule_live(c.socket(), &ctx);
    });
    demo_on("chat", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        ChatWorld& w = world();
        const QString text = f.obj.value("text").toString().trimmed();
        const QString ch = f.obj.value("ch").toString();
        if (text.isEmpty()) return c.send({{"ev", "chat_fail"}, {"why", "empty"}});
        if (!w.ch.contains(ch)) return c.send({{"ev", "chat_fail"}, {"why", "no_channel"}});
        // The clock restarts only when a line is accepted, so a refused attempt doesn't lengthen
        // the wait.
        if (w.last_sent.isValid() && w.last_sent.elapsed() < 1500)
            return c.send({{"ev", "chat_fail"}, {"why", "too_fast"}});
        // Compares with the last accepted line, whichever channel it went to, so an older text can
        // be sent again once another has come between.
        if (text == w.last_text) return c.send({{"ev", "chat_fail"}, {"why", "same"}});
        w.last_sent.start();
        w.last_text = text;
        Channel& chan = w.ch[ch];
        QJsonObject o = make_line(chan, ch, ctx.nick, text, QDateTime::currentDateTimeUtc());
        // make_line gives LT구름 a guild; a sent line carries none, whichever character is current.
        o["guild"] = "";
        chan.lines.append(o);
        o["ev"] = "chat";
        ctx.broadcast(o);
    });
    demo_on("chat_more", [](Conn& c, const Frame& f, DemoCtx&) {
        const QString ch = f.obj.value("ch").toString();
        const qint64 before = qint64(f.obj.value("before").toDouble());
        const Channel& chan = world().ch[ch];
        QJsonArray older;
        for (const QJsonValue& v : chan.lines)
            if (before == 0 || qint64(v.toObject().value("id").toDouble()) < before) older.append(v);
        QJsonArray page;
        // Keeps the newest 100 of the older lines, oldest first. Right after the history is made,
        // before = 121 finds 120 lines and sends ids 21 to 120 with `more` true; before = 21 then
        // sends the last 20 with `more` false.
        for (qsizetype i = std::max<qsizetype>(0, older.size() - 100); i < older.size(); ++i)
            page.append(older[i]);
        c.send({{"ev", "chat_more"}, {"ch", ch}, {"list", page}, {"more", older.size() > 100}});
    });
    demo_on("chat_del_mine", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString ch = f.obj.value("ch").toString();
        const QJsonValue id = f.obj.value("id");
        Channel& chan = world().ch[ch];
        // The id and the sender must both match, and the sender is the current character, so lines
        // written before a switch are not found. Success is told by the chat_del broadcast alone,
        // failure by a `done` to the asking client.
        for (qsizetype i = 0; i < chan.lines.size(); ++i)
            if (chan.lines[i].toObject().value("id") == id &&
                chan.lines[i].toObject().value("from") == ctx.nick) {
                chan.lines.removeAt(i);
                ctx.broadcast({{"ev", "chat_del"}, {"ch", ch}, {"id", id}});
                return;
            }
        c.send({{"ev", "done"}, {"what", "chat_del_mine"}, {"ok", false}, {"why", "not_found"}});
    });
}
