// The hand-run stand-in picks up every demo file and answers from it; the role comes from one word.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QWebSocket>

#include "demo.h"
#include "peer.h"
#include "support/qt_test_util.h"

using namespace dorzan;
using namespace dorzan::peer;

TEST(PeerDemo, FilesAnswerTheirKinds) {
    Peer p;
    ASSERT_TRUE(p.listen());
    DemoCtx ctx;
    demo_attach(p, ctx);
    QWebSocket ws;
    QStringList got;
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString& t) {
        got << QJsonDocument::fromJson(t.toUtf8()).object().value("ev").toString();
    });
    ws.open(p.url());
    ASSERT_TRUE(test::wait_until([&] { return ws.state() == QAbstractSocket::ConnectedState; }));
    ws.sendTextMessage(R"({"do":"friends"})");
    ASSERT_TRUE(test::wait_until([&] { return got.size() >= 2; }));
    EXPECT_EQ(got.mid(0, 2), (QStringList{"friends", "counts"}));
    const Frame unknown{0, "{}", QJsonObject{{"do", "no_such_kind"}}};
    EXPECT_FALSE(demo_answer(*p.last(), unknown, ctx));
}

TEST(PeerDemo, RoleWords) {
    struct Row {
        const char* spec;
        const char* role;
        QJsonArray perms;
    };
    const Row rows[] = {
        {"member", "", {}},     {"", "", {}},
        {"admin", "admin", {}}, {"mod:report,guild", "mod", {"report", "guild"}},
        {"mod:", "mod", {}},
    };
    for (const Row& r : rows) {
        DemoCtx ctx;
        demo_role(ctx, r.spec);
        EXPECT_EQ(ctx.role, QString(r.role)) << r.spec;
        EXPECT_EQ(ctx.perms, r.perms) << r.spec;
    }
}

namespace {

// A raw client of the demo: every event it got, as objects.
struct DemoClient {
    explicit DemoClient(Peer& p) {
        QObject::connect(&ws, &QWebSocket::textMessageReceived,
                         [this](const QString& t) { got << QJsonDocument::fromJson(t.toUtf8()).object(); });
        ws.open(p.url());
    }
    void send(const QJsonObject& o) { ws.sendTextMessage(QString::fromUtf8(QJsonDocument(o).toJson())); }
    QList<QJsonObject> of(const QString& ev) const {
        QList<QJsonObject> out;
        for (const QJsonObject& o : got)
            if (o.value("ev").toString() == ev) out << o;
        return out;
    }
    QWebSocket ws;
    QList<QJsonObject> got;
};

}  // namespace

// What a newcomer meets: the chat's blocked sender is on the blocked list, the own server's
// channel follows the character, and a cancelled addition does not succeed.
TEST(PeerDemo, ChatChannelsBlockedSenderAndCancelledAddition) {
    Peer p;
    ASSERT_TRUE(p.listen());
    DemoCtx ctx;
    demo_attach(p, ctx);
    demo_start(ctx);
    auto channels = [](const DemoClient& c) {
        QStringList out;
        for (const QJsonObject& h : c.of("chat_hist")) out << h.value("ch").toString();
        return out;
    };
    {
        DemoClient c(p);
        ASSERT_TRUE(test::wait_until([&] { return c.ws.state() == QAbstractSocket::ConnectedState; }));
        c.send({{"do", "hello"}});
        c.send({{"do", "friends"}});
        ASSERT_TRUE(test::wait_until([&] { return !c.of("friends").isEmpty(); }));
        EXPECT_EQ(channels(c), (QStringList{"류트", "전체"}));
        bool blocked = false;
        for (const QJsonValue& v : c.of("friends")[0].value("blocked").toArray())
            blocked |= v.toObject().value("nick").toString() == "LT차단됨";
        EXPECT_TRUE(blocked);
        bool speaks = false;
        for (const QJsonObject& h : c.of("chat_hist"))
            for (const QJsonValue& v : h.value("list").toArray())
                speaks |= v.toObject().value("from").toString() == "LT차단됨";
        EXPECT_TRUE(speaks);

        c.send({{"do", "alt_add"}, {"srv", "울프"}, {"name", "별하나"}});
        c.send({{"do", "alt_cancel"}});
        c.send({{"do", "alt_add"}, {"srv", "울프"}, {"name", "별둘"}});
        ASSERT_TRUE(test::wait_until([&] { return !c.of("alt_added").isEmpty(); }, 10000));
        EXPECT_EQ(c.of("alt_added")[0].value("nick").toString(), "WF별둘");  // the cancelled one never came
    }
    ctx.nick = "WF하늘별";
    DemoClient c(p);
    ASSERT_TRUE(test::wait_until([&] { return c.ws.state() == QAbstractSocket::ConnectedState; }));
    c.send({{"do", "hello"}});
    ASSERT_TRUE(test::wait_until([&] { return c.of("chat_hist").size() >= 2; }));
    EXPECT_EQ(channels(c), (QStringList{"울프", "전체"}));
}

// The runs the recorder logs never take a seeded run's id: a ranking claim looks a run up by id, and a
// seeded failure under the same id (in whichever day comes first) would refuse a logged clear.
TEST(PeerDemo, LoggedFightRunsTakeIdsNoOtherRunHolds) {
    Peer p;
    ASSERT_TRUE(p.listen());
    DemoCtx ctx;
    demo_attach(p, ctx);
    DemoClient c(p);
    ASSERT_TRUE(test::wait_until([&] { return c.ws.state() == QAbstractSocket::ConnectedState; }));
    constexpr int LOGS = 40;  // more runs than the demo seeds
    for (int i = 1; i <= LOGS; ++i)
        c.send({{"do", "fight_log"},
                {"local", i},
                {"boss", "탈라 가흐"},
                {"result", "clear"},
                {"secs", 245.25}});
    ASSERT_TRUE(test::wait_until([&] { return c.of("fight_logged").size() == LOGS; }, 10000));
    c.send({{"do", "fight_mine"}});
    ASSERT_TRUE(test::wait_until([&] { return c.of("fight_mine").size() == 1; }));
    const QJsonArray days = c.of("fight_mine")[0].value("days").toArray();
    for (const QJsonValue& d : days) c.send({{"do", "fight_mine"}, {"day", d.toObject().value("d")}});
    ASSERT_TRUE(test::wait_until([&] { return c.of("fight_mine").size() == 1 + days.size(); }));
    QMap<int, int> held;  // id -> runs holding it
    for (const QJsonObject& answer : c.of("fight_mine").mid(1))
        for (const QJsonValue& v : answer.value("logs").toArray()) ++held[v.toObject().value("id").toInt()];
    for (const QJsonObject& logged : c.of("fight_logged"))
        EXPECT_EQ(held.value(logged.value("id").toInt()), 1) << logged.value("id").toInt();
}
