// The calendar: a day's items, moving between months, the grid and the day panel, the events and
// results, the edit window's requests and the guild events tab, on a hub whose requests are recorded.
#include "community/cal.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "community/cal_edit_window.h"
#include "community/cal_state.h"
#include "community/guild_state.h"
#include "people_fixture.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/texts.h"
#include "ui/toasts.h"
#include "ui/widgets.h"
#include "widget_find.h"

using namespace dorzan;
using namespace dorzan::test;

namespace {

// An item carries no kind of its own: the list it is put in (world, guild or mine) decides that.
// An empty time stands for an all-day item.
QJsonObject item(const char* day, const char* time, const char* title) {
    return {{"day", day}, {"time", time}, {"title", title}};
}

class Cal : public PeopleFixture {
  protected:
    void SetUp() override {
        // The clock is replaced before the base SetUp runs, so whatever that reads from it is
        // already Tuesday, 15 December 2026.
        set_text_clock([] { return QDateTime(QDate(2026, 12, 15), QTime(12, 0)); });
        PeopleFixture::SetUp();
        // The month and the chosen day are set as a pair and have to agree, since tests compare
        // both with literal dates.
        app->cal_state().cal_ym = "2026-12";
        app->cal_state().cal_day = "2026-12-15";
    }
    void TearDown() override {
        // The clock is shared by the whole process, so it has to be put back or later tests would
        // go on reading 2026.
        set_text_clock({});
        PeopleFixture::TearDown();
    }
    // Plays the hub's answer for a month. Without a ym it answers for the month now shown; a test
    // that passes its own ym can play an answer for some other month.
    void month(const QJsonObject& lists) {
        QJsonObject m = lists;
        m["ev"] = "cal";
        if (!m.contains("ym")) m["ym"] = app->cal_state().cal_ym;
        ev(m);
    }
    // Gives null when no edit window is open or the open one has been destroyed, so tests check it
    // before use and also use it to prove that a window closed.
    CalEditWindow* win() { return qobject_cast<CalEditWindow*>(app->cal_state().cal_win.data()); }
};

}  // namespace

// The month and day shown first come from the clock the texts read.
TEST(CalStart, MonthAndDayFollowTheClock) {
    set_text_clock([] { return QDateTime(QDate(2031, 3, 4), QTime(9, 0)); });
    AppOptions o;
    o.autostart = false;
    App app(o, [](App& a) { return std::make_unique<MainShell>(a); });
    // The clock goes back before the checks, so 2031 can only come from what the App stored while
    // it was being built.
    set_text_clock({});
    EXPECT_EQ(app.cal_state().cal_ym, "2031-03");
    EXPECT_EQ(app.cal_state().cal_day, "2031-03-04");
}

// Items sort by time as text, so the empty time comes first, then 09:00, then 19:00. The three
// items at 19:00 tie and keep the order world, guild, mine. The bare number 3 in the list is
// skipped instead of becoming an item.
TEST_F(Cal, ItemsOfADaySortAndFilterByDay) {
    month(
        {{"world", QJsonArray{item("2026-12-05", "19:00", "w19"), item("2026-12-06", "", "other day")}},
         {"guild", QJsonArray{item("2026-12-05", "19:00", "g19"), item("2026-12-06", "09:00", "other day")}},
         {"mine",
          QJsonArray{item("2026-12-05", "19:00", "m19"), item("2026-12-05", "", "all day"),
                     item("2026-12-05", "09:00", "m09"), QJsonValue(3), item("2026-12-04", "", "other")}}});
    QStringList got;
    for (const CalItem& it : cal_items_of(*app, "2026-12-05")) got << it.title + "/" + it.kind;
    EXPECT_EQ(got, (QStringList{"all day/mine", "m09/mine", "w19/world", "g19/guild", "m19/mine"}));
    QStringList grouped;
    // Grouping the whole month has to give the same order as asking for one day. The 6th gets its
    // two items from different lists, one from world and one from guild.
    for (const CalItem& it : cal_items_by_day(*app).value("2026-12-05")) grouped << it.title + "/" + it.kind;
    EXPECT_EQ(grouped, got);
    EXPECT_EQ(cal_items_by_day(*app).value("2026-12-06").size(), 2);
    EXPECT_TRUE(cal_items_of(*app, "2026-12-31").isEmpty());

    // A new answer for the month, or the month written in place, is what the next call reads.
    month({{"mine", QJsonArray{item("2026-12-05", "", "only")}}});
    ASSERT_EQ(cal_items_of(*app, "2026-12-05").size(), 1);
    EXPECT_EQ(cal_items_of(*app, "2026-12-05")[0].title, "only");
    // This write goes past the event handler, so a result remembered from the call before would
    // still show the item on the 5th.
    app->cal_state().cal_data["2026-12"]["mine"] = QJsonArray{item("2026-12-31", "", "moved")};
    EXPECT_TRUE(cal_items_of(*app, "2026-12-05").isEmpty());
    EXPECT_EQ(cal_items_of(*app, "2026-12-31").size(), 1);
}

TEST_F(Cal, MovingBetweenMonths) {
    struct Case {
        const char *from, *day;
        int step;
        const char *ym, *want_day;
    };
    // A move picks the 1st of the new month unless that month holds today. January 2026 minus one
    // gives 2025-12-01, December plus one gives 2027-01-01, but November plus one lands on
    // 2026-12-15, the clock's date.
    const Case cases[] = {{"2026-01", "2026-01-09", -1, "2025-12", "2025-12-01"},
                          {"2026-12", "2026-12-15", 1, "2027-01", "2027-01-01"},
                          {"2026-11", "2026-11-03", 1, "2026-12", "2026-12-15"}};
    for (const Case& c : cases) {
        app->cal_state().cal_ym = c.from;
        app->cal_state().cal_day = c.day;
        // A held month is planted so that the empty map after the move proves the old data was
        // dropped.
        app->cal_state().cal_data.insert(c.from, {});
        // Requests recorded so far are thrown away, leaving the move's own single request to
        // compare.
        take();
        cal_move(*app, c.step);
        EXPECT_EQ(app->cal_state().cal_ym, c.ym);
        EXPECT_EQ(app->cal_state().cal_day, c.want_day);
        EXPECT_TRUE(app->cal_state().cal_data.isEmpty());
        EXPECT_EQ(take(), QString(R"({"do":"cal_month","ym":"%1"})").arg(c.ym));
    }
    app->cal_state().cal_day = "2027-01-04";
    // Today is read from the text clock, so the chosen day comes back from 4 January 2027 to 15
    // December 2026.
    cal_today(*app);
    EXPECT_EQ(app->cal_state().cal_ym, "2026-12");
    EXPECT_EQ(app->cal_state().cal_day, "2026-12-15");
}

TEST_F(Cal, GridCellsAndDayPanel) {
    struct Case {
        const char* ym;
        int weeks;
    };
    // The grid has whole weeks starting on Sunday. February 2026 starts on a Sunday and has 28
    // days, so 4 rows; December starts on a Tuesday, 2 + 31 = 33, so 5 rows; August starts on a
    // Saturday, 6 + 31 = 37, so 6 rows.
    for (const Case c : {Case{"2026-02", 4}, Case{"2026-12", 5}, Case{"2026-08", 6}}) {
        app->cal_state().cal_ym = c.ym;
        app->cal_state().cal_data.clear();
        app->show_page("cal", true);
        flush();
        // Day cells and the blanks around them are counted together: August needs 42 places for 31
        // days, so 11 of them are blanks.
        const int cells = mv->page()->findChildren<QWidget*>("cal_cell").size() +
                          mv->page()->findChildren<QWidget*>("cal_blank").size();
        EXPECT_EQ(cells, c.weeks * 7) << c.ym;
    }
    app->cal_state().cal_ym = "2026-12";
    app->cal_state().cal_day = "2026-12-15";
    app->show_page("cal", true);
    // The items arrive out of order on purpose. The cell has room for two, the all-day one and the
    // one at 09:00, and counts the third as one more, while the panel lists all three.
    month({{"mine", QJsonArray{item("2026-12-15", "19:00", "셋"), item("2026-12-15", "", "하나"),
                               item("2026-12-15", "09:00", "둘")}}});
    QWidget* day = nullptr;
    // Cells share one object name, so the wanted one is told apart by its day property.
    for (QWidget* c : mv->page()->findChildren<QWidget*>("cal_cell"))
        if (c->property("day") == "2026-12-15") day = c;
    ASSERT_TRUE(day);
    EXPECT_EQ(texts_of(day), (QStringList{"하나", "09:00 둘", "+1개 더"}));
    QWidget* panel = mv->page()->findChild<QWidget*>("cal_panel");
    EXPECT_EQ(panel->findChildren<QWidget*>("cal_item").size(), 3);
    EXPECT_TRUE(texts_of(panel).contains("12월 15일 화요일"));
    // These items have no remind value, which the panel words as no reminder.
    EXPECT_TRUE(texts_of(panel).contains("알림 안 받음"));

    take();
    // A blank belongs to no day, so clicking it must leave the chosen day alone.
    click(mv->page()->findChild<QWidget*>("cal_blank"));
    flush();
    EXPECT_EQ(app->cal_state().cal_day, "2026-12-15");
    for (QWidget* c : mv->page()->findChildren<QWidget*>("cal_cell"))
        if (c->property("day") == "2026-12-03") {
            // The list holds plain pointers, so the loop ends with the click and touches no cell
            // after the page has reacted to it.
            click(c);
            break;
        }
    flush();
    EXPECT_EQ(app->cal_state().cal_day, "2026-12-03");
    // The month is already held, so choosing another day is answered locally and sends no request.
    EXPECT_EQ(take(), "");
}

TEST_F(Cal, MonthEventsAndChanges) {
    app->show_page("cal");
    flush();
    take();
    // An answer for November arrives while December is shown, as can happen after a quick move,
    // and must not be stored.
    month({{"ym", "2026-11"}, {"mine", QJsonArray{item("2026-11-02", "", "x")}}});
    EXPECT_TRUE(app->cal_state().cal_data.isEmpty());
    // An empty list is still an answer: the month now counts as held, unlike one that was never
    // loaded.
    month({{"mine", QJsonArray{}}});
    EXPECT_TRUE(app->cal_state().cal_data.contains("2026-12"));
    // The change event names no month. The held data is dropped and, with the calendar on screen,
    // the shown month is asked for again.
    ev({{"ev", "cal_changed"}});
    EXPECT_TRUE(app->cal_state().cal_data.isEmpty());
    EXPECT_EQ(take(), R"({"do":"cal_month","ym":"2026-12"})");

    // The guild's list: asked again while its tab shows, else forgotten.
    app->cal_state().gev = QJsonObject{{"list", QJsonArray{}}};
    ev({{"ev", "guild_ev_changed"}});
    EXPECT_FALSE(app->cal_state().gev);
    EXPECT_EQ(take(), "");
    // Back on the guild page, still on its events tab: the list is asked for, not waited for.
    app->guild_state().guild = QJsonObject{{"id", 7}, {"name", "류트상회"}, {"rank", "mate"}};
    app->guild_state().guild_tab = "events";
    app->show_page("guild");
    EXPECT_EQ(take(), R"({"do":"guild"} {"do":"guild_ev_list"})");
    // No answer was fed in since the last call, so building the page again must not repeat the two
    // requests still under way.
    app->show_page("guild", true);
    EXPECT_EQ(take(), "");
}

// Requests are compared as text, which works because QJsonObject keeps its keys sorted. A new
// personal item starts at 20:00 with a reminder of 10; a guild event starts without a time and has
// word in place of memo and remind.
TEST_F(Cal, SavePayloads) {
    struct Case {
        const char* name;
        QJsonObject rec;
        const char* kind;
        const char* typed_time;
        const char* want;
    };
    // A stored 9:30 is padded to 09:30 when the window fills its field, but typed text such as 930
    // or 9:3 goes out untouched. A stored reminder of 5 has no button, so 10 is chosen and saved
    // instead.
    const Case cases[] = {
        {"new personal",
         {},
         "mine",
         nullptr,
         R"({"day":"2026-12-15","do":"cal_save","memo":"","remind":10,"time":"20:00","title":"t"})"},
        {"new guild",
         {},
         "guild",
         nullptr,
         R"({"day":"2026-12-15","do":"guild_ev_save","time":"","title":"t","word":""})"},
        {"edit keeps id",
         {{"id", 7}, {"day", "2026-12-01"}, {"time", "9:30"}, {"title", "t"}, {"remind", -1}},
         "mine",
         nullptr,
         R"({"day":"2026-12-01","do":"cal_save","id":7,"memo":"","remind":-1,"time":"09:30","title":"t"})"},
        {"reminder the buttons lack",
         {{"id", 8}, {"day", "2026-12-01"}, {"time", "10:00"}, {"title", "t"}, {"remind", 5}},
         "mine",
         nullptr,
         R"({"day":"2026-12-01","do":"cal_save","id":8,"memo":"","remind":10,"time":"10:00","title":"t"})"},
        {"930 as typed",
         {},
         "mine",
         "930",
         R"({"day":"2026-12-15","do":"cal_save","memo":"","remind":10,"time":"930","title":"t"})"},
        {"9:3 as typed",
         {},
         "mine",
         "9:3",
         R"({"day":"2026-12-15","do":"cal_save","memo":"","remind":10,"time":"9:3","title":"t"})"},
    };
    for (const Case& c : cases) {
        cal_edit_open(*app, c.rec, c.kind);
        ASSERT_TRUE(win()) << c.name;
        // The spaces around the title show that saving trims it, since the requests expect a bare
        // t.
        win()->title_field()->setText(" t ");
        if (c.typed_time) win()->time_field()->setText(c.typed_time);
        take();
        // Exactly one reminder button is chosen, the one saved.
        if (QString(c.kind) == "mine") {
            QStringList strong;
            // The save button is strong as well, so it is left out by its text; what remains are
            // the reminder buttons. Guild windows skip this check because their request has no
            // reminder.
            for (Btn* b : win()->findChildren<Btn*>())
                if (b->strong() && b->text() != "저장") strong << b->text();
            EXPECT_EQ(strong.size(), 1) << c.name;
        }
        win()->save();
        EXPECT_EQ(take(), c.want) << c.name;
        win()->answered();
    }
    // The last case opened an empty personal record, so the title is the one for adding an item.
    EXPECT_EQ(app->cal_state().cal_win->windowTitle(), "일정 넣기");
}

TEST_F(Cal, EditWindowGuardsAndResults) {
    cal_edit_open(*app);
    CalEditWindow* first = win();
    first->title_field()->setText("a");
    first->save();
    first->save();  // unanswered: not sent again
    EXPECT_EQ(take().count("cal_save"), 1);
    // A newer window replaces it; the first save's success closes nothing new.
    cal_edit_open(*app, {}, "guild");
    flush();
    CalEditWindow* second = win();
    ASSERT_NE(second, nullptr);
    // The answer belongs to the personal window that was replaced. The guild window must survive
    // it, and the success is told on the main window instead.
    ev({{"ev", "done"}, {"what", "cal_save"}, {"ok", true}});
    EXPECT_EQ(win(), second);
    EXPECT_EQ(mv->notice_text(), "일정을 저장했습니다.");
    // While an edit window is open, a refusal is written into its note, even one for a delete that
    // was not started there.
    ev({{"ev", "done"}, {"what", "guild_ev_del"}, {"ok", false}, {"why", "not_boss"}});
    EXPECT_EQ(second->note()->text(), "길드 일정은 길드장 · 부길드장만 올릴 수 있습니다.");
    // With the link down the send fails at once, and the window stays open with the reason in its
    // note.
    link_up = false;
    second->save();
    EXPECT_EQ(second->note()->text(), "연결이 끊겨 있습니다.");
    link_up = true;
    second->save();
    // This result matches the kind being edited, so it closes the window where the earlier
    // cal_save result did not.
    ev({{"ev", "done"}, {"what", "guild_ev_save"}, {"ok", true}});
    flush();
    EXPECT_FALSE(win());
    // No edit window is left to hold a note, so the refusal goes to the red notice, and the
    // unknown reason odd falls back to the general text.
    ev({{"ev", "done"}, {"what", "cal_del"}, {"ok", false}, {"why", "odd"}});
    EXPECT_EQ(red_notice(), "하지 못했습니다.");
}

TEST_F(Cal, ReminderToastAndDelete) {
    // Two reminders come in a row and the second takes the first one's place: only the toast for
    // 10 minutes may still be visible.
    ev({{"ev", "cal_remind"}, {"kind", "guild"}, {"title", "공대"}, {"when", "30분 뒤"}});
    ev({{"ev", "cal_remind"}, {"kind", "mine"}, {"title", "물약"}, {"when", "10분 뒤"}});
    int shown = 0;
    // Toasts are windows of their own, not children of the main window, so they are looked for
    // among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && texts_of(w).contains("10분 뒤 시작합니다")) {
            ++shown;
            EXPECT_TRUE(texts_of(w).contains("📅 일정 · 물약"));
        }
    EXPECT_EQ(shown, 1);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && texts_of(w).contains("30분 뒤 시작합니다"));

    take();
    // Answering no to the question must leave nothing sent.
    answer = false;
    cal_delete(*app, {{"id", 4}, {"title", "물약"}});
    EXPECT_EQ(take(), "");
    answer = true;
    // The kind picks the request: guild turns the delete into guild_ev_del with the same id.
    cal_delete(*app, {{"id", 4}, {"title", "물약"}}, "guild");
    EXPECT_EQ(asked.last(), "일정 지우기|'물약' 일정을 지울까요?");
    EXPECT_EQ(take(), R"({"do":"guild_ev_del","id":4})");
}

TEST_F(Cal, GuildEventsTab) {
    QWidget host;
    // No list has been stored yet, which shows the loading label; an empty list, checked at the
    // end, shows a different one.
    guild_events(*app, &host);
    EXPECT_TRUE(host.findChild<QLabel*>("gev_loading"));
    // The first card has a text where the list of refusals belongs, which counts as 0. The second
    // has no answer lists at all and a day that is no date, so the day is shown as it stands.
    app->cal_state().gev =
        QJsonObject{{"list", QJsonArray{QJsonObject{{"id", 1},
                                                    {"day", "2026-12-19"},
                                                    {"time", ""},
                                                    {"title", "공대"},
                                                    {"yes", QJsonArray{"LT바람"}},
                                                    {"no", "bad"},
                                                    {"me", "yes"}},
                                        QJsonObject{{"id", 2}, {"day", "내일"}, {"title", "연습"}}}}};
    // The two ranks see the same cards except for the delete button, which the vice gets and the
    // mate does not.
    for (const char* rank : {"mate", "vice"}) {
        app->guild_state().guild_rank = rank;
        QWidget tab;
        guild_events(*app, &tab);
        const auto cards = tab.findChildren<QWidget*>("gev_card");
        ASSERT_EQ(cards.size(), 2);
        EXPECT_TRUE(texts_of(cards[0]).contains("12월 19일 (토)"));
        EXPECT_TRUE(texts_of(cards[0]).contains("하루 종일"));
        EXPECT_TRUE(texts_of(cards[0]).contains("참석 1 · 불참 0 · 누르면 이름 보기"));
        EXPECT_TRUE(texts_of(cards[1]).contains("내일"));
        EXPECT_TRUE(button(cards[0], "참석")->strong());
        EXPECT_FALSE(button(cards[0], "불참")->strong());
        EXPECT_EQ(button(cards[0], "지우기") != nullptr, QString(rank) == "vice");
        take();
        // The second card is clicked so that id 2 in the request proves each button is tied to its
        // own event.
        click(button(cards[1], "불참"));
        EXPECT_EQ(take(), R"({"do":"guild_ev_rsvp","id":2,"yes":false})");
    }
    // The names box opens over the main window without holding the click, and closes with OK.
    {
        QWidget tab;
        guild_events(*app, &tab);
        click(tab.findChildren<QWidget*>("gev_card")[0]->findChild<QLabel*>("gev_who"));
        auto* box = mv->findChild<QMessageBox*>("gev_who_box");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowTitle(), "참석 · 불참");
        // Names lose their server prefix, LT바람 becoming 바람, and the unreadable refusal list reads
        // as none.
        EXPECT_EQ(box->text(), "참석 : 바람\n\n불참 : 없음");
        // Names come from other people, so the box must show them as plain text and not read
        // markup in them.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        box->button(QMessageBox::Ok)->click();
        flush();
        EXPECT_FALSE(mv->findChild<QMessageBox*>("gev_who_box"));
    }
    app->cal_state().gev = QJsonObject{{"list", QJsonArray{}}};
    QWidget empty;
    guild_events(*app, &empty);
    EXPECT_EQ(empty.findChild<QLabel*>("gev_none")->text(),
              "올라온 길드 일정이 없습니다 · [+ 길드 일정 올리기] 로 올려 보세요");
}

// DORZAN_SHOT_DIR=/tmp/x ./test_cal --gtest_filter=*Shots* saves the month page and both edit windows.
TEST_F(Cal, Shots) {
    // Without the variable the pictures are still taken and checked for content, but nothing is
    // written to disk.
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    for (const QString theme : {"night", "light"}) {
        theme_set_current(theme);
        palette_init();
        // The hub is torn down and built again by hand so its widgets are created under the new
        // theme. The test framework's own TearDown then ends the hub of the last round.
        TearDown();
        SetUp();
        auto save = [&](QWidget* w, const QString& name) {
            // A failed assert leaves only this lambda, so the shots after it are still taken.
            ASSERT_TRUE(w);
            w->show();
            spin(120);
            const QImage shot = w->grab().toImage();
            EXPECT_FALSE(shot.isNull());
            if (!dir.isEmpty()) shot.save(dir + "/" + name + "_" + theme + ".png");
        };
        app->root->resize(1280, 860);
        app->show_page("cal");
        QJsonObject mine19 = item("2026-12-15", "19:00", "물약 사기");
        mine19["remind"] = 30;
        mine19["memo"] = "4관 전에";
        mine19["id"] = 3;
        month({{"world",
                QJsonArray{item("2026-12-01", "", "시즌 시작"), item("2026-12-15", "19:00", "점검 안내")}},
               {"guild", QJsonArray{item("2026-12-19", "21:00", "4관 정기 공대")}},
               {"mine",
                QJsonArray{mine19, item("2026-12-15", "", "출석"), item("2026-12-08", "09:00", "경매장")}}});
        save(app->root, "cal_month");
        cal_edit_open(*app, mine19);
        save(win(), "cal_edit_mine");
        cal_edit_open(*app, {}, "guild");
        save(win(), "cal_edit_guild");
        app->cal_state().gev =
            QJsonObject{{"list", QJsonArray{QJsonObject{{"id", 1},
                                                        {"day", "2026-12-19"},
                                                        {"time", "21:00"},
                                                        {"title", "4관 정기 공대"},
                                                        {"word", "물약 챙겨 오세요"},
                                                        {"yes", QJsonArray{"LT바람", "WF달빛"}},
                                                        {"me", "yes"}}}}};
        app->guild_state().guild_rank = "master";
        // The tab has no parent to own it, so it is deleted by hand once its picture is saved.
        auto* tab = new QWidget;
        tab->resize(760, 300);
        set_bg(tab, MAIN_BG);
        guild_events(*app, tab);
        save(tab, "guild_events");
        delete tab;
        ev({{"ev", "cal_remind"}, {"kind", "guild"}, {"title", "4관 정기 공대"}, {"when", "30분 뒤"}});
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && texts_of(w).contains("30분 뒤 시작합니다")) save(w, "cal_toast");
    }
    // The loop ends on the light theme, and the theme outlives the test, so night is set again for
    // whatever runs next.
    theme_set_current("night");
    palette_init();
}
