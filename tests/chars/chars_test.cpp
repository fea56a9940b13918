// Own characters: the list and its menu, switching, adding an alternate and deleting the account,
// on a hub whose requests are recorded instead of sent.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>

#include "community/profile_state.h"
#include "community/widget_find.h"
#include "hub/app.h"
#include "shell/account_delete.h"
#include "shell/alt_window.h"
#include "shell/chars_state.h"
#include "shell/emblem.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/own_chars.h"
#include "shell/page_routing.h"
#include "shell/patch_notes.h"
#include "shell/shell_state.h"
#include "shell/tray.h"
#include "shell/tray_state.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/platform_services.h"
#include "ui/theme.h"
#include "ui/widgets.h"

using namespace dorzan;

namespace {

// Builds a whole client for each test with the main character LT하늘 and two alternates. The send
// hook stores each request as text and answers with link_up, so a test can read what would have
// gone out and play a broken connection.
class Chars : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        set_base_dir(dir.path());
        set_anim_instant(true);
        AppOptions o;
        o.autostart = false;
        o.send_hook = [this](const QJsonObject& r) {
            // QJsonObject keeps its keys sorted, so the expected strings below list them
            // alphabetically: confirm before do, do before nick.
            sent << QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
            return link_up;
        };
        app = std::make_unique<App>(o, [](App& a) { return std::make_unique<MainShell>(a); });
        app->me.nick = app->me.main = "LT하늘";
        app->me.verified = true;
        app->shell_state().alts = QJsonArray{"WF하늘별", "MD구름"};
        open_main(*app);
        // Requests made while the main window opened are not part of any test.
        sent.clear();
    }
    void TearDown() override {
        // Destroyed here because members go in reverse order: sent would be gone before app, whose
        // send hook may still write to it.
        app.reset();
        set_anim_instant(false);
    }
    QString take() {
        // Empties the record, so the next call returns only newer requests. Two requests would
        // come back joined by a space, so an exact match also proves that just one was sent.
        const QString s = sent.join(' ');
        sent.clear();
        return s;
    }
    void event(const QJsonObject& ev) { app->on_event(ev); }
    QTemporaryDir dir;
    std::unique_ptr<App> app;
    QStringList sent;
    bool link_up = true;
};

}  // namespace

TEST(OwnChars, ListKeepsMainFirstAndOnce) {
    struct Row {
        const char* main;
        const char* nick;
        QJsonArray alts;
        QStringList want;
    };
    // The order is main, current character, then the other alternates. The first row repeats both
    // of the leading names in alts and still gets each once; the fourth has a number, a null, an
    // empty string, an object and a duplicate, of which only one MD구름 remains. Without a main the
    // current character leads, and empty names give no entry.
    const Row rows[] = {
        {"LT하늘", "WF하늘별", {"WF하늘별", "LT하늘", "MD구름"}, {"LT하늘", "WF하늘별", "MD구름"}},
        {"", "", {"WF하늘별", "MD구름"}, {"WF하늘별", "MD구름"}},
        {"LT하늘", "LT하늘", {}, {"LT하늘"}},
        {"LT하늘", "LT하늘", {1, QJsonValue(), "", "MD구름", "MD구름", QJsonObject{}}, {"LT하늘", "MD구름"}},
        {"", "WF하늘별", {"MD구름"}, {"WF하늘별", "MD구름"}},
    };
    for (const Row& r : rows) EXPECT_EQ(my_chars(r.main, r.nick, r.alts), r.want) << r.main << "/" << r.nick;
}

// An unknown reason falls back to a general sentence, and other_name has a second wording for when
// the heard name is empty.
TEST(OwnChars, ReasonTexts) {
    EXPECT_EQ(alt_why("too_many"), "부계정은 3개까지 등록할 수 있습니다.");
    EXPECT_EQ(alt_why("nope"), "등록하지 못했습니다.");
    EXPECT_EQ(alt_fail_text("other_name", "울프새벽"),
              "'울프새벽' 캐릭터가 외쳤습니다. 닉네임을 확인해 주세요.");
    EXPECT_EQ(alt_fail_text("other_name", ""), "다른 캐릭터가 외쳤습니다. 닉네임을 확인해 주세요.");
    EXPECT_EQ(account_delete_why("guild_master"), "길드장은 길드를 넘기거나 지운 뒤에 탈퇴할 수 있습니다.");
    EXPECT_EQ(account_delete_why("??"), "지우지 못했습니다.");
}

// The nickname is accepted with or without its server prefix, and white space is removed wherever
// it stands, so 하 늘 with blanks around it becomes 하늘. Another server's prefix or a longer name is
// refused. The cleaned text is filled in on refusal too.
TEST(OwnChars, DeleteConfirmation) {
    struct Row {
        const char* typed;
        bool ok;
        const char* cleaned;
    };
    const Row rows[] = {{"하늘", true, "하늘"},
                        {"LT하늘", true, "LT하늘"},
                        {" 하 늘\t", true, "하늘"},
                        {"WF하늘", false, "WF하늘"},
                        {"", false, ""},
                        {"하늘별", false, "하늘별"}};
    for (const Row& r : rows) {
        QString cleaned;
        EXPECT_EQ(delete_confirm_ok(r.typed, "LT하늘", &cleaned), r.ok) << r.typed;
        EXPECT_EQ(cleaned, QString(r.cleaned));
    }
}

TEST_F(Chars, MenuMarksTheCurrentCharacterAndChoosingItSendsNothing) {
    // An alternate is current while the main stays LT하늘, so the tick and the 본캐 label fall on
    // different rows. Three characters and two actions make the five rows.
    app->me.nick = "WF하늘별";
    const auto rows = char_menu_rows(*app);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].text, "    하늘 · 류트 · 본캐");
    EXPECT_EQ(rows[1].text, "✓ 하늘별 · 울프 · 부계정");
    EXPECT_EQ(rows[1].colour, GREEN);
    EXPECT_EQ(rows[0].colour, SILVER);
    EXPECT_EQ(rows[3].text, "+ 부계정 등록");
    EXPECT_EQ(rows[4].text, "내 프로필 고치기");
    // Choosing the current character asks for nothing; another one sends its full name with the
    // server prefix.
    rows[1].run(*app);
    EXPECT_EQ(take(), "");
    rows[0].run(*app);
    EXPECT_EQ(take(), R"({"do":"alt_use","nick":"LT하늘"})");
}

TEST_F(Chars, ThreeAlternatesRefuseTheWindowAndOpeningAgainRaises) {
    // At three alternates no window opens. With one it does, and a second call has to leave the
    // same window in place rather than build another.
    app->shell_state().alts = QJsonArray{"WF하늘별", "MD구름", "HP구름별"};
    alt_add_open(*app);
    EXPECT_FALSE(app->shell_state().alt_window);
    app->shell_state().alts = QJsonArray{"WF하늘별"};
    alt_add_open(*app);
    QPointer<QWidget> first = app->shell_state().alt_window;
    ASSERT_TRUE(first);
    alt_add_open(*app);
    EXPECT_EQ(app->shell_state().alt_window, first);
}

// The whole switch, through the reconnection, runs against the stand-in (community tests).
TEST_F(Chars, CharEventStartsASwitchOnlyForAnotherCharacter) {
    // The character already in use and an event without a nick both have to leave the state alone,
    // without even a notice.
    event({{"ev", "char"}, {"nick", "LT하늘"}});
    event({{"ev", "char"}});
    EXPECT_FALSE(app->shell_state().char_switch);
    EXPECT_FALSE(main_view(*app)->notice_shown());
    event({{"ev", "char"}, {"nick", "WF하늘별"}});
    EXPECT_TRUE(app->shell_state().char_switch);
    EXPECT_EQ(main_view(*app)->notice_text(), "하늘별 캐릭터로 바꾸는 중…");
}

// With no main from the service, the current alternate is not the main: not in the menu, not in
// the limit's count, not the deletion's confirmation.
TEST_F(Chars, WithoutAKnownMainTheCurrentAlternateStaysAnAlternate) {
    app->me.main = "";
    app->me.nick = "WF하늘별";
    app->shell_state().alts = QJsonArray{"WF하늘별", "MD구름"};
    const auto rows = char_menu_rows(*app);
    EXPECT_EQ(rows[0].text, "✓ 하늘별 · 울프 · 부계정");
    EXPECT_EQ(rows[1].text, "    구름 · 만돌린 · 부계정");
    AccountDeleteWindow w(*app);
    EXPECT_TRUE(test::texts_of(&w).contains("확인하려면 내 닉네임 (본캐) 을 적어 주세요"));
    w.field()->setText("하늘별");
    w.go();
    EXPECT_EQ(take(), R"({"confirm":"하늘별","do":"account_delete"})");  // the service judges it
}

// The limit counts the alternates as the lists show them, so the button and the refusal agree.
TEST_F(Chars, AlternatesAreCountedOneWayEverywhere) {
    struct Row {
        QJsonArray alts;
        int count;
    } rows[] = {
        {{"WF하늘별", "MD구름", "HP구름별"}, 3},
        {{"LT하늘", "WF하늘별", "MD구름"}, 2},  // the main listed among its alternates
        {{"WF하늘별", "WF하늘별", "", 4, "MD구름", "HP구름별"}, 3},
    };
    // Each row checks three places against one number: alt_count, the menu rows labelled 부계정 and
    // whether the window opens. In the third row the duplicate, the empty string and the number 4
    // drop out, leaving 3.
    for (const Row& r : rows) {
        app->shell_state().alts = r.alts;
        EXPECT_EQ(alt_count(*app), r.count);
        int shown = 0;
        for (const CharRow& c : char_menu_rows(*app)) shown += c.text.endsWith("부계정");
        EXPECT_EQ(shown, r.count);
        alt_add_open(*app);
        EXPECT_EQ(bool(app->shell_state().alt_window), r.count < ALT_MAX) << r.count;
        // A window left from this row would make the next row's check for no window fail.
        if (auto* w = qobject_cast<AltWindow*>(app->shell_state().alt_window.data())) w->close(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Chars, AddingAnAlternate) {
    alt_add_open(*app);
    auto* w = qobject_cast<AltWindow*>(app->shell_state().alt_window.data());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->srv(), "류트");
    struct Row {
        const char* typed;
        bool sent;
    };
    // Spaces are dropped before the check. The second name has 16 syllables and passes, the third
    // has 17 and does not; loose letters such as ㅎㅏ, full-width Latin and an empty field are
    // refused as well. A refusal sends nothing and shows the rule in the note.
    const Row rows[] = {{"하 늘 별", true},
                        {"가나다라마바사아자차카타파하가나", true},
                        {"가나다라마바사아자차카타파하가나다", false},
                        {"ㅎㅏ", false},
                        {"Ｓｋｙ", false},
                        {"", false}};
    for (const Row& r : rows) {
        w->name_entry()->setText(QString::fromUtf8(r.typed));
        w->go();
        const QString s = take();
        EXPECT_EQ(s.startsWith(R"({"do":"alt_add")"), r.sent) << r.typed << " " << s.toStdString();
        if (!r.sent) EXPECT_EQ(w->note_text(), "닉네임은 한글 · 영문 · 숫자 16자까지입니다.");
    }
    w->name_entry()->setText("하늘별");
    w->pick("울프");
    // The hook still records the request but reports failure, so the text has to be taken away
    // before the next check.
    link_up = false;
    w->go();
    EXPECT_EQ(w->note_text(), "연결이 끊겨 있습니다.");
    take();  // the refused send
    link_up = true;
    w->go();
    EXPECT_EQ(take(), R"({"do":"alt_add","name":"하늘별","srv":"울프"})");
    EXPECT_EQ(w->note_text(), "확인하는 중…");

    // In the first step a refusal appears in the note; after alt_word the same kind of event goes
    // to the state line.
    event({{"ev", "alt_fail"}, {"why", "taken"}});
    EXPECT_EQ(w->note_text(), "이미 다른 계정의 부계정입니다.");

    // A clock in seconds that the test moves by hand. 125.9 s left shows as 2:05, the part after
    // the point being cut, and 126 s later the time is over.
    qint64 now = 1'000'000;
    AltWindow::clock() = [&now] { return now; };
    event({{"ev", "alt_word"}, {"srv", "울프"}, {"word", "도르잔-7316"}, {"left", 125.9}});
    EXPECT_TRUE(w->on_step_two());
    EXPECT_EQ(w->time_text(), "남은 시간 2:05");
    event({{"ev", "alt_fail"}, {"why", "other_name"}, {"char", "울프새벽"}});
    EXPECT_EQ(w->state_text(), "● '울프새벽' 캐릭터가 외쳤습니다. 닉네임을 확인해 주세요.");
    now += 126;
    w->tick();
    EXPECT_EQ(w->time_text(), "시간이 지났습니다 · [새 번호 받기] 를 눌러 주세요");
    EXPECT_FALSE(w->ticking());
    w->back_one();
    EXPECT_EQ(take(), R"({"do":"alt_cancel"})");
    EXPECT_FALSE(w->on_step_two());

    // The service's word of success closes the window without a cancel, and tells the user.
    event({{"ev", "alt_added"}, {"nick", "WF하늘별"}});
    EXPECT_EQ(take(), "");
    EXPECT_FALSE(app->shell_state().alt_window);
    QPointer<QWidget> gone(w);
    // The event came straight from the test, outside any event's handling, where Qt keeps a deferred
    // delete until an event loop returns to that level; hand it over as the loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(test::wait_until([&] { return !gone; }));
    // The clock is shared by all AltWindows and refers to the local now, so the real one has to
    // return before this test ends.
    AltWindow::clock() = [] { return QDateTime::currentSecsSinceEpoch(); };
}

TEST_F(Chars, ClosingTheAddingWindowTellsTheService) {
    alt_add_open(*app);
    auto* w = qobject_cast<AltWindow*>(app->shell_state().alt_window.data());
    ASSERT_TRUE(w);
    // AltWindow has a close of its own, so the base call is named in full; it goes through the
    // close event. The cancel is sent even though no name was asked for yet.
    w->QWidget::close();
    EXPECT_EQ(take(), R"({"do":"alt_cancel"})");
    EXPECT_FALSE(app->shell_state().alt_window);
}

TEST_F(Chars, DeletionRefusalGoesToTheWindowThenToTheNotice) {
    auto* w = new AccountDeleteWindow(*app);
    EXPECT_EQ(app->chars_state().del_win, w);
    EXPECT_TRUE(test::texts_of(w).contains("확인하려면 내 닉네임 하늘 을 적어 주세요"));
    // A wrong name stays in the window: a note appears and no request leaves.
    w->field()->setText("바람");
    w->go();
    EXPECT_EQ(w->note_text(), "닉네임이 맞지 않습니다.");
    EXPECT_EQ(take(), "");
    w->field()->setText(" 하 늘 ");
    w->go();
    EXPECT_EQ(take(), R"({"confirm":"하늘","do":"account_delete"})");
    EXPECT_EQ(w->note_text(), "지우는 중…");
    event({{"ev", "done"}, {"what", "account_delete"}, {"ok", false}, {"why", "guild_master"}});
    EXPECT_EQ(w->note_text(), "길드장은 길드를 넘기거나 지운 뒤에 탈퇴할 수 있습니다.");
    // The second refusal is meant to arrive with no window left, so the test waits until this one
    // is really deleted.
    QPointer<QWidget> gone(w);
    w->close();
    ASSERT_TRUE(test::wait_until([&] { return !gone; }));
    event({{"ev", "done"}, {"what", "account_delete"}, {"ok", false}, {"why", "confirm"}});
    EXPECT_EQ(main_view(*app)->notice_text(), "닉네임이 맞지 않습니다.");
}

TEST_F(Chars, AltsEventRedrawsHomeInEditModeOnly) {
    app->show_page("home");
    QPointer<QWidget> page = main_view(*app)->page();
    event({{"ev", "alts"}, {"list", QJsonArray{"MD구름"}}});
    EXPECT_EQ(app->shell_state().alts, QJsonArray{"MD구름"});
    EXPECT_EQ(main_view(*app)->page(), page.data());  // not editing: left alone
    app->profile_state().home_edit = true;
    // An event without a list counts as an empty one and clears the stored alternates.
    event({{"ev", "alts"}});
    EXPECT_TRUE(app->shell_state().alts.isEmpty());
    EXPECT_NE(main_view(*app)->page(), page.data());  // the form lists the characters: redrawn
}

// The character menu, both adding steps, the deletion window refusing, the info page with its restart
// line and a "준비 중" label, and the patch notes from the info page, in a dark and a light theme.
// DORZAN_SHOT_DIR=/tmp/x ./test_chars --gtest_filter=*Shots* also saves them.
TEST_F(Chars, Shots) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    for (const QString& theme : test::shot_themes()) {
        SCOPED_TRACE(theme.toStdString());
        // Colours are read from global palette values as widgets are built, so both calls come
        // before the new client is made.
        theme_set_current(theme);
        palette_init();
        app.reset();
        AppOptions o;
        o.autostart = false;
        o.version = "v1.6.5";
        o.link.url = QUrl("wss://dorzan.example:443/ws");
        o.send_hook = [](const QJsonObject&) { return true; };
        // The client's shell gives the emblem's badges; these tests make the main window's half alone.
        app = std::make_unique<App>(o, [](App& a) { return std::make_unique<MainShell>(a); });
        app->hooks.emblem_badge.replace(
            [](App&, int side) { return QPixmap::fromImage(the_emblem().badge_themed(side)); });
        app->me.nick = app->me.main = "LT하늘";
        app->me.verified = true;
        app->shell_state().alts = QJsonArray{"WF하늘별", "MD구름"};
        open_main(*app);
        app->root->show();
        // w is a QPointer, so a window that dies during the wait fails the check instead of being
        // used. ASSERT leaves only this lambda, and the test goes on to the next picture. Without
        // DORZAN_SHOT_DIR the pictures are taken but not written.
        auto save = [&](const QString& name, QPointer<QWidget> w, int settle = 350) {
            test::spin(settle);  // fade-ins
            ASSERT_TRUE(w) << name.toStdString();
            ASSERT_TRUE(w->isVisible()) << name.toStdString();
            const QImage shot = w->grab().toImage();
            EXPECT_FALSE(shot.isNull());
            if (!dir.isEmpty()) shot.save(dir + "/chars_" + name + "_" + theme + ".png");
        };

        char_menu(*app, QPoint(300, 120));
        // Its rows show on the next pass; no timer may run (offscreen, no program counts as in front).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        save("char_menu", app->shell_state().menu, 0);

        alt_add_open(*app);
        auto* alt = qobject_cast<AltWindow*>(app->shell_state().alt_window.data());
        ASSERT_TRUE(alt);
        alt->name_entry()->setText("ㅎㅏ");
        alt->go();
        save("alt_step_one", alt);
        alt->name_entry()->setText("하늘별");
        alt->go();
        // The service's answer is played by hand, which moves the window to its second step.
        event({{"ev", "alt_word"}, {"srv", "울프"}, {"word", "도르잔-7316"}, {"left", 125}});
        save("alt_step_two", alt);

        auto* del = new AccountDeleteWindow(*app);
        del->field()->setText("하늘");
        del->go();
        event({{"ev", "done"}, {"what", "account_delete"}, {"ok", false}, {"why", "guild_master"}});
        save("delete_refused", del);

        // Set to differ from the theme in use, for the page's restart line.
        app->tray_state().theme_want = theme == "night" ? "light" : "night";
        app->on_event({{"ev", "links"}, {"sub", "https://x.example/m"}});
        app->show_page("info");
        save("info_page", app->root.data());
        // The page's bare corner has the theme's page colour.
        const QImage page = main_view(*app)->page()->grab().toImage();
        EXPECT_EQ(QColor(page.pixel(4, page.height() - 4)).name(), QColor(MAIN_BG).name());

        const QJsonArray items{"거뿔 알림에 소리 끄기가 생겼습니다",
                               "긴 줄은 창 너비에 맞춰 접어서 보여 줍니다. 아주 긴 설명이 붙은 항목도 "
                               "잘려 보이지 않아야 합니다."};
        const QJsonArray rows{
            QJsonObject{{"ver", "v1.6.5"}, {"date", "2026-12-01"}, {"items", items}},
            QJsonObject{{"ver", "v1.6.4"}, {"date", "2026-11-20"}, {"items", QJsonArray{"순위표 시상대"}}}};
        notes_open(*app);  // the info page's button
        app->on_event({{"ev", "notes"}, {"app", "pc"}, {"list", rows}});
        save("notes_all", app->chars_state().notes_win);
        if (app->chars_state().notes_win) app->chars_state().notes_win->close();
        alt->QWidget::close();
        del->close();
    }
    // The theme is global; later tests start from night again.
    theme_set_current("night");
    palette_init();
}
