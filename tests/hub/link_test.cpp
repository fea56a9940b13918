// The server link against the loopback stand-in: note sequences, generations, frames, trust store.
#include "hub/link.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "hub/note_queue.h"
#include "peer.h"
#include "support/qt_test_util.h"
#include "ui/platform_services.h"

using namespace dorzan;
using namespace dorzan::peer;

namespace {

const QJsonObject OK_HELLO{{"ok", true}, {"char", "LT하늘"}, {"nick", "LT하늘"}, {"verified", true}};

// Shortens the waits that the tests sit through. The WebSocket ping times and the message limit
// keep their defaults, so a dead connection is not noticed by pings within a test.
LinkTiming fast() {
    LinkTiming t;
    t.open_timeout = 3000;
    t.hello_wait = 400;
    t.beat_gap = 150;
    t.retry_gap = 150;
    t.step = 10;
    return t;
}

// The link puts its notes into `q`, and the tests move them into `notes` to look at them. `link`
// is declared last and therefore goes first, while the queue it writes to still exists.
class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(peer.listen()); }

    // Each call makes a new Link, and the one before it is destroyed by the assignment. The queue
    // and the collected notes stay, so a test that starts twice has to clear them itself if it
    // counts from zero.
    void start(const QString& lic = "KEY", std::optional<QSslConfiguration> ssl = std::nullopt) {
        LinkOptions o;
        o.url = peer.url();
        o.version = "v1.6.5";
        o.timing = fast();
        if (ssl) o.ssl = *ssl;
        link = std::make_unique<Link>(&q, o);
        link->start(lic, "FP");
    }
    // Drains the queue into `notes`.
    const QList<Note>& drain() {
        while (auto n = q.take()) notes << *n;
        return notes;
    }
    // Turns the notes into short texts: an event becomes "event:online", the others their kind and
    // text, such as "down:busy". A greeting has no text and so reads "hello:".
    QStringList kinds() {
        drain();
        QStringList k;
        for (const Note& n : notes) {
            if (n.kind == "event" && n.arg(0).toObject().value("ev") == "pong") continue;  // beat answers
            k << (n.kind == "event" ? "event:" + n.arg(0).toObject().value("ev").toString()
                                    : n.kind + ":" + n.text());
        }
        return k;
    }
    // Counts all notes since `notes` was last cleared, not just new ones. The beat answers that
    // kinds() leaves out are included.
    bool wait_notes(int n, int ms = 5000) {
        return test::wait_until([&] { return drain().size() >= n; }, ms);
    }

    Peer peer;
    NoteQueue q;
    QList<Note> notes;
    std::unique_ptr<Link> link;
};

}  // namespace

TEST_F(LinkTest, HelloEscapesNonAsciiAndLaterFramesDoNot) {
    peer.hello_reply = OK_HELLO;
    start("키123");
    auto hello = peer.next_frame();
    ASSERT_TRUE(hello);
    EXPECT_TRUE(hello->text.contains("\\ud0a4123")) << hello->text.toStdString();
    EXPECT_EQ(hello->obj, (QJsonObject{{"do", "hello"}, {"lic", "키123"}, {"fp", "FP"}, {"ver", "v1.6.5"}}));
    ASSERT_TRUE(wait_notes(1));
    EXPECT_EQ(notes[0].kind, "hello");
    EXPECT_EQ(notes[0].arg(0).toObject(), OK_HELLO);
    // The note and the state are separate signals, and send() needs the link to be live, so the
    // test waits for the state as well.
    ASSERT_TRUE(test::wait_until([&] { return link->state() == LinkState::live; }));
    EXPECT_TRUE(link->send({{"do", "chat"}, {"text", "안녕"}}));
    auto chat = peer.expect("chat");
    ASSERT_TRUE(chat);
    EXPECT_TRUE(peer.frames.last().text.contains("안녕"));
    // The application ping follows within the beat gap.
    EXPECT_TRUE(peer.expect("ping", 2000));
}

// Refusals of `hello`: the notes in order, and whether a new attempt follows.
TEST_F(LinkTest, RefusalsGiveTheirNoteSequences) {
    struct Case {
        QJsonObject reply;
        QStringList notes;
        bool retries;
    };
    // "blocked" is final; "busy" and the unknown "strange" bring another attempt, so a new reason
    // from the server does not lock the client out. Without a `why` the reason becomes
    // "bad_hello", which is final. The string "yes" is no boolean true and counts as a refusal.
    const QList<Case> cases{
        {{{"ok", false}, {"why", "blocked"}}, {"hello_fail:blocked", "stopped:blocked"}, false},
        {{{"ok", false}, {"why", "busy"}}, {"hello_fail:busy", "down:busy"}, true},
        {{{"ok", false}, {"why", "strange"}}, {"hello_fail:strange", "down:strange"}, true},
        {{{"ok", false}}, {"hello_fail:bad_hello", "stopped:bad_hello"}, false},
        {{{"ok", "yes"}}, {"hello_fail:bad_hello", "stopped:bad_hello"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes.join(",").toStdString());
        notes.clear();
        peer.frames.clear();
        peer.hello_reply = c.reply;
        // The peer counts connections over all cases, so each case compares with the number it
        // found.
        const int before = peer.connections();
        start();
        ASSERT_TRUE(wait_notes(2));
        // Cut to two because a case that retries may already have produced the notes of its next
        // attempt.
        EXPECT_EQ(kinds().mid(0, 2), c.notes);
        if (c.retries) {
            // One connection for the refused attempt and one for the retry.
            EXPECT_TRUE(peer.wait_connections(before + 2, 3000));
        } else {
            // More than two retry gaps, enough for an unwanted attempt to show.
            test::spin(400);
            EXPECT_EQ(peer.connections(), before + 1);
            EXPECT_EQ(link->state(), LinkState::stopped);
            EXPECT_EQ(kinds().size(), 2);
        }
        // The link is closed and destroyed before the queue is emptied, so nothing can slip in
        // between and turn up in the next case.
        link->close();
        link.reset();
        while (q.take()) {
        }
    }
}

TEST_F(LinkTest, KickedEndsForGoodWithItsReasonOrGone) {
    // The empty reason checks the fallback: the final note then says "gone".
    for (const QString why : {QString("elsewhere"), QString()}) {
        SCOPED_TRACE(why.toStdString());
        notes.clear();
        peer.hello_reply = OK_HELLO;
        const int before = peer.connections();
        start();
        ASSERT_TRUE(wait_notes(1));
        peer.last()->kick(why);
        // The greeting, the kick passed on as an ordinary event, and the stop. The order matters
        // to the reader of the queue, which sees the event before the end.
        ASSERT_TRUE(wait_notes(3));
        const QString reason = why.isEmpty() ? "gone" : why;
        EXPECT_EQ(kinds(), (QStringList{"hello:", "event:kicked", "stopped:" + reason}));
        test::spin(300);
        EXPECT_EQ(peer.connections(), before + 1);
        EXPECT_FALSE(link->send({{"do", "ping"}}));
        link.reset();
    }
}

TEST_F(LinkTest, DropReconnectsWithANewHelloAndSendFailsBetween) {
    peer.hello_reply = OK_HELLO;
    start();
    ASSERT_TRUE(wait_notes(1));
    peer.hello_reply.reset();  // the second attempt waits for the test's answer
    peer.last()->drop();
    ASSERT_TRUE(wait_notes(2));
    EXPECT_EQ(kinds(), (QStringList{"hello:", "down:끊겼습니다"}));
    // A request made in the gap is refused and not kept for later; the caller learns it from the
    // false.
    EXPECT_FALSE(link->send({{"do", "friends"}}));  // nothing live during the gap
    ASSERT_TRUE(peer.wait_connections(2));
    // The peer hands out frames from the oldest on, so the first greeting has to be taken off
    // before the second can be looked at.
    auto f = peer.next_frame();  // the first hello
    auto again = peer.next_frame();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind(), "hello");
    EXPECT_EQ(again->conn, 1);
    // Open again but not greeted: a request now would be lost on the way.
    EXPECT_FALSE(link->send({{"do", "friends"}}));
    EXPECT_EQ(link->state(), LinkState::connecting);
    // Has to arrive within the shortened wait for the greeting, 400, or the link would give this
    // attempt up as well.
    peer.last()->send(OK_HELLO);
    ASSERT_TRUE(wait_notes(3));
    EXPECT_EQ(kinds().last(), "hello:");
    EXPECT_TRUE(link->send({{"do", "friends"}}));
    EXPECT_TRUE(test::wait_until([&] { return peer.of_kind("friends").size() == 1; }));
}

TEST_F(LinkTest, FramesThatAreNotObjectsAreSkipped) {
    peer.hello_reply = OK_HELLO;
    start();
    ASSERT_TRUE(wait_notes(1));
    // Four texts that are no JSON object, then a proper event. That event arriving shows that the
    // others neither ended the connection nor held up what came after them.
    for (const char* t : {"not json", "[1,2]", "\"text\"", "42", "{\"ev\":\"online\",\"n\":3}"})
        peer.last()->send_text(t);
    ASSERT_TRUE(wait_notes(2));
    test::spin(100);
    EXPECT_EQ(kinds(), (QStringList{"hello:", "event:online"}));
    EXPECT_EQ(link->state(), LinkState::live);
}

TEST_F(LinkTest, HelloReplyMustComeInTimeAndBeAnObject) {
    start();  // the stand-in stays silent
    // Silence ends the attempt after the wait for the greeting and gives "down", not "hello_fail",
    // because the server has refused nothing.
    ASSERT_TRUE(wait_notes(1, 3000));
    EXPECT_EQ(notes[0].kind, "down");
    EXPECT_TRUE(peer.wait_connections(2, 3000));  // and tries again
    link->close();
    notes.clear();
    // What the closed link left in the queue moves into `notes` here, so the list has to be
    // cleared once more afterwards.
    drain();
    notes.clear();
    // An array is valid JSON but no greeting. It is treated like silence: "down", with no refusal
    // before it.
    peer.on_frame = [](Conn& c, const Frame& f) {
        if (f.kind() == "hello") c.send_text("[\"ok\"]");
    };
    start();
    ASSERT_TRUE(wait_notes(1));
    EXPECT_EQ(notes[0].kind, "down");
}

TEST_F(LinkTest, NoNoteOfAStaleGeneration) {
    peer.hello_reply = OK_HELLO;
    start();
    ASSERT_TRUE(wait_notes(1));
    // The peer's end of the connection is kept so that the test can still send on it after the
    // link has let go.
    Conn* old = peer.last();
    link->close();
    EXPECT_EQ(link->state(), LinkState::idle);
    // An event and a kick on a closed generation. Either would add a note if the link still
    // listened, and the kick would even stop it for good.
    old->send({{"ev", "online"}, {"n", 1}});
    old->kick("elsewhere");
    test::spin(300);
    EXPECT_EQ(kinds(), QStringList{"hello:"});
    EXPECT_EQ(peer.connections(), 1);  // closed for good until the next start

    link->start("KEY", "FP");
    ASSERT_TRUE(peer.wait_connections(2));
    ASSERT_TRUE(wait_notes(2));
    Conn* second = peer.last();
    // Started again without close(): the new generation replaces the live one by itself, and what
    // the second connection sends from then on is ignored.
    link->start("KEY", "FP");  // a new generation while the second is live
    ASSERT_TRUE(peer.wait_connections(3));
    second->send({{"ev", "online"}, {"n", 2}});
    second->drop();
    ASSERT_TRUE(wait_notes(3));
    test::spin(200);
    // Three greetings and nothing else. Replacing a generation gives no "down" either, so the hub
    // does not show a lost connection that it caused itself.
    EXPECT_EQ(kinds(), (QStringList{"hello:", "hello:", "hello:"}));
}

TEST_F(LinkTest, StateFollowsTheConnection) {
    start();
    EXPECT_EQ(link->state(), LinkState::connecting);
    ASSERT_TRUE(peer.wait_connections(1));
    // Waits until the greeting has arrived, since the answer is sent by hand here.
    peer.next_frame();
    peer.last()->send(OK_HELLO);
    ASSERT_TRUE(test::wait_until([&] { return link->state() == LinkState::live; }));
    peer.hello_reply.reset();
    peer.last()->drop();
    ASSERT_TRUE(test::wait_until([&] { return link->state() != LinkState::live; }));
    // Both are right: the pause before the retry is short and may be over by the time the state is
    // read.
    EXPECT_TRUE(link->state() == LinkState::waiting || link->state() == LinkState::connecting);
}

TEST(LinkTls, TrustStoreDecides) {
    QTemporaryDir dir;
    auto tls = make_test_cert(dir.path());
    ASSERT_TRUE(tls) << "openssl could not make a certificate";
    Peer peer;
    ASSERT_TRUE(peer.listen(0, tls));
    peer.hello_reply = OK_HELLO;
    // Runs one fresh link with its own queue and returns the kind of its first note, or an empty
    // string if none came in time. The link is declared after the queue and so ends before it.
    auto run = [&](std::optional<QSslConfiguration> ssl) {
        NoteQueue q;
        LinkOptions o;
        o.url = peer.url();
        o.ssl = ssl;
        o.timing = fast();
        Link link(&q, o);
        link.start("KEY", "FP");
        std::optional<Note> n;
        test::wait_until([&] { return bool(n = q.take()); }, 5000);
        return n ? n->kind : QString();
    };
    // Starts from the program's usual configuration and adds only the test certificate, so that
    // certificate is the one difference from the run that fails.
    QSslConfiguration trusted = make_ssl();
    trusted.addCaCertificate(tls->cert);
    EXPECT_EQ(run(trusted), "hello");
    EXPECT_EQ(run(make_ssl()), "down");    // a certificate the store does not hold
    EXPECT_EQ(run(std::nullopt), "down");  // unset: the program's own store, read on first use
    // Three runs but one greeting: where the certificate was refused, the link sent no `hello`, so
    // the account key did not leave the client.
    EXPECT_EQ(peer.of_kind("hello").size(), 1);
}

TEST_F(LinkTest, AMessageOverTheLimitEndsTheConnectionAndTheLinkComesBack) {
    peer.hello_reply = OK_HELLO;
    // Built by hand because start() has no way to set the message limit.
    LinkOptions o;
    o.url = peer.url();
    o.timing = fast();
    o.timing.max_message = 1024;
    link = std::make_unique<Link>(&q, o);
    link->start("KEY", "FP");
    ASSERT_TRUE(wait_notes(1));
    // 2000 characters of padding are beyond the limit of 1024. The note is the same as for a
    // dropped connection, and so is the recovery.
    peer.last()->send({{"ev", "online"}, {"pad", QString(2000, 'x')}});
    ASSERT_TRUE(wait_notes(2));
    EXPECT_EQ(kinds().mid(0, 2), (QStringList{"hello:", "down:끊겼습니다"}));
    ASSERT_TRUE(wait_notes(3));
    EXPECT_EQ(kinds().at(2), "hello:");
}

// Qt 6.4 refuses valid UTF-8 split across the frames of one message (close 1007): the link
// recovers with one new connection.
TEST_F(LinkTest, KoreanSplitAcrossFramesCostsOneReconnect) {
    peer.hello_reply = OK_HELLO;
    start();
    ASSERT_TRUE(wait_notes(1));
    // A Hangul syllable has three bytes in UTF-8, so frames of four bytes cut through the middle
    // of some of them.
    peer.last()->socket()->setOutgoingFrameSize(4);
    peer.last()->send({{"ev", "chat"}, {"text", "가나다라마"}});
    ASSERT_TRUE(peer.wait_connections(2, 3000));
    ASSERT_TRUE(wait_notes(3));
    // The chat event is missing from the list: the message is lost with its connection and is not
    // sent again.
    EXPECT_EQ(kinds(), (QStringList{"hello:", "down:끊겼습니다", "hello:"}));
}

TEST(LinkTiming, DefaultsAreTheServicesWaits) {
    // These are the values a Link works with when the options leave the timing alone. The other
    // tests shorten some of them, so a changed default would go unnoticed without this check.
    const LinkTiming t;
    EXPECT_EQ(t.open_timeout, 10000);
    EXPECT_EQ(t.hello_wait, 15000);
    EXPECT_EQ(t.ws_ping_gap, 20000);
    EXPECT_EQ(t.ws_ping_timeout, 20000);
    EXPECT_EQ(t.beat_gap, 25000);
    EXPECT_EQ(t.retry_gap, 5000);
    EXPECT_EQ(t.step, 100);
    EXPECT_EQ(t.max_message, 8 * 1024 * 1024);
}
