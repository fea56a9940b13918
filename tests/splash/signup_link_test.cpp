/*
 * Tests the sign-up connection over real loopback sockets: what it sends first, which events it
 * passes on and how it reports its end. The server side runs on the test's event loop and files
 * incoming frames by connection. The link delivers events to an inbox together with the token of
 * the connection they belong to. Since delivery can come from another thread, the inbox locks each
 * access, and tests poll it while the event loop keeps the server going.
 */
#include "hub/signup_link.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <mutex>

#include "support/qt_test_util.h"

using namespace dorzan;

namespace {

// A loopback server that keeps every client and the frames it sent.
struct Server {
    QWebSocketServer ws{"t", QWebSocketServer::NonSecureMode};
    // Index i means the same connection in both vectors, in the order of arrival, and entries are
    // not removed. After a restart of the link the new connection is therefore the next index.
    std::vector<QWebSocket*> clients;
    std::vector<std::vector<QJsonObject>> frames;
    Server() {
        // Port 0 lets the system choose a free one, so parallel runs do not collide. url() reads
        // back the port that was given.
        EXPECT_TRUE(ws.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&ws, &QWebSocketServer::newConnection, &ws, [this] {
            while (QWebSocket* c = ws.nextPendingConnection()) {
                const size_t i = clients.size();
                clients.push_back(c);
                frames.emplace_back();
                // The index is captured, not a reference to the frame list: a later connection can
                // make the outer vector grow and move its elements.
                QObject::connect(c, &QWebSocket::textMessageReceived, &ws, [this, i](const QString& m) {
                    frames[i].push_back(QJsonDocument::fromJson(m.toUtf8()).object());
                });
            }
        });
    }
    QUrl url() const { return QUrl(QString("ws://127.0.0.1:%1").arg(ws.serverPort())); }
    // Connection i must already have arrived, so tests wait for its first frame before they speak
    // on it.
    void say(size_t i, const QJsonObject& o) {
        clients[i]->sendTextMessage(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }
};

// Declared before the link in each test and so destroyed after it, which matters because the
// callback from out() keeps a pointer to this object.
struct Inbox {
    std::mutex m;
    std::vector<std::pair<QJsonObject, quint64>> got;
    SignupLink::Out out() {
        return [this](const QJsonObject& ev, quint64 tok) {
            std::lock_guard l(m);
            got.emplace_back(ev, tok);
        };
    }
    size_t size() {
        std::lock_guard l(m);
        return got.size();
    }
    // Returns a copy, so the caller holds nothing that a later delivery could move. An index
    // without an event throws.
    QJsonObject at(size_t i) {
        std::lock_guard l(m);
        return got.at(i).first;
    }
};

SignupLinkOptions opts(const QUrl& url) {
    SignupLinkOptions o;
    o.url = url;
    o.version = "v1.6.5";
    o.open_timeout = 2000;
    return o;
}

}  // namespace

TEST(SignupLink, SignsUpAndPassesEventsOn) {
    Server srv;
    Inbox in;
    SignupLink link(in.out(), opts(srv.url()));
    // Before start() there is no connection, and send() says so by returning false instead of
    // keeping the frame for later.
    EXPECT_FALSE(link.send({{"do", "verify_new"}})) << "nothing open yet";
    const quint64 tok = link.start("만돌린", "가나다", "fp1");
    // The list for a connection exists as soon as it is accepted, before a frame arrives, so both
    // levels are checked before reading [0][0].
    ASSERT_TRUE(test::wait_until([&] { return !srv.frames.empty() && !srv.frames[0].empty(); }));
    const QJsonObject first = srv.frames[0][0];
    EXPECT_EQ(
        first,
        (QJsonObject{
            {"do", "signup"}, {"srv", "만돌린"}, {"name", "가나다"}, {"fp", "fp1"}, {"ver", "v1.6.5"}}));

    // Two texts that are not JSON objects go ahead of a proper event on the same connection.
    // Messages arrive in order, so an inbox of exactly one event shows that both were skipped and
    // did no harm to the connection.
    srv.clients[0]->sendTextMessage("not json");
    srv.clients[0]->sendTextMessage("[1,2]");
    srv.say(0, {{"ev", "verify"}, {"word", "도르잔-77"}, {"left", 300}});
    ASSERT_TRUE(test::wait_until([&] { return in.size() == 1; }));
    EXPECT_EQ(in.at(0)["word"].toString(), "도르잔-77");
    EXPECT_TRUE(link.current(tok));

    EXPECT_TRUE(link.send({{"do", "verify_new"}}));
    ASSERT_TRUE(test::wait_until([&] { return srv.frames[0].size() == 2; }));
    EXPECT_EQ(srv.frames[0][1]["do"].toString(), "verify_new");
}

TEST(SignupLink, RefusedConnectionBecomesDown) {
    // Listening briefly is a way to learn a free port number. Once the probe is closed, connecting
    // there is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();  // nobody listens there now
    Inbox in;
    SignupLink link(in.out(), opts(QUrl(QString("ws://127.0.0.1:%1").arg(port))));
    link.start("류트", "abc", "fp");
    ASSERT_TRUE(test::wait_until([&] { return in.size() == 1; }));
    EXPECT_EQ(in.at(0)["ev"].toString(), "signup_fail");
    EXPECT_EQ(in.at(0)["why"].toString(), "down");
    // The link supplies a readable text itself, as no server was there to send one.
    EXPECT_FALSE(in.at(0)["text"].toString().isEmpty());
    EXPECT_FALSE(link.send({{"do", "verify_new"}}));
}

TEST(SignupLink, BrokenConnectionIsDownOrderlyCloseIsQuiet) {
    Server srv;
    Inbox in;
    SignupLink link(in.out(), opts(srv.url()));
    link.start("류트", "abc", "fp");
    ASSERT_TRUE(test::wait_until([&] { return srv.frames.size() == 1 && !srv.frames[0].empty(); }));
    srv.clients[0]->close(QWebSocketProtocol::CloseCodeNormal, "bye");
    // Nothing is expected to arrive, so there is no condition to wait for. The pause gives a wrong
    // report time to show up.
    test::spin(300);
    EXPECT_EQ(in.size(), 0u) << "an orderly close reports nothing";
    // Quiet towards the inbox, but the connection is over all the same and takes no more frames.
    EXPECT_FALSE(link.send({{"do", "verify_new"}}));

    // The same link object can be started again after its connection has ended. The server sees
    // this as connection 1.
    link.start("류트", "abc", "fp");
    ASSERT_TRUE(test::wait_until([&] { return srv.frames.size() == 2 && !srv.frames[1].empty(); }));
    srv.clients[1]->abort();  // the line breaks without a close frame
    ASSERT_TRUE(test::wait_until([&] { return in.size() == 1; }));
    EXPECT_EQ(in.at(0)["ev"].toString(), "signup_fail");
    EXPECT_EQ(in.at(0)["why"].toString(), "down");
}

TEST(SignupLink, AbandonedConnectionNeverReachesTheNewOne) {
    Server srv;
    Inbox in;
    SignupLink link(in.out(), opts(srv.url()));
    const quint64 old_tok = link.start("류트", "old", "fp");
    ASSERT_TRUE(test::wait_until([&] { return srv.frames.size() == 1 && !srv.frames[0].empty(); }));
    link.close();
    // close() already makes the old token stale, before another start hands out the next one.
    EXPECT_FALSE(link.current(old_tok));
    EXPECT_FALSE(link.alive());
    const quint64 tok = link.start("울프", "new", "fp");
    EXPECT_NE(tok, old_tok);
    ASSERT_TRUE(test::wait_until([&] { return srv.frames.size() == 2 && !srv.frames[1].empty(); }));
    EXPECT_EQ(srv.frames[1][0]["name"].toString(), "new");

    // The old socket may still be closing on the server side: whatever it sends goes nowhere,
    // and its end leaves the new connection open.
    if (srv.clients[0]->state() == QAbstractSocket::ConnectedState)
        srv.say(0, {{"ev", "verify"}, {"word", "OLD"}});
    srv.clients[0]->abort();
    srv.say(1, {{"ev", "verify"}, {"word", "NEW"}});
    ASSERT_TRUE(test::wait_until([&] { return in.size() >= 1; }));
    // The new word may overtake the old one, as they travel on different connections. The extra
    // time lets a stray old event arrive before the count is checked.
    test::spin(200);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in.at(0)["word"].toString(), "NEW");
    EXPECT_TRUE(link.current(tok));
    EXPECT_TRUE(link.send({{"do", "verify_new"}}));
    ASSERT_TRUE(test::wait_until([&] { return srv.frames[1].size() == 2; }));
}

TEST(SignupLink, ManyRestartsEndCleanly) {
    Server srv;
    Inbox in;
    {
        SignupLink link(in.out(), opts(srv.url()));
        // Each start replaces the one before without waiting for it, so connections are dropped at
        // whatever stage they have reached.
        for (int i = 0; i < 8; ++i) link.start("류트", QString("n%1").arg(i), "fp");
        ASSERT_TRUE(test::wait_until([&] {
            // Earlier attempts may or may not have got as far as the server, so the index of the
            // last one is unknown and its name is searched for instead.
            for (auto& f : srv.frames)
                if (!f.empty() && f[0]["name"].toString() == "n7") return true;
            return false;
        }));
    }  // the destructor closes and joins every thread
    test::spin(100);
    // Neither the seven replaced connections nor the closing of the last one may be reported as a
    // failure.
    EXPECT_EQ(in.size(), 0u);
}
