// The megaphone feed of the stand-in: a week of generated lines per server, the last hour on
// subscription, live lines every few seconds, older pages and searches, keywords and hidden senders.
#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <vector>

#include "demo.h"

using namespace dorzan::peer;

namespace {

// Keeps one line store per server, shared by all connections, and serves pages cut from it. A
// store is filled with a week of generated lines at first use; "horns" sends the last hour and
// starts live lines for that connection, which are added to the same store. Ids and times both
// rise through a store, and paging, searching and the last-hour cut depend on that order. Pages
// are sent newest first, the reverse of how lines are kept. The keywords and hidden senders are
// also shared, but are just stored and returned: no line is filtered by them here.
const QStringList HORN_SERVERS{"류트", "울프", "만돌린", "하프"};
const QStringList NAMES{"달빛소나타", "브리지기",   "하늘다람", "글렌마스터", "루나",
                        "새벽바람",   "검은고양이", "엘나",     "세바스찬",   "은빛늑대",
                        "초코우유",   "라비헌터",   "별빛여행", "모리안"};
const QStringList BODIES{"[채널 3] 브리 레흐 같이 가실 분 딜러 구해요 [2/4명]",
                         "#[채널 7] 글렌 베르나 하드 파티 모집합니다 [5 / 8명]",
                         "[채널 1] 크롬 바스 심연 힐러 구합니다 첫 트 아님 [3/4명]",
                         "쌍검 팝니다 귓 주세요",
                         "[채널 12] 탈라 가흐 초보 환영 [1/4명]",
                         "길드원 모집합니다 주말 보스 같이 가요",
                         "정령 무기 감정해 드려요 채널 5 은행 앞",
                         "[채널 2] 마그 멜 반복 돌 분 [6/8명]",
                         "브리 레흐 트라이 한 자리 남았어요",
                         "축복의 포션 대량 삽니다",
                         "[채널 9] 몽환의 라비 [4/8명]",
                         "오늘 저녁 9시 길드전 있습니다 모두 접속해 주세요",
                         "천옷 염색 앰플 교환 원해요",
                         "글렌 베르나 쌍검 딜러 구합니다"};

// A line as kept: the JSON record is made only when a line is sent, so a week of lines costs little
// to make (the stand-in shares its thread with the client in tests).
struct Line {
    qint64 id = 0;
    qint64 at = 0;  // seconds since the epoch
    // Indexes into NAMES and BODIES, 14 entries each; one byte limits either list to 256.
    quint8 name = 0, body = 0;
};

struct Store {
    std::vector<Line> lines;  // oldest first, ids rising
    qint64 next = 1000;
    bool made = false;
};

QHash<QString, Store>& stores() {
    static QHash<QString, Store> s;
    return s;
}

Line horn_make_line(Store& s, QRandomGenerator& rng, qint64 at) {
    Line l;
    l.id = s.next++;
    l.at = at;
    l.name = quint8(rng.bounded(NAMES.size()));
    l.body = quint8(rng.bounded(BODIES.size()));
    return l;
}

QJsonObject record(const Line& l) {
    const QString& name = NAMES.at(l.name);
    return {{"id", l.id},
            {"n", name},
            {"m", name + " : " + BODIES.at(l.body)},
            {"t", QDateTime::fromSecsSinceEpoch(l.at, Qt::UTC).toString(Qt::ISODate)}};
}

// A week of lines, one every 24 seconds on average.
Store& store(const QString& srv) {
    Store& s = stores()[srv];
    if (s.made) return s;
    // Stays set after a wipe, so an emptied store is not filled again, and next goes on from where
    // it was.
    s.made = true;
    // Seeded from the server's name, so servers differ while one name repeats its sequence of gaps
    // and texts.
    QRandomGenerator rng(quint32(qHash(srv)));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // An estimate, 25200 + 64, rather than a limit: gaps are 8 to 39 seconds long, and the vector
    // grows if more lines come out.
    s.lines.reserve(7 * 24 * 3600 / 24 + 64);
    for (qint64 at = now - 7 * 24 * 3600; at < now; at += 8 + rng.bounded(32))
        s.lines.push_back(horn_make_line(s, rng, at));
    return s;
}

// Covers from up to but not including to. Counting down with i - 1 as the index keeps the unsigned
// counter from passing below zero when from is 0.
QJsonArray newest_first(const std::vector<Line>& lines, size_t from, size_t to) {
    QJsonArray out;
    for (size_t i = to; i > from; --i) out.append(record(lines[i - 1]));
    return out;
}

// One set for all connections, replaced as a whole by "horn_words_set".
QJsonObject demo_words{{"set", true}, {"words", QJsonArray{"브리", "쌍검"}}, {"srv", QJsonArray{"류트"}}};
QSet<QPair<QString, QString>>& hidden() {
    static QSet<QPair<QString, QString>> h{{"류트", "초코우유"}, {"울프", "검은고양이"}};
    return h;
}

// Live lines for one connection and server while the connection lasts.
void push_live(Conn& c, const QString& srv) {
    QWebSocket* ws = c.socket();
    // The mark on the socket allows one timer for each server and connection. Without it, asking
    // "horns" again would double the live lines.
    if (!ws || ws->property(("horn_" + srv).toUtf8()).toBool()) return;
    ws->setProperty(("horn_" + srv).toUtf8(), true);
    auto* t = new QTimer(ws);
    QPointer<QWebSocket> wp(ws);
    // Shared, because the generator must keep its state between ticks while the lambda's own
    // copies are const. The added 7 gives a different sequence from the seeded week's.
    auto rng = std::make_shared<QRandomGenerator>(quint32(qHash(srv) + 7));
    QObject::connect(t, &QTimer::timeout, ws, [wp, t, srv, rng] {
        if (!wp) return;
        // Looked up again on each tick: a kept reference could break, as QHash may move its values
        // when another server is added.
        Store& s = store(srv);
        const int n = 1 + int(rng->bounded(3));
        QJsonArray fresh;
        for (int i = 0; i < n; ++i) {
            s.lines.push_back(horn_make_line(s, *rng, QDateTime::currentSecsSinceEpoch()));
            // Prepended, so these one to three lines go out newest first like the pages.
            fresh.prepend(record(s.lines.back()));
        }
        wp->sendTextMessage(
            QString::fromUtf8(QJsonDocument(QJsonObject{{"ev", "horn"}, {"srv", srv}, {"list", fresh}})
                                  .toJson(QJsonDocument::Compact)));
        // Single shot, restarted with a new gap of 2.5 to just under 6.5 seconds.
        t->start(2500 + int(rng->bounded(4000)));
    });
    t->setSingleShot(true);
    t->start(3000);
}

// Gives the number of lines older than the id, which serves as the end of a page. The binary
// search needs rising ids. Zero, a negative or a missing id means the whole store.
size_t first_below(const std::vector<Line>& lines, qint64 before) {
    if (before <= 0) return lines.size();
    return size_t(std::lower_bound(lines.begin(), lines.end(), before,
                                   [](const Line& l, qint64 id) { return l.id < id; }) -
                  lines.begin());
}

}  // namespace

DORZAN_DEMO_FILE(horn) {
    demo_on("horns", [](Conn& c, const Frame& f, DemoCtx&) {
        const QString srv = f.obj.value("srv").toString();
        if (!HORN_SERVERS.contains(srv)) {
            c.send(
                {{"ev", "horn_hist"}, {"srv", srv}, {"list", QJsonArray{}}, {"more", false}, {"ok", false}});
            return;
        }
        Store& s = store(srv);
        const qint64 hour = QDateTime::currentSecsSinceEpoch() - 3600;
        // Walks back from the newest line and stops at the first one older than an hour, which is
        // enough because times rise.
        size_t from = s.lines.size();
        while (from > 0 && s.lines[from - 1].at >= hour) --from;
        c.send({{"ev", "horn_hist"},
                {"srv", srv},
                {"list", newest_first(s.lines, from, s.lines.size())},
                {"more", from > 0},
                {"ok", true},
                {"at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
        push_live(c, srv);
    });
    demo_on("horn_more", [](Conn& c, const Frame& f, DemoCtx&) {
        const QString srv = f.obj.value("srv").toString();
        Store& s = store(srv);
        const size_t to = first_below(s.lines, f.obj.value("before").toInteger());
        // At most 200 lines a page. In an unwiped store, whose ids start at 1000, before = 1201
        // gives to = 201 and from = 1, so one line is left and "more" is true; before = 1200 gives
        // 200 and 0.
        const size_t from = to > 200 ? to - 200 : 0;
        c.send({{"ev", "horn_more"},
                {"srv", srv},
                {"list", newest_first(s.lines, from, to)},
                {"more", from > 0}});
    });
    demo_on("horn_find", [](Conn& c, const Frame& f, DemoCtx&) {
        const QString srv = f.obj.value("srv").toString(), q = f.obj.value("q").toString();
        const qint64 before = f.obj.value("before").toInteger();
        const QStringList words = q.toLower().split(' ', Qt::SkipEmptyParts);
        Store& s = store(srv);
        QJsonArray found;
        size_t i = first_below(s.lines, before);
        // Goes from new to old and stops at 100 hits. Afterwards i counts the lines not yet looked
        // at, so "more" says that older lines remain, not that any of them match.
        for (; i > 0 && found.size() < 100; --i) {
            const Line& l = s.lines[i - 1];
            const QString& name = NAMES.at(l.name);
            const QString low = (name + " " + name + " : " + BODIES.at(l.body)).toLower();
            bool all = true;
            // Every word has to occur, in the name or the text and in any order. An empty query
            // has no words and so matches every line.
            for (const QString& w : words) all = all && low.contains(w);
            if (all) found.append(record(l));
        }
        c.send({{"ev", "horn_find"},
                {"srv", srv},
                {"q", q},
                {"list", found},
                {"more", i > 0},
                {"before", before}});
    });
    demo_on("horn_words", [](Conn& c, const Frame&, DemoCtx&) {
        QJsonObject ev = demo_words;
        ev["ev"] = "horn_words";
        c.send(ev);
    });
    demo_on("horn_words_set", [](Conn&, const Frame& f, DemoCtx&) {
        demo_words = {{"set", true}, {"words", f.obj.value("words")}, {"srv", f.obj.value("srv")}};
    });
    demo_on("horn_hides", [](Conn& c, const Frame&, DemoCtx&) {
        QJsonArray l;
        for (const auto& [srv, name] : hidden()) l.append(QJsonObject{{"srv", srv}, {"name", name}});
        c.send({{"ev", "horn_hides"}, {"list", l}});
    });
    for (const char* kind : {"horn_hide", "horn_unhide"}) {
        // Capturing the bare pointer works because it points to a string literal, which outlasts
        // the loop.
        demo_on(kind, [kind](Conn& c, const Frame& f, DemoCtx&) {
            const QPair<QString, QString> p{f.obj.value("srv").toString(), f.obj.value("name").toString()};
            const bool hide = QString(kind) == "horn_hide";
            // The limit of 300 applies to new entries; hiding a sender already in the set still
            // succeeds when it is full.
            if (hide && !hidden().contains(p) && hidden().size() >= 300) {
                c.send({{"ev", "done"}, {"what", kind}, {"ok", false}, {"why", "too_many"}});
                return;
            }
            if (hide)
                hidden().insert(p);
            else
                hidden().remove(p);
            c.send({{"ev", "done"}, {"what", kind}, {"ok", true}});
        });
    }
    // A test empties the store as the weekly reset does.
    demo_on("demo_horn_wipe", [](Conn& c, const Frame&, DemoCtx& ctx) {
        // Empties the stores made so far. Running live timers carry on and add new lines to them.
        for (Store& s : stores()) s.lines.clear();
        (void)c;
        ctx.broadcast({{"ev", "horn_wipe"}});
    });
}
