// The relay client in the hub: whether to read, the reported state, settings, phrase and glyph
// events, the service's requests, and the poll against a scripted reader process.
#include "chatlink/relay_client.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "chatlink/relay_files.h"
#include "chatlink/relay_state.h"
#include "community/gchat_state.h"
#include "community/guild_state.h"
#include "hub/worker_pipe.h"
#include "relay_fixture.h"
#include "shell/shell_state.h"
#include "support/qt_test_util.h"
#include "ui/json_util.h"

using namespace dorzan;

namespace {

const QJsonObject STYLE{{"font", "나눔고딕"}, {"color", "#1ec636"}, {"scale", 100}, {"size", 16}};
// Font, scale and size of `STYLE` joined by bars, with the colour left out. It has to equal what
// relay_key() makes of `STYLE`, because calibrations, phrases and glyphs in these tests are
// matched by it.
const QString KEY = "나눔고딕|100|16";
const QJsonObject RELAY_ON{{"on", true}, {"use", true}, {"share", true}};

// Tests call make() themselves instead of finding a ready hub, so a test can write the reader's
// script first. Settings and guild are then planted straight into the app's state, and `sent`,
// `shell->calls` and the files in `dir` show what came of it.
class RelayClientTest : public test::RelayHubTest {
  protected:
    void TearDown() override {
        // `app` is null when a test ends before make(). Stopping here keeps a scripted reader from
        // outliving its test.
        if (app) relay_stop(*app);
    }
    // Hides the base's make() to put the relay on the test's clock. The lambda captures `this` and
    // reads `now` at each call, so times such as `t0` and `at` can be compared exactly.
    void make() {
        RelayHubTest::make();
        app->relay_state().relay_clock = [this] { return now; };
    }
    // Replaces the whole guild, so nothing from an earlier call carries over.
    void in_guild(const QJsonObject& relay) {
        app->guild_state().guild = QJsonObject{{"name", "별빛"}, {"relay", relay}};
    }
    // Tells the scripted reader what to do. It has to be written before the reader it is meant for
    // starts, and a later call overwrites the earlier script.
    void script(const QJsonObject& s) {
        QFile f(dir.path() + "/relay_script.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(s).toJson());
    }
    // Reads a file the scripted reader writes, one JSON object to a line. A file that does not
    // exist yet gives an empty list, so wait_until() can poll this before the reader has got that
    // far.
    std::vector<QJsonObject> lines_of(const QString& name) {
        std::vector<QJsonObject> out;
        QFile f(dir.path() + "/" + name);
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.isEmpty()) out.push_back(QJsonDocument::fromJson(l).object());
        return out;
    }
    // Takes the `do` word of each message sent since the last call and empties the list. Several
    // tests call it just to drop messages they do not care about before the next step.
    QStringList kinds() {
        QStringList k;
        for (const auto& r : sent) k << r.value("do").toString();
        sent.clear();
        return k;
    }
    // Unlike kinds() this leaves the record in place, so notices pile up through a test and later
    // checks use last() or compare sizes.
    QStringList notices() const {
        QStringList n;
        for (const QString& c : shell->calls)
            if (c.startsWith("ok:") || c.startsWith("red:")) n << c;
        return n;
    }
    // Hands a note to the hub as if a reader had sent it, so the handling of notes can be tested
    // with no process running.
    void note(const QJsonObject& n) { relay_note(*app, n); }
    // Waits up to 30 s (6000 turns of 5 ms) for both signs of the end. The pipe can close before
    // the process is gone or the other way round, so one of them alone is not enough.
    static bool ended(WorkerProc& p) {
        for (int i = 0; i < 6000; ++i) {
            if (p.pipe_closed() && !p.alive()) return true;
            QThread::msleep(5);
        }
        return false;
    }

    // A made-up time that stands still, so a note stamped `now - 3` is exactly three seconds old.
    double now = 2'000'000;
};

}  // namespace

TEST_F(RelayClientTest, WhetherToRead) {
    make();
    const struct {
        bool capable;
        std::optional<QJsonObject> relay;
        // Empty means the user has not chosen, and then the guild's own `share` decides. A value
        // here overrides the guild's in either direction, as the rows with `share` false and true
        // show.
        std::optional<bool> share;
        bool want;
    } rows[] = {
        {true, RELAY_ON, std::nullopt, true},
        {false, RELAY_ON, std::nullopt, false},
        {true, std::nullopt, true, false},  // no guild
        {true, QJsonObject{{"on", true}, {"share", true}}, std::nullopt,
         false},  // `use` missing counts as off
        {true, QJsonObject{{"on", false}, {"use", true}, {"share", true}}, true, false},
        {true, RELAY_ON, false, false},  // the user's own choice wins
        {true, QJsonObject{{"on", true}, {"use", true}, {"share", false}}, true, true},
        {true, QJsonObject{{"on", true}, {"use", true}}, std::nullopt, false},  // the guild's default: off
    };
    int i = 0;
    for (const auto& r : rows) {
        fake->windows = r.capable;
        // Without the reset the row that has no guild would still see the one from the row before
        // it.
        app->guild_state().guild.reset();
        if (r.relay) in_guild(*r.relay);
        app->relay_state().relay_opt.share = r.share;
        EXPECT_EQ(relay_want(*app), r.want) << "row " << i++;
    }
}

// relay_sync() works out the state and reports it, relay_tell() repeats the report only if it
// changed or did not get out, and relay_beat() sends it regardless.
TEST_F(RelayClientTest, SyncReportsTheStateOnceAndResendsWhatDidNotLeave) {
    make();
    // No guild: nothing is said at all.
    relay_sync(*app);
    EXPECT_EQ(app->relay_state().relay_st, "off");
    EXPECT_TRUE(kinds().isEmpty());
    // The relay on, `use` missing: not wanted, and the service hears "off".
    in_guild({{"on", true}, {"share", true}});
    relay_sync(*app);
    ASSERT_EQ(sent.size(), 1u);
    // The message pairs the guild's switch with this PC's state, so `on` can be true while `st` is
    // "off".
    EXPECT_EQ(sent[0], (QJsonObject{{"do", "relay_state"}, {"on", true}, {"st", "off"}}));
    kinds();
    relay_sync(*app);
    EXPECT_TRUE(kinds().isEmpty());  // the same pair again
    // Wanted, settings incomplete: "noset", no process.
    in_guild(RELAY_ON);
    // With the link down a message is still recorded in `sent` but counts as not delivered. That
    // is why the next check sees it and the one after the link returns sees it again.
    link_up = false;
    relay_sync(*app);
    EXPECT_EQ(app->relay_state().relay_st, "noset");
    EXPECT_FALSE(app->relay_state().relay_proc);
    EXPECT_EQ(kinds(), QStringList{"relay_state"});
    link_up = true;
    relay_tell(*app);  // it did not leave: sent again
    EXPECT_EQ(kinds(), QStringList{"relay_state"});
    // The repeat above got through, so the pair now counts as reported and this call stays silent.
    relay_tell(*app);
    EXPECT_TRUE(kinds().isEmpty());
    relay_beat(*app);  // the heartbeat forces it
    EXPECT_EQ(kinds(), QStringList{"relay_state"});
}

TEST_F(RelayClientTest, SettingsChangesClearTheLinkAndRestartTheReader) {
    // This reader stays alive until it is told to quit, so each restart below comes from the hub
    // and not from a reader that ended by itself.
    script({{"end", "stay"}});
    make();
    in_guild(RELAY_ON);
    app->relay_state().relay_opt.cal = QJsonObject{{"key", KEY}};
    app->relay_state().relay_opt.phrase = "도르잔 연동 가";
    app->relay_state().relay_info = {{"count", 3}};
    // Three of the four settings give no key, which keeps the reader from starting until `size` is
    // set further down.
    QJsonObject three = STYLE;
    three.remove("size");
    app->relay_state().relay_opt.set = three;
    relay_set_cfg(*app, "font", "나눔고딕");  // the same value: nothing at all
    EXPECT_TRUE(app->relay_state().relay_opt.cal);
    EXPECT_TRUE(kinds().isEmpty());
    // Setting the same value does not even save, so the settings file has not come into being yet.
    EXPECT_FALSE(QFile::exists(dir.path() + "/" + QString::fromUtf8(RELAY_FILE)));
    // The colour is not part of the key, yet changing it drops the calibration, the phrase and the
    // counts just as another font would.
    relay_set_cfg(*app, "color", "#ffffff");
    EXPECT_FALSE(app->relay_state().relay_opt.cal);
    EXPECT_FALSE(app->relay_state().relay_opt.phrase);
    EXPECT_TRUE(app->relay_state().relay_info.isEmpty());
    EXPECT_EQ(app->relay_state().relay_st, "noset");
    // relay_load() reads the file back, which shows the change was saved and not just held in
    // memory.
    EXPECT_EQ(relay_load().set->value("color").toString(), "#ffffff");
    kinds();
    // The fourth setting: a phrase is asked for and a reader starts with the settings.
    relay_set_cfg(*app, "size", 16);
    EXPECT_EQ(kinds(), (QStringList{"relay_phrase", "relay_state"}));
    EXPECT_EQ(app->relay_state().relay_st, "wait");
    ASSERT_TRUE(app->relay_state().relay_proc);
    // The reader writes this file itself once it has its first line, so the test has to wait for
    // it. Each start adds one line, and the number of lines is therefore the number of starts.
    ASSERT_TRUE(test::wait_until([&] { return !lines_of("relay_first.jsonl").empty(); }, 30000));
    const QJsonObject first = lines_of("relay_first.jsonl").front();
    EXPECT_EQ(first.value("set").toObject().value("size").toInt(), 16);
    // The phrase has been asked for but not received, so the first reader begins without one.
    EXPECT_TRUE(first.value("phrase").isNull());
    EXPECT_EQ(first.value("data").toString(), dir.path());
    // The phrase arrives: stored, and the reader restarted to take it; an older key's is ignored.
    got_relay_phrase(*app, {{"key", "나눔고딕|100|15"}, {"phrase", "old"}, {"count", 9}});
    // The answer for size 15 belongs to settings no longer in use. Neither its phrase nor its
    // count of 9 is kept, and no glyphs are asked for.
    EXPECT_FALSE(app->relay_state().relay_opt.phrase);
    EXPECT_TRUE(kinds().isEmpty());
    got_relay_phrase(*app, {{"key", KEY}, {"phrase", "도르잔 연동 새"}, {"count", 12}, {"people", 2}});
    EXPECT_EQ(*app->relay_state().relay_opt.phrase, "도르잔 연동 새");
    EXPECT_EQ(app->relay_state().relay_info, (QJsonObject{{"count", 12}, {"people", 2}}));
    // Once a phrase for the current key is in, the glyphs for that key are asked for next.
    EXPECT_EQ(kinds(), QStringList{"relay_glyphs"});
    ASSERT_TRUE(test::wait_until([&] { return lines_of("relay_first.jsonl").size() == 2; }, 30000));
    EXPECT_EQ(lines_of("relay_first.jsonl")[1].value("phrase").toString(), "도르잔 연동 새");
    // The commands of all readers go into one file, so its first line is what the first reader was
    // told.
    EXPECT_EQ(lines_of("relay_cmds.jsonl").front(),
              (QJsonObject{{"cmd", "quit"}}));  // the first ended on quit
    // While calibrated a phrase is not taken, but the counts and glyphs still are.
    app->relay_state().relay_opt.cal = QJsonObject{{"key", KEY}};
    got_relay_phrase(*app, {{"key", KEY}, {"phrase", "도르잔 연동 다른"}, {"count", 13}});
    EXPECT_EQ(*app->relay_state().relay_opt.phrase, "도르잔 연동 새");
    EXPECT_TRUE(app->relay_state().relay_opt.cal);
    EXPECT_EQ(kinds(), QStringList{"relay_glyphs"});
    // The pooled bank: the same stamp writes nothing; a new one is written and the reader told.
    got_relay_glyphs(*app, {{"key", KEY}, {"same", true}, {"count", 20}});
    EXPECT_FALSE(QFile::exists(dir.path() + "/" + QString::fromUtf8(RELAY_BANK)));
    // An answer marked `same` still carries a fresh count, and that is taken even though no bank
    // file is written.
    EXPECT_EQ(num(app->relay_state().relay_info, "count"), 20);
    // An empty glyph list with a new stamp is a valid bank: it is saved, and its stamp can be read
    // back.
    got_relay_glyphs(*app, {{"key", KEY}, {"glyphs", QJsonArray{}}, {"stamp", "s2"}});
    EXPECT_EQ(relay_bank_stamp(KEY), "s2");
    EXPECT_TRUE(test::wait_until(
        [&] {
            // The command passes through the reader process before it lands in the file, so its
            // arrival is polled for. It is the last line, after the earlier quit.
            const auto c = lines_of("relay_cmds.jsonl");
            return !c.empty() && c.back() == QJsonObject{{"cmd", "bank"}};
        },
        30000));
    // The glyph tick asks with the stamp.
    relay_glyph_tick(*app);
    ASSERT_FALSE(sent.empty());
    // Sending the stamp of the stored bank lets the service answer `same` instead of sending the
    // glyphs again.
    EXPECT_EQ(sent.back(), (QJsonObject{{"do", "relay_glyphs"}, {"key", KEY}, {"stamp", "s2"}}));
    // Re-link: calibration and phrase go, a phrase is asked for (twice: harmless).
    kinds();
    // The result of the last link is planted so that its removal can be seen. It must not be shown
    // as the outcome of the link now starting over.
    app->relay_state().relay_done = QJsonObject{{"hit", 1}};
    relay_recal(*app);
    EXPECT_FALSE(app->relay_state().relay_opt.cal);
    EXPECT_FALSE(app->relay_state().relay_done);
    EXPECT_EQ(kinds(), (QStringList{"relay_phrase", "relay_phrase"}));
}

// There is no guild here and so no reader to pass a request to. Each one is still answered, with
// its `tok` or `id` echoed, so the asking side is not left waiting.
TEST_F(RelayClientTest, TheServicesRequestsWithoutAReaderAreAnsweredAtOnce) {
    make();
    app->on_event({{"ev", "relay_img"}, {"tok", "t1"}, {"name", "하늘"}, {"text", "안녕"}});
    app->on_event({{"ev", "relay_ai"}, {"tok", "t2"}, {"name", "하늘"}, {"text", "안녕"}, {"ai", "안녕"}});
    app->on_event({{"ev", "relay_fix"}, {"id", 41}, {"name", "하늘"}, {"text", "하놀"}, {"fixed", "하늘"}});
    ASSERT_EQ(sent.size(), 3u);
    // The picture reply has no `png` and the next one no text, while the correction reply gives
    // "pc_off" as its reason.
    EXPECT_EQ(sent[0], (QJsonObject{{"do", "relay_img"}, {"tok", "t1"}}));
    EXPECT_EQ(sent[1], (QJsonObject{{"do", "relay_ai_ok"}, {"tok", "t2"}}));
    EXPECT_EQ(
        sent[2],
        (QJsonObject{{"do", "relay_fix_done"}, {"id", 41}, {"learned", QJsonArray{}}, {"why", "pc_off"}}));
}

TEST_F(RelayClientTest, CorrectionAnswersAndFixedLines) {
    // `ok` picks the kind of notice, not whether the chat was changed: the "pc_off" row has `ok`
    // true in the event but false here, as the line was corrected and no glyph was learned. An
    // event without `ok` is not taken as a failure, and learned glyphs outweigh a `why` of "old".
    const struct {
        QJsonObject ev;
        QString text;
        bool ok;
    } rows[] = {
        {{{"ok", false}, {"why", "old"}}, "30분이 지난 줄은 바로잡을 수 없어요", false},
        {{{"ok", false}, {"why", "len"}}, "너무 많이 바뀌었어요 · 틀린 부분만 고쳐 주세요", false},
        {{{"why", "old"}, {"learned", QJsonArray{"늘", "놀"}}},
         "바로잡았어요 · 새로 배운 글자 2자 (늘 · 놀)",
         true},
        {{{"ok", true}, {"why", "pc_off"}},
         "채팅은 고쳤어요 · 읽어 보낸 PC 가 꺼져 있어 글자는 배우지 못했어요",
         false},
        {{{"why", "모양"}}, "채팅은 고쳤어요 · 화면의 글자 모양과 맞지 않아 배우지 않았어요", false},
        {{{"why", "없음"}}, "채팅은 고쳤어요 · 화면 모양이 남아 있지 않아 글자는 배우지 못했어요", false},
    };
    for (const auto& r : rows) {
        const auto [text, ok] = relay_fix_done_text(r.ev);
        EXPECT_EQ(text, r.text);
        EXPECT_EQ(ok, r.ok) << text.toStdString();
    }
    make();
    app->on_event({{"ev", "relay_fix_done"}, {"ok", true}, {"learned", QJsonArray{"늘", "놀"}}});
    EXPECT_EQ(notices(), QStringList{"ok:바로잡았어요 · 새로 배운 글자 2자 (늘 · 놀)"});

    // Two lines share id 2. A correction changes the first match and leaves the twin alone.
    app->gchat_state().gchat_log = {QJsonObject{{"id", 1}, {"text", "a"}},
                                    QJsonObject{{"id", 2}, {"text", "하놀"}},
                                    QJsonObject{{"id", 2}, {"text", "twin"}}};
    // The chat page has to be the open one for the correction to redraw it.
    app->shell_state().page = "gchat";
    app->on_event({{"ev", "guild_chat_fix"}, {"id", 2}, {"text", "하늘"}, {"by", "LT루나"}});
    // An empty text means the wording stands, so the line is marked `ai` and keeps its "a".
    app->on_event({{"ev", "guild_chat_fix"}, {"id", 1}, {"text", ""}, {"ai", true}});
    EXPECT_EQ(app->gchat_state().gchat_log[0].toObject(),
              (QJsonObject{{"id", 1}, {"text", "a"}, {"ai", true}}));
    EXPECT_EQ(app->gchat_state().gchat_log[1].toObject(),
              (QJsonObject{{"id", 2}, {"text", "하늘"}, {"fixed", "LT루나"}}));
    EXPECT_EQ(app->gchat_state().gchat_log[2].toObject()["text"].toString(), "twin");
    EXPECT_TRUE(shell->calls.contains("page:gchat!"));
    app->on_event({{"ev", "guild_chat_fix"}, {"id", 1}, {"text", "b"}});
    // With nobody named in `by`, the mark is "1", so the line still shows as corrected.
    EXPECT_EQ(app->gchat_state().gchat_log[0].toObject()["fixed"].toString(), "1");

    app->done({{"ev", "done"}, {"what", "relay_use"}, {"ok", false}});
    EXPECT_EQ(notices().last(), "red:관리자가 정한 설정이라 바꿀 수 없습니다.");
    // A successful switch gives no notice of its own, so the count must not move.
    const int n = int(notices().size());
    app->done({{"ev", "done"}, {"what", "relay_use"}, {"ok", true}});
    EXPECT_EQ(notices().size(), n);
    // The new switch: stored and acted on.
    in_guild(RELAY_ON);
    app->on_event({{"ev", "guild_relay"}, {"relay", QJsonObject{{"on", true}, {"use", false}}}});
    // The default of true makes the check fail if `use` was lost, and not just if it was stored
    // wrongly.
    EXPECT_EQ(app->guild_state().guild->value("relay").toObject().value("use").toBool(true), false);
    EXPECT_EQ(app->relay_state().relay_st, "off");
}

TEST_F(RelayClientTest, PollNotes) {
    make();
    in_guild(RELAY_ON);
    app->relay_state().relay_opt.set = STYLE;
    // The relay tab has to be the one on view, or the notes below would cause no redraw to count.
    app->shell_state().page = "guild";
    app->guild_state().guild_tab = "relay";
    // The first progress note: "linking", one notice, a redraw; the second changes only the progress.
    note({{"kind", "linking"}, {"stage", "found"}, {"frac", 0}, {"t0", now - 3}});
    note({{"kind", "linking"}, {"stage", "fit"}});
    EXPECT_EQ(app->relay_state().relay_st, "linking");
    EXPECT_EQ(notices(), QStringList{"ok:연동 문구를 찾았어요 · 연동을 시작합니다"});
    // Each progress note replaces the one before it. The second gave neither `frac` nor `t0`, so
    // they fall back to 0 and the current time, and the earlier `now - 3` is gone.
    EXPECT_EQ(app->relay_state().relay_prog, (QJsonObject{{"stage", "fit"}, {"frac", 0}, {"t0", now}}));
    EXPECT_EQ(shell->calls.count("page:guild!"), 1);
    // A "link" inside a link is ignored; the same word marked as an attempt's end is not.
    note({{"kind", "state"}, {"st", "link"}, {"why", ""}});
    EXPECT_EQ(app->relay_state().relay_st, "linking");
    note({{"kind", "state"}, {"st", "link"}, {"why", ""}, {"end", true}});
    EXPECT_EQ(app->relay_state().relay_st, "link");
    // An empty state from the reader is shown as "wait".
    note({{"kind", "state"}, {"st", ""}});
    EXPECT_EQ(app->relay_state().relay_st, "wait");
    // A calibration of another key is not stored; of the current one it is, and saved.
    note({{"kind", "cal"}, {"cal", QJsonObject{{"key", "나눔고딕|100|15"}}}});
    EXPECT_FALSE(app->relay_state().relay_opt.cal);
    note({{"kind", "cal"}, {"cal", QJsonObject{{"key", KEY}, {"size", 16}}}});
    ASSERT_TRUE(app->relay_state().relay_opt.cal);
    EXPECT_EQ(relay_load().cal->value("size").toInt(), 16);
    note({{"kind", "linked"}, {"hit", 7}, {"n", 9}});
    // The note had no `learned`, so it is stored as 0, and `at` comes from the relay's clock.
    EXPECT_EQ(*app->relay_state().relay_done,
              (QJsonObject{{"hit", 7}, {"n", 9}, {"learned", 0}, {"at", now}}));
    EXPECT_EQ(notices().last(), "ok:게임 채팅 연동이 끝났어요 · 새로 배운 글자 0자");
    kinds();
    // These notes leave out fields on purpose. The messages still carry them as empty lists or
    // empty strings, so the service gets the same shape each time.
    note({{"kind", "learn"}, {"key", KEY}});
    note({{"kind", "img"}, {"tok", "t"}});
    note({{"kind", "aires"}, {"tok", "a"}});
    note({{"kind", "fixres"}, {"id", 5}, {"learned", QJsonArray{"늘"}}, {"why", ""}});
    note({{"kind", "lines"}, {"lines", QJsonArray{QJsonObject{{"name", "a"}}}}});
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], (QJsonObject{{"do", "relay_learn"}, {"key", KEY}, {"glyphs", QJsonArray{}}}));
    EXPECT_EQ(sent[1], (QJsonObject{{"do", "relay_img"}, {"tok", "t"}, {"png", ""}}));
    EXPECT_EQ(sent[2], (QJsonObject{{"do", "relay_ai_ok"},
                                    {"tok", "a"},
                                    {"text", ""},
                                    {"learned", QJsonArray{}},
                                    {"rejected", QJsonArray{}}}));
    EXPECT_EQ(sent[3],
              (QJsonObject{{"do", "relay_fix_done"}, {"id", 5}, {"learned", QJsonArray{"늘"}}, {"why", ""}}));
    EXPECT_EQ(sent[4]["do"].toString(), "relay_lines");
    kinds();
    // Whether lines are wanted is checked when they arrive, so a reader that has not stopped yet
    // cannot send chat after sharing was turned off.
    app->relay_state().relay_opt.share = false;  // not wanted any more: lines are dropped
    note({{"kind", "lines"}, {"lines", QJsonArray{QJsonObject{{"name", "a"}}}}});
    EXPECT_TRUE(kinds().isEmpty());
    // A heartbeat while linking says so.
    app->relay_state().relay_st = "linking";
    relay_beat(*app);
    EXPECT_EQ(sent.back()["st"].toString(), "linking");
}

TEST_F(RelayClientTest, QuitEndsAReaderThatIgnoresItsQuit) {
    make();
    in_guild(RELAY_ON);
    app->relay_state().relay_opt.set = STYLE;
    app->relay_state().relay_opt.phrase = "p";
    // A "deaf" reader notes down the commands it gets but does not end on them.
    script({{"notes", QJsonArray{}}, {"end", "deaf"}});
    relay_start(*app);
    ASSERT_TRUE(app->relay_state().relay_proc);
    // Taken now because relay_quit() lets go of the handle, and the process has to be watched by
    // its number afterwards.
    const auto pid = static_cast<pid_t>(app->relay_state().relay_proc->pid());
    // The reader has to be up and reading before the quit, or the command might never show in its
    // file.
    ASSERT_TRUE(test::wait_until([&] { return lines_of("relay_first.jsonl").size() == 1; }, 30000));
    relay_quit(*app);
    EXPECT_FALSE(app->relay_state().relay_proc);
    // Signal 0 sends nothing and only asks whether the process exists. It still succeeds for one
    // that ended but was not reaped, so a failure proves both.
    EXPECT_TRUE(test::wait_until([&] { return ::kill(pid, 0) != 0; }, 20000));  // ended and reaped
    const auto cmds = lines_of("relay_cmds.jsonl");                             // it was asked first
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.back().value("cmd").toString(), "quit");
}

TEST_F(RelayClientTest, AnUnexpectedDeathResyncsWithTheMemoButNofontDoesNot) {
    make();
    in_guild(RELAY_ON);
    app->relay_state().relay_opt.set = STYLE;
    app->relay_state().relay_opt.phrase = "p";
    app->relay_state().relay_opt.cal = QJsonObject{{"key", KEY}};
    // Notes, then a death: all notes are read before the death is judged.
    QJsonArray notes;
    // 60 log notes and the memo make 61. One poll turn takes 50, which leaves 11 with the memo
    // last, so judging the death after the first turn would lose it.
    for (int i = 0; i < 60; ++i) notes.append(QJsonObject{{"kind", "log"}, {"text", QString::number(i)}});
    notes.append(QJsonObject{{"kind", "memo"}, {"key", KEY}, {"last", QJsonArray{"가 : 나"}}});
    script({{"notes", notes}, {"end", "crash"}});
    relay_start(*app);
    ASSERT_TRUE(app->relay_state().relay_proc);
    // Waited for without the event loop, so the poll's own timer does not run meanwhile.
    ASSERT_TRUE(ended(*app->relay_state().relay_proc));
    relay_poll_turn(*app);  // 50 notes: the death waits for the rest
    EXPECT_TRUE(app->relay_state().relay_proc);
    relay_poll_turn(*app);
    EXPECT_FALSE(app->relay_state().relay_proc);
    // The poll itself starts nothing. It leaves this mark, and the next relay_sync() brings the
    // reader back.
    EXPECT_TRUE(app->relay_state().relay_resync);
    relay_sync(*app);  // what the 5 s timer does
    ASSERT_TRUE(test::wait_until([&] { return lines_of("relay_first.jsonl").size() == 2; }, 30000));
    const QJsonObject first = lines_of("relay_first.jsonl")[1];
    // The new reader is given the last lines the dead one had seen, along with the calibration, so
    // it can carry on from there.
    EXPECT_EQ(first["memo"]["last"].toArray(), QJsonArray{"가 : 나"});
    EXPECT_EQ(first["cal"]["key"].toString(), KEY);
    relay_stop(*app);

    // A worker that said "nofont" and ended is not restarted on its own.
    script({{"notes", QJsonArray{QJsonObject{{"kind", "state"}, {"st", "nofont"}, {"why", ""}}}},
            {"end", "exit"}});
    relay_start(*app);
    ASSERT_TRUE(app->relay_state().relay_proc);
    ASSERT_TRUE(ended(*app->relay_state().relay_proc));
    while (!app->relay_state().relay_q->empty()) relay_poll_turn(*app);  // the predecessors' notes first
    EXPECT_EQ(app->relay_state().relay_st, "nofont");
    EXPECT_TRUE(app->relay_state().relay_proc);  // the dead handle stays until the next sync
    // Starting again would meet the same missing font, so this end leaves no mark for a restart.
    EXPECT_FALSE(app->relay_state().relay_resync);
    // Three starts in all: the one that crashed, its replacement and the one without a font.
    EXPECT_EQ(lines_of("relay_first.jsonl").size(), 3u);
    EXPECT_FALSE(lines_of("relay_first.jsonl")[2].contains("memo"));  // an ordinary start
}

TEST_F(RelayClientTest, ProgressTickAnimatesTheWidgetsAndSurvivesTheirEnd) {
    make();
    // The labels and the bar belong to `box`, and `fill` belongs to `bar`, so deleting `bar`
    // further down takes `fill` with it.
    QWidget box;
    auto* spin = new QLabel(&box);
    auto* bar = new QWidget(&box);
    bar->resize(200, 6);
    auto* fill = new QWidget(bar);
    auto* step = new QLabel(&box);
    auto* sec = new QLabel(&box);
    app->relay_state().relay_prog_w = RelayProgWidgets{spin, bar, fill, step, sec};
    app->relay_state().relay_st = "linking";
    // Started 5.7 s ago, which the label shows as 5: the fraction is cut off, not rounded.
    app->relay_state().relay_prog = {{"stage", "fit"}, {"frac", 0.5}, {"t0", now - 5.7}};
    relay_prog_tick(*app);
    EXPECT_EQ(spin->text(), "◓");
    EXPECT_EQ(step->text(), "크기 · 위치 맞추는 중 (2/3)");
    EXPECT_EQ(sec->text(), "5초 · 보통 10~20초");
    // Halfway through "fit" is 0.1 + 0.5 * 0.8 = 0.5 of the bar, which is 100 of its 200 pixels.
    EXPECT_EQ(fill->geometry(), QRect(0, 0, 100, 6));
    // Only "fit" moves with its fraction, from 0.1 to 0.9. "found" stays at 0.1 even at 0.7, and
    // "learn" and an empty stage stand at 0.95.
    const struct {
        QString stage;
        double frac, bar;
    } rows[] = {{"found", 0.7, 0.1}, {"fit", 0, 0.1}, {"fit", 1, 0.9}, {"learn", 0, 0.95}, {"", 0, 0.95}};
    for (const auto& r : rows)
        EXPECT_NEAR(relay_bar_frac(r.stage, r.frac), r.bar, 1e-9) << r.stage.toStdString();
    EXPECT_EQ(relay_step_text("zz"), "준비하는 중");
    app->relay_state().relay_prog = {{"stage", "found"}, {"t0", now}};
    relay_prog_tick(*app);
    EXPECT_EQ(sec->text(), "1초 · 보통 10~20초");  // at least 1
    delete spin;
    delete bar;
    // The label outlives the deleted widgets. Its text is spoilt first so that the check proves
    // this tick wrote it again.
    step->setText("x");
    relay_prog_tick(*app);  // widgets gone: nothing to touch
    EXPECT_EQ(step->text(), "문구 읽는 중 (1/3)");
    // In any state but "linking" the tick must leave the widgets as they are, so the "y" stays.
    app->relay_state().relay_st = "ok";
    step->setText("y");
    relay_prog_tick(*app);
    EXPECT_EQ(step->text(), "y");
}
