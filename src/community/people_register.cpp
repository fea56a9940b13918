// Registers the nickname menu, the online list, friends, blocking and notes with the hub: router branches,
// steps, pages and slots.
#include "community/friends.h"
#include "community/note_window.h"
#include "community/online_list.h"
#include "community/people_pages.h"
#include "community/people_state.h"
#include "hub/app.h"
#include "hub/features.h"
#include "shell/floating_menus.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/live_count.h"

namespace dorzan {

// Ties the people feature to the hub by handing over functions and lambdas; nothing is sent here.
// State such as the inbox box is read when a lambda runs, so it is the value of that moment.
void register_people(App& app) {
    app.events.on(QStringLiteral("friends"), got_friends);
    app.events.on(QStringLiteral("friend_changed"), got_friend_change);
    app.events.on(QStringLiteral("friend_req"), got_friend_change);
    app.events.on(QStringLiteral("counts"), counts_ask_notes);
    app.events.on(QStringLiteral("who"), online_who);
    app.results.on(QStringLiteral("note"), note_done);
    // The general failure and the successes below it keep their places at the end of the rows.
    app.results.on_failure(done_failure);
    // These nine actions share one success handler, while `note` has its own result handler above.
    app.results.on_success({"friend_add", "friend_accept", "friend_reject", "friend_cancel", "friend_remove",
                            "block", "unblock", "note_del", "note_del_all"},
                           friend_done);
    app.pages.add(QStringLiteral("friends"), QStringLiteral("친구"), PageMenu::top_bar, false);
    app.pages.ask(QStringLiteral("friends"), ask_on_open({{"do", "friends"}}));
    app.pages.add(QStringLiteral("inbox"), QStringLiteral("쪽지함"), PageMenu::top_bar, false);
    app.pages.ask(QStringLiteral("inbox"), [](App& a, bool force) {
        std::vector<QJsonObject> out;
        // With force set the request list stays empty and the page asks for nothing here;
        // otherwise it asks for the box last chosen, "in" at the start.
        if (!force) out.push_back({{"do", "notes"}, {"box", a.people_state().inbox_box}});
        return out;
    });
    app.pages.build(QStringLiteral("friends"), build_friends);
    app.pages.build(QStringLiteral("inbox"), build_inbox);
    app.hooks.open_note.set(open_note_window);
    app.hooks.notes_got.set(got_notes_box);
    app.hooks.note_window_count.set([](const App& a) { return live_count(a.people_state().note_windows); });
    app.hooks.friend_add.set(friend_add);
    app.hooks.block.set(block);
    app.hooks.down.add(DownStep::notes, notes_link_down);
    app.hooks.greet.add(GreetStep::friends, [](App& a) { a.send({{"do", "friends"}}); });
    // After a reconnect the notes are asked for again if the inbox is the page on show; otherwise
    // no request is sent here.
    app.hooks.reconnected.add(ReconnectedStep::inbox, [](App& a) {
        if (shown_page(a) == QLatin1String("inbox"))
            a.send({{"do", "notes"}, {"box", a.people_state().inbox_box}});
    });

    Hooks& h = app.hooks;
    h.open_online.set([](App& a) -> QWidget* {
        MainView* mv = main_view(a);
        // The list hangs under the main view's online button, so without a main view none is
        // opened and the caller gets null.
        return mv ? new OnlinePopup(a, mv->online_btn()) : nullptr;
    });
    h.online_follow.set([](App& a) {
        // The cast gives null when no panel is open or the panel is of another type, and the call
        // then does nothing. online_close relies on the same check.
        if (auto* list = qobject_cast<OnlinePopup*>(online_panel(a))) list->follow();
    });
    h.online_close.set([](App& a, const QString& from) {
        if (auto* list = qobject_cast<OnlinePopup*>(online_panel(a))) list->close(from);
    });
}

PeopleState& App::people_state() {
    return people_state_.get();
}

// Serves callers that hold a const App, such as the note window count above.
const PeopleState& App::people_state() const {
    return people_state_.get();
}

}  // namespace dorzan
