// Page switching, opening the main window, the inbox steps and the floating panels, on a hub
// whose requests are recorded instead of sent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMouseEvent>

#include "community/cal_state.h"
#include "community/chat.h"
#include "community/chat_state.h"
#include "community/discord_state.h"
#include "community/gchat_state.h"
#include "community/guild_state.h"
#include "community/people_pages.h"
#include "community/people_state.h"
#include "community/profile_state.h"
#include "hub/app.h"
#include "market/auc_state.h"
#include "market/horn_state.h"
#include "market/party_state.h"
#include "platform/fake/fake_platform.h"
#include "shell/floating_menus.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/main_view_widgets.h"
#include "shell/page_routing.h"
#include "shell/shell_state.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/scroller.h"
#include "ui/theme.h"
#include "ui/widgets.h"

using namespace dorzan;

namespace {

// QJsonObject keeps its keys sorted, so the recorded text has a fixed key order: "box" comes
// before "do" and "do" before "nick", whatever order the sender wrote them in. The literals in
// these tests rely on that.
class RoutingTest : public ::testing::Test {
  protected:
    // Builds the hub but does not open its window. A test can still watch the first opening, or
    // register page steps, before it calls open().
    void SetUp() override {
        set_anim_instant(true);
        AppOptions o;
        o.autostart = false;
        // The request is recorded before link_up is returned, so a send that fails still shows up
        // in sent. Setting link_up to false lets a test play a broken connection.
        o.send_hook = [this](const QJsonObject& r) {
            sent << QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
            return link_up;
        };
        app = std::make_unique<App>(o, [](App& a) { return std::make_unique<MainShell>(a); });
        app->me.nick = app->me.main = "LT하늘";
        app->me.verified = true;
    }
    // The animation switch outlives the fixture, so it is put back for whatever test runs next.
    void TearDown() override { set_anim_instant(false); }
    // Opening the window shows the home page, which sends requests of its own. They are dropped
    // here so that take() reports only what the test causes. It returns void because ASSERT_TRUE
    // can only be used in a void function.
    void open() {
        open_main(*app);
        mv = main_view(*app);
        ASSERT_TRUE(mv);
        sent.clear();
    }
    // Emptying the list makes each call cover just the time since the previous one. An empty
    // string means that nothing was sent.
    QString take() {
        const QString s = sent.join(' ');
        sent.clear();
        return s;
    }
    std::unique_ptr<App> app;
    // Borrowed from the hub and null until it is fetched. It has to be fetched again whenever app
    // is rebuilt, which Shots does by calling open() on each turn.
    MainView* mv = nullptr;
    QStringList sent;
    bool link_up = true;
};

}  // namespace

// Calls open_main directly because open() would throw away the very requests checked here.
TEST_F(RoutingTest, FirstHomeAsksForWhatIsNotStoredThenRedrawsQuietly) {
    open_main(*app);
    mv = main_view(*app);
    EXPECT_EQ(take(), R"({"do":"profile","nick":"LT하늘"} {"do":"discord_me"})");
    EXPECT_TRUE(mv->logo_lit());
    EXPECT_EQ(mv->state_word(), "다시 붙는 중");  // the link is not live: never "접속됨"
    EXPECT_TRUE(mv->page()->findChild<QWidget*>("profile_loading"));
    app->profile_state().my_profile = QJsonObject{{"nick", "LT하늘"}};
    app->discord_state().discord = QJsonObject{{"linked", false}};
    // The forced form asks only for what is missing: with the profile and the discord answer both
    // stored it sends nothing. The plain call below asks for both again, stored or not.
    app->show_page("home", true);
    EXPECT_EQ(take(), "");
    app->show_page("home");
    EXPECT_EQ(take(), R"({"do":"profile","nick":"LT하늘"} {"do":"discord_me"})");
}

// The same second click has two meanings. On friends, a top bar page, it goes back home; on guild
// and trade, which are menu pages, it stays and asks again.
TEST_F(RoutingTest, RepeatedClicksGoHomeFromTopBarPagesAndReloadMenuPages) {
    open();
    app->show_page("friends");
    EXPECT_EQ(take(), R"({"do":"friends"})");
    EXPECT_TRUE(mv->friend_btn()->strong());
    EXPECT_FALSE(mv->slider_shown());
    app->show_page("friends");
    EXPECT_EQ(app->shell_state().page, "home");
    EXPECT_EQ(take(), R"({"do":"profile","nick":"LT하늘"} {"do":"discord_me"})");
    EXPECT_FALSE(mv->friend_btn()->strong());

    app->show_page("guild");
    EXPECT_EQ(take(), R"({"do":"guild"})");
    // Kept only to compare addresses: a reload has to put a different widget in place, not refill
    // this one.
    QWidget* first = mv->page();
    app->show_page("guild");
    EXPECT_EQ(app->shell_state().page, "guild");
    EXPECT_EQ(take(), R"({"do":"guild"})");
    EXPECT_NE(mv->page(), first);  // rebuilt
    EXPECT_TRUE(mv->menu_state("guild")->on);

    // The wish page lights the auction row of the menu.
    app->show_page("wish");
    EXPECT_TRUE(mv->menu_state("auction")->on);
    app->show_page("trade");
    // Drops the requests of the first visit, so that the check below can only be met by the second
    // click.
    take();
    app->show_page("trade");
    EXPECT_EQ(app->shell_state().page, "trade");
    EXPECT_NE(take(), "");
}

TEST_F(RoutingTest, SwitchClearsLiveHandlesAndPageState) {
    open();
    // One stack widget fills the four handles below. The switch may therefore only forget it;
    // deleting it would be an error.
    QWidget keep;
    app->chat_state().chat_view = &keep;
    app->gchat_state().gchat_view = &keep;
    app->auc_state().auc_view = &keep;
    app->horn_state().horn_view = &keep;
    app->profile_state().home_edit = true;
    app->party_state().party_gone = QPair<QString, QString>{"a", "b"};
    // Written straight into the state, so that the next call leaves the party page without that
    // page ever being built or sending anything.
    app->shell_state().page = "party";
    app->show_page("info");
    EXPECT_EQ(take(), R"({"do":"ping"})");  // the info page's connection word
    // Joined with "or", so one handle left behind is enough to fail the check.
    EXPECT_FALSE(app->chat_state().chat_view || app->gchat_state().gchat_view || app->auc_state().auc_view ||
                 app->horn_state().horn_view);
    EXPECT_FALSE(app->profile_state().home_edit);
    EXPECT_FALSE(app->party_state().party_gone);

    // The chat page clears the current channel only; the row keeps its dot for the other.
    app->chat_state().chat_new = {"전체", "류트"};
    // The dot is lit by hand because chat_new was filled directly and no message event arrived to
    // do it.
    mv->set_menu("chat", std::nullopt, true);
    app->show_page("chat");
    // Of the two channels marked as new, "전체" is the one the page opens on and is removed. "류트"
    // remains, so the set is not empty and the dot stays lit.
    EXPECT_EQ(app->chat_state().chat_new, QSet<QString>{"류트"});
    EXPECT_TRUE(mv->menu_state("chat")->dot);
    // The horn page picks the user's own server and asks for it once.
    app->show_page("horn");
    EXPECT_EQ(app->horn_state().horn_srv, "류트");
    EXPECT_EQ(take(), R"({"do":"horns","srv":"류트"})");
    // A forced redraw must not repeat the request, although no answer has arrived yet.
    app->show_page("horn", true);
    EXPECT_EQ(take(), "");
}

TEST_F(RoutingTest, DeleteAllNotes) {
    open();
    int asked = 0;
    // Replaces the question window with one that says yes. The text it expects names two received
    // notes, so a call made with an empty box would fail here as well as in the count.
    app->hooks.ask.replace([&](App&, const QString& title, const QString& text, const QString&) {
        ++asked;
        EXPECT_EQ(title, "전체 삭제");
        EXPECT_EQ(text, "받은 쪽지 2개를 모두 지울까요?");
        return true;
    });
    app->people_state().inbox_box = "out";
    delete_all_notes(*app);  // nothing loaded
    EXPECT_EQ(mv->notice_text(), "지울 보낸 쪽지가 없습니다.");
    EXPECT_FALSE(mv->notice_ok());
    // A box that was not loaded and a box that is loaded but empty are different states. Both must
    // end before the question and before any request.
    app->people_state().notes["out"] = QJsonArray{};
    delete_all_notes(*app);  // loaded but empty
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(take(), "");

    app->people_state().inbox_box = "in";
    app->people_state().notes["in"] = QJsonArray{QJsonObject{{"id", 1}}, QJsonObject{{"id", 2}}};
    app->people_state().inbox_sel = QJsonObject{{"id", 1}};
    // With the link down the question is still asked and the request still reaches the hook, but
    // the hook returns false. The selected note must then stay selected, since nothing was
    // deleted.
    link_up = false;
    delete_all_notes(*app);
    EXPECT_EQ(mv->notice_text(), "연결이 끊겨 있습니다.");
    EXPECT_TRUE(app->people_state().inbox_sel);
    link_up = true;
    delete_all_notes(*app);
    EXPECT_FALSE(app->people_state().inbox_sel);
    EXPECT_EQ(asked, 2);
    // Two requests, because the refused attempt was recorded as well as the one that went through.
    EXPECT_EQ(take(), R"({"box":"in","do":"note_del_all"} {"box":"in","do":"note_del_all"})");
}

// Three conditions decide whether a request goes out: the box is the received one, the note is
// unread, and it was picked. The last two picks each break one of the first two.
TEST_F(RoutingTest, PickNoteMarksOnlyUnreadReceivedNotes) {
    open();
    app->people_state().notes["in"] = QJsonArray{QJsonObject{{"id", 5}, {"read", false}}};
    pick_note(*app, QJsonObject{{"id", 5}, {"read", false}});
    EXPECT_EQ(take(), R"({"do":"note_read","id":5})");
    // The stored copy is marked as read right away, without waiting for an answer from the
    // service.
    EXPECT_TRUE(app->people_state().notes["in"]->at(0).toObject().value("read").toBool());
    pick_note(*app, QJsonObject{{"id", 5}, {"read", true}});
    app->people_state().inbox_box = "out";
    pick_note(*app, QJsonObject{{"id", 6}, {"read", false}});
    EXPECT_EQ(take(), "");
    // open() left the hub on home, so it is the picking that brought up the inbox page.
    EXPECT_EQ(app->shell_state().page, "inbox");
}

// A menu ignores close_menu for a short time after its birth, so the click that opened it does not
// also close it. At an age of 0.2 it survives and at 0.31 it closes, so the limit lies between the
// two.
TEST_F(RoutingTest, NicknameMenuSurvivesItsOwnClickButNotASwitch) {
    open();
    double now = 100;
    // The clock reads a local variable, so the real one has to be put back at the end of the test,
    // before that variable goes out of scope.
    set_menu_clock([&] { return now; });
    auto make_menu = [&] {
        auto* w = new QWidget;
        // The birth time must come from the same clock that close_menu reads, or the age would be
        // meaningless.
        w->setProperty("born", now);
        app->shell_state().menu = w;
        return QPointer<QWidget>(w);
    };
    auto m = make_menu();
    now += 0.2;
    close_menu(*app);
    EXPECT_TRUE(app->shell_state().menu);
    now += 0.11;
    close_menu(*app);
    EXPECT_FALSE(app->shell_state().menu);
    make_menu();
    app->show_page("info");  // a switch closes it at once
    EXPECT_FALSE(app->shell_state().menu);
    // This menu has an age of zero, so close_menu would spare it. Moving the window must close it
    // regardless, just as the page switch above did.
    make_menu();
    main_moved(*app);
    EXPECT_FALSE(app->shell_state().menu);
    set_menu_clock([] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; });
}

TEST_F(RoutingTest, OnlineListClosesOnClicksButNotOnItsButton) {
    open();
    // A plain tool window takes the place of the real list. The root window is its parent and so
    // owns it.
    app->hooks.open_online.replace([](App& a) { return new QWidget(a.root.get(), Qt::Tool); });
    toggle_online(*app);
    ASSERT_TRUE(app->shell_state().popup);
    // A press on the button is left to the button's own toggle. If the press closed the list
    // first, the toggle that follows would open it again.
    click_main(*app, mv->online_btn());
    EXPECT_TRUE(app->shell_state().popup);
    toggle_online(*app);  // the button's own press closes it once
    EXPECT_FALSE(app->shell_state().popup);
    toggle_online(*app);
    click_main(*app, mv->page());
    EXPECT_FALSE(app->shell_state().popup);
}

// The fake platform has two windows: number 10 belongs to this process and number 20 to process
// 4242. Changing the foreground number is all it takes to play a switch to another program.
TEST_F(RoutingTest, AnotherProgramInFrontClosesThePanels) {
    FakePlatformScope fake;
    fake->windows = true;
    fake->foreground = 10;
    fake->processes[10] = QCoreApplication::applicationPid();
    fake->processes[20] = 4242;
    open();
    app->shell_state().popup = new QWidget;
    watch_front(*app);
    // Gives the watch time to run while this program is in front, so that a watch which closes the
    // panels regardless would be caught.
    test::spin(600);
    EXPECT_TRUE(app->shell_state().popup);  // this program is in front
    fake->foreground = 20;
    // No call into the hub follows the change of foreground. The watch has to notice it by itself
    // while the event loop runs, within the limit of 400.
    EXPECT_TRUE(test::wait_until([&] { return !app->shell_state().popup; }, 400));
}

TEST_F(RoutingTest, WheelGoesToTheScrollAreaUnderThePointerOnly) {
    open();
    // The lookup works with screen positions, so the window has to be on screen first.
    app->root->show();
    // The top bar is inside no scroll area.
    const QPoint over_top = mv->top_bar()->mapToGlobal(QPoint(300, 20));
    EXPECT_FALSE(wheel(*app, over_top, -120));
    auto* scroll = mv->page()->findChild<Scroller*>("home_scroll");
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(wheel(*app, scroll->mapToGlobal(QPoint(10, 10)), -120));
}

TEST_F(RoutingTest, APageDescriptorDrivesShowPageAndItsRedrawKeepsTheTyping) {
    // The calendar's own builder steps aside for the test's.
    app->pages.find("cal")->build = nullptr;
    app->pages.find("cal")->redraw = nullptr;
    QStringList order;
    // The exclamation mark records the force flag, so the order list shows which kind of call ran
    // the step.
    app->pages.side("cal", [&](App&, bool force) { order << QString("side") + (force ? "!" : ""); });
    // This step joins the calendar's own request step and does not replace it, which is why two
    // requests are expected below.
    app->pages.requests("cal", [&](App& a, bool) {
        order << "requests";
        a.send({{"do", "cal_extra"}});
    });
    // Only the builder creates the line edit. If it can still be found after a redraw, the page
    // widget was kept.
    app->pages.build(
        "cal",
        [&](App&, QWidget* page) {
            order << "build";
            auto* typed = new QLineEdit(page);
            typed->setObjectName("typed");
            typed->setText("길드 보스");
        },
        [&](App&, QWidget*) { order << "redraw"; });
    open();
    // A fixed month keeps the expected request independent of today's date.
    app->cal_state().cal_ym = "2026-10";
    app->show_page("cal");
    EXPECT_EQ(order, (QStringList{"side", "requests", "build"}));
    // The page's own entry request comes before the test's.
    EXPECT_EQ(take(), R"({"do":"cal_month","ym":"2026-10"} {"do":"cal_extra"})");

    order.clear();
    // The side and request steps run on a redraw too; only the last step changes, from build to
    // redraw.
    app->show_page("cal", true);  // a forced redraw of the shown page: in place
    EXPECT_EQ(order, (QStringList{"side!", "requests", "redraw"}));
    auto* typed = mv->page()->findChild<QLineEdit*>("typed");
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->text(), "길드 보스");

    order.clear();
    app->show_page("home");
    app->show_page("cal", true);  // arriving forced is a fresh build
    EXPECT_EQ(order, (QStringList{"side!", "requests", "build"}));
}

// A burst of list events in one poll pass rebuilds the page they feed once, at the pass's end,
// from what the last of them stored; the same event outside a pass rebuilds at once.
TEST_F(RoutingTest, ABurstRebuildsTheShownPageOncePerPollPass) {
    // Pairs a page with an event that feeds it. The number passed in changes the payload, so no
    // two events of a burst are equal.
    struct Kind {
        const char* page;
        std::function<QJsonObject(int)> event;
    };
    const QJsonObject line{
        {"id", 1}, {"ch", "전체"}, {"from", "WF달빛"}, {"text", "안녕"}, {"at", 1800000000}};
    // The order matters: the end of the test takes the chat entry as kinds[3].
    const Kind kinds[] = {
        {"friends",
         [](int i) {
             return QJsonObject{{"ev", "friends"},
                                {"friends", QJsonArray{QJsonObject{{"nick", QString("LT친구%1").arg(i)}}}},
                                {"incoming", QJsonArray{}},
                                {"outgoing", QJsonArray{}},
                                {"blocked", QJsonArray{}}};
         }},
        {"inbox",
         [](int i) {
             return QJsonObject{{"ev", "notes"}, {"box", "in"}, {"list", QJsonArray{QJsonObject{{"id", i}}}}};
         }},
        {"cal",
         [](int i) {
             return QJsonObject{{"ev", "cal"}, {"ym", "2026-10"}, {"mine", QJsonArray{i}}};
         }},
        {"chat",
         [line](int i) {
             QJsonObject l = line;
             l["id"] = i;
             return QJsonObject{{"ev", "chat_hist"}, {"ch", "전체"}, {"list", QJsonArray{l}}};
         }},
    };
    open();
    // The month and the box must match those in the events below, so that the events concern what
    // the page is showing.
    app->cal_state().cal_ym = "2026-10";
    app->people_state().inbox_box = "in";
    int builds = 0;
    // The side step runs on a redraw as well as on a fresh build, so counting it there counts both
    // kinds.
    for (const Kind& k : kinds) app->pages.side(k.page, [&builds](App&, bool) { ++builds; });
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.page);
        app->show_page(k.page);
        // Showing the page ran the side step once already, so the count starts again after it.
        builds = 0;
        // Queued events do nothing until poll() takes them. Fifty of them must cost one rebuild,
        // while the direct on_event call further down adds a second at once.
        for (int i = 1; i <= 50; ++i) app->q.put("event", {k.event(i)});
        app->poll();
        EXPECT_EQ(builds, 1);
        EXPECT_EQ(app->shell_state().page, k.page);
        app->on_event(k.event(51));  // outside a pass
        EXPECT_EQ(builds, 2);
        app->show_page("home");
    }
    // The chat page keeps what is being typed through the pass's one rebuild.
    app->show_page("chat");
    ASSERT_TRUE(chat_panel(*app) && chat_panel(*app)->entry);
    chat_panel(*app)->entry->set_value("쓰던 말");
    for (int i = 1; i <= 5; ++i) app->q.put("event", {kinds[3].event(i)});
    app->poll();
    // The panel is looked up again because the rebuild may have replaced it together with its
    // entry.
    ASSERT_TRUE(chat_panel(*app) && chat_panel(*app)->entry);
    EXPECT_EQ(chat_panel(*app)->entry->value(), "쓰던 말");
}

TEST_F(RoutingTest, AnEmptyStepIsSkipped) {
    open();
    app->cal_state().cal_ym = "2026-10";
    // An empty std::function throws std::bad_function_call when it is called. The two calls here
    // go through the registry; the two push_back calls below put empty steps into the descriptor's
    // own lists, past the registry.
    app->pages.side("cal", {});
    app->pages.requests("cal", {});
    // Held by the descriptor itself, not only refused by the registry.
    app->pages.find("cal")->side.push_back({});
    app->pages.find("cal")->requests.push_back({});
    EXPECT_NO_THROW(app->show_page("cal"));
    EXPECT_EQ(app->shell_state().page, "cal");
    // The page's own request still goes out, so skipping an empty step does not stop the steps
    // next to it.
    EXPECT_EQ(take(), R"({"do":"cal_month","ym":"2026-10"})");
}

// Pictures of the whole window in both themes: each must exist and wear its theme's colours.
// DORZAN_SHOT_DIR=/tmp/x ./test_page_routing --gtest_filter=*Shots* also saves them.
TEST_F(RoutingTest, Shots) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    set_anim_instant(false);
    for (const QString& theme : test::shot_themes()) {
        for (const bool admin : {false, true}) {
            SCOPED_TRACE((theme + (admin ? " admin" : " member")).toStdString());
            // The theme and palette are set before the hub is rebuilt, so that the new widgets
            // take their colours from them.
            theme_set_current(theme);
            palette_init();
            app.reset();
            SetUp();
            // SetUp has just made animations instant again. They are switched back off so that the
            // real slide and fades run.
            set_anim_instant(false);
            // The role, guild, counts and the rest are filled in before open(), so the first
            // drawing of the window already shows them.
            app->me.role = admin ? "admin" : "";
            app->guild_state().guild = QJsonObject{{"name", "달빛"}};
            app->discord_state().discord = QJsonObject{{"linked", admin}, {"name", "haneul"}};
            app->pending_online = 42;
            app->people_state().counts.requests = 3;
            app->people_state().counts.notes = 150;
            open();
            mv->set_menu("gchat", std::nullopt, true);
            if (admin) mv->set_menu("reports", std::nullopt, std::nullopt, 5);
            app->show_page(admin ? "guild" : "home");
            app->notice(admin ? "하지 못했습니다." : "저장했습니다.", !admin);
            ASSERT_TRUE(app->root && app->root->isVisible());
            test::spin(500);  // the slide and fade-ins, for the picture
            // A spot of bare page near its lower left corner, and of the top bar, once drawn.
            QImage shot;
            // Reads from the latest grab, so shot must be filled before it is called. The point is
            // given in the widget's own coordinates and mapped to the window's.
            auto colour_at = [&](QWidget* w, QPoint at) {
                return QColor(shot.pixel(w->mapTo(app->root.data(), at))).name();
            };
            // Grabs again until both spots have their theme colour. The last grab is the one that
            // gets saved, so the file shows the window as it was checked.
            const bool drawn = test::wait_until([&] {
                shot = app->root->grab().toImage();
                return colour_at(mv->page(), {6, mv->page()->height() - 6}) == QColor(MAIN_BG).name() &&
                       colour_at(mv->top_bar(), {2, 2}) == QColor(TOPBAR).name();
            });
            EXPECT_TRUE(drawn) << colour_at(mv->page(), {6, mv->page()->height() - 6}).toStdString() << " "
                               << colour_at(mv->top_bar(), {2, 2}).toStdString();
            if (!dir.isEmpty()) shot.save(dir + "/main_" + theme + (admin ? "_admin" : "_member") + ".png");
        }
    }
    // The theme is shared by the whole test program, so the later tests get "night" back.
    theme_set_current("night");
    palette_init();
}
