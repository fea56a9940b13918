// Item details of the stand-in: the social data of each listing key (shared listings, wishers,
// comments by others, by the demo user and by an alternate), comments added and deleted with the
// service's refusals, recent price steps (the first ask of one item is "too fast" so the client's
// retry shows), and the wish list over the auction catalogue.
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QSet>

#include "demo.h"
#include "demo_catalogue.h"

using namespace dorzan::peer;

namespace {

// Tested before a new key is inserted: the 100th wish still fits and the 101st is answered "full".
constexpr int WISH_MAX = 100;

// One instance serves all connections, filled by detail() on first use. Handlers fetch it through
// detail() and not directly, since that call is what guarantees the seeding.
struct Detail {
    bool seeded = false;
    QHash<QString, QJsonArray> comments;  // key -> comments
    QHash<QString, int> same;             // key -> identical listings
    // Holds the same keys as `wish_order`: the set answers membership, the list keeps the order of
    // adding. Both must change together.
    QSet<QString> wished;
    QStringList wish_order;
    QHash<int, qint64> last_cmt;  // connection -> time of its last comment
    int next_id = 1;
    bool slowed = false;
};

// Entries may be plain names or objects with a `nick`. The first non-empty name other than the
// main one wins, and the fixed name is used when there is none.
QString alt_of(const DemoCtx& ctx) {
    for (const QJsonValue& v : ctx.alts) {
        const QString n = v.isObject() ? v.toObject().value("nick").toString() : v.toString();
        if (!n.isEmpty() && n != ctx.main) return n;
    }
    return QStringLiteral("LT바람결");
}

QString detail_iso_ago(int minutes) {
    return QDateTime::currentDateTimeUtc().addSecs(-60LL * minutes).toString(Qt::ISODate);
}

// Seeds once, with the context of the first caller; later contexts do not change the seeded names.
Detail& detail(const DemoCtx& ctx) {
    static Detail d;
    if (d.seeded) return d;
    d.seeded = true;
    const QJsonArray all = demo_catalogue(ctx);
    for (const QJsonValue& v : all) d.same[v.toObject().value("k").toString()] += 1;
    const QStringList others = {"WF달무리", "LT호수", "MD새벽", "HP노을", "LT서리"};
    const QStringList says = {"이 가격이면 괜찮네요", "세공 옵션 좋다",    "어제는 더 쌌어요",
                              "색이 예뻐요",          "혹시 네고 되나요?", "인챈트 포함 가격인가요"};
    int i = 0;
    for (const QJsonValue& v : all) {
        const QString k = v.toObject().value("k").toString();
        // Identical listings share a key. Only the first seeds comments, and `i` advances once per
        // distinct key, so the patterns below do not depend on duplicates.
        if (d.comments.contains(k)) continue;
        QJsonArray list;
        // Every fourth key stays without comments; the others get 1 to 5. Key 1 gets 2 and key 9
        // gets 5.
        const int n = i % 4 == 0 ? 0 : 1 + i % 5;
        for (int c = 0; c < n; ++c) {
            QString nick = others[(i + c) % others.size()];
            // Key 3 has four comments with sums 3 to 6: sum 3 becomes the main character and sum 4
            // the alternate. Where both rules match, as at 31, the alternate wins because it is
            // set last.
            if ((i + c) % 7 == 3) nick = ctx.main;
            if ((i + c) % 9 == 4) nick = alt_of(ctx);
            list << QJsonObject{{"id", d.next_id++},
                                {"nick", nick},
                                {"text", says[(i + c) % says.size()]},
                                {"at", detail_iso_ago(5 + 41 * c)}};
        }
        d.comments.insert(k, list);
        // Wishes keys 1, 24, 47 and so on, up to seven.
        if (i % 23 == 1 && d.wish_order.size() < 7) {
            d.wished.insert(k);
            d.wish_order << k;
        }
        ++i;
    }
    return d;
}

// The hash gives each key a steady base of 0 to 8, so wishing or unwishing moves the number by
// exactly one.
int wishers(const QString& k, const Detail& d) {
    return int(qHash(k) % 9) + (d.wished.contains(k) ? 1 : 0);
}

QJsonObject social_of(const QString& k, const DemoCtx& ctx) {
    Detail& d = detail(ctx);
    // A key outside the catalogue still gets an answer: one listing and no comments. The listing
    // count is held to 1 to 3.
    return {{"ev", "social"},
            {"k", k},
            {"same", std::clamp(d.same.value(k, 1), 1, 3)},
            {"n", wishers(k, d)},
            {"on", d.wished.contains(k)},
            {"list", d.comments.value(k)}};
}

QJsonArray keys(const Detail& d) {
    return QJsonArray::fromStringList(d.wish_order);
}

}  // namespace

DORZAN_DEMO_FILE(detail) {
    demo_on("social", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        c.send(social_of(f.obj.value("k").toString(), ctx));
    });
    demo_on("cmt_add", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        Detail& d = detail(ctx);
        const QString k = f.obj.value("k").toString(), text = f.obj.value("text").toString().trimmed();
        if (text.isEmpty()) return c.send({{"ev", "social_fail"}, {"why", "empty"}});
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The limit is per connection. A refused try does not renew the time: after a comment at 0
        // s, one at 2 s is refused and one at 3 s passes.
        if (d.last_cmt.contains(c.index()) && now - d.last_cmt[c.index()] < 3000)
            return c.send({{"ev", "social_fail"}, {"why", "too_fast"}});
        d.last_cmt[c.index()] = now;
        // This is a copy, so the extended list has to be inserted back. Text beyond 100 characters
        // is cut, not refused.
        QJsonArray list = d.comments.value(k);
        list << QJsonObject{
            {"id", d.next_id++}, {"nick", ctx.nick}, {"text", text.left(100)}, {"at", detail_iso_ago(0)}};
        d.comments.insert(k, list);
        c.send(social_of(k, ctx));
    });
    demo_on("cmt_del", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        Detail& d = detail(ctx);
        const QString k = f.obj.value("k").toString();
        QJsonArray list = d.comments.value(k);
        for (int i = 0; i < list.size(); ++i) {
            const QJsonObject cm = list[i].toObject();
            if (cm.value("id").toInt() != f.obj.value("id").toInt()) continue;
            const QString nick = cm.value("nick").toString();
            // A comment counts as the user's own under the current nick, the main one or the
            // alternate that alt_of() picks. Admins may delete the rest too.
            const bool own = nick == ctx.nick || nick == ctx.main || nick == alt_of(ctx);
            if (!own && ctx.role != "admin") return c.send({{"ev", "social_fail"}, {"why", "not_mine"}});
            list.removeAt(i);
            d.comments.insert(k, list);
            return c.send(social_of(k, ctx));
        }
        c.send({{"ev", "social_fail"}, {"why", "no_cmt"}});
    });
    demo_on("auc_hist", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        Detail& d = detail(ctx);
        const QString name = f.obj.value("name").toString(), disp = f.obj.value("disp").toString(),
                      kind = f.obj.value("kind").toString();
        QJsonObject ev{{"ev", "auc_hist"}, {"name", name}, {"disp", disp}, {"kind", kind}};
        // The flag is shared, so this happens once per process. The reply has no count or steps.
        if (!d.slowed && name == "드래곤 블레이드") {
            d.slowed = true;
            ev["why"] = "too_fast";
            return c.send(ev);
        }
        // All figures derive from this hash, so the same item shows the same prices on each ask;
        // `kind` is only echoed.
        const uint h = qHash(disp + "|" + name);
        if (h % 10 == 0) {  // nothing sold lately
            ev["count"] = 0;
            ev["steps"] = QJsonArray{};
            return c.send(ev);
        }
        // Gives 10 to 30 steps, so the shift by `i` below stays under 32 bits, where it is
        // defined.
        const int steps = 10 + int(h % 21);
        const double base = 5000.0 + double(h % 900000) * (name.contains("블레이드") ? 1000 : 3);
        QJsonArray list;
        qint64 count = 0;
        double sum = 0, low = 0, high = 0;
        QDateTime at = QDateTime::currentDateTimeUtc();
        // Rounds down to a ten-minute mark: 14:37:25 loses 7 minutes and 25 seconds and becomes
        // 14:30:00.
        at = at.addSecs(-(at.time().minute() % 10) * 60 - at.time().second());
        for (int i = 0; i < steps; ++i) {
            const int n = 1 + int((h >> (i % 16)) % 4);
            // Prices swing from 85 to just under 115 percent of the base; a remainder of 50 gives
            // the base itself.
            const double avg = std::round(base * (0.85 + 0.3 * ((h >> i) % 100) / 100.0));
            list << QJsonObject{
                {"at", at.addSecs(-600LL * i).toString(Qt::ISODate)}, {"avg", avg}, {"count", n}};
            count += n;
            sum += avg * n;
            // The first price has to start the low, since the initial 0 would win every minimum.
            low = i == 0 ? avg : std::min(low, avg);
            high = std::max(high, avg);
        }
        ev["count"] = double(count);
        // Weighted by pieces sold: 2 at 100 and 1 at 130 average 110. Each step counts at least
        // one, so the divisor is not zero.
        ev["avg"] = std::round(sum / double(count));
        ev["low"] = low;
        ev["high"] = high;
        ev["steps"] = list;
        c.send(ev);
    });
    demo_on("wish_add", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        Detail& d = detail(ctx);
        const QString k = f.obj.value("k").toString();
        // Adding a key twice changes nothing and is answered as a success, even when the list is
        // full.
        if (!d.wished.contains(k)) {
            if (d.wished.size() >= WISH_MAX) return c.send({{"ev", "social_fail"}, {"why", "full"}});
            d.wished.insert(k);
            d.wish_order << k;
        }
        c.send({{"ev", "wish"}, {"k", k}, {"n", wishers(k, d)}, {"on", true}, {"keys", keys(d)}});
    });
    demo_on("wish_del", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        Detail& d = detail(ctx);
        const QString k = f.obj.value("k").toString();
        d.wished.remove(k);
        d.wish_order.removeAll(k);
        c.send({{"ev", "wish"}, {"k", k}, {"n", wishers(k, d)}, {"on", false}, {"keys", keys(d)}});
    });
    demo_on("wish_list", [](Conn& c, const Frame&, DemoCtx& ctx) {
        Detail& d = detail(ctx);
        // Keeps one listing per wished key, the first in the catalogue, so identical listings show
        // as one row.
        QHash<QString, QJsonObject> first;
        for (const QJsonValue& v : demo_catalogue(ctx)) {
            const QJsonObject it = v.toObject();
            const QString k = it.value("k").toString();
            if (d.wished.contains(k) && !first.contains(k)) first.insert(k, it);
        }
        QJsonArray out;
        for (const QString& k : d.wish_order) {
            // A wished key without a listing is left out of the rows but is still sent in `keys`.
            if (!first.contains(k)) continue;
            // The row is a copy; its comment and wisher counts are filled in at the time of
            // asking.
            QJsonObject it = first[k];
            it["c"] = d.comments.value(k).size();
            it["n"] = wishers(k, d);
            out << it;
        }
        c.send({{"ev", "wish_list"}, {"list", out}, {"keys", keys(d)}});
    });
}
