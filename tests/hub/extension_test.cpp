// The hub's extension points: the rule for a kind registered twice, the step lists and the
// screenshot address.
#include <gtest/gtest.h>

#include <stdexcept>

#include "hub/app.h"
#include "hub/hooks.h"
#include "hub/routers.h"
#include "hub/slot.h"
#include "market/horn_state.h"
#include "rec_shell.h"
#include "shell/shell_state.h"
#include "support/qt_test_util.h"
#include "ui/medal_state.h"
#include "ui/medals.h"

using namespace dorzan;

namespace {

// An App that does not start by itself, with both of its outer sides replaced: requests end in
// `sent` and calls on the shell are recorded. Events can then be fed in by hand and their effects
// read back directly.
class Extensions : public ::testing::Test {
  protected:
    void SetUp() override {
        AppOptions o;
        o.autostart = false;
        // Keeps only the request's `do` name, in sending order, and answers true each time, so no
        // test here sees a failed send.
        o.send_hook = [this](const QJsonObject& r) {
            sent << r.value("do").toString();
            return true;
        };
        // The app takes ownership of the shell, and the raw pointer kept here is for looking at
        // it. It is valid only while the app lives.
        app = std::make_unique<App>(o, [this](App&) {
            auto s = std::make_unique<test::RecShell>();
            shell = s.get();
            return s;
        });
    }
    test::RecShell* shell = nullptr;
    std::unique_ptr<App> app;
    QStringList sent;
};

const QJsonObject VERIFIED{{"ok", true}, {"char", "LT하늘"}, {"nick", "LT하늘"}, {"verified", true}};

}  // namespace

// Tries each way of registering against an app whose hub and features have already made their own
// claims. A clash must throw logic_error at registration.
TEST_F(Extensions, ASecondRegistrationIsAClashUnlessTheKindIsShared) {
    EventBranch noop = [](App&, const QJsonObject&) {};
    struct Case {
        const char* what;
        // The registrations to try. One call is enough where the app already holds the claim;
        // kinds nobody holds, such as "x_kind", are registered twice in the row itself.
        std::function<void()> twice;
        bool clash;
    };
    // All rows run in order on the same app, and what one registers stays for the next. New rows
    // need names that no earlier row has used, unless the clash with it is intended.
    const Case cases[] = {
        {"shared kind", [&] { app->events.on("who", noop), app->events.on("who", noop); }, false},
        {"hub's shared kind", [&] { app->events.on("crowns", noop); }, false},
        {"private kind", [&] { app->events.on("x_kind", noop), app->events.on("x_kind", noop); }, true},
        {"hub's private kind", [&] { app->events.on("me", noop); }, true},
        {"result kind a feature claimed", [&] { app->results.on("note", noop); }, true},
        {"one of a claim's kinds",
         [&] {
             // "x_done" is free but "trade_del" is claimed, and one taken kind in the list is
             // enough to refuse the call.
             app->results.on({"x_done", "trade_del"}, noop);
         },
         true},
        {"result prefix a feature claimed", [&] { app->results.on_prefix("guild", noop); }, true},
        {"result prefix twice",
         [&] { app->results.on_prefix("x_", noop), app->results.on_prefix("x_", noop); }, true},
        {"a longer prefix", [&] { app->results.on_prefix("guild_x_", noop); }, false},
        {"a kind under a prefix", [&] { app->results.on("party_x", noop); }, false},
        {"a kind equal to a prefix", [&] { app->results.on("party", noop); }, false},
        {"a reason row a feature claimed", [&] { app->results.on_any_ok("room_make", "some_skipped", noop); },
         true},
        {"a row whatever the reason", [&] { app->results.on_any_ok("room_make", "", noop); }, false},
        {"the general failure", [&] { app->results.on_failure(noop); }, true},
        {"a success a feature claimed", [&] { app->results.on_success({"block"}, noop); }, true},
        {"page builder", [&] { app->pages.build("home", [](App&, QWidget*) {}); }, true},
        {"unknown page", [&] { app->pages.side("nowhere", [](App&, bool) {}); }, true},
        {"page steps", [&] { app->pages.side("cal", {}), app->pages.requests("cal", {}); }, false},
        {"page registered twice", [&] { app->pages.add("cal", "달력", PageMenu::menu); }, true},
        {"page requests twice",
         [&] {
             // The guild page already has its requests, so a second set clashes. The calendar row
             // above differs in that it passes empty steps.
             app->pages.ask("guild", ask_on_open({{"do", "guild"}}));
         },
         true},
        {"slot a feature filled", [&] { app->hooks.open_msg.set([](App&, const QString&) {}); }, true},
        {"step at a taken rank", [&] { app->hooks.quit.add(QuitStep::tray, [](App&) {}); }, true},
        {"test double of a slot", [&] { app->hooks.open_msg.replace([](App&, const QString&) {}); }, false},
        {"test double of a step", [&] { app->hooks.quit.replace(QuitStep::tray, [](App&) {}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.clash)
            EXPECT_THROW(c.twice(), std::logic_error);
        else
            EXPECT_NO_THROW(c.twice());
    }
}

TEST_F(Extensions, SharedKindsRunEveryHandlerInRegistrationOrder) {
    QStringList order;
    // Reads the state the hub's handler writes, which makes the order visible: had this run first,
    // the new name would be missing from the text. The hub's handler counts as the first, hence
    // "second" here.
    app->events.on("crowns", [&](App& a, const QJsonObject&) {
        order << "second:" + a.medal_state().crowns.keys().join(',');
    });
    app->events.on("crowns", [&](App&, const QJsonObject&) { order << "third"; });
    // Handlers run inside this call, so the order can be compared right after it.
    app->on_event({{"ev", "crowns"}, {"map", QJsonObject{{"LT하늘", QJsonArray{}}}}});
    // The hub's own handler stored the map before the features' ran.
    EXPECT_EQ(order, (QStringList{"second:LT하늘", "third"}));
}

TEST_F(Extensions, ASlotIsFilledOnceAndAnswersEmptyWhileUnfilled) {
    Slot<int(App&, int)> twice{"twice"};
    EXPECT_FALSE(twice);
    EXPECT_EQ(twice(*app, 4), 0);  // the safe default: a diagnostic line and an empty answer
    twice.set([](App&, int n) { return n * 2; });
    // The refused function would return 4 for 4, while the kept one returns 8, so the next check
    // shows which of the two the slot holds.
    EXPECT_THROW(twice.set([](App&, int n) { return n; }), std::logic_error);
    EXPECT_EQ(twice(*app, 4), 8);  // the first assignment stays

    Slot<bool(App&)> ask{"ask"};
    EXPECT_FALSE(ask(*app));  // an unanswered question counts as no
    // A step list is keyed by its own rank type, so a local enum is enough to try it without
    // touching the app's lists.
    enum class Rank { a, b };
    StepList<Rank> steps{"steps"};
    steps.add(Rank::a, [](App&) {});
    EXPECT_THROW(steps.add(Rank::a, [](App&) {}), std::logic_error);
    EXPECT_NO_THROW(steps.add(Rank::b, {}));  // an empty step is not added
    EXPECT_FALSE(steps.has(Rank::b));
}

TEST_F(Extensions, StepListsRunAtTheirMomentByRank) {
    QStringList order;
    // Makes a step that writes its name into `order` when run. The name is copied as a pointer,
    // which is fine for the string literals passed here.
    auto step = [&order](const char* name) { return [&order, name](App&) { order << name; }; };
    // Added out of rank order: they run by rank.
    app->hooks.greeted.replace(GreetedStep::fight_unsent, step("greet2"));
    // This rank comes before fight_unsent, so "greet1" must be written first although it is put in
    // second. `replace` is used because `add` throws at a rank a feature already holds.
    app->hooks.greeted.replace(GreetedStep::price_history, step("greet1"));
    // Before the page is redrawn for the new character.
    app->hooks.switched.replace(SwitchStep::chat, [&](App&) {
        // The shell's log tells whether the home page was already redrawn when the step ran. If so
        // it writes "switch1 late", which fails the comparison below.
        order << (shell->calls.contains("page:home!") ? "switch1 late" : "switch1");
    });
    app->hooks.down.replace(DownStep::notes, step("down1"));
    shell->splash_on = false;
    shell->main_on = true;

    // Nothing is handled until poll() takes the note from the queue on this thread, so the checks
    // can follow it without waiting.
    app->q.put("hello", {VERIFIED});
    app->poll();
    // No "switch1" yet: a greeting without char_switch set does not run the switch steps.
    EXPECT_EQ(order, (QStringList{"greet1", "greet2"}));
    // After the greeting's own requests: a step may resend what failed meanwhile.
    EXPECT_EQ(sent.first(), "friends");

    order.clear();
    // The log must be empty before the second greeting, or a redraw left from the first would make
    // the switch step report itself late.
    shell->calls.clear();
    // Has to be set before the poll, since it is what makes the next greeting count as a change of
    // character.
    app->shell_state().char_switch = true;
    app->q.put("hello", {VERIFIED});
    app->poll();
    EXPECT_EQ(order, (QStringList{"switch1", "greet1", "greet2"}));
    // Proves that the redraw did happen. Without it the switch step would write "switch1" even if
    // the page were never drawn again.
    EXPECT_TRUE(shell->calls.contains("page:home!"));

    // A lost link, a refused greeting and a final stop all run the same list of down steps, once
    // for each note.
    for (const char* kind : {"down", "hello_fail", "stopped"}) {
        SCOPED_TRACE(kind);
        order.clear();
        app->q.put(kind, {QString(kind) == "stopped" ? "gone" : "busy"});
        app->poll();
        EXPECT_EQ(order, (QStringList{"down1"}));
    }
}

TEST_F(Extensions, AVerifiedGreetingSendsTheFeaturesRequestsInTheirFixedOrder) {
    app->horn_state().horn_alert.words = {"창"};  // never set: the own server is watched
    shell->splash_on = false;
    shell->main_on = true;
    // The open page decides what is asked for after the fixed greeting requests; for the inbox
    // that is "notes".
    app->shell_state().page = "inbox";
    app->q.put("hello", {VERIFIED});
    app->poll();
    const QStringList greeting{"friends",    "crowns",     "fight_mine", "app_info",
                               "horn_hides", "horn_words", "links",      "horns"};
    // Strictly more than the eight greeting requests, so that something is left for the page. It
    // asserts because the slices below make no sense on a shorter list.
    ASSERT_GT(sent.size(), greeting.size());
    // The first eight are compared with their order, while the page's own request may stand
    // anywhere after them.
    EXPECT_EQ(sent.mid(0, greeting.size()), greeting);
    // A reconnection on the inbox page asks for its box again, after the greeting's own requests.
    EXPECT_TRUE(sent.mid(greeting.size()).contains("notes"));
}

// The screenshot address is built from the socket address: wss becomes https and ws becomes http,
// the port stays, and the old path gives way to /guild_shots/ and the name. A name that is empty,
// is ".." or holds a slash or backslash gives an empty string, as does a server with another
// scheme.
TEST(GuildShotUrl, OneEncodedSegmentUnderTheServersWebAddress) {
    struct Case {
        const char* server;
        const char* name;
        const char* want;
    };
    // In "a b#?.png" the space, # and ? become %20, %23 and %3F; left as they are, # would begin a
    // fragment and ? a query. The Korean name is encoded byte by byte from its UTF-8 form, three
    // bytes for each syllable.
    const Case cases[] = {
        {"wss://dorzan.example/ws", "a.png", "https://dorzan.example/guild_shots/a.png"},
        {"wss://dorzan.example:8443/ws/", "a.png", "https://dorzan.example:8443/guild_shots/a.png"},
        {"ftp://dorzan.example", "a.png", ""},
        {"wss://dorzan.example", "a.png", "https://dorzan.example/guild_shots/a.png"},
        {"ws://127.0.0.1:7000/", "a b#?.png", "http://127.0.0.1:7000/guild_shots/a%20b%23%3F.png"},
        {"wss://dorzan.example", "길드.jpg", "https://dorzan.example/guild_shots/%EA%B8%B8%EB%93%9C.jpg"},
        {"wss://dorzan.example", "", ""},
        {"wss://dorzan.example", "../key", ""},
        {"wss://dorzan.example", "a/b.png", ""},
        {"wss://dorzan.example", "a\\b.png", ""},
        {"wss://dorzan.example", "..", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(guild_shot_url(QString::fromUtf8(c.server), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.want));
    }
}
