// The WebSocket plumbing both service connections share, against the raw peer: how a socket ends
// (opening never answered, refused, a ping unanswered, a message over the limit) and that answered
// pings keep it; then the sign-up connection going through the same ends.
#include "hub/ws_conn.h"

#include <gtest/gtest.h>

#include <QWebSocketProtocol>
#include <mutex>

#include "hub/signup_link.h"
#include "raw_peer.h"
#include "support/qt_test_util.h"

using namespace dorzan;
using namespace dorzan::hostile;

namespace {

// What the socket's callbacks reported. Opens and ends are counted, not flagged, so that a second
// report of the same end shows up as 2.
struct Seen {
    int opened = 0, ends = 0;
    QString error;
    int code = 0;
    QStringList texts;
};

// Ping frames the peer has received over all its connections; 9 is the WebSocket opcode for a
// ping.
int pings(const RawPeer& p) {
    int n = 0;
    for (const Conn* c : p.conns())
        for (const Frame& f : c->frames) n += f.opcode == 9;
    return n;
}

}  // namespace

TEST(WsConn, EachWayASocketEndsIsReportedOnce) {
    struct Case {
        const char* name;
        Upgrade upgrade;
        bool answer_pings;
        QByteArray sent;  // sent by the peer once upgraded
        bool opens;
        QString error;  // "" : any non-empty text
        int code;       // 0: not checked
    } cases[] = {
        {"opening never answered", Upgrade::silent, true, {}, false, "opening timed out", 0},
        {"upgrade refused", Upgrade::http_500, true, {}, false, "", 0},
        {"ping unanswered", Upgrade::ok, false, {}, true, "no answer to ping", 0},
        {"message over the limit", Upgrade::ok, true, text_frame(QByteArray(5000, 'x')), true, "",
         QWebSocketProtocol::CloseCodeTooMuchData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer peer;
        ASSERT_TRUE(peer.listen());
        peer.upgrade = c.upgrade;
        peer.answer_pings = c.answer_pings;
        // The client in this test sends no text of its own, so this hook has to run on the upgrade
        // alone. Rows with nothing to send leave it unset.
        if (!c.sent.isEmpty()) peer.after_hello = [&c](RawPeer& p, Conn& conn) { p.send(conn, c.sent); };
        Seen s;
        // The callbacks write into s by reference. It is declared before the socket and so
        // outlives it, even if tearing the socket down were to call back.
        WsConn ws(nullptr, {[&] { ++s.opened; }, [&](const QString& t) { s.texts << t; },
                            [&](const QString& error, int code) {
                                ++s.ends;
                                s.error = error;
                                s.code = code;
                            }});
        // The numbers are the message limit in bytes, then the opening wait, the gap between pings
        // and the wait for an answer in milliseconds. The last row's 5000 bytes exceed the limit
        // of 1000, and an unanswered ping ends the socket after about 100 + 200 ms.
        ws.open({peer.url(), std::nullopt, 1000, 400, 100, 200});
        ASSERT_TRUE(test::wait_until([&] { return s.ends > 0; }, 10000));
        // The wait above stops at the first end. These 300 ms, as long as one more ping gap and
        // answer wait, give a second report time to arrive.
        test::spin(300);
        EXPECT_EQ(s.ends, 1);
        EXPECT_EQ(s.opened, c.opens ? 1 : 0);
        // A row without an expected text still needs a reason: the refused upgrade must report
        // some text, while the oversized message may leave it empty because its close code is
        // compared next.
        if (c.error.isEmpty())
            EXPECT_FALSE(s.error.isEmpty() && c.code == 0) << s.error.toStdString();
        else
            EXPECT_EQ(s.error, c.error);
        if (c.code) EXPECT_EQ(s.code, c.code);
        // The message over the limit must not be handed on, not even in part.
        EXPECT_TRUE(s.texts.isEmpty());
        EXPECT_FALSE(ws.is_open());
        ws.send("x");  // after the end: nothing, no crash
    }
}

TEST(WsConn, AnsweredPingsKeepTheSocketAndTextsArrive) {
    RawPeer peer;
    ASSERT_TRUE(peer.listen());
    peer.after_hello = [](RawPeer& p, Conn& conn) { p.send(conn, text_frame("안녕")); };
    Seen s;
    WsConn ws(nullptr, {[&] { ++s.opened; }, [&](const QString& t) { s.texts << t; },
                        [&](const QString&, int) { ++s.ends; }});
    // A gap of 50 ms brings five pings in about a quarter of a second, and the 5000 ms answer wait
    // leaves room for a slow machine.
    ws.open({peer.url(), std::nullopt, 1000, 2000, 50, 5000});
    // Judged by what went over the wire: five pings, each answered, and the socket still open.
    ASSERT_TRUE(test::wait_until([&] { return pings(peer) >= 5; }, 10000));
    EXPECT_EQ(s.ends, 0);
    EXPECT_TRUE(ws.is_open());
    EXPECT_EQ(s.texts, QStringList{"안녕"});
    // Korean text in both directions checks the UTF-8 handling: the payload is compared as raw
    // bytes, six for these two syllables.
    ws.send("보냄");
    ASSERT_TRUE(test::wait_until([&] { return peer.last() && !peer.texts(*peer.last()).isEmpty(); }));
    EXPECT_EQ(peer.texts(*peer.last()).first().payload, QByteArray("보냄"));
    ws.drop();
    test::spin(100);
    EXPECT_EQ(s.ends, 0);  // a drop reports nothing
}

TEST(WsConn, TheSignupConnectionEndsThroughTheSameWays) {
    struct Case {
        const char* name;
        Upgrade upgrade;
        bool answer_pings;
        QString text;
    } cases[] = {
        {"opening never answered", Upgrade::silent, true, "opening timed out"},
        {"ping unanswered", Upgrade::ok, false, "no answer to ping"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer peer;
        ASSERT_TRUE(peer.listen());
        peer.upgrade = c.upgrade;
        peer.answer_pings = c.answer_pings;
        // The event callback and the waiting test share the list, so each takes this lock. The
        // wait holds it only for a single look, leaving the callback free to add an event between
        // two looks.
        std::mutex m;
        QList<QJsonObject> evs;
        SignupLinkOptions o;
        o.url = peer.url();
        o.open_timeout = 400;
        o.ping_gap = 100;
        o.ping_timeout = 200;
        SignupLink link(
            [&](const QJsonObject& ev, quint64) {
                std::lock_guard l(m);
                evs << ev;
            },
            o);
        link.start("류트", "하늘", "FP");
        ASSERT_TRUE(test::wait_until(
            [&] {
                std::lock_guard l(m);
                return !evs.isEmpty();
            },
            10000));
        // Declared after the link, so it is released before the link is destroyed. A callback
        // during that teardown would then not find the mutex held by this thread.
        std::lock_guard l(m);
        // Both ends give the same `why`, and the text alone tells them apart. Whole objects are
        // compared, so an extra or missing field fails too.
        EXPECT_EQ(evs.first(), (QJsonObject{{"ev", "signup_fail"}, {"why", "down"}, {"text", c.text}}));
    }
}
