// The whole client under a hostile service: every registered event kind and every result row with
// fields missing, of the wrong type, empty, 1 MiB long, huge or negative, deeply nested, holding
// control characters or lone surrogates, and in bursts. The client must stay up and answering:
// no exception out of a branch, no sanitizer report, and a page switch and a request still work.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>

#include "hub/routers.h"
#include "market/market_fixture.h"
#include "shell/shell_state.h"
#include "ui/dialogs.h"

using namespace dorzan;

namespace {

// Field names the service's events and replies carry; each variant fills them all.
const char* const FIELDS[] = {
    "list",  "rows",    "items",    "map",      "data",    "n",        "id",      "k",      "ok",    "why",
    "what",  "nick",    "name",     "text",     "msg",     "ch",       "chan",    "on",     "use",   "st",
    "secs",  "boss",    "size",     "rank",     "page",    "total",    "more",    "shown",  "when",  "at",
    "time",  "srv",     "guild",    "mates",    "notes",   "box",      "month",   "day",    "left",  "num",
    "url",   "img",     "dye",      "disp",     "count",   "price",    "cats",    "max",    "cat",   "same",
    "ver",   "online",  "stats",    "role",     "perms",   "me",       "main",    "char",   "from",  "to",
    "room",  "rid",     "seq",      "last",     "read",    "kind",     "q",       "where",  "party", "need",
    "alts",  "friends", "incoming", "outgoing", "blocked", "requests", "learned", "people", "today", "remind",
    "style", "fresh",   "verified", "mobile",   "status",  "title"};

QString lone_surrogates() {
    QString s = QStringLiteral("a");
    s += QChar(0xD800);  // a high surrogate with no low one
    s += QStringLiteral("b");
    s += QChar(0xDC00);  // a low surrogate alone
    return s;
}

QJsonValue nested(int depth, bool arrays) {
    QJsonValue v = QStringLiteral("bottom");
    for (int i = 0; i < depth; ++i)
        v = arrays ? QJsonValue(QJsonArray{v}) : QJsonValue(QJsonObject{{"x", v}});
    return v;
}

// A record whose every field is `v`: what list rows become in the "rows" variants.
QJsonObject all_fields(const QJsonValue& v) {
    QJsonObject o;
    for (const char* f : FIELDS) o.insert(QLatin1String(f), v);
    return o;
}

struct Variant {
    const char* name;
    std::function<QJsonValue(const char* field)> value;  // nothing: the field is left out
};

const std::vector<Variant>& variants() {
    static const QString big(1 << 20, QChar('x'));
    static const QString control = QStringLiteral("a\u0001\u0007\u001b[31m\u007f\u0000z\r\n\t");
    static const std::vector<Variant> v = {
        {"missing fields", [](const char*) { return QJsonValue(QJsonValue::Undefined); }},
        {"nulls", [](const char*) { return QJsonValue(QJsonValue::Null); }},
        {"booleans", [](const char*) { return QJsonValue(true); }},
        {"empty strings", [](const char*) { return QJsonValue(QString()); }},
        {"number strings", [](const char*) { return QJsonValue(QStringLiteral("-12.5e400")); }},
        {"empty lists", [](const char*) { return QJsonValue(QJsonArray()); }},
        {"empty objects", [](const char*) { return QJsonValue(QJsonObject()); }},
        {"huge numbers", [](const char*) { return QJsonValue(1e308); }},
        {"huge negative numbers", [](const char*) { return QJsonValue(-1e308); }},
        {"two to the 63", [](const char*) { return QJsonValue(9223372036854775808.0); }},
        {"negative numbers", [](const char*) { return QJsonValue(-1); }},
        {"fractions", [](const char*) { return QJsonValue(0.5); }},
        {"control characters", [](const char*) { return QJsonValue(control); }},
        {"lone surrogates", [](const char*) { return QJsonValue(lone_surrogates()); }},
        {"1 MiB strings",
         [](const char* f) {
             // Only the text fields, so one event stays a few MiB.
             for (const char* t : {"text", "nick", "name", "msg", "disp", "why"})
                 if (qstrcmp(f, t) == 0) return QJsonValue(big);
             return QJsonValue(QJsonValue::Undefined);
         }},
        {"deep nesting",
         [](const char* f) { return nested(200, qstrcmp(f, "list") == 0 || qstrcmp(f, "rows") == 0); }},
        {"rows of junk",
         [](const char*) {
             return QJsonValue(QJsonArray{QJsonValue::Null, 7, "x", QJsonArray{}, QJsonObject{},
                                          all_fields(-1e308), all_fields(QString()),
                                          all_fields(QJsonArray{1}), all_fields(lone_surrogates())});
         }},
        {"maps of junk",
         [](const char*) {
             return QJsonValue(QJsonObject{{"LT하늘", QJsonArray{all_fields(1e308), 3}},
                                           {"", all_fields(QJsonValue::Null)},
                                           {lone_surrogates(), "x"}});
         }},
    };
    return v;
}

QJsonObject event_of(const QString& kind, const Variant& v, const QJsonObject& base = {}) {
    QJsonObject ev = base;
    for (const char* f : FIELDS) {
        const QJsonValue x = v.value(f);
        if (!x.isUndefined() && !base.contains(QLatin1String(f))) ev.insert(QLatin1String(f), x);
    }
    ev.insert("ev", kind);
    return ev;
}

// One reply for every row the features claimed on the result router, and one no row takes.
struct RowCase {
    QString what;
    bool ok;
    QString why;
};
std::vector<RowCase> row_cases(const ResultRouter& results) {
    std::vector<RowCase> out;
    for (const ResultRow& r : results.rows()) {
        if (r.test == ResultRow::prefix)
            out.push_back({r.what + (r.what.endsWith(u'_') ? "make" : "_make"), true, {}});
        else if (r.test == ResultRow::any_ok)
            out.push_back({r.what, false, r.why});
        else if (r.test == ResultRow::failure)
            out.push_back({"chat", false, "no"});
        else
            out.push_back({r.what, true, {}});  // an exact kind or a success
    }
    out.push_back({"chat", true, {}});
    return out;
}

class HostileService : public test::MarketTest {
  protected:
    void SetUp() override {
        MarketTest::SetUp();
        // A question a branch raises is answered "no" at once: a box left open would hold the run.
        QObject::connect(&closer, &QTimer::timeout, [] {
            QList<QPointer<QWidget>> boxes;  // answering one may delete others
            for (QWidget* w : QApplication::allWidgets())
                if (qobject_cast<AskBox*>(w) || qobject_cast<QMessageBox*>(w) || qobject_cast<InputCard*>(w))
                    boxes << w;
            for (const QPointer<QWidget>& w : boxes) {
                if (!w) continue;
                if (auto* a = qobject_cast<AskBox*>(w.data()))
                    a->no();
                else if (auto* m = qobject_cast<QMessageBox*>(w.data()))
                    m->reject();
                else
                    w->close();
            }
        });
        closer.start(20);
        reopen();
    }
    void TearDown() override {
        closer.stop();
        MarketTest::TearDown();
    }
    void reopen() {
        open_page("home");
        app->me.verified = true;
    }
    // Hands one event to the client as its poll does; a branch that throws is a fault here.
    void feed_checked(const QJsonObject& ev, const QString& label) {
        try {
            app->on_event(ev);
        } catch (const std::exception& e) {
            ADD_FAILURE() << label.toStdString() << ": " << e.what();
        } catch (...) {
            ADD_FAILURE() << label.toStdString() << ": unknown exception";
        }
        QCoreApplication::processEvents();
        // A kind that ends the run by design (the account deleted) takes the window: a fresh hub goes on.
        if (!main_view(*app)) {
            ++restarts;
            make();
            reopen();
        }
    }
    // Alive and answering: a page switch draws, and a request goes out.
    void expect_answering(const std::string& where) {
        ASSERT_TRUE(main_view(*app)) << where;
        for (const QString& key : {QStringLiteral("friends"), QStringLiteral("home")}) {
            app->show_page(key);
            QCoreApplication::processEvents();
            EXPECT_EQ(app->shell_state().page, key) << where;
        }
        sent.clear();
        EXPECT_TRUE(app->send({{"do", "ping"}})) << where;
        ASSERT_EQ(sent.size(), 1) << where;
        EXPECT_EQ(sent[0].value("do").toString(), "ping") << where;
    }
    QTimer closer;
    int restarts = 0;
};

TEST_F(HostileService, EveryEventKindSurvivesMalformedFields) {
    QStringList kinds = app->events.kinds();
    kinds.sort();
    ASSERT_GT(kinds.size(), 20) << "the registry lists the kinds";
    const QStringList pages = app->pages.keys();
    ASSERT_FALSE(pages.isEmpty());
    int n = 0;
    for (const QString& kind : kinds) {
        // Each kind meets a shown page of its own, so page redraws run too.
        app->show_page(pages[n++ % pages.size()]);
        for (const Variant& v : variants()) feed_checked(event_of(kind, v), kind + " · " + v.name);
    }
    expect_answering("after every kind");
    std::cout << kinds.size() << " kinds, " << variants().size() << " variants each, " << restarts
              << " fresh hubs\n";
}

TEST_F(HostileService, EveryResultRowSurvivesMalformedFields) {
    // Every row a feature claims has a case here, so a new row cannot go untested.
    const std::vector<RowCase> cases = row_cases(app->results);
    for (const ResultRow& r : app->results.rows())
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(),
                                [&](const RowCase& c) { return app->results.row(c.what, c.ok, c.why) == r; }))
            << "no case for result row " << row_name(r).toStdString();
    for (const RowCase& c : cases) {
        const QJsonObject base{{"what", c.what}, {"ok", c.ok}, {"why", c.why}};
        for (const Variant& v : variants()) feed_checked(event_of("done", v, base), c.what + " · " + v.name);
    }
    // The reply's own three fields malformed too: no row's fields in it, so once is enough.
    for (const Variant& v : variants())
        feed_checked(event_of("done", v), QStringLiteral("done · all fields ") + v.name);
    expect_answering("after every result row");
}

TEST_F(HostileService, BurstsOfEveryKindThroughTheQueue) {
    QStringList kinds = app->events.kinds();
    kinds.sort();
    const std::vector<Variant>& vs = variants();
    // Bursts as the link delivers them: queued notes drained by one poll pass.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 200; ++i) {
            const QString kind = kinds[(i * 7 + round) % kinds.size()];
            const Variant& v = vs[size_t(i + round) % vs.size()];
            if (qstrcmp(v.name, "1 MiB strings") == 0) continue;
            app->q.put(QStringLiteral("event"), QJsonArray{event_of(kind, v)});
        }
        while (auto note = app->q.take()) {
            try {
                app->handle(*note);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "burst: " << e.what();
            }
        }
        QCoreApplication::processEvents();
        if (!main_view(*app)) {
            make();
            reopen();
        }
    }
    expect_answering("after the bursts");
}

}  // namespace
