// The relay tab's two decisions, its widgets, and the correction dialog.
#include "chatlink/relay_tab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "chatlink/relay_client.h"
#include "chatlink/relay_files.h"
#include "chatlink/relay_state.h"
#include "community/guild_state.h"
#include "relay_fixture.h"
#include "shell/shell_state.h"
#include "support/qt_test_util.h"
#include "ui/btn.h"
#include "ui/theme.h"
#include "ui/widgets.h"

using namespace dorzan;

// The rows run from the strongest rule to the weakest. Where several conditions hold at once, the
// expected text shows which one wins: `capable` first, then `use`, then `share`, then `st`.
// Changing the order of these checks in relay_status breaks the first three rows.
TEST(RelayStatus, FirstRuleThatHolds) {
    const QJsonObject cal{{"font", "나눔고딕 굵게"}, {"size", 16}, {"key", "k"}};
    const QJsonObject done{{"hit", 8}, {"n", 9}, {"learned", 3}};
    // Every switch is on in this base input, so a row built from it alone is decided by `st` and
    // `why`.
    auto in = [](QString st, QString why = {}) {
        RelayStatusIn i;
        i.st = st, i.why = why, i.use = true, i.share = true, i.capable = true;
        return i;
    };
    struct Row {
        RelayStatusIn in;
        QString text, colour;
    };
    std::vector<Row> rows;
    {
        RelayStatusIn i = in("ok");
        i.capable = false, i.use = false;
        rows.push_back({i, "윈도우에서만 쓸 수 있어요", FAINT});
        i = in("ok"), i.use = false, i.share = false;
        rows.push_back({i, "길드에서 꺼 두었어요", FAINT});
        i = in("linkbad", "3/7"), i.share = false;
        rows.push_back({i, "꺼짐", FAINT});
    }
    // A `why` of "3/7" is split at the slash into matched and total characters. One without a
    // slash, such as "5", gives the matched count and no total.
    rows.push_back({in("linkbad", "3/7"), "⚠ 연동 문구와 달라요 (7자 중 3자 맞음)", GOLD});
    rows.push_back({in("linkbad", "5"), "⚠ 연동 문구와 달라요 (5자 맞음)", GOLD});
    {
        // With `done` set, "ok" also reports the finished link. The 3 in the text is `learned`;
        // `hit` and `n` belong to the line under the state, checked further down.
        RelayStatusIn i = in("ok");
        i.done = done;
        rows.push_back({i, "✓ 연동 완료 · 새로 배운 글자 3자 · 전해 주는 중", GREEN});
    }
    rows.push_back({in("ok"), "전해 주는 중", GREEN});
    // The text stays empty because the loop skips the text comparison for "linking"; this row
    // checks the colour alone.
    rows.push_back({in("linking"), "", BLUE});
    rows.push_back({in("small"), "채팅 글자가 너무 작아요 · 게임 채팅 글자 크기를 한 단계 더 크게", GOLD});
    rows.push_back({in("nofont"), "글꼴 파일이 없어 쓸 수 없어요", GOLD});
    rows.push_back({in("error"), "읽기를 시작하지 못했어요", GOLD});
    rows.push_back({in("nogame"), "게임이 꺼져 있어요", SILVER});
    rows.push_back({in("link"), "게임에서 연동 문구를 치면 연동됩니다", SILVER});
    rows.push_back({in("noset"), "위에서 내 게임 채팅 설정을 골라 주세요", SILVER});
    rows.push_back({in("wait"), "준비하는 중", SILVER});
    rows.push_back({in("off"), "꺼짐", SILVER});
    // A state without a rule of its own is shown as it came, in silver, so an unexpected value is
    // visible instead of blank.
    rows.push_back({in("strange"), "strange", SILVER});
    for (const Row& r : rows) {
        const RelayStatus s = relay_status(r.in);
        if (r.in.st != "linking") EXPECT_EQ(s.text, r.text) << r.in.st.toStdString();
        EXPECT_EQ(s.colour, r.colour) << r.text.toStdString();
    }
    // Borders, the progress box and the line under the state.
    RelayStatusIn bad = in("linkbad", "3/7");
    EXPECT_EQ(relay_status(bad).border, T("#6b5a2a"));
    EXPECT_EQ(relay_status(bad).sub,
              "글꼴 · 배율 · 크기 · 색이 게임 설정과 같은지 확인한 뒤 문구를 한 번 더 쳐 주세요");
    // The line under the state has two sources: font and size come from `cal`, the match count
    // from `done` (n 9, hit 8). Resetting `done` below takes away the count and the green border
    // but leaves font and size.
    RelayStatusIn linked = in("ok");
    linked.done = done, linked.cal = cal;
    EXPECT_EQ(relay_status(linked).border, T("#2d5a3c"));
    EXPECT_EQ(relay_status(linked).sub, "연동됨 · 나눔고딕 굵게 · 크기 16 · 문구 9자 중 8자 맞음");
    EXPECT_TRUE(relay_status(linked).recal);
    linked.done.reset();
    EXPECT_EQ(relay_status(linked).sub, "연동됨 · 나눔고딕 굵게 · 크기 16");
    EXPECT_EQ(relay_status(linked).border, LINE);
    // The state "ok" alone does not count as linked. Without `cal` the line says there is no link
    // yet, and relinking is not offered.
    EXPECT_EQ(relay_status(in("ok")).sub, "아직 연동하지 않음");
    EXPECT_FALSE(relay_status(in("ok")).recal);
    EXPECT_TRUE(relay_status(in("linking")).progress);
    // `share` outranks the state for the progress box as well, so "linking" shows no box once
    // sharing is off.
    RelayStatusIn off = in("linking");
    off.share = false;
    EXPECT_FALSE(relay_status(off).progress);
}

// The change is the middle that remains once the common start and end are taken off. 오늘 하늘 맑음 and
// 오늘 하놀 맑음 share "오늘 하" and " 맑음", which leaves 늘 → 놀. Spaces are ignored, so a text that differs
// in spacing alone, or holds nothing but spaces, has nothing to save.
TEST(RelayChange, WhatChangedAndWhetherItMaySave) {
    const struct {
        QString a, b, text;
        bool savable;
    } rows[] = {
        {"오늘 하늘 맑음", "오늘 하놀 맑음", "바뀐 부분 : 늘 → 놀", true},
        {"오늘 하늘 맑음", "오늘 하 맑음", "바뀐 부분 : 늘 → (없음)", true},
        {"가나", "가나다라마바사", "너무 많이 바뀌었어요 · 틀린 글자만 고쳐 주세요", false},  // five more
        {"가나", "가나다라마바", "바뀐 부분 : (없음) → 다라마바", true},                      // four more
        {"가나다", "가 나 다 ", "고친 글자가 없어요", false},
        {"가나다", "   ", "고친 글자가 없어요", false},
        {"aXa", "aa", "바뀐 부분 : X → (없음)", true},  // the common end stays within the shorter text
    };
    for (const auto& r : rows) {
        const RelayChange c = relay_change(r.a, r.b);
        EXPECT_EQ(c.text, r.text) << r.b.toStdString();
        EXPECT_EQ(c.savable, r.savable) << r.b.toStdString();
        // Blue stands for a change that may be saved, gold for one that is too large and dim for
        // none. The two refusals are told apart by how the expected text begins.
        EXPECT_EQ(c.colour, r.savable ? BLUE : (r.text.startsWith("너무") ? GOLD : DIM));
    }
}

namespace {
// Draws the tab on a bare widget owned by the fixture. Each test starts as the guild's master,
// with `boss`, `use` and `share` on and the relay tab open, then changes the state by hand and
// calls draw() to see the effect.
class RelayTabTest : public test::RelayHubTest {
  protected:
    // The base SetUp comes first because make() builds the App, and by then the private data
    // folder and the Windows flag must be in place.
    void SetUp() override {
        RelayHubTest::SetUp();
        make();
        app->guild_state().guild =
            QJsonObject{{"name", "별빛"},
                        {"relay", QJsonObject{{"on", true},
                                              {"use", true},
                                              {"share", true},
                                              {"boss", true},
                                              {"senders", QJsonArray{"LT달빛", "WF루나"}}}}};
        app->guild_state().guild_rank = "master";
        app->shell_state().page = "guild";
        app->guild_state().guild_tab = "relay";
    }
    // gtest calls this before it destroys the fixture, so `app` is still alive when the relay is
    // stopped.
    void TearDown() override { relay_stop(*app); }
    // Replacing `page` deletes the previous page with all its widgets. A pointer from an earlier
    // find() dangles after this call and has to be looked up again.
    QWidget* draw() {
        page = std::make_unique<QWidget>();
        guild_relay_tab(*app, page.get());
        return page.get();
    }
    template <class W = QWidget>
    W* find(const QString& name) {
        return page->findChild<W*>(name);
    }
    QString text(const QString& name) {
        auto* l = find<QLabel>(name);
        return l ? l->text() : QString("<none>");
    }
    // Declared in the derived class, so it is destroyed before the base's `app`, and the widgets
    // go while the App they were drawn for still exists.
    std::unique_ptr<QWidget> page;
};

// Both events are delivered directly to the widget, so no visible window or running event loop is
// needed. The handlers have finished on return, but work they put off until later has not; tests
// wait for that with wait_until(). `w` must not be null.
void click(QWidget* w) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}
}  // namespace

TEST_F(RelayTabTest, CardsFollowTheSettingsAndTheLink) {
    // The size is missing, so this is three settings of four: card 2 stays away and the counts
    // line asks for the rest.
    app->relay_state().relay_opt.set =
        QJsonObject{{"font", "나눔고딕"}, {"color", "#fff200"}, {"scale", 110}};
    draw();
    EXPECT_TRUE(find("relay_card1"));
    EXPECT_FALSE(find("relay_card2"));
    EXPECT_EQ(text("relay_counts"), "네 가지를 모두 고르면 연동 문구가 나옵니다");
    EXPECT_TRUE(find<Btn>("font:나눔고딕")->strong());
    EXPECT_FALSE(find<Btn>("font:케르옛체")->strong());
    EXPECT_EQ(text("relay_senders"), "지금 전해 주는 길드원 : 달빛 · 루나");
    // The fourth setting through the card: saved, a phrase asked for, the page redrawn.
    click(find<Btn>("size:16"));
    // The new setting is waited for, since it need not be stored when click() returns. The key
    // joins font, scale and size; the colour is chosen too but is not part of it.
    ASSERT_TRUE(
        test::wait_until([&] { return relay_key(app->relay_state().relay_opt.set) == "나눔고딕|110|16"; }));
    EXPECT_EQ(sent.front()["do"].toString(), "relay_phrase");
    EXPECT_TRUE(shell->calls.contains("page:guild!"));
    relay_stop(*app);
    app->relay_state().relay_opt.phrase = "도르잔 연동 가나";
    app->relay_state().relay_info = {{"count", 120}, {"people", 4}};
    draw();
    // The label puts "%" before the phrase; the stored phrase does not have it.
    EXPECT_EQ(text("relay_phrase"), "%도르잔 연동 가나");
    EXPECT_TRUE(find("relay_copy"));
    EXPECT_EQ(text("relay_counts"), "이 설정으로 모인 글자 : 120자 · 함께 가르친 길드원 4명");
    // After a link: no card 2, the calibration line and "다시 연동".
    app->relay_state().relay_opt.cal =
        QJsonObject{{"font", "나눔고딕 굵게"}, {"size", 18}, {"key", "나눔고딕|110|16"}};
    // The calibration's key matches the current settings (나눔고딕, 110, 16). Its own font and size
    // differ from them on purpose: the line below must show 나눔고딕 굵게 and 18, the values of the
    // link, not the chosen 나눔고딕 and 16.
    app->relay_state().relay_done = QJsonObject{{"hit", 7}, {"n", 9}, {"learned", 2}};
    app->relay_state().relay_st = "ok";
    draw();
    EXPECT_FALSE(find("relay_card2"));
    EXPECT_EQ(text("relay_sub"), "연동됨 · 나눔고딕 굵게 · 크기 18 · 문구 9자 중 7자 맞음");
    EXPECT_TRUE(find("relay_recal"));
    EXPECT_EQ(text("relay_state_text"), "✓ 연동 완료 · 새로 배운 글자 2자 · 전해 주는 중");
    // Not capable: no cards, and the status says why whatever the state.
    fake->windows = false;
    draw();
    EXPECT_FALSE(find("relay_card1"));
    EXPECT_EQ(text("relay_state_text"), "윈도우에서만 쓸 수 있어요");
}

TEST_F(RelayTabTest, TheMastersSwitch) {
    draw();
    auto* t = find<Toggle>("relay_use");
    ASSERT_TRUE(t);
    click(t);
    ASSERT_FALSE(sent.empty());
    // The whole object is compared, so an additional field in the request would fail here too.
    EXPECT_EQ(sent.back(), (QJsonObject{{"do", "relay_use"}, {"use", false}}));
    // A request that could not leave: the switch goes back, with the red notice.
    sent.clear();
    // The fixture's send hook records a request before it returns `link_up`, so a failed send
    // still lands in `sent`. The single entry expected below therefore means one attempt and no
    // retry.
    link_up = false;
    draw();
    // The toggle found earlier was deleted by draw(), so the new one has to be fetched.
    t = find<Toggle>("relay_use");
    click(t);
    EXPECT_TRUE(shell->calls.contains("red:연결이 끊겨 있습니다."));
    // The switch may return to on only after the click has been handled, hence the wait instead of
    // a direct check.
    ASSERT_TRUE(test::wait_until([&] { return t->value(); }));
    EXPECT_EQ(sent.size(), 1u);
    // Without `boss`: a plain text, and the sub-text says why.
    QJsonObject relay = app->guild_state().guild->value("relay").toObject();
    // `relay` is a copy of the guild's object. An edit reaches the tab only once the copy is
    // inserted back and the tab is drawn again.
    relay.remove("boss");
    relay.remove("use");  // missing reads as on here
    app->guild_state().guild->insert("relay", relay);
    draw();
    EXPECT_FALSE(find("relay_use"));
    EXPECT_EQ(text("relay_use_text"), "켜짐");
    // A member sees the line only when the master switched it off.
    app->guild_state().guild_rank = "mate";
    // `use` is still missing and reads as on, so the member gets no line. The next draw has an
    // explicit false, and the line appears.
    draw();
    EXPECT_FALSE(find("relay_use_off"));
    relay.insert("use", false);
    app->guild_state().guild->insert("relay", relay);
    draw();
    EXPECT_EQ(text("relay_use_off"), "길드장이 이어 받기를 꺼 두었습니다.");
    EXPECT_EQ(text("relay_state_text"), "길드에서 꺼 두었어요");
}

TEST_F(RelayTabTest, TheProgressBoxHandsItsWidgetsToTheTick) {
    app->relay_state().relay_st = "linking";
    app->relay_state().relay_prog = {{"stage", "fit"}, {"frac", 0.5}, {"t0", 1.0}};
    draw();
    ASSERT_TRUE(app->relay_state().relay_prog_w);
    // The state must hold the very bar that is on the page, because relay_prog_tick() gets the App
    // alone and finds its widgets through the state. The fill has no width until the first tick
    // gives it one.
    EXPECT_EQ(app->relay_state().relay_prog_w->bar.data(), find("relay_bar"));
    EXPECT_EQ(find("relay_fill")->width(), 0);
    relay_prog_tick(*app);
    EXPECT_GT(find("relay_fill")->width(), 0);
    // A redraw while linking: the old widgets are gone and the tick touches only the new ones.
    page.reset();
    // The page and its bar are already deleted while the state still says "linking", so this tick
    // has to cope with widgets that are gone. The draw() after it must hand over the new bar.
    relay_prog_tick(*app);
    draw();
    relay_prog_tick(*app);
    EXPECT_EQ(app->relay_state().relay_prog_w->bar.data(), find("relay_bar"));
}

TEST_F(RelayTabTest, TheCorrectionDialog) {
    const QJsonObject line{
        {"id", 77}, {"from", "LT루나"}, {"text", "오늘 하놀 맑음"}, {"by", "WF별"}, {"game", true}};
    // A QPointer turns null when its widget is deleted, which lets the test see whether the dialog
    // still exists after each key.
    QPointer<QWidget> d = relay_fix_dialog(*app, line);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "글자 바로잡기");
    // The shown name is "LT루나" without its first two letters. The note treats `by` the same way:
    // "WF별" becomes 별.
    EXPECT_EQ(d->findChild<QLabel*>("relay_fix_read")->text(), "루나 : 오늘 하놀 맑음");
    EXPECT_TRUE(d->findChild<QLabel*>("relay_fix_note")->text().startsWith("별 님 PC 가 "));
    auto* e = d->findChild<QLineEdit*>("relay_fix_entry");
    EXPECT_EQ(e->cursorPosition(), e->text().size());
    EXPECT_EQ(d->minimumSize(), d->maximumSize());  // not resizable
    // Enter without a change sends nothing.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(e, &enter);
    EXPECT_TRUE(sent.empty());
    e->setText("  오늘 하늘  맑음 ");
    // setText() causes no key event, so a release is sent to make the dialog work out the change
    // line. The additional spaces in the typed text do not show up in the result, 놀 → 늘.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(e, &up);
    EXPECT_EQ(d->findChild<QLabel*>("relay_fix_change")->text(), "바뀐 부분 : 놀 → 늘");
    // A send that fails keeps the dialog and the text.
    link_up = false;
    QApplication::sendEvent(e, &enter);
    EXPECT_TRUE(shell->calls.contains("red:연결이 끊겨 있습니다."));
    // Gives a deletion put off to the event loop the time to happen; without this wait, a dialog
    // wrongly closed after the failed send could still look alive.
    test::spin(20);
    ASSERT_TRUE(d);
    EXPECT_EQ(e->text(), "  오늘 하늘  맑음 ");
    link_up = true;
    // The failed attempt was recorded as well, so the list is emptied before the successful one is
    // counted.
    sent.clear();
    QApplication::sendEvent(e, &enter);
    ASSERT_EQ(sent.size(), 1u);
    // The outer spaces are trimmed, while the double space inside the text is sent as typed.
    EXPECT_EQ(sent[0], (QJsonObject{{"do", "relay_fix"}, {"id", 77}, {"text", "오늘 하늘  맑음"}}));
    EXPECT_TRUE(shell->calls.contains("ok:바로잡기를 보냈어요 · 글자를 배우는 중이에요"));
    EXPECT_TRUE(test::wait_until([&] { return d.isNull(); }));
    // Escape closes without sending; two dialogs may be open at once.
    sent.clear();
    QPointer<QWidget> a = relay_fix_dialog(*app, line);
    // This line has no `by`, so the note falls back to a general wording instead of naming whose
    // PC read it.
    QPointer<QWidget> b = relay_fix_dialog(*app, QJsonObject{{"id", 78}, {"from", "LT루나"}, {"text", "x"}});
    EXPECT_TRUE(a && b);
    EXPECT_TRUE(b->findChild<QLabel*>("relay_fix_note")->text().startsWith("읽어 보낸 PC 가 "));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape goes to `a` alone; `b` must stay open, which shows that the dialogs do not share
    // their closing.
    QApplication::sendEvent(a, &esc);
    EXPECT_TRUE(test::wait_until([&] { return a.isNull(); }));
    EXPECT_TRUE(b);
    EXPECT_TRUE(sent.empty());
    b->close();
}

TEST(RelayFixPlace, CentredAThirdDownNeverBelowZero) {
    // Across: 100 + (1000 - 400) / 2 = 400. Down: 50 + (700 - 250) / 3 = 200. In the second case
    // the dialog is larger than its parent, which would give -50 and -20, so both are raised to 0.
    EXPECT_EQ(relay_fix_place(QRect(100, 50, 1000, 700), QSize(400, 250)), QPoint(400, 200));
    EXPECT_EQ(relay_fix_place(QRect(0, 0, 300, 200), QSize(400, 260)), QPoint(0, 0));
}

// Pictures of the tab and the dialog in both themes; each must be drawn on its theme's page colour.
// DORZAN_SHOT_DIR=/tmp/x ./test_relay_client --gtest_filter=*Shots* also saves them.
TEST_F(RelayTabTest, Shots) {
    // Empty when the variable is not set. The pictures are then still drawn and checked, just not
    // saved.
    const QString out = qEnvironmentVariable("DORZAN_SHOT_DIR");
    const QJsonObject style{{"font", "나눔고딕"}, {"color", "#1ec636"}, {"scale", 100}, {"size", 16}};
    const QJsonObject cal{{"font", "나눔고딕 굵게"}, {"size", 16}, {"key", "나눔고딕|100|16"}};
    // `set` changes what its picture needs, starting from the state that the loop below restores
    // before each case.
    struct Case {
        QString name;
        std::function<void()> set;
    };
    const QJsonObject base = app->guild_state().guild->value("relay").toObject();
    // Starts from `base` on each call, so edits made by one case do not carry over into another.
    auto relay = [&](std::function<void(QJsonObject&)> f) {
        QJsonObject r = base;
        f(r);
        app->guild_state().guild->insert("relay", r);
    };
    const std::vector<Case> cases = {
        {"master_boss", [&] { app->relay_state().relay_st = "off"; }},
        {"master_noboss", [&] { relay([](QJsonObject& r) { r.remove("boss"); }); }},
        {"member_use_off",
         [&] {
             app->guild_state().guild_rank = "mate";
             relay([](QJsonObject& r) { r["use"] = false; });
         }},
        {"share_off", [&] { app->relay_state().relay_opt.share = false; }},
        {"three_settings",
         [&] {
             QJsonObject s = style;
             s.remove("size");
             app->relay_state().relay_opt.set = s;
             app->relay_state().relay_st = "noset";
         }},
        {"card2_phrase",
         [&] {
             app->relay_state().relay_opt.set = style;
             app->relay_state().relay_opt.phrase = "도르잔 연동 하늘바다새벽";
             app->relay_state().relay_info = {{"count", 1184}, {"people", 7}};
             app->relay_state().relay_st = "link";
         }},
        {"linking",
         [&] {
             app->relay_state().relay_opt.set = style;
             app->relay_state().relay_opt.phrase = "도르잔 연동 하늘바다새벽";
             app->relay_state().relay_st = "linking";
             // A fixed clock at 1000 with `t0` at 993 puts the picture seven seconds into the
             // stage on every run, so it does not depend on how fast the test is.
             app->relay_state().relay_clock = [] { return 1000.0; };
             app->relay_state().relay_prog = {{"stage", "fit"}, {"frac", 0.5}, {"t0", 993.0}};
         }},
        {"linkbad",
         [&] {
             app->relay_state().relay_opt.set = style;
             app->relay_state().relay_opt.phrase = "도르잔 연동 하늘바다새벽";
             app->relay_state().relay_st = "linkbad";
             app->relay_state().relay_why = "3/7";
         }},
        {"ok_linked",
         [&] {
             app->relay_state().relay_opt.set = style;
             app->relay_state().relay_opt.cal = cal;
             app->relay_state().relay_done = QJsonObject{{"hit", 8}, {"n", 9}, {"learned", 12}};
             app->relay_state().relay_st = "ok";
         }},
        {"not_capable", [&] { fake->windows = false; }},
    };
    for (const QString theme : {"night", "light"}) {
        theme_set_current(theme);
        palette_init();
        for (const Case& c : cases) {
            SCOPED_TRACE((theme + " " + c.name).toStdString());
            // Undoes what an earlier case may have changed, such as the rank, the missing `boss`
            // or the Windows flag. A case that sets a new field needs its reset here if later
            // pictures depend on it.
            app->guild_state().guild->insert("relay", base);
            app->guild_state().guild_rank = "master";
            app->relay_state().relay_opt = {};
            app->relay_state().relay_opt.share = true;
            app->relay_state().relay_done.reset();
            app->relay_state().relay_info = {};
            app->relay_state().relay_st = "ok";
            app->relay_state().relay_why.clear();
            fake->windows = true;
            c.set();
            page = std::make_unique<QWidget>();
            page->resize(760, 900);
            set_bg(page.get(), MAIN_BG);
            guild_relay_tab(*app, page.get());
            if (app->relay_state().relay_st == "linking") {
                // The fill has zero width until a tick sizes it, so without this step the picture
                // would show an empty bar.
                page->show();
                relay_prog_tick(*app);
            }
            page->adjustSize();
            // The width stays at 760 so that the pictures line up; the height follows the content
            // but is at least 200.
            page->resize(760, std::max(200, page->sizeHint().height()));
            const QImage shot = page->grab().toImage();
            ASSERT_FALSE(shot.isNull());
            // Samples a point near the lower left corner, where the page background should show.
            // name() leaves out the alpha value, so just the colour is compared.
            EXPECT_EQ(QColor(shot.pixel(2, shot.height() - 3)).name(), QColor(MAIN_BG).name());
            if (!out.isEmpty()) shot.save(out + "/relay_" + c.name + "_" + theme + ".png");
            page.reset();
        }
        const QJsonObject line{
            {"id", 7}, {"from", "LT루나"}, {"text", "오늘 저녁 하놀 보스 가요"}, {"by", "LT하늘"}};
        // The first text swaps one letter and may be saved. The second also adds five letters,
        // which is over the limit. Their lengths, 14 and 21, choose the "change_" or "blocked_"
        // file name below.
        for (const QString typed : {"오늘 저녁 하늘 보스 가요", "오늘 저녁 하늘 보스 같이 잡으러 가요"}) {
            QPointer<QWidget> d = relay_fix_dialog(*app, line);
            auto* e = d->findChild<QLineEdit*>("relay_fix_entry");
            e->setText(typed);
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
            QApplication::sendEvent(e, &up);
            const QImage shot = d->grab().toImage();
            EXPECT_EQ(QColor(shot.pixel(2, shot.height() - 3)).name(), QColor(T("#12151f")).name());
            if (!out.isEmpty())
                shot.save(out + "/relay_fix_" + (typed.size() > 20 ? "blocked_" : "change_") + theme +
                          ".png");
            d->close();
        }
    }
    // The theme is shared by the whole process, so it is put back for the tests that run after
    // this one.
    theme_set_current("night");
    palette_init();
}
