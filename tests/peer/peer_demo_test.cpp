// The hand-run stand-in picks up every demo file and answers from it; the role comes from one word.
#include <gtest/gtest.h>

#include <QJsonDocument>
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
    ctx.peer = &p;
    demo_install();
    p.on_frame = [&ctx](Conn& c, const Frame& f) { demo_answer(c, f, ctx); };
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
