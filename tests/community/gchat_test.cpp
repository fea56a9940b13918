// Guild chat and the guild record on a hub whose requests are recorded.
#include "community/gchat.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <stdexcept>

#include "chat_fixture.h"
#include "community/chat_model.h"
#include "community/gchat_state.h"
#include "community/guild_state.h"
#include "hub/app.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/chat_view.h"
#include "ui/compose.h"
#include "ui/texts.h"
#include "ui/widgets.h"
#include "widget_find.h"

using namespace dorzan;

namespace {

// Ages in the trimming test are counted back from this constant, so they do not depend on the day
// of the run.
const QDateTime NOW = test::CHAT_NOW;

// A guild event with nine mates, the user LT하늘 among them. The rank given is the user's own; in
// the list only the second, LT모래, is vice. Every third mate is online: 하늘, 바람 and 달. The mention
// test depends on this order and these states. The id tells one guild from another.
QJsonObject guild_rec(const QString& rank = "master", double id = 7) {
    QJsonArray mates;
    const char* names[] = {"LT하늘", "LT모래", "LT모과", "LT바람", "LT구름", "LT별", "LT달", "LT해", "LT비"};
    int i = 0;
    for (const char* n : names) {
        mates.append(QJsonObject{{"nick", n}, {"rank", i == 1 ? "vice" : "mate"}, {"on", i % 3 == 0}});
        ++i;
    }
    return {{"ev", "guild"},
            {"ok", true},
            {"id", id},
            {"name", "류트상회"},
            {"rank", rank},
            {"mates", mates},
            {"relay", QJsonObject{{"on", true}, {"use", true}, {"senders", QJsonArray{"LT바람"}}}}};
}

// Tests drive the page with hub events and read the stored log, the panel and the requests in
// sent. The base fixture supplies the recorded hub, and a guild record is in place before the page
// opens.
class Gchat : public test::ChatHubFixture {
  protected:
    // The order matters. The hook is replaced before the first record, so the counter sees that
    // one too; the record comes before the page that draws it; sent is cleared last, so requests
    // made on opening are not counted.
    void SetUp() override {
        ChatHubFixture::SetUp();
        app->hooks.relay_sync.replace([this](App&) { ++syncs; });
        ev(guild_rec());
        app->show_page("gchat");
        sent.clear();
    }
    static QJsonObject line(double id, const QString& from = "LT바람", const QString& text = "안녕") {
        return {{"ev", "guild_chat"},
                {"id", id},
                {"from", from},
                {"text", text},
                {"at", NOW.toString(Qt::ISODate)}};
    }
    // Sends n lines with ids from "from" upward. With before 0 they replace the log; with an id
    // they are merged as an older page.
    void hist(int n, double before = 0, int from = 1) {
        QJsonArray l;
        for (int i = from; i < from + n; ++i) l.append(line(i));
        ev({{"ev", "guild_hist"}, {"list", l}, {"before", before}, {"more", true}});
    }
    GchatPanel* panel() { return gchat_panel(*app); }
    // Sets text and cursor and then runs the mention lookup directly, in place of key events. A
    // negative cursor means the end of the text.
    void type(const QString& text, int cursor = -1) {
        panel()->entry->set_value(text);
        panel()->entry->setCursorPosition(cursor < 0 ? int(text.size()) : cursor);
        gchat_tag_pop(*app);
    }
    QStringList names() {
        QStringList out;
        for (const TagCand& c : panel()->cands) out << c.name;
        return out;
    }
    // Records received during SetUp may already have raised this, so tests compare it with a value
    // taken earlier and not with zero.
    int syncs = 0;
};

}  // namespace

// The log belongs to one guild id. A record with the same id 7 keeps its three lines, and id 8
// empties them. Losing the guild clears the record, puts the rank back to mate and calls the relay
// hook.
TEST_F(Gchat, RecordKeepsOrEmptiesTheLog) {
    hist(3);
    EXPECT_TRUE(app->gchat_state().gchat_loaded);
    ev(guild_rec("master", 7));
    EXPECT_EQ(app->gchat_state().gchat_log.size(), 3);
    EXPECT_TRUE(app->gchat_state().gchat_loaded);
    ev(guild_rec("master", 8));
    EXPECT_EQ(app->gchat_state().gchat_log.size(), 0);
    EXPECT_TRUE(app->gchat_state().gchat_loaded);  // emptied, and the page's rebuild asked again
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last()["do"].toString(), "guild_hist");
    const int before = syncs;
    ev({{"ev", "guild_kicked"}, {"name", "류트상회"}});
    EXPECT_FALSE(app->guild_state().guild.has_value());
    EXPECT_EQ(app->guild_state().guild_rank, "mate");
    EXPECT_EQ(syncs, before + 1);
    // A record that is not ok also counts as a change for the relay, so the hook runs once more.
    ev({{"ev", "guild"}, {"ok", false}});
    EXPECT_EQ(syncs, before + 2);
}

// gchat_loaded may only be set when the history request really went out. Were it set with the link
// down, the page would take the history as fetched and not ask again when the link returns.
TEST_F(Gchat, FirstHistoryIsMarkedOnlyOnceSent) {
    link_up = false;
    ev(guild_rec("master", 9));  // a new guild: not loaded; link down while the page builds
    app->show_page("gchat", true);
    EXPECT_FALSE(app->gchat_state().gchat_loaded);
    link_up = true;
    app->show_page("gchat", true);
    EXPECT_TRUE(app->gchat_state().gchat_loaded);
}

TEST_F(Gchat, HistoryReplacesOrMergesAndKeepsTheTop) {
    hist(5, 0, 10);
    ev(line(20));
    hist(3, 0, 30);  // before 0 replaces, live lines included
    EXPECT_EQ(app->gchat_state().gchat_log.size(), 3);
    // The three ids overlap the log at 30, so two are added and the size is 5. They go in front,
    // which makes 28 the first.
    hist(3, 30, 28);  // 28, 29 new; 30 held
    EXPECT_EQ(app->gchat_state().gchat_log.size(), 5);
    EXPECT_EQ(app->gchat_state().gchat_log[0].toObject()["id"].toInt(), 28);
    EXPECT_EQ(panel()->list->offset(), 0);
    // The next request starts from the new lowest id, 28, and no longer from 30.
    gchat_more_ask(*app);
    EXPECT_EQ(sent.last()["before"].toInt(), 28);
}

// The Discord buttons show only with voice rooms; the count is the people in all of them.
TEST_F(Gchat, HeadShowsDiscordAndVoiceFromTheVoiceRooms) {
    auto room = [](const char* id, QJsonArray in) {
        return QJsonObject{{"id", id}, {"name", "방"}, {"in", in}};
    };
    // Each case sends a full record and lists the head's buttons in order. An empty room brings
    // both Discord buttons without a number; two people in one room and one in the other give 3.
    struct Case {
        QJsonArray voices;
        QStringList want;
    } cases[] = {
        {{}, {"게임 위 채팅창"}},
        {{room("1", {})}, {"# 디스코드", "🔊 음성", "게임 위 채팅창"}},
        {{room("1", {"LT바람", "LT구름"}), room("2", {"LT별"})},
         {"# 디스코드", "🔊 음성 3", "게임 위 채팅창"}},
    };
    for (const Case& c : cases) {
        QJsonObject g = guild_rec();
        g["discord"] = QJsonObject{{"guild", "1100"}, {"voices", c.voices}};
        ev(g);
        app->show_page("gchat", true);
        // A replaced head may wait for deferred deletion, which an ordinary pass of events need
        // not carry out, so it is run here by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the head replaced
        QWidget* top = nullptr;
        for (QWidget* w : main_view(*app)->page()->findChildren<QWidget*>("gchat_top"))
            if (main_view(*app)->page()->layout()->indexOf(w) >= 0) top = w;  // not a replaced one
        ASSERT_TRUE(top);
        EXPECT_EQ(test::buttons_of(top), c.want) << c.voices.size();
    }
}

// Redraws forced by a corrected line, the relay switches or the season medals keep what is being
// typed, the syllable still being composed and the reading place.
TEST_F(Gchat, ForcedRedrawsKeepTypingComposingAndPlace) {
    hist(80);
    QApplication::processEvents();
    // Turns null if the widget is destroyed, so a redraw that replaced the entry is caught by the
    // assertion in the loop instead of leaving a dangling pointer.
    QPointer<HintEntry> entry = panel()->entry;
    entry->set_value("오늘 레이드");
    entry->setCursorPosition(3);
    // The preedit syllable is not part of text(), so the loop checks it apart from the typed text.
    // Replacing or refilling the entry could keep the text and still lose this.
    QInputMethodEvent compose("한", {});
    QApplication::sendEvent(entry, &compose);
    ASSERT_EQ(composing(entry), "한");
    ChatView* list = panel()->list;
    list->to_bottom();
    // Away from the end on purpose: a redraw that simply jumped to the end would otherwise look as
    // if it had kept the place.
    list->scroll_by(-400);
    ASSERT_FALSE(list->at_end(0.98));
    // The place is kept as the first row shown together with how far into it the view starts, so
    // even a shift within one row is noticed.
    const int first = list->first_shown(), in = list->first_in();

    const QJsonObject fires[] = {
        {{"ev", "guild_chat_fix"}, {"id", 40}, {"text", "고친 줄"}, {"by", "LT구름"}},
        {{"ev", "guild_relay"},
         {"relay", QJsonObject{{"on", true}, {"use", true}, {"senders", QJsonArray{}}}}},
        {{"ev", "crowns"}, {"map", QJsonObject{}}},
    };
    // The events run one after another on the same page without a reset, so the place and the
    // composition have to survive all three in a row.
    for (const QJsonObject& fire : fires) {
        const QString kind = fire["ev"].toString();
        ev(fire);
        QApplication::processEvents();
        ASSERT_TRUE(entry) << kind.toStdString();
        EXPECT_EQ(panel()->entry, entry.data()) << kind.toStdString();
        EXPECT_EQ(entry->text(), "오늘 레이드") << kind.toStdString();
        EXPECT_EQ(entry->cursorPosition(), 3) << kind.toStdString();
        EXPECT_EQ(composing(entry), "한") << kind.toStdString();  // the syllable is still being composed
        EXPECT_EQ(panel()->list->first_shown(), first) << kind.toStdString();
        EXPECT_EQ(panel()->list->first_in(), in) << kind.toStdString();
    }
    EXPECT_EQ(app->gchat_state().gchat_log[39].toObject()["text"].toString(), "고친 줄");
    // The redraw did draw: the relay band for no senders is there.
    const QStringList shown = test::texts_of(main_view(*app)->page());
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [](const QString& t) { return t.startsWith("지금 게임 채팅을 전해 주는"); }));

    // Once the composition ends the box says so, so the checks above can fail.
    QInputMethodEvent done;
    QApplication::sendEvent(entry, &done);
    EXPECT_TRUE(composing(entry).isEmpty());
}

// Live lines trim the log as a whole-log trim would, also after the log changed under them.
TEST_F(Gchat, LiveLinesTrimByAgeAndCount) {
    // A stored line stamped the given number of hours before NOW. It has no "ev" key, because it
    // travels inside a history list.
    auto aged = [](double id, int hours) {
        QJsonObject o = line(id);
        o.remove("ev");
        o["at"] = NOW.addSecs(-qint64(hours) * 3600).toString(Qt::ISODate);
        return o;
    };
    auto ids = [&] {
        QList<int> out;
        for (const QJsonValue& v : app->gchat_state().gchat_log) out << v["id"].toInt();
        return out;
    };
    // The stale line stands between two young ones: 745 hours is 31 days and one hour. A trim that
    // stopped at the first young line from the front would leave it in.
    ev({{"ev", "guild_hist"}, {"list", QJsonArray{aged(1, 2), aged(2, 745), aged(3, 1)}}, {"before", 0}});
    ev(line(4));
    EXPECT_EQ(ids(), (QList<int>{1, 3, 4}));  // the 745-hour-old line in the middle goes
    ev(line(5));
    // An older page brings another stale line; the next live line still sees it.
    ev({{"ev", "guild_hist"}, {"list", QJsonArray{aged(0, 800)}}, {"before", 1}});
    EXPECT_EQ(ids(), (QList<int>{0, 1, 3, 4, 5}));
    ev(line(6));
    EXPECT_EQ(ids(), (QList<int>{1, 3, 4, 5, 6}));

    QJsonArray full;
    // Fills the log exactly to its limit with young lines, so only the count can push lines out.
    // Two live lines then drop ids 1 and 2, which leaves 3 first and the size unchanged.
    for (int i = 1; i <= CHAT_KEEP; ++i) full.append(aged(i, 1));
    ev({{"ev", "guild_hist"}, {"list", full}, {"before", 0}});
    ev(line(CHAT_KEEP + 1));
    ev(line(CHAT_KEEP + 2));
    ASSERT_EQ(app->gchat_state().gchat_log.size(), CHAT_KEEP);
    EXPECT_EQ(app->gchat_state().gchat_log.first()["id"].toInt(), 3);
    EXPECT_EQ(app->gchat_state().gchat_log.last()["id"].toInt(), CHAT_KEEP + 2);
}

// A live line is stored with a fixed set of keys and added to the standing page as one row. A
// failure in the overlay must not stop either step.
TEST_F(Gchat, LiveLineIsStoredWithItsKeysAndAppendedAlone) {
    hist(50);
    GchatPanel* before = panel();
    int got = 0;
    // The hook counts the call and then throws. The checks after the event hold only if the
    // exception is caught on the way.
    app->hooks.overlay_add.replace([&](App&, const QJsonObject&) {
        ++got;
        throw std::runtime_error("창 없음");
    });
    QJsonObject e = line(51);
    e["extra"] = 1;
    e["dc"] = true;
    e["dev"] = "";
    ev(e);
    EXPECT_EQ(got, 1);
    const QJsonObject kept = app->gchat_state().gchat_log.last().toObject();
    // keys() is sorted, hence the alphabetical list. The unknown "extra" and the empty "dev" are
    // gone, while keys the event did not have, such as "ai" and "tags", were filled in.
    EXPECT_EQ(kept.keys(),
              (QStringList{"ai", "at", "by", "dc", "from", "game", "id", "srv", "tags", "text"}));
    EXPECT_EQ(panel(), before);
    EXPECT_EQ(panel()->list->count(), 52);  // more button and 51 lines

    panel()->entry->set_value("쓰던 말");
    // Scrolled up, a line by another leaves the offset alone, while one's own line brings the list
    // to its end.
    panel()->list->scroll_by(-500);
    const int at = panel()->list->offset();
    ev(line(52));
    EXPECT_EQ(panel()->list->offset(), at);
    ev(line(53, "LT하늘"));
    EXPECT_TRUE(panel()->list->at_end());
    ev(guild_rec());  // a fresh record redraws the page in place, the typed text kept
    EXPECT_EQ(panel(), before);
    EXPECT_EQ(panel()->entry->value(), "쓰던 말");
}

// Candidates come from the text after the last @ before the cursor. The first case shows the
// order: everyone, then the online 바람 and 달, then 모래, 모과 and 구름 in record order. The list stops at
// six, so 별, 해 and 비 are left out, and the user is not offered. A mate is not offered 모두; a master
// or vice is. A space ends the mention.
TEST_F(Gchat, MentionCandidates) {
    struct Case {
        QString rank, typed;
        QStringList names;
    } cases[] = {
        {"master", "@", {"모두", "바람", "달", "모래", "모과", "구름"}},  // online first, six of them
        {"mate", "@모", {"모래", "모과"}},
        {"vice", "@모", {"모두", "모래", "모과"}},
        {"master", "@없는", {}},
        {"master", "@모래 ", {}},
        {"master", "a@b@모", {"모두", "모래", "모과"}},
    };
    for (const Case& c : cases) {
        app->guild_state().guild_rank = c.rank;
        type(c.typed);
        const QStringList& want = c.names;
        EXPECT_EQ(names(), want) << c.typed.toStdString();
        // The popup exists exactly when there are candidates, so Enter and Tab are free again once
        // nothing matches.
        EXPECT_EQ(bool(panel()->pop), !want.isEmpty()) << c.typed.toStdString();
    }
}

TEST_F(Gchat, PopupWrapsTakesUpToTheCursorAndCatchesEnterAndTab) {
    type("@");
    ASSERT_TRUE(panel()->pop);
    ASSERT_EQ(panel()->cands.size(), 6);
    // From the first pick, one step back wraps to the last of six, index 5, and one step forward
    // returns to 0.
    EXPECT_TRUE(gchat_tag_move(*app, -1));
    EXPECT_EQ(panel()->pick, 5);
    EXPECT_TRUE(gchat_tag_move(*app, +1));
    EXPECT_EQ(panel()->pick, 0);

    // Cursor 5 stands right after "@모", with more text behind it. Only the part up to the cursor
    // is the search text.
    type("안녕 @모 뒤에", 5);
    ASSERT_TRUE(panel()->pop);
    // The candidates are 모두, 모래 and 모과, so index 1 is 모래.
    gchat_tag_set(*app, 1);  // 모래
    gchat_enter(*app);
    // Taking a name puts a space after it, and the space already behind the cursor stays, hence
    // two.
    EXPECT_EQ(panel()->entry->text(), "안녕 @모래  뒤에");
    EXPECT_FALSE(panel()->pop);
    EXPECT_TRUE(sent.isEmpty());  // Enter took the name and sent nothing
    gchat_enter(*app);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["text"].toString(), "안녕 @모래  뒤에");
    EXPECT_EQ(panel()->entry->value(), "");

    // A real Tab with the popup open takes the name and keeps the focus in the input.
    panel()->entry->setFocus();
    type("@바");
    ASSERT_TRUE(panel()->pop);
    // The window's own focus widget is read, as it is valid even if the window is not the active
    // one, which a test run cannot count on.
    QWidget* window = panel()->entry->window();
    ASSERT_EQ(window->focusWidget(), panel()->entry);
    // Sent as a real key event, because Tab would by default move the focus on, and only the event
    // path shows that the popup catches it first.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(panel()->entry, &tab);
    EXPECT_EQ(panel()->entry->text(), "@바람 ");
    EXPECT_EQ(window->focusWidget(), panel()->entry);
    EXPECT_FALSE(gchat_tag_move(*app, 1));  // no popup: the key goes on
}

// With the link down the whole 250 characters stay in the box, uncut. Cutting to 200 happens only
// in what is sent.
TEST_F(Gchat, SendCutsAndKeepsTextWithoutLink) {
    panel()->entry->set_value(QString(250, QChar(u'가')));
    link_up = false;
    send_gchat(*app);
    EXPECT_EQ(panel()->entry->value().size(), 250);
    link_up = true;
    send_gchat(*app);
    EXPECT_EQ(sent.last()["text"].toString().size(), 200);
    panel()->entry->set_value("길드");
    // The composing syllable counts as typed text, so "길드" and "원" go out as one word.
    test::send_preedit(panel()->entry, "원");
    send_gchat(*app);
    EXPECT_EQ(sent.last()["text"].toString(), "길드원");
}

// The text for a result is chosen in steps: a message from the hub wins over the reason code, a
// known code has its own text, and an unknown one gives the general refusal. A success without a
// text of its own gives an empty string.
TEST_F(Gchat, ResultTexts) {
    struct Case {
        QJsonObject r;
        QString text;
    } cases[] = {
        {{{"what", "guild_ally_kick"}, {"ok", false}, {"why", "not_head"}, {"msg", "직접 쓴 말"}},
         "직접 쓴 말"},
        {{{"what", "guild_ally_kick"}, {"ok", false}, {"why", "not_head"}}, "연합장만 할 수 있어요."},
        {{{"what", "guild_dc_make"}, {"ok", false}, {"why", "?"}}, "하지 못했어요."},
        {{{"what", "guild_ally_invite"}, {"ok", true}},
         "동맹 초대를 보냈어요. 상대 길드장이 3일 안에 수락하면 맺어져요."},
        {{{"what", "guild_ally_accept"}, {"ok", true}}, "동맹을 맺었어요."},
        {{{"what", "guild_ally_send"}, {"ok", true}}, ""},
    };
    for (const Case& c : cases) {
        bool ok;
        EXPECT_EQ(ally_done_text(c.r, &ok), c.text);
    }
    struct Left {
        QJsonValue left;
        int minutes;
    } lefts[] = {{QJsonValue(), 1}, {0, 1}, {1, 1}, {61, 2}, {120, 2}};
    // The seconds left are rounded up to minutes with at least one: 61 gives 2, 120 gives 2, and 0
    // or a missing value gives 1. The name is shown without its two-letter prefix.
    for (const Left& l : lefts) {
        QJsonObject r{{"what", "guild_invite"}, {"ok", false}, {"why", "declined"}, {"nick", "LT바람"}};
        // A null entry stands for the key being absent, so it is left out and not sent as null.
        if (!l.left.isNull()) r["left"] = l.left;
        EXPECT_EQ(guild_why_text(r),
                  QString("바람님이 초대를 거절해서 %1분 뒤에 다시 초대할 수 있습니다.").arg(l.minutes));
    }
}

// Fifteen invitations in one pass: none is asked inside a branch, each waits for the one before it
// to be answered, the same invitation twice is one question, and each answer goes to its own id.
TEST_F(Gchat, InvitationsAreAskedOneAtATimeInTheirTurn) {
    struct Shown {
        QString text;
        std::function<void(bool)> answer;
        int loop_level;
    };
    std::vector<Shown> shown;
    // Stands in for the real box: it shows nothing, records the question and keeps the callback,
    // so the test decides when each one is answered.
    app->hooks.box_later.replace([&](App&, BoxKind kind, const QString&, const QString& text, const QString&,
                                     std::function<void(bool)> answered) {
        EXPECT_EQ(kind, BoxKind::question);
        shown.push_back({text, std::move(answered), QThread::currentThread()->loopLevel()});
    });
    // The event loop depth of the test itself. A question asked from inside a nested loop would
    // record a higher number.
    const int level = QThread::currentThread()->loopLevel();
    for (int id = 1; id <= 15; ++id) {
        const QJsonObject inv{
            {"ev", "guild_invite"}, {"id", id}, {"name", QString("길드%1").arg(id)}, {"by", "WF달빛"}};
        // Put on the queue instead of sent through ev(), so that one poll() takes all of them in a
        // single pass. Invitation 4 goes in twice.
        app->q.put("event", {inv});
        if (id == 4) app->q.put("event", {inv});
    }
    app->q.put("event", {line(99)});
    app->poll();
    // Handling the events has only lined the questions up; the first is asked later, from the
    // event loop.
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(app->gchat_state().gchat_log.last().toObject()["id"].toInt(), 99);  // handled behind them
    for (int id = 1; id <= 15; ++id) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(test::wait_until([&] { return int(shown.size()) == id; }));
        // Waits a little longer than needed, so a box that came too early would be counted by the
        // next line.
        test::spin(20);
        ASSERT_EQ(int(shown.size()), id);  // the next waits for this one's answer
        EXPECT_TRUE(shown.back().text.contains(QString("길드%1 길드에").arg(id)))
            << shown.back().text.toStdString();
        EXPECT_EQ(shown.back().loop_level, level);
        sent.clear();
        // Even ids are accepted and odd ones declined, so an answer sent for the wrong neighbour
        // would differ in both id and "yes".
        shown.back().answer(id % 2 == 0);
        shown.back().answer(true);  // a second answer of the same box counts for nothing
        ASSERT_TRUE(test::wait_until([&] { return !sent.isEmpty(); }));
        test::spin(10);
        // Exactly one request, although the callback ran twice.
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0], (QJsonObject{{"do", "guild_invite_ok"}, {"id", id}, {"yes", id % 2 == 0}}));
    }
    test::spin(20);
    // Sixteen invitations were queued and fifteen were asked, as the repeated one was merged.
    // After the last answer no box may remain marked as showing, or later questions would wait for
    // it.
    EXPECT_EQ(shown.size(), 15u);
    EXPECT_FALSE(app->boxes.showing());
}
