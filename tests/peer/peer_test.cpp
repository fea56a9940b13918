// The stand-in serves web paths and the WebSocket upgrade on one port.
#include "peer.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>

#include "support/qt_test_util.h"

using namespace dorzan;
using namespace dorzan::peer;

TEST(Peer, WebAndWebSocketShareOnePort) {
    Peer p;
    ASSERT_TRUE(p.listen());
    p.route("/update/manifest.json", HttpReply{200, "application/json", R"({"version":"v9"})"});

    QNetworkAccessManager nam;
    // The route is registered without a query, so this request with `?x=1` checks that matching
    // and hit counting both use the bare path.
    QNetworkReply* r = nam.get(QNetworkRequest(QUrl(p.web_base() + "/update/manifest.json?x=1")));
    ASSERT_TRUE(test::wait_until([&] { return r->isFinished(); }));
    EXPECT_EQ(r->readAll(), QByteArray(R"({"version":"v9"})"));
    EXPECT_EQ(p.hits("/update/manifest.json"), 1);
    // Neither an exact route nor a prefix covers this path, so the peer must answer 404 itself.
    QNetworkReply* missing = nam.get(QNetworkRequest(QUrl(p.web_base() + "/icons/none.png")));
    ASSERT_TRUE(test::wait_until([&] { return missing->isFinished(); }));
    EXPECT_EQ(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    r->deleteLater();
    missing->deleteLater();

    QWebSocket ws;
    QString got;
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString& t) { got = t; });
    // Set before the client sends its `hello`, so the peer answers without help from the test. The
    // text comparison below is exact, so the reply has to be compact JSON.
    p.hello_reply = QJsonObject{{"ok", true}};
    ws.open(p.url());
    ASSERT_TRUE(test::wait_until([&] { return ws.state() == QAbstractSocket::ConnectedState; }));
    ws.sendTextMessage(R"({"do":"hello"})");
    ASSERT_TRUE(test::wait_until([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got, QString(R"({"ok":true})"));
    // An automatic answer does not consume the frame: it is still waiting to be taken here.
    EXPECT_EQ(p.expect("hello")->value("do").toString(), "hello");
}
