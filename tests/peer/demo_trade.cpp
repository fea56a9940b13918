// The trade board of the stand-in: 48 posts over the four servers (sells and buys, finished
// and ended by time, the demo user's own, picked and typed items, with and without an auction price),
// filtered by every field and answered 10 to a page; posting with the service's refusals, finishing
// and deleting; and the list of item names for the post form.
#include <QDateTime>
#include <QJsonArray>
#include <QSet>

#include "demo.h"
#include "demo_catalogue.h"

using namespace dorzan::peer;

namespace {

constexpr int PER_PAGE = 10;

// Keeps ASCII letters, digits and Hangul syllables and turns each other UTF-16 unit into an
// underscore: "롱 소드" gives "롱_소드.png". Names that differ only in such units share one file name.
QString icon_name(const QString& name) {
    QString out;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool keep = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                          (u >= 0xAC00 && u <= 0xD7A3);
        out += keep ? c : QChar('_');
    }
    return out + ".png";
}

struct Board {
    QList<QJsonObject> posts;  // newest first; `nick` decides `mine` when answering
    // Counts up and is not lowered by a deletion, so ids are not reused. Starting at 1 leaves 0,
    // the value read from a missing id, without a post.
    int next_id = 1;
};

// Fills the board on the first call and hands the same static object to later ones, so a change
// made by one handler shows in the next answer of another. The demo user's posts keep the nick
// that ctx held at that first call.
Board& board(const DemoCtx& ctx) {
    static Board b;
    if (!b.posts.isEmpty()) return b;
    const QStringList servers = {"류트", "울프", "만돌린", "하프"};
    const QStringList codes = {"LT", "WF", "MD", "HP"};
    const QStringList names = {"롱 소드",       "드래곤 블레이드", "생명력 포션", "소울 스톤",  "카이트 실드",
                               "천사 날개",     "여우 꼬리",       "마도서",      "크로스보우", "깃털 모자",
                               "플레이트 아머", "에코스톤",        "반지",        "류트",       "낚싯대"};
    const QStringList people = {"별빛", "바람", "달무리", "호수", "새벽", "노을", "구름", "서리"};
    const QStringList opts = {"", "공 62 · 크리 38%", "세공 3줄", "", "10개 묶음", "인챈트 없음"};
    const QStringList memos = {"", "귓 주세요", "네고 가능", "", "저녁 9시 이후 접속", "빠른 거래 원해요"};
    const double now = double(QDateTime::currentSecsSinceEpoch());
    for (int i = 0; i < 48; ++i) {
        const int s = i % 4;
        const QString name = names[i % names.size()];
        // True for i = 2, 11, 20, 29, 38 and 47. The last one is also finished (47 % 7 is 5), so
        // five open posts count towards the limit in trade_save from the start.
        const bool own = i % 9 == 2;
        QString status = "open";
        if (i % 7 == 5) status = "done";
        // Comes second and so wins where both tests match: i = 19 ends as "over".
        if (i % 11 == 8) status = "over";
        const bool picked = i % 3 != 1;
        // Age grows with i, from 7 minutes for the first post to 4566 for the last, so plain
        // appending leaves the newest first.
        QJsonObject p{{"id", b.next_id++},
                      {"kind", i % 3 == 2 ? "buy" : "sell"},
                      {"status", status},
                      {"name", picked ? name : name + " (직접)"},
                      {"picked", picked},
                      {"opts", picked ? QString() : opts[i % opts.size()]},
                      {"memo", memos[i % memos.size()]},
                      {"nick", own ? ctx.nick : codes[s] + people[i % people.size()]},
                      {"srv", servers[s]},
                      {"at", now - 60.0 * (7 + i * 97)},
                      {"price", double(10000 + (i * 7919) % 90000) * (i % 4 == 0 ? 10000 : 100)}};
        // The auction price is 80% to 105% of `price`: the first post has 100,000,000 and
        // 80,000,000. Where i % 5 is 4 the key is absent.
        if (i % 5 != 4) p["now"] = double(p["price"].toDouble() * (0.8 + 0.05 * (i % 6)));
        // A multiple of 6 is also one of 3, so among the seeded posts only picked items get an
        // image.
        if (i % 6 == 0) p["img"] = icon_name(name);
        b.posts << p;
    }
    return b;
}

// Covers both "done" and "over".
bool finished(const QJsonObject& p) {
    return p.value("status").toString() != "open";
}

bool is_mine(const QJsonObject& p, const DemoCtx& ctx) {
    const QString n = p.value("nick").toString();
    return n == ctx.nick || n == ctx.main;
}

void done(Conn& c, const QString& what, bool ok, const QString& why = {}) {
    c.send({{"ev", "done"}, {"what", what}, {"ok", ok}, {"why", why}});
}

}  // namespace

DORZAN_DEMO_FILE(trade) {
    demo_on("trade_list", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QJsonObject& q = f.obj;
        const QString kind = q.value("kind").toString(), srv = q.value("srv").toString();
        const QString text = q.value("q").toString().trimmed(), name = q.value("name").toString();
        const bool mine = q.value("mine").toBool();
        const int page = std::max(0, q.value("page").toInt());
        QList<QJsonObject> hits;
        for (const QJsonObject& p : board(ctx).posts) {
            // "done" selects by status and takes sells and buys alike; "sell" and "buy" select by
            // side and keep finished posts; other values, the empty one included, filter nothing.
            if (kind == "done"                    ? !finished(p)
                : kind == "sell" || kind == "buy" ? p.value("kind") != kind
                                                  : false)
                continue;
            if (!srv.isEmpty() && p.value("srv").toString() != srv) continue;
            // Matches a part of the name, case included, while the next filter wants the whole
            // name. A seeded typed post ends in " (직접)", so the bare item name finds it here but
            // not there.
            if (!text.isEmpty() && !p.value("name").toString().contains(text)) continue;
            if (!name.isEmpty() && p.value("name").toString() != name) continue;
            if (mine && !is_mine(p, ctx)) continue;
            hits << p;
        }
        QJsonArray out;
        // A page past the end gives an empty list. With 48 hits, page 4 holds the last 8 and
        // `more` is false, since 50 < 48 fails.
        for (int i = page * PER_PAGE; i < std::min<int>(int(hits.size()), (page + 1) * PER_PAGE); ++i) {
            // Works on a copy, so the stored post keeps `srv` and gains no `mine`.
            QJsonObject p = hits[i];
            p["mine"] = is_mine(p, ctx);
            p.remove("srv");
            out << p;
        }
        c.send(
            {{"ev", "trade"}, {"list", out}, {"more", (page + 1) * PER_PAGE < hits.size()}, {"page", page}});
    });
    // The checks run in a fixed order and the first failure is the answer. Nothing is stored and
    // no id is used up until all have passed.
    demo_on("trade_save", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QJsonObject& q = f.obj;
        const QString name = q.value("name").toString().trimmed();
        // The spaces between the fields keep a refused word from arising across the end of one and
        // the start of the next.
        const QString words = name + " " + q.value("opts").toString() + " " + q.value("memo").toString();
        if (name.isEmpty()) return done(c, "trade_save", false, "no_name");
        if (!QStringList{"류트", "울프", "만돌린", "하프"}.contains(q.value("srv").toString()))
            return done(c, "trade_save", false, "bad_srv");
        for (const char* w : {"현금", "계좌", "입금", "원에", "만원"})
            if (words.contains(QString::fromUtf8(w))) return done(c, "trade_save", false, "cash");
        int open = 0;
        // Adds 1 for each own post that is still open, so finishing or deleting one makes room
        // again.
        for (const QJsonObject& p : board(ctx).posts) open += is_mine(p, ctx) && !finished(p);
        if (open >= 10) return done(c, "trade_save", false, "too_many");
        bool ok = false;
        // toString gives an empty string for a JSON number, so the price has to arrive as text,
        // such as "15000".
        const double price = q.value("price").toString().toDouble(&ok);
        if (!ok) return done(c, "trade_save", false, "bad_price");
        Board& b = board(ctx);
        QJsonObject p{{"id", b.next_id++},
                      {"kind", q.value("kind").toString() == "buy" ? "buy" : "sell"},
                      {"status", "open"},
                      {"name", name},
                      {"picked", q.value("picked").toBool()},
                      {"opts", q.value("opts").toString()},
                      {"memo", q.value("memo").toString()},
                      {"nick", ctx.nick},
                      {"srv", q.value("srv").toString()},
                      {"at", double(QDateTime::currentSecsSinceEpoch())},
                      {"price", price}};
        if (q.value("picked").toBool()) p["img"] = icon_name(name);
        // trade_list answers in stored order without sorting, so the newest post must go in front.
        b.posts.prepend(p);
        done(c, "trade_save", true);
        c.send({{"ev", "trade_changed"}});
    });
    // Both kinds share one body. Capturing the pointer by value is enough, as it points to a
    // string literal that outlives the loop.
    for (const char* kind : {"trade_done", "trade_del"})
        demo_on(kind, [kind](Conn& c, const Frame& f, DemoCtx& ctx) {
            const QString what = QString::fromLatin1(kind);
            Board& b = board(ctx);
            for (int i = 0; i < b.posts.size(); ++i) {
                // Someone else's post is passed over like a wrong id, so both end in "no_post".
                if (b.posts[i].value("id").toInt() != f.obj.value("id").toInt() || !is_mine(b.posts[i], ctx))
                    continue;
                if (what == "trade_del")
                    b.posts.removeAt(i);
                else
                    b.posts[i]["status"] = "done";
                done(c, what, true);
                c.send({{"ev", "trade_changed"}});
                // The loop must end here: after removeAt, index i already stands for the following
                // post.
                return;
            }
            done(c, what, false, "no_post");
        });
    demo_on("item_names", [](Conn& c, const Frame&, DemoCtx& ctx) {
        QStringList names;
        QSet<QString> seen;
        auto add = [&](const QString& n) {
            if (!seen.contains(n)) {
                seen.insert(n);
                names << n;
            }
        };
        for (const QJsonValue& v : demo_catalogue(ctx)) add(v.toObject().value("name").toString());
        // Fixes the plain names before the loop adds to `names`, so prefixes do not stack: 100
        // distinct names grow to at most 700.
        const QStringList base = names;
        for (const QString& pre : {"고급", "낡은", "빛나는", "거대한", "작은", "요정의"})
            for (const QString& n : base) add(pre + " " + n);
        c.send({{"ev", "item_names"}, {"list", QJsonArray::fromStringList(names)}});
    });
}
