// The ranking claims' demo: a submitted clear turns "wait" in the fight demo's day and is accepted
// 3 s later; a party holding LT새벽 answers that LT새벽 already submitted the run. Staff see three
// waiting claims (one without a "near" picture) whose pictures are drawn here and served under
// "/guild_shots/"; decisions shorten the list, fixes refuse names starting with "없는". Every staff
// kind is checked against the word "rank" as the service does.
#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "demo.h"
#include "demo_fights.h"

using namespace dorzan::peer;

namespace {

// One instance from claims_st() is shared by every connection. rank_submit does not add to `wait`:
// it marks the run in the fight demo and publishes its pictures, so the staff list holds just the
// seeded claims and shrinks with rank_decide.
struct Claims {
    QJsonArray wait;
    // Counts pictures, not submissions. QJsonObject iterates its keys in sorted order, so a first
    // submission with start and end becomes sub_1_end.jpg and sub_2_start.jpg.
    int next_shot = 1;
};

// A game screen of the fight: the boss bar at `health` percent over a dark field.
QByteArray scene(int seed, double health) {
    QImage img(1600, 900, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 900);
    // The seed shifts the red part so that claims look different: seeds 1, 2 and 3 give 33, 42 and
    // 51. A seed above 25 would push it past 255, which is no valid colour.
    g.setColorAt(0, QColor(24 + seed * 9, 30, 52));
    g.setColorAt(1, QColor(8, 10, 18));
    p.fillRect(img.rect(), g);
    for (int i = 0; i < 12; ++i)
        p.fillRect(QRect(120 + i * 113, 560 - (i * 37 + seed * 29) % 180, 60, 240), QColor(40, 46, 70));
    p.fillRect(QRect(500, 60, 600, 26), QColor(20, 8, 8));
    // The fill sits 3 px inside the trough drawn before it, so full health is 594 px wide. 4.6
    // percent gives int(27.3) = 27 px, and 0 leaves the trough empty.
    p.fillRect(QRect(503, 63, int(594 * health / 100.0), 20), QColor(200, 40, 40));
    // Painting has to be finished before the image is encoded below.
    p.end();
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 85);
    return out;
}

// Builds one waiting claim. The id also sets its age, one hour for each step above 700, so 703 was
// sent three hours ago.
QJsonObject claim(int id, const QString& nick, const char* boss, double secs, QJsonObject extra,
                  const QJsonArray& mates) {
    QJsonObject shots{{"start", QString("claim_%1_start.jpg").arg(id)},
                      {"end", QString("claim_%1_end.jpg").arg(id)}};
    // The near picture exists only when the claim has a near time; the route setup later relies on
    // this key being absent.
    if (extra.contains("near")) shots["near"] = QString("claim_%1_near.jpg").arg(id);
    QJsonObject c{{"id", id},
                  {"nick", nick},
                  {"boss", QString::fromUtf8(boss)},
                  {"secs", secs},
                  {"font", "보스이름 굵은체"},
                  {"at", QDateTime::currentSecsSinceEpoch() - 3600 * (id - 700)},
                  {"shots", shots},
                  {"mates", mates}};
    // Merged last, so an extra field would replace a standard one of the same name. `near` ends up
    // twice: as a time here and as a file name inside `shots`.
    for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
    return c;
}

// Built on first use and then kept for the life of the process, so a decided claim does not come
// back on reconnect. Callers get a reference and change the list in place.
Claims& claims_st() {
    static Claims s = [] {
        Claims d;
        d.wait = {claim(701, "LT바람", "탈라 가흐", 238.4, {{"near", 226.1}, {"prev", 245.25}},
                        {"LT바람", "LT하늘", "LT루나"}),
                  claim(702, "WF달빛", "브리 레흐 4관", 301.75, {}, {"WF달빛", "WF그늘", "WF별", "WF초승"}),
                  claim(703, "MD새벽", "크롬 바스 심연", 612.3, {{"near", 590.0}}, {"MD새벽"})};
        return d;
    }();
    return s;
}

// The permission counts only together with the mod role; any other role except admin is refused
// even if it holds "rank".
bool staff(const DemoCtx& ctx) {
    return ctx.role == "admin" || (ctx.role == "mod" && ctx.perms.contains(QStringLiteral("rank")));
}
// Returns true after it has already sent the refusal, so the calling handler must return without
// another reply.
bool claims_refused(Conn& c, const Frame& f, const DemoCtx& ctx) {
    if (staff(ctx)) return false;
    c.send({{"ev", "done"}, {"what", f.kind()}, {"ok", false}, {"why", "not_admin"}});
    return true;
}
void claims_done(Conn& c, const Frame& f, bool ok, const QString& why = {}) {
    QJsonObject o{{"ev", "done"}, {"what", f.kind()}, {"ok", ok}};
    if (!why.isEmpty()) o["why"] = why;
    c.send(o);
}
// List and count go out together so that the two cannot disagree on the client after a decision.
void send_list(Conn& c) {
    c.send({{"ev", "rank_wait"}, {"list", claims_st().wait}});
    c.send({{"ev", "rank_wait_count"}, {"n", claims_st().wait.size()}});
}

}  // namespace

DORZAN_DEMO_FILE(claims) {
    demo_web([](Peer& peer) {
        for (const QJsonValue& v : claims_st().wait) {
            const QJsonObject c = v.toObject();
            const int id = c.value("id").toInt();
            const QJsonObject shots = c.value("shots").toObject();
            // Paired by index with `kinds`: the start is at full health, near at 4.6 percent and
            // the end at zero.
            const double health[] = {100.0, 4.6, 0.0};
            const char* kinds[] = {"start", "near", "end"};
            for (int k = 0; k < 3; ++k)
                if (shots.contains(kinds[k]))
                    peer.route("/guild_shots/" + shots.value(kinds[k]).toString(),
                               [id, h = health[k]](const HttpRequest&) {
                                   // Drawn at each request from values captured by copy; claim 701
                                   // uses seed 1. The route does not look at the waiting list, so
                                   // a picture stays available after its claim is decided.
                                   return HttpReply{200, "image/jpeg", scene(id - 700, h)};
                               });
        }
    });
    demo_on_hello([](Conn& c, const Frame&, DemoCtx& ctx) {
        if (staff(ctx)) c.send({{"ev", "rank_wait_count"}, {"n", claims_st().wait.size()}});
    });

    // The checks run before anything is stored, and the first that fails sends its reason and ends
    // the handler, so a refused submission leaves no mark and no picture.
    demo_on("rank_submit", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QJsonValue id = f.obj.value("log_id");
        const QJsonObject run = demo_fight_run(id);
        if (run.isEmpty()) return claims_done(c, f, false, "no_log");
        if (run.value("result").toString() != "clear") return claims_done(c, f, false, "not_clear");
        // The presence of the field is enough; its value is not looked at.
        if (run.contains("status")) return claims_done(c, f, false, "already");
        const QJsonArray mates = f.obj.value("mates").toArray();
        // The sender is not among these mates, so three of them make a party of four. In
        // rank_decide the list is the whole party, hence its limit of 4.
        if (mates.size() > 3) return claims_done(c, f, false, "mates");
        if (mates.contains(QJsonValue("LT새벽"))) return claims_done(c, f, false, "same_run:LT새벽:wait");
        const QJsonObject shots = f.obj.value("shots").toObject();
        // Start and end are required: a missing one decodes to empty bytes, which give a null
        // image, and is refused like a broken one.
        for (const char* kind : {"start", "end"})
            if (QImage::fromData(QByteArray::fromBase64(shots.value(kind).toString().toLatin1())).isNull())
                return claims_done(c, f, false, "bad_shot");
        // Keep the pictures where staff would look at them.
        for (auto it = shots.begin(); it != shots.end(); ++it) {
            const QString name = QString("sub_%1_%2.jpg").arg(claims_st().next_shot++).arg(it.key());
            if (ctx.peer)
                ctx.peer->route(
                    "/guild_shots/" + name,
                    HttpReply{200, "image/jpeg", QByteArray::fromBase64(it.value().toString().toLatin1())});
        }
        demo_fight_mark(id, "wait");
        claims_done(c, f, true);
        // Without a socket there is nothing to tie the timer to, so the run stays at "wait".
        if (!c.socket()) return;
        const int size = int(mates.size()) + 1;
        Conn* conn = &c;
        // The socket is the timer's context object: if it is destroyed within the 3 s, the
        // callback is dropped and `conn` is not touched. The run data is copied because the
        // handler's locals are gone by then.
        QTimer::singleShot(3000, c.socket(), [conn, id, run, size] {
            demo_fight_mark(id, "ok");
            conn->send({{"ev", "rank_result"},
                        {"ok", true},
                        {"boss", run.value("boss")},
                        {"secs", run.value("secs")},
                        {"size", size}});
        });
    });

    demo_on("rank_wait", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        if (claims_refused(c, f, ctx)) return;
        c.send({{"ev", "rank_wait"}, {"list", claims_st().wait}});
    });
    demo_on("rank_decide", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        if (claims_refused(c, f, ctx)) return;
        int at = -1;
        // JSON values of different types are never equal, so an id sent as the string "701" does
        // not match the number 701.
        for (int i = 0; i < claims_st().wait.size(); ++i)
            if (claims_st().wait[i].toObject().value("id") == f.obj.value("id")) at = i;
        if (at < 0) return claims_done(c, f, false, "no_log");
        // Accepting needs a party of 1 to 4; rejecting needs a reason of 1 to 60 characters after
        // trimming. Neither check touches the list, so `at` is still valid at the removal.
        if (f.obj.value("ok").toBool()) {
            const qsizetype n = f.obj.value("mates").toArray().size();
            if (n < 1 || n > 4) return claims_done(c, f, false, "mates");
        } else {
            const QString reason = f.obj.value("reason").toString().trimmed();
            if (reason.isEmpty() || reason.size() > 60) return claims_done(c, f, false, "busy");
        }
        claims_st().wait.removeAt(at);
        claims_done(c, f, true);
        send_list(c);
    });
    demo_on("rank_fix", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        if (claims_refused(c, f, ctx)) return;
        // The name test skips the first two characters, the guild prefix in these names: "LT없는이"
        // is refused as "no_nick:LT없는이". The first such name ends the check, and accepted names
        // are not stored.
        for (const QJsonValue& v : f.obj.value("mates").toArray()) {
            const QString n = v.toString();
            if (n.mid(2).startsWith("없는")) return claims_done(c, f, false, "no_nick:" + n);
        }
        claims_done(c, f, true);
    });
    // Acknowledged only; no claim or run is changed.
    demo_on("rank_undo", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        if (claims_refused(c, f, ctx)) return;
        claims_done(c, f, true);
    });
}
