// The link against exact, hostile bytes: junk inside a healthy link, odd hello replies, framing
// violations, message sizes, drops and final stops.
#include <QDir>
#include <QFile>

#include "../hub/rec_shell.h"
#include "hostile_fixture.h"
#include "hub/app.h"
#include "ui/platform_services.h"

using namespace dorzan;
using namespace dorzan::hostile;

namespace {

// 10,000 frames, more than a third junk; `valid` gets the events the hub must see, in order.
QByteArray junk_stream(QList<QJsonObject>& valid) {
    QByteArray out;
    // The first eight entries do not parse to a JSON object; the last six do, but carry fields of
    // the wrong type or a non-string "ev".
    const QByteArray junk[] = {
        "{not json",
        "[1,2,3]",
        "42",
        "\"text\"",
        "null",
        "",
        "{\"ev\":",
        "}{",
        R"({"ev":"me","nick":5,"verified":"yes","role":[1]})",
        R"({"ev":"done","what":7,"ok":"true","why":{}})",
        R"({"ev":"notes","box":3,"list":{"a":1}})",
        R"({"ev":"me","perms":"report"})",
        R"({"ev":12})",
        R"({"ev":null})",
    };
    int j = 0;
    for (int i = 0; i < 10000; ++i) {
        // The remainder picks the frame: 0 a numbered probe (3334 of them), 1 the next junk text
        // (3333), 2 a frame that is not text (3333).
        switch (i % 3) {
            case 0: {
                // n is the loop index, so successive probes carry 0, 3, 6 and so on, and a
                // receiver can tell a lost or swapped one from the number alone.
                const QJsonObject ev{{"ev", "probe"}, {"n", i}, {"t", "한글 " + QString::number(i)}};
                valid << ev;
                out += text_frame(QJsonDocument(ev).toJson(QJsonDocument::Compact));
                break;
            }
            case 1: {
                // j moves on only for junk frames, so the entries are used in turn whatever i is.
                const QByteArray& b = junk[j++ % std::size(junk)];
                // Objects among the junk are still events: the link hands them on, the router copes.
                const QJsonDocument d = QJsonDocument::fromJson(b);
                if (d.isObject()) valid << d.object();
                out += text_frame(b);
                break;
            }
            default:
                // Odd i sends a binary frame, even i a pong nobody asked for. Neither is added to
                // valid, so an event made from one would fail the comparison. The explicit length
                // 14 is needed because the bytes start with a zero, which would otherwise end the
                // string.
                out += (i % 2) ? frame(2, QByteArray("\x00\xff{\"ev\":\"bin\"}", 14)) : frame(10, "unasked");
        }
    }
    return out;
}

}  // namespace

// Works in two stages: the link first receives the whole stream while the fixture records its
// notes, then the recorded notes are fed by hand to an App that did not start a link of its own. A
// failure thus points either at the link or at the routing.
TEST_F(HostileTest, JunkInsideAHealthyLinkKeepsItUpAndInOrder) {
    AppOptions ao;
    ao.autostart = false;
    test::RecShell* shell = nullptr;
    App app(ao, [&](App&) {
        auto s = std::make_unique<test::RecShell>();
        // The App takes ownership of the shell; the raw pointer is kept so the test can set its
        // flags afterwards.
        shell = s.get();
        return s;
    });
    shell->splash_on = false;
    shell->main_on = true;
    int probes = 0;
    app.events.on("probe", [&](App&, const QJsonObject& ev) {
        // With k probes already seen the next must carry 3k, so a gap, a repeat or a swap shows up
        // at once.
        EXPECT_EQ(ev.value("n").toInt(), probes * 3) << "out of order";
        ++probes;
    });

    QList<QJsonObject> valid;
    const QByteArray stream = junk_stream(valid);
    peer.hello_answer = OK_HELLO;
    peer.after_hello = [&](RawPeer& p, Conn& c) { p.send(c, stream); };
    start();
    ASSERT_TRUE(wait([&] { return count("event") >= valid.size(); }, 60000)) << count("event");
    // Leaves time for surplus events to arrive, which the exact comparison below would then catch.
    test::spin(200);
    // Events are left out of kinds(), so a single hello means the link neither dropped nor stopped
    // during the junk.
    EXPECT_EQ(kinds(), QStringList{"hello:"});
    QList<QJsonObject> got;
    for (const Stamped& s : notes)
        if (s.note.kind == "event") got << s.note.arg(0).toObject();
    EXPECT_EQ(got, valid);
    for (const Stamped& s : notes) app.handle(s.note);
    // Indices 0, 3, ..., 9999 make 3334 probes.
    EXPECT_EQ(probes, 3334);
    EXPECT_EQ(peer.attempts(), 1);
    EXPECT_FALSE(QFile::exists(base_dir() + "/오류기록.txt")) << "an error box was shown";
    EXPECT_EQ(link->state(), LinkState::live);
}

TEST_F(HostileTest, HelloRepliesWithWrongTypes) {
    struct Case {
        const char* reply;
        QStringList notes;
    };
    // Only a JSON true in "ok" is a welcome; odd types in the other fields do not spoil it.
    // Otherwise a non-empty string in "why" becomes the reason, and anything else turns into
    // bad_hello, which stops the link. A busy refusal ends in "down" instead, the state that is
    // retried.
    const Case cases[] = {
        {R"({"ok":true,"char":5,"nick":[1],"role":{},"perms":"x","verified":"yes","online":"many","alts":3})",
         {"hello:"}},
        {R"({"ok":true,"perms":[1,null,{}],"alts":[{"x":1},7]})", {"hello:"}},
        {R"({"ok":"true"})", {"hello_fail:bad_hello", "stopped:bad_hello"}},
        {R"({"ok":1})", {"hello_fail:bad_hello", "stopped:bad_hello"}},
        {R"({"ok":null,"why":"busy"})", {"hello_fail:busy", "down:busy"}},
        {R"({"why":""})", {"hello_fail:bad_hello", "stopped:bad_hello"}},
        {R"({"ok":false,"why":7})", {"hello_fail:bad_hello", "stopped:bad_hello"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        RawPeer p;
        ASSERT_TRUE(p.listen());
        p.hello_answer = QByteArray(c.reply);
        NoteQueue nq;
        // The 60 s retry gap keeps a second attempt, and its notes, out of the busy row.
        auto lp = link_to(p, nq, 60000);
        Link& l = *lp;
        QStringList got;
        // The result is not asserted: on a timeout the list comparison below fails and shows which
        // notes did come.
        wait([&] {
            while (auto n = nq.take()) got << n->kind + ":" + n->text();
            return got.size() >= c.notes.size();
        });
        test::spin(100);
        while (auto n = nq.take()) got << n->kind + ":" + n->text();
        EXPECT_EQ(got, c.notes);
        // The rows with a single note are the accepted hellos, so their replies are also run
        // through the account reader.
        if (c.notes.size() == 1) {
            // Readers take wrong types as empty.
            const MyAccount me = me_from_hello(QJsonDocument::fromJson(c.reply).object());
            EXPECT_EQ(me.nick, "");
            EXPECT_EQ(me.role, "");
        }
        l.close();
    }
}

TEST_F(HostileTest, ProtocolViolationsEndTheConnectionAndRetryOnce) {
    struct Case {
        const char* name;
        Upgrade up;
        std::function<void(RawPeer&, Conn&)> act;
    };
    // Captures the bytes by value because the returned function runs later, when the peer has
    // answered the hello.
    auto bytes = [](QByteArray b) { return [b](RawPeer& p, Conn& c) { p.send(c, b); }; };
    // Close bodies start with a big-endian code: 03 e7 is 999 and 03 ed is 1005, which must not
    // appear on the wire. Control frames may carry at most 125 bytes, so 126 is one too many, and
    // c3 28 is a UTF-8 lead byte without its continuation. The last three rows fail during the
    // upgrade, never reach the hello and so need no action.
    const Case cases[] = {
        {"rsv bits", Upgrade::ok, bytes(frame(1, "{}", true, 4))},
        {"reserved opcode 3", Upgrade::ok, bytes(frame(3, "{}"))},
        {"reserved control opcode 11", Upgrade::ok, bytes(frame(11, ""))},
        {"control frame of 126 bytes", Upgrade::ok, bytes(frame(9, QByteArray(126, 'p')))},
        {"fragmented control frame", Upgrade::ok, bytes(frame(9, "p", false))},
        {"orphan continuation", Upgrade::ok, bytes(frame(0, "{}"))},
        {"close code 999", Upgrade::ok, bytes(frame(8, QByteArray("\x03\xe7", 2)))},
        {"close code 1005 on the wire", Upgrade::ok, bytes(frame(8, QByteArray("\x03\xed", 2)))},
        {"close with a one-byte body", Upgrade::ok, bytes(frame(8, QByteArray("\x03", 1)))},
        {"invalid UTF-8", Upgrade::ok, bytes(text_frame("{\"ev\":\"\xc3\x28\"}"))},
        {"FIN without close", Upgrade::ok, [](RawPeer& p, Conn& c) { p.fin(c); }},
        {"TCP reset", Upgrade::ok, [](RawPeer& p, Conn& c) { p.reset(c); }},
        {"bad upgrade answer", Upgrade::bad_accept, {}},
        {"HTTP 500", Upgrade::http_500, {}},
        {"HTTP 404", Upgrade::http_404, {}},
    };
    const int gap = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer p;
        ASSERT_TRUE(p.listen());
        p.upgrade = c.up;
        p.hello_answer = OK_HELLO;
        p.after_hello = c.act;
        NoteQueue nq;
        LinkStamps st;
        auto lp = link_to(p, nq, gap, &st);
        Link& l = *lp;
        QStringList got;
        qint64 down_at = -1;  // on the link's clock, as the link made the note
        auto take = [&] {
            while (auto n = nq.take()) {
                // Keeps the time of the first end only; the second connection meets the same fault
                // and adds its own "down".
                if (n->kind == "down" && down_at < 0) down_at = n->at;
                if (n->kind != "event") got << n->kind;
            }
        };
        ASSERT_TRUE(wait([&] {
            take();
            return down_at >= 0;
        })) << got.join(",").toStdString();
        ASSERT_TRUE(wait(
            [&] {
                take();
                return p.attempts() >= 2;
            },
            3 * gap));
        // Index 1 is the second attempt. Both times are stamped by the link itself, so a slow test
        // thread does not stretch the measured gap; 985 to 1300 ms passes.
        const qint64 gap_seen = st.nth("open", 1) - down_at;
        EXPECT_GE(gap_seen, gap - 15);
        EXPECT_LE(gap_seen, gap + 300);
        // Exactly one attempt in the gap that follows the end.
        test::spin(int(down_at + gap * 1.8 - link_clock_ms()));
        // The second attempt comes about one gap after the first end and fails likewise, so a
        // third is due after about two gaps. Looking at 1.8 gaps, 1800 ms, catches an extra
        // attempt without meeting the regular third.
        EXPECT_EQ(p.attempts(), 2);
        take();
        EXPECT_FALSE(got.contains("stopped")) << got.join(",").toStdString();
        l.close();
    }
}

TEST_F(HostileTest, MessageSizes) {
    const qsizetype limit = 8 * 1024 * 1024;
    const QByteArray head = "{\"ev\":\"big\",\"pad\":\"";
    // Pads a message to exactly n bytes: the 19 of head, n - 21 letters and the 2 closing
    // characters.
    auto sized = [&](qsizetype n) { return head + QByteArray(n - head.size() - 2, 'x') + "\"}"; };
    Conn* conn = nullptr;
    peer.hello_answer = OK_HELLO;
    peer.after_hello = [&](RawPeer& p, Conn& c) {
        // Only the first connection is used, and its pointer is kept so the oversized message can
        // follow on the same one.
        if (conn) return;
        conn = &c;
        p.send(c, text_frame(sized(limit)));
    };
    // A retry gap of ten minutes keeps reconnections out of the test.
    start(scaled(600000));
    ASSERT_TRUE(wait([&] { return count("event") >= 1; }, 20000));
    EXPECT_EQ(first("event")->note.arg(0).toObject().value("pad").toString().size(), limit - head.size() - 2);
    // Once the client is done with the first message. The header alone decides; the rest of the body
    // would only be unread data (and a reset).
    const QByteArray part = text_frame(sized(limit + 1)).left(64 * 1024);
    const qint64 sent = peer.now();
    peer.send(*conn, part);
    ASSERT_TRUE(wait([&] { return count("down") >= 1; }, 20000));
    // conn->frames holds what the client sent; opcode 8 is its close frame, and 1009 is the
    // standard code for a message that is too big.
    ASSERT_TRUE(wait([&] { return !conn->frames.isEmpty() && conn->frames.last().opcode == 8; }, 6000));
    const Frame& close = conn->frames.last();
    EXPECT_EQ(close.close_code(), 1009);
    // Closed on the header, not after the socket's 5 s wait for a body that never comes (1001).
    EXPECT_LT(close.at - sent, 5000);
    // Still the one event of exactly 8 MiB: the limit itself is allowed, one byte more is not
    // delivered.
    EXPECT_EQ(count("event"), 1);
}

TEST_F(HostileTest, HugeLengthHeaderClosesAtOnce) {
    qint64 sent = -1;
    peer.hello_answer = OK_HELLO;
    peer.after_hello = [&](RawPeer& p, Conn& c) {
        sent = p.now();
        // The header announces 2^62 bytes, so a client that tried to wait for or reserve the whole
        // body could not finish.
        p.send(c, header_only(1, quint64(1) << 62) + "abc");
    };
    start(scaled(600000));
    ASSERT_TRUE(wait([&] { return count("down") >= 1; }));
    Conn* c = peer.conns()[0];
    ASSERT_TRUE(wait([&] { return !c->frames.isEmpty() && c->frames.last().opcode == 8; }, 6000));
    EXPECT_EQ(c->frames.last().close_code(), 1009);
    // On the header alone: the three body bytes never fill the frame, so a wait would end in 1001.
    EXPECT_LT(c->frames.last().at - sent, 5000);
}

TEST_F(HostileTest, EveryFrameBeforeAResetIsDeliveredInOrder) {
    peer.hello_answer = OK_HELLO;
    int round = 0;
    peer.after_hello = [&](RawPeer& p, Conn& c) {
        // Later connections get nothing, so just the first one carries the 200 events and the
        // reset.
        if (round++) return;
        QByteArray b;
        for (int i = 0; i < 200; ++i) b += text_frame(QStringLiteral(R"({"ev":"n","i":%1})").arg(i).toUtf8());
        p.send(c, b);
        // A reset can discard data the receiver has not read yet, so the frames get 50 ms to
        // arrive first.
        QTimer::singleShot(50, &p, [&p, &c] { p.reset(c); });
    };
    start();
    ASSERT_TRUE(wait([&] { return count("down") >= 1; }));
    QList<int> got;
    for (const Stamped& s : notes)
        if (s.note.kind == "event") got << s.note.arg(0).toObject().value("i").toInt();
    QList<int> want;
    for (int i = 0; i < 200; ++i) want << i;
    EXPECT_EQ(got, want);
    // The default retry gap of 1000 ms keeps a second hello out of this list.
    EXPECT_EQ(kinds(), (QStringList{"hello:", "down:끊겼습니다"}));
}

TEST_F(HostileTest, FinalStopsMakeNoAttemptAndBusyRetries) {
    // 60 s of real time are twelve gaps of 5 s: with a 200 ms gap, 2.4 s.
    const int gap = 200;
    struct Case {
        const char* name;
        const char* hello;
        const char* then;  // a frame after the hello, or none
        QStringList want;
    };
    // The first three rows are kicked after a good hello, and a "why" that is missing or not a
    // string counts as gone. The last two are refused in the hello itself and have no frame to
    // follow.
    const Case cases[] = {
        {"kicked elsewhere",
         R"({"ok":true})",
         R"({"ev":"kicked","why":"elsewhere"})",
         {"hello:", "stopped:elsewhere"}},
        {"kicked without why", R"({"ok":true})", R"({"ev":"kicked"})", {"hello:", "stopped:gone"}},
        {"kicked with a number for why",
         R"({"ok":true})",
         R"({"ev":"kicked","why":3})",
         {"hello:", "stopped:gone"}},
        {"refused gone", R"({"ok":false,"why":"gone"})", nullptr, {"hello_fail:gone", "stopped:gone"}},
        {"refused too_many",
         R"({"ok":false,"why":"too_many"})",
         nullptr,
         {"hello_fail:too_many", "stopped:too_many"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer p;
        ASSERT_TRUE(p.listen());
        p.hello_answer = QByteArray(c.hello);
        if (c.then)
            p.after_hello = [&c](RawPeer& pp, Conn& cc) {
                pp.send(cc, text_frame(c.then));
                pp.fin(cc);  // the server ends the connection after a kick
            };
        NoteQueue nq;
        auto lp = link_to(p, nq, gap);
        Link& l = *lp;
        // Waits the full 2600 ms with no early exit, since the point is that no further attempt
        // comes; a retrying link would make about a dozen.
        test::spin(12 * gap + 200);
        QStringList got;
        while (auto n = nq.take())
            if (n->kind != "event") got << n->kind + ":" + n->text();
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(p.attempts(), 1);
        EXPECT_EQ(l.state(), LinkState::stopped);
    }

    // The counterpart on the fixture's own peer: busy is refused too, but the link must keep
    // trying.
    peer.hello_answer = R"({"ok":false,"why":"busy"})";
    start(scaled(gap));
    // Four openings and three ends give the three intervals measured below.
    ASSERT_TRUE(wait([&] { return stamps.of("open").size() >= 4 && count("down") >= 3; }));
    std::vector<qint64> downs;
    for (const Stamped& n : notes)
        if (n.note.kind == "down") downs.push_back(n.note.at);
    for (size_t i = 1; i < 4; ++i) {
        // Opening i follows end i - 1, and both are on the link's clock; 180 to 350 ms passes.
        const qint64 d = stamps.nth("open", i) - downs[i - 1];
        EXPECT_GE(d, gap - 20) << i;
        EXPECT_LE(d, gap + 150) << i;
    }
    EXPECT_EQ(count("stopped"), 0);
    // A busy refusal leaves a pair of notes, hello_fail and down, so the counts match.
    EXPECT_EQ(count("hello_fail"), count("down"));
}

// Qt 6.4 validates UTF-8 per frame: a character split across two frames of one message is refused
// with 1007. The link pins the outcome: one reconnection and a diagnostic line naming it.
TEST_F(HostileTest, Utf8SplitAcrossFramesIsAKnownLimit) {
    const QByteArray text = "{\"ev\":\"say\",\"t\":\"한\"}";
    // The cut falls before the last byte of the character: two of its bytes end the first frame
    // and the third opens the second.
    const int cut = text.indexOf("\"}") - 1;  // inside the three bytes of 한
    int round = 0;
    peer.hello_answer = OK_HELLO;
    peer.after_hello = [&](RawPeer& p, Conn& c) {
        // The second connection is left alone, so it stays up and the attempts stop at two.
        if (round++) return;
        p.send(c, frame(1, text.left(cut), false) + frame(0, text.mid(cut)));
    };
    start(scaled(300));
    ASSERT_TRUE(wait([&] { return peer.attempts() >= 2; }));
    test::spin(200);
    Conn* c = peer.conns()[0];
    ASSERT_FALSE(c->frames.isEmpty());
    EXPECT_EQ(c->frames.last().close_code(), 1007);
    EXPECT_EQ(peer.attempts(), 2);
    // The split message must not reach the queue, not even in a damaged form.
    EXPECT_EQ(count("event"), 0);
    QFile log(base_dir() + "/" + QString::fromUtf8(DIAG_FILE_NAME));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("1007"));
}
