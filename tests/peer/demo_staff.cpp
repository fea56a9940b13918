// The staff pages' demo: new-guild requests with their screenshots, the guild list, report groups,
// members and moderators, and questions. Each staff kind is checked against its permission word
// as the service does; anyone else gets `not_admin` and nothing more.
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <algorithm>

#include "demo.h"

using namespace dorzan::peer;

namespace {

// A 4 x 3 PNG (a small grey screen).
const QByteArray SHOT_PNG = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAQAAAADCAIAAAA7ljmRAAAAEElEQVR4nGMIiKqAIwacHAAHag2ZFXIBwwAAAABJRU5ErkJggg==");

// UTC in ISO form, so texts from here have one format and sort in time order; send_members relies
// on that. News, reports and members carry times like this.
QString iso_ago(qint64 secs) {
    return QDateTime::currentDateTimeUtc().addSecs(-secs).toString(Qt::ISODate);
}
// The same idea as a number of epoch seconds, used for moderators, questions and the guilds'
// "last". The two forms are not interchangeable for the page, so keep each field in the form it
// has.
qint64 epoch_ago(qint64 secs) {
    return QDateTime::currentSecsSinceEpoch() - secs;
}

bool is_admin(const DemoCtx& ctx) {
    return ctx.role == "admin";
}
// An administrator holds every word. A moderator needs the word in perms: with "report" and "ask",
// holds(ctx, "report") is true and holds(ctx, "guild") is false. For other roles perms are not
// looked at.
bool holds(const DemoCtx& ctx, const char* word) {
    return is_admin(ctx) || (ctx.role == "mod" && ctx.perms.contains(QString::fromLatin1(word)));
}
// The service's refusal: the kind's own `done`, no list, no change.
bool refused(Conn& c, const Frame& f, bool allowed) {
    // False means the handler may go on. On true the refusal has already been sent, so the caller
    // must return at once or the client would get a second answer.
    if (allowed) return false;
    c.send({{"ev", "done"}, {"what", f.kind()}, {"ok", false}, {"why", "not_admin"}});
    return true;
}

// The state behind the staff pages, one instance for the whole process and shared by the
// connections. Requests for new guilds enter news and leave when answered; a report group enters
// open and moves to done once acted on; questions stay in their list and only change status. The
// arrays hold JSON values, so a handler takes an object out as a copy, edits it and must put it
// back for the change to count.
struct Staff {
    QJsonArray news;
    QJsonArray guilds;
    QJsonArray open, done;
    QJsonArray members;
    QJsonArray mods;
    QJsonArray questions;            // every user's
    QHash<int, qint64> last_report;  // connection -> when it last filed a report (ms)
    // The report and question counters start above the ids seeded in st(): reports use 0 to 7 and
    // questions 1 to 3.
    int next_report = 100, next_question = 10, next_shot = 1;
};

// Seeded on the first call, and the relative times are fixed at that moment, so "an hour ago"
// grows older while the process runs.
Staff& st() {
    static Staff s = [] {
        Staff d;
        // The shot names must match the files routed in the greeting handler below, or the
        // pictures would not load.
        d.news = {QJsonObject{{"id", 1},
                              {"name", "별빛기사단"},
                              {"server", "류트"},
                              {"nick", "LT새싹"},
                              {"at", iso_ago(3600)},
                              {"shot", "news_1.png"}},
                  QJsonObject{{"id", 2},
                              {"name", "달그림자"},
                              {"server", "울프"},
                              {"nick", "WF그늘"},
                              {"at", iso_ago(90000)},
                              {"shot", "news_2.png"}}};
        const char* names[] = {"새벽바람", "붉은달",   "은빛서리", "푸른늑대", "하늘정원", "검은별",
                               "바다사자", "황금들녘", "고요한숲", "불꽃무리", "눈꽃여우", "초승달"};
        // servers and codes are parallel: index i % 4 has to give a server and its own nickname
        // prefix, such as 류트 with LT.
        const char* servers[] = {"류트", "울프", "만돌린", "하프"};
        const char* codes[] = {"LT", "WF", "MD", "HP"};
        for (int i = 0; i < 12; ++i) {
            // Every third guild, i = 2, 5, 8 and 11, has its relay off.
            const bool on = i % 3 != 2;
            QJsonObject stat;
            // Only guilds that are on and have an even index get figures: 0, 4, 6 and 10. The rest
            // keep an empty stat object, the case of a guild with nothing relayed.
            if (on && i % 2 == 0)
                stat = {{"senders", QJsonArray{QString(codes[i % 4]) + "중계" + QString::number(i)}},
                        {"today", 40 + i * 7},
                        {"last", epoch_ago(120 + i * 60)},
                        {"calib", 1 + i % 4},
                        {"small",
                         i == 0 ? QJsonArray{"LT작은글씨", "LT눈부심", "LT안경", "LT네번째"} : QJsonArray{}}};
            // The last activity goes back with the square of the position: 600 seconds for the
            // first guild, 600 * 144 = 86400, one day, for the twelfth. Guild 5 has 0 instead, a
            // guild with no activity.
            QJsonObject g{
                {"id", 100 + i},
                {"name", names[i]},
                {"server", servers[i % 4]},
                {"mates", 3 + i * 2},
                {"online", i % 4},
                {"made", iso_ago(86400LL * (30 + i * 9))},
                {"last", i == 5 ? 0 : epoch_ago(600LL * (i + 1) * (i + 1))},
                {"relay",
                 QJsonObject{{"on", on}, {"share", i % 2 == 0}, {"call", i % 4 == 1}, {"boss", true}}},
                {"stat", stat}};
            // Guild 7 gets no master key at all, so the page must cope with its absence.
            if (i != 7) g["master"] = QString(codes[i % 4]) + "길마" + QString::number(i + 1);
            d.guilds.append(g);
        }
        // Six lines around the reported one, three before and two after: for 512 these are 509 to
        // 514. Only the middle line carries the reported nickname and text. A higher id gives a
        // smaller age, 91 seconds for 509 and 86 for 514, so time order and id order agree.
        auto ctx_lines = [](const QString& ch, int mid, const QString& bad) {
            QJsonArray out;
            for (int k = mid - 3; k <= mid + 2; ++k)
                out.append(QJsonObject{
                    {"id", k},
                    {"from", k == mid ? bad : "LT지나가던" + QString::number(k % 3)},
                    {"text", k == mid ? "여기 적기 어려운 말" : "평범한 대화 " + QString::number(k)},
                    {"at", iso_ago(600 - k)}});
            (void)ch;
            return out;
        };
        // Each entry is a group of reports on one message. The first two share msg_id 512 in
        // different channels, so msg_id does not identify a group; the ids array does, and
        // report_act looks groups up by it. The entries also vary the channel forms, the empty
        // lists and a negative msg_id.
        d.open = {
            QJsonObject{{"msg_id", 512},
                        {"nick", "LT욕쟁이"},
                        {"srv", "류트"},
                        {"ch", "전체"},
                        {"reasons", QJsonArray{"욕설·비하", "도배"}},
                        {"reporters", QJsonArray{"LT하늘", "LT바람", "WF달빛"}},
                        {"details", QJsonArray{"계속 욕해요", ""}},
                        {"context", ctx_lines("전체", 512, "LT욕쟁이")},
                        {"msg_text", "여기 적기 어려운 말"},
                        {"at", iso_ago(500)},
                        {"ids", QJsonArray{1, 2, 3}}},
            QJsonObject{{"msg_id", 512},
                        {"nick", "LT다른사람"},
                        {"srv", "류트"},
                        {"ch", "류트"},
                        {"reasons", QJsonArray{"사칭"}},
                        {"reporters", QJsonArray{"LT바람"}},
                        {"details", QJsonArray{}},
                        {"context", QJsonArray{}},
                        {"msg_text", "제가 제작자입니다"},
                        {"at", iso_ago(90000)},
                        {"ids", QJsonArray{4}}},
            QJsonObject{{"msg_id", -77},
                        {"nick", "MD장사꾼"},
                        {"srv", "만돌린"},
                        {"ch", "cmt:반짝이는 검|5"},
                        {"reasons", QJsonArray{"현금 거래"}},
                        {"reporters", QJsonArray{"MD새벽", "LT하늘"}},
                        {"details", QJsonArray{"현금으로 판다고 합니다"}},
                        {"context", QJsonArray{}},
                        {"msg_text", "톡 주세요 현금 삽니다"},
                        {"at", iso_ago(300000)},
                        {"ids", QJsonArray{5, 6}}},
            QJsonObject{{"msg_id", 31},
                        {"nick", "HP길드원"},
                        {"srv", "하프"},
                        {"ch", "길드"},
                        {"reasons", QJsonArray{"음란·광고"}},
                        {"reporters", QJsonArray{"HP동료"}},
                        {"details", QJsonArray{}},
                        {"context", QJsonArray{}},
                        {"msg_text", "광고 링크 남깁니다"},
                        {"at", iso_ago(40)},
                        {"ids", QJsonArray{7}}},
        };
        // A handled group has the fields of an open one plus action, handled_by and handled_at,
        // the same three that report_act adds.
        d.done = {QJsonObject{{"msg_id", 400},
                              {"nick", "LT도배왕"},
                              {"srv", "류트"},
                              {"ch", "전체"},
                              {"reasons", QJsonArray{"도배"}},
                              {"reporters", QJsonArray{"LT하늘"}},
                              {"details", QJsonArray{}},
                              {"context", QJsonArray{}},
                              {"msg_text", "ㅋㅋㅋㅋㅋㅋㅋㅋ"},
                              {"at", iso_ago(200000)},
                              {"ids", QJsonArray{0}},
                              {"action", "mute1d"},
                              {"handled_by", "LT관리"},
                              {"handled_at", iso_ago(190000)}}};
        // 230 members are more than one page of 200, so an unfiltered list has a second page with
        // 30. Flags come from remainders of i, which makes each run the same: for example i % 23
        // == 11 blocks ten members.
        for (int i = 0; i < 230; ++i) {
            const QString code = codes[i % 4];
            QJsonObject m{{"nick", code + "가입자" + QString::number(i + 1)},
                          {"srv", servers[i % 4]},
                          {"joined", iso_ago(86400LL * (i % 90) + i * 60)},
                          {"seen", iso_ago(3600LL * (i % 50) + i)},
                          {"online", i % 7 == 0},
                          {"verified", i % 5 != 3},
                          {"app", i % 6 == 0},
                          {"role", i == 0 ? "admin" : (i == 4 || i == 9 ? "mod" : "")},
                          {"blocked", i % 23 == 11},
                          {"memo", i % 17 == 2 ? "예전에 신고 많이 받음" : ""}};
            d.members.append(m);
        }
        // The permissions are kept here, apart from the role in each member record, so a change of
        // moderator has to update both, as mod_set does.
        d.mods = {
            QJsonObject{
                {"nick", "LT가입자5"}, {"perms", QJsonArray{"report", "ask"}}, {"at", epoch_ago(86400 * 40)}},
            QJsonObject{{"nick", "LT가입자10"},
                        {"perms", QJsonArray{"guild", "gset", "rank"}},
                        {"at", epoch_ago(86400 * 5)}}};
        // Two of these wait and one is answered, so the first ask_count is 2. LT하늘 owns the first
        // two, which gives ask_mine both an answered and an open one.
        d.questions = {
            QJsonObject{{"id", 1},
                        {"status", "done"},
                        {"kind", "오류"},
                        {"nick", "LT하늘"},
                        {"at", epoch_ago(90000)},
                        {"shot", "ask_1.png"},
                        {"text", "경매장 검색이 가끔 멈춥니다."},
                        {"reply", "다음 판에서 고쳤습니다. 알려 주셔서 고맙습니다."}},
            QJsonObject{{"id", 2},
                        {"status", "wait"},
                        {"kind", "건의"},
                        {"nick", "LT하늘"},
                        {"at", epoch_ago(3000)},
                        {"shot", ""},
                        {"text", "달력에 주간 보기가 있으면 좋겠어요."},
                        {"reply", ""}},
            QJsonObject{{"id", 3},
                        {"status", "wait"},
                        {"kind", "계정 · 코드"},
                        {"nick", "WF달빛"},
                        {"at", epoch_ago(600)},
                        {"shot", ""},
                        {"text", "부계정 인증이 안 됩니다."},
                        {"reply", ""}},
        };
        return d;
    }();
    return s;
}

// The comparison adds 1 or 0. Anything other than "done" counts as waiting.
int waiting_questions() {
    int n = 0;
    for (const QJsonValue& v : st().questions) n += v.toObject().value("status").toString() != "done";
    return n;
}

// Answers one page of the member list in a single pass: totals over everybody, then the filters,
// then sorting, then the cut. Filters that are empty or missing let everyone through.
void send_members(Conn& c, const QJsonObject& q) {
    const QString text = q.value("q").toString(), srv = q.value("srv").toString();
    const bool only = q.value("only").toString() == "blocked";
    QList<QJsonObject> hit;
    int online = 0, app = 0, today = 0;
    for (const QJsonValue& v : st().members) {
        const QJsonObject m = v.toObject();
        // Counted before the filters skip anyone, so the header figures stay the same while the
        // administrator searches.
        online += m.value("online").toBool();
        app += m.value("app").toBool();
        // daysTo counts date changes, not spans of 24 hours, so someone who joined at 23:00 UTC
        // yesterday is no longer counted at 01:00.
        today += QDateTime::fromString(m.value("joined").toString(), Qt::ISODate)
                     .daysTo(QDateTime::currentDateTimeUtc()) < 1;
        if (!srv.isEmpty() && m.value("srv").toString() != srv) continue;
        if (!text.isEmpty() && !m.value("nick").toString().contains(text, Qt::CaseInsensitive)) continue;
        if (only && !m.value("blocked").toBool()) continue;
        hit << m;
    }
    // "join" sorts by joining time; any other value, or none, sorts by when the member was last
    // seen.
    const char* key = q.value("sort").toString() == "join" ? "joined" : "seen";
    // Newest first, comparing the ISO texts directly because they share one format. The stable
    // sort keeps members with equal times in their stored order, so paging does not shuffle them.
    std::stable_sort(hit.begin(), hit.end(), [key](const QJsonObject& a, const QJsonObject& b) {
        return a.value(key).toString() > b.value(key).toString();
    });
    // A negative page becomes 0. A page past the end needs no check: the loop below runs zero
    // times and an empty list goes out.
    const int page = std::max(0, q.value("page").toInt());
    QJsonArray out;
    for (int i = page * 200; i < std::min(int(hit.size()), (page + 1) * 200); ++i) out.append(hit[i]);
    // "all" is the whole membership and "total" the number left after filtering. With 230 hits,
    // page 0 sends 200 and "more" is true because 200 < 230; page 1 sends 30 and 400 < 230 is
    // false.
    c.send({{"ev", "members"},
            {"stats",
             QJsonObject{{"all", st().members.size()}, {"today", today}, {"online", online}, {"app", app}}},
            {"list", out},
            {"total", hit.size()},
            {"page", page},
            {"more", (page + 1) * 200 < hit.size()}});
}

// Finds the first member with this exact nickname and returns a pointer to a copy in one static
// slot, or nullptr. Edits through it do not reach the list until member_put, and the next call
// overwrites the slot, so finish with one member before looking up another. The "__i" field
// remembers the position and holds only while the list is not reordered or shortened.
QJsonObject* member(const QString& nick) {
    static QJsonObject slot;
    for (int i = 0; i < st().members.size(); ++i)
        if (st().members[i].toObject().value("nick").toString() == nick) {
            slot = st().members[i].toObject();
            slot["__i"] = i;
            return &slot;
        }
    return nullptr;
}
// Takes "__i" out of the record before storing it, so the helper field does not appear in the
// member list. Pass only an object that came from member(): without the field the index would read
// as 0 and the first member would be replaced.
void member_put(const QJsonObject& m) {
    QJsonObject copy = m;
    const int i = copy.take("__i").toInt();
    st().members.replace(i, copy);
}

}  // namespace

DORZAN_DEMO_FILE(staff) {
    demo_on_hello([](Conn& c, const Frame&, DemoCtx& ctx) {
        // ctx.peer may be null; the pictures are then not routed, but the counts below still go
        // out.
        if (ctx.peer) {
            for (const QString& n : {QString("news_1.png"), QString("news_2.png"), QString("ask_1.png")})
                ctx.peer->route("/guild_shots/" + n, HttpReply{200, "image/png", SHOT_PNG});
        }
        // Each count goes only to those who may open its page. The report and question counts are
        // sent even at zero, while the new-guild notice is sent only when something waits.
        if (holds(ctx, "report")) c.send({{"ev", "report_count"}, {"n", st().open.size()}});
        if (holds(ctx, "ask")) c.send({{"ev", "ask_count"}, {"n", waiting_questions()}});
        if (holds(ctx, "guild") && !st().news.isEmpty())
            c.send({{"ev", "guild_news_new"}, {"n", st().news.size()}});
    });

    // New guilds.
    demo_on("guild_shot", [](Conn& c, const Frame&, DemoCtx& ctx) {
        // Names run up_1.png, up_2.png and so on. The upload in the request is not read: each name
        // serves the same small picture.
        const QString name = "up_" + QString::number(st().next_shot++) + ".png";
        if (ctx.peer) ctx.peer->route("/guild_shots/" + name, HttpReply{200, "image/png", SHOT_PNG});
        c.send({{"ev", "guild_shot"}, {"ok", true}, {"shot", name}});
    });
    demo_on("guild_new", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString name = f.obj.value("name").toString();
        // An empty name is the one thing refused; the shot is stored as sent.
        if (name.isEmpty())
            return c.send({{"ev", "done"}, {"what", "guild_new"}, {"ok", false}, {"why", "empty"}});
        // The server is taken from the first two letters of the nickname: LT gives 류트, any other
        // prefix gives 울프.
        st().news.append(QJsonObject{{"id", 10 + st().next_shot},
                                     {"name", name},
                                     {"server", ctx.nick.left(2) == "LT" ? "류트" : "울프"},
                                     {"nick", ctx.nick},
                                     {"at", iso_ago(0)},
                                     {"shot", f.obj.value("shot")}});
        c.send({{"ev", "done"}, {"what", "guild_new"}, {"ok", true}});
    });
    demo_on("guild_news", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        if (refused(c, f, holds(ctx, "guild"))) return;
        c.send({{"ev", "guild_news"}, {"list", st().news}});
    });
    demo_on("guild_news_ok", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        if (refused(c, f, holds(ctx, "guild"))) return;
        const QJsonValue id = f.obj.value("id");
        // Ids are compared as JSON values, so the type must match as well: the text "1" does not
        // find the number 1.
        for (int i = 0; i < st().news.size(); ++i)
            if (st().news[i].toObject().value("id") == id) {
                // The request leaves the list for a yes and for a no, so a second answer to the
                // same id ends in no_guild. Accepting does not add the guild to st().guilds.
                const QJsonObject g = st().news.takeAt(i).toObject();
                // Replies go to this connection alone, so the outcome for the applicant is sent
                // only when the applicant is the one answering.
                if (g.value("nick").toString() == ctx.nick) {
                    if (f.obj.value("yes").toBool())
                        c.send({{"ev", "guild_made"}, {"name", g.value("name")}});
                    else
                        c.send({{"ev", "guild_deny"}, {"why", f.obj.value("why")}});
                }
                return c.send({{"ev", "done"}, {"what", "guild_news_ok"}, {"ok", true}});
            }
        c.send({{"ev", "done"}, {"what", "guild_news_ok"}, {"ok", false}, {"why", "no_guild"}});
    });
    demo_on("adm_guilds", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        if (refused(c, f, holds(ctx, "gset"))) return;
        c.send({{"ev", "adm_guilds"}, {"list", st().guilds}});
    });
    demo_on("adm_guild_set", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        if (refused(c, f, holds(ctx, "gset"))) return;
        for (int i = 0; i < st().guilds.size(); ++i) {
            QJsonObject g = st().guilds[i].toObject();
            if (g.value("id") != f.obj.value("id")) continue;
            // The relay object is replaced as a whole, not merged: a switch missing from the
            // request is gone afterwards.
            g["relay"] = f.obj.value("relay");
            // g is a copy, so this puts the change into the list before the list is sent again.
            st().guilds.replace(i, g);
            c.send({{"ev", "done"}, {"what", "adm_guild_set"}, {"ok", true}, {"name", g.value("name")}});
            return c.send({{"ev", "adm_guilds"}, {"list", st().guilds}});
        }
        c.send({{"ev", "done"}, {"what", "adm_guild_set"}, {"ok", false}, {"why", "no_guild"}});
    });

    // Reports.
    demo_on("report", [](Conn& c, const Frame& f, DemoCtx&) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The limit is kept per connection. -1 stands for no report yet, so a first report is not
        // held back.
        const qint64 last = st().last_report.value(c.index(), -1);
        // A refused try does not renew the stamp: after a report at 0 ms, one at 3000 is refused
        // and one at 5000 goes through.
        if (last >= 0 && now - last < 5000)
            return c.send({{"ev", "done"}, {"what", "report"}, {"ok", false}, {"why", "too_fast"}});
        st().last_report[c.index()] = now;
        // A channel that is not text, or is missing, is filed under 길드.
        const QJsonValue ch = f.obj.value("ch");
        // Each report opens its own group with one fresh id from 100 up, even for a message that
        // already has a group; nothing is merged here.
        st().open.append(QJsonObject{{"msg_id", f.obj.value("msg_id")},
                                     {"nick", f.obj.value("nick")},
                                     {"srv", ""},
                                     {"ch", ch.isString() ? ch.toString() : QString("길드")},
                                     {"reasons", QJsonArray{f.obj.value("reason")}},
                                     {"reporters", QJsonArray{"LT하늘"}},
                                     {"details", QJsonArray{f.obj.value("detail")}},
                                     {"context", QJsonArray{}},
                                     {"msg_text", ""},
                                     {"at", iso_ago(0)},
                                     {"ids", QJsonArray{st().next_report++}}});
        c.send({{"ev", "done"}, {"what", "report"}, {"ok", true}});
    });
    demo_on("reports", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        if (refused(c, f, holds(ctx, "report"))) return;
        // Any status other than "done" gives the open list, so a missing one is no error.
        const QString status = f.obj.value("status").toString() == "done" ? "done" : "open";
        c.send({{"ev", "reports"}, {"status", status}, {"list", status == "done" ? st().done : st().open}});
    });
    demo_on("report_act", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        if (refused(c, f, holds(ctx, "report"))) return;
        const QJsonArray ids = f.obj.value("ids").toArray();
        const QString action = f.obj.value("action").toString();
        for (int i = 0; i < st().open.size(); ++i) {
            QJsonObject g = st().open[i].toObject();
            // The whole array must match, order included: [1,2,3] finds the first seeded group,
            // [3,2,1] and [1,2] do not.
            if (g.value("ids").toArray() != ids) continue;
            // Removing inside the loop is fine because the handler returns before i is used again.
            // g is a copy and outlives the removal.
            st().open.removeAt(i);
            g["action"] = action;
            g["handled_by"] = ctx.nick;
            g["handled_at"] = iso_ago(0);
            // Put at the front, so the group handled last is listed first.
            st().done.prepend(g);
            c.send({{"ev", "done"},
                    {"what", "report_act"},
                    {"ok", true},
                    {"nick", g.value("nick")},
                    {"why", action}});
            return c.send({{"ev", "report_count"}, {"n", st().open.size()}});
        }
        // No open group has these ids, for instance because it was already handled and moved to
        // done.
        c.send({{"ev", "done"}, {"what", "report_act"}, {"ok", false}, {"why", "busy"}});
    });

    // Members and moderators: the administrator's alone.
    demo_on("members", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        if (refused(c, f, is_admin(ctx))) return;
        send_members(c, f.obj);
    });
    // One handler serves the three kinds and tells them apart by f.kind(), so the lookup and the
    // guard for administrators are written once.
    for (const char* kind : {"member_block", "member_memo", "member_delete"}) {
        demo_on(kind, [](Conn& c, const Frame& f, DemoCtx& ctx) {
            if (refused(c, f, is_admin(ctx))) return;
            const QString nick = f.obj.value("nick").toString(), what = f.kind();
            QJsonObject* m = member(nick);
            if (!m)
                return c.send(
                    {{"ev", "done"}, {"what", what}, {"ok", false}, {"why", "no_user"}, {"nick", nick}});
            // An administrator's account cannot be blocked, given a memo or deleted from here.
            if ((*m)["role"].toString() == "admin")
                return c.send(
                    {{"ev", "done"}, {"what", what}, {"ok", false}, {"why", "is_admin"}, {"nick", nick}});
            if (what == "member_delete") {
                // The index from member() is still good because nothing has changed the list
                // since. There is no member_put on this path: after the removal that index belongs
                // to the next member, who would be overwritten.
                st().members.removeAt((*m)["__i"].toInt());
            } else {
                if (what == "member_block") (*m)["blocked"] = f.obj.value("on").toBool();
                if (what == "member_memo") (*m)["memo"] = f.obj.value("memo").toString();
                // Until this call the edit exists only in the static slot.
                member_put(*m);
            }
            c.send({{"ev", "done"}, {"what", what}, {"ok", true}, {"nick", nick}, {"on", f.obj.value("on")}});
        });
    }
    demo_on("mods", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        if (refused(c, f, is_admin(ctx))) return;
        c.send({{"ev", "mods"}, {"list", st().mods}});
    });
    demo_on("mod_set", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        if (refused(c, f, is_admin(ctx))) return;
        const QString nick = f.obj.value("nick").toString();
        const QJsonArray perms = f.obj.value("perms").toArray();
        QJsonObject* m = member(nick);
        if (!m)
            return c.send(
                {{"ev", "done"}, {"what", "mod_set"}, {"ok", false}, {"why", "no_user"}, {"nick", nick}});
        if ((*m)["role"].toString() == "admin")
            return c.send(
                {{"ev", "done"}, {"what", "mod_set"}, {"ok", false}, {"why", "is_admin"}, {"nick", nick}});
        // Drops any earlier entry, so a moderator appears once, with the new permissions. The i--
        // makes up for the later entries moving down by one.
        for (int i = 0; i < st().mods.size(); ++i)
            if (st().mods[i].toObject().value("nick").toString() == nick) st().mods.removeAt(i--);
        // An empty permission list takes the moderator's role away. Otherwise the entry goes to
        // the end with the time of this change.
        if (!perms.isEmpty())
            st().mods.append(QJsonObject{{"nick", nick}, {"perms", perms}, {"at", epoch_ago(0)}});
        (*m)["role"] = perms.isEmpty() ? "" : "mod";
        // Stores the role in the member record, so the member list agrees with the moderator list
        // changed above.
        member_put(*m);
        c.send({{"ev", "done"},
                {"what", "mod_set"},
                {"ok", true},
                {"nick", nick},
                {"why", perms.isEmpty() ? "off" : "set"}});
        c.send({{"ev", "mods"}, {"list", st().mods}});
    });

    // Questions.
    demo_on("ask_mine", [](Conn& c, const Frame&, DemoCtx& ctx) {
        QJsonArray mine;
        // Questions are matched on ctx.main, the same name ask_send stores, so both must use the
        // same field.
        for (const QJsonValue& v : st().questions)
            if (v.toObject().value("nick").toString() == ctx.main) mine.append(v);
        c.send({{"ev", "ask_mine"}, {"list", mine}});
    });
    demo_on("ask_send", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString text = f.obj.value("text").toString().trimmed();
        // Measured after trimming, so a single letter between spaces is refused as short.
        if (text.size() < 2)
            return c.send({{"ev", "done"}, {"what", "ask_send"}, {"ok", false}, {"why", "short"}});
        int waiting = 0;
        for (const QJsonValue& v : st().questions) {
            const QJsonObject q = v.toObject();
            // Counts this person's own open questions; answered ones do not use up the allowance.
            waiting += q.value("nick").toString() == ctx.main && q.value("status").toString() != "done";
        }
        // Five may wait at once and the sixth is refused until one is answered.
        if (waiting >= 5)
            return c.send({{"ev", "done"}, {"what", "ask_send"}, {"ok", false}, {"why", "too_many"}});
        QString shot;
        // The picture is optional, but a key that is present must decode to something: an empty
        // text is refused as bad_shot. By default fromBase64 skips characters outside the
        // alphabet, so damaged text that still yields bytes passes.
        if (f.obj.contains("shot")) {
            const QByteArray bytes = QByteArray::fromBase64(f.obj.value("shot").toString().toLatin1());
            if (bytes.isEmpty())
                return c.send({{"ev", "done"}, {"what", "ask_send"}, {"ok", false}, {"why", "bad_shot"}});
            // The name uses the counter before the append below increments it, so picture and
            // question share a number: ask_10.png goes with id 10. Here the uploaded bytes
            // themselves are served.
            shot = "ask_" + QString::number(st().next_question) + ".png";
            if (ctx.peer) ctx.peer->route("/guild_shots/" + shot, HttpReply{200, "image/jpeg", bytes});
        }
        st().questions.append(QJsonObject{{"id", st().next_question++},
                                          {"status", "wait"},
                                          {"kind", f.obj.value("kind")},
                                          {"nick", ctx.main},
                                          {"at", epoch_ago(0)},
                                          {"shot", shot},
                                          {"text", text},
                                          {"reply", ""}});
        c.send({{"ev", "done"}, {"what", "ask_send"}, {"ok", true}});
    });
    demo_on("ask_wait", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        if (refused(c, f, holds(ctx, "ask"))) return;
        // Sends the whole list, answered questions included; the status field tells them apart.
        c.send({{"ev", "ask_wait"}, {"list", st().questions}});
    });
    demo_on("ask_reply", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        if (refused(c, f, holds(ctx, "ask"))) return;
        for (int i = 0; i < st().questions.size(); ++i) {
            QJsonObject q = st().questions[i].toObject();
            if (q.value("id") != f.obj.value("id")) continue;
            // Answering a question already done replaces its reply and leaves the waiting count as
            // it is.
            q["status"] = "done";
            q["reply"] = f.obj.value("text");
            st().questions.replace(i, q);
            c.send({{"ev", "done"}, {"what", "ask_reply"}, {"ok", true}});
            // The reply reaches the asker only when asker and staff member have the same ctx.main,
            // as this handler writes to one connection.
            if (q.value("nick").toString() == ctx.main)
                c.send({{"ev", "ask_reply"}, {"text", f.obj.value("text")}});
            // Counted after the replace, so it includes this answer: with the seeded questions,
            // the first reply takes it from 2 to 1.
            return c.send({{"ev", "ask_count"}, {"n", waiting_questions()}});
        }
        c.send({{"ev", "done"}, {"what", "ask_reply"}, {"ok", false}, {"why", "gone"}});
    });
}
