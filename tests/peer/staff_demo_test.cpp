// The stand-in keeps the service's staff check: each staff kind against its permission word, and
// anyone else gets `not_admin` with no list, no change and no counts.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

#include "demo.h"
#include "peer.h"
#include "support/qt_test_util.h"

using namespace dorzan;
using namespace dorzan::peer;

namespace {

struct Client {
    QWebSocket ws;
    QList<QJsonObject> got;
    explicit Client(Peer& p) {
        QObject::connect(&ws, &QWebSocket::textMessageReceived,
                         [this](const QString& t) { got << QJsonDocument::fromJson(t.toUtf8()).object(); });
        ws.open(p.url());
        test::wait_until([this] { return ws.state() == QAbstractSocket::ConnectedState; });
    }
    // Sends one request and returns what came back until the answers stop.
    QList<QJsonObject> ask(const QJsonObject& req, int at_least = 1) {
        got.clear();
        ws.sendTextMessage(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)));
        test::wait_until([&] { return got.size() >= at_least; }, 3000);
        // Then until nothing more comes for a while.
        for (qsizetype n = -1; n != got.size();) {
            n = got.size();
            test::spin(150);
        }
        return got;
    }
};

// The first answer of a kind (pushes of other demo files may come between).
QJsonObject first(const QList<QJsonObject>& got, const QString& ev) {
    for (const QJsonObject& o : got)
        if (o.value("ev") == ev) return o;
    return {};
}

QStringList evs(const QList<QJsonObject>& got) {
    QStringList out;
    for (const QJsonObject& o : got)
        // Pushes that arrive on their own timers (season notices, live chat lines) are not answers.
        if (!QStringList{"season_notice", "chat", "guild_chat"}.contains(o.value("ev").toString()))
            out << o.value("ev").toString() +
                       (o.value("ev") == "done" ? ":" + o.value("why").toString() : "");
    return out;
}

}  // namespace

TEST(StaffDemo, EachStaffKindAgainstItsWord) {
    Peer p;
    ASSERT_TRUE(p.listen());
    DemoCtx ctx;
    demo_attach(p, ctx);
    Client cl(p);
    struct Kind {
        const char* kind;
        const char* word;  // "" : the administrator's
    };
    const Kind kinds[] = {{"reports", "report"}, {"guild_news", "guild"}, {"adm_guilds", "gset"},
                          {"ask_wait", "ask"},   {"members", ""},         {"mods", ""}};
    const char* roles[] = {"member", "mod:report", "admin"};
    for (const char* role : roles) {
        demo_role(ctx, role);
        const QStringList pushed = evs(cl.ask({{"do", "hello"}}));
        EXPECT_EQ(pushed.contains("report_count"), QString(role) != "member") << role;
        EXPECT_EQ(pushed.contains("ask_count"), QString(role) == "admin") << role;
        EXPECT_EQ(pushed.contains("guild_news_new"), QString(role) == "admin") << role;
        for (const Kind& k : kinds) {
            const bool allowed =
                QString(role) == "admin" || (QString(role) == "mod:report" && QString(k.word) == "report");
            const QStringList got = evs(cl.ask({{"do", k.kind}}));
            EXPECT_EQ(got, QStringList{allowed ? QString(k.kind) : "done:not_admin"})
                << role << " " << k.kind;
        }
    }

    // A refused action changes nothing.
    demo_role(ctx, "member");
    EXPECT_EQ(evs(cl.ask({{"do", "report_act"}, {"ids", QJsonArray{1, 2, 3}}, {"action", "delete"}})),
              QStringList{"done:not_admin"});
    EXPECT_EQ(evs(cl.ask({{"do", "mod_set"}, {"nick", "LT가입자2"}, {"perms", QJsonArray{"report"}}})),
              QStringList{"done:not_admin"});
    demo_role(ctx, "admin");
    EXPECT_EQ(
        first(cl.ask({{"do", "reports"}, {"status", "open"}}), "reports").value("list").toArray().size(), 4);
    EXPECT_EQ(first(cl.ask({{"do", "mods"}}), "mods").value("list").toArray().size(), 2);

    // Members: filtered and paged by 200.
    const QJsonObject all = first(cl.ask({{"do", "members"}, {"page", 0}}), "members");
    EXPECT_EQ(all.value("total").toInt(), 230);
    EXPECT_EQ(all.value("list").toArray().size(), 200);
    EXPECT_TRUE(all.value("more").toBool());
    const QJsonObject second = first(cl.ask({{"do", "members"}, {"page", 1}}), "members");
    EXPECT_EQ(second.value("list").toArray().size(), 30);
    EXPECT_EQ(first(cl.ask({{"do", "members"}, {"srv", "울프"}}), "members").value("total").toInt(), 58);

    // A second report within five seconds is too fast.
    const QJsonObject rep{{"do", "report"}, {"nick", "LT가"},   {"ch", "전체"},
                          {"msg_id", 3},    {"reason", "도배"}, {"detail", ""}};
    EXPECT_EQ(evs(cl.ask(rep)), QStringList{"done:"});
    EXPECT_EQ(evs(cl.ask(rep)), QStringList{"done:too_fast"});
}
