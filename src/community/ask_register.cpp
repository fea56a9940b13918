// Registers questions to the operators with the hub: router branches, pages and the draft keeper.
#include "community/ask.h"
#include "community/ask_state.h"
#include "community/staff_tools.h"
#include "hub/app.h"
#include "hub/features.h"
#include "shell/page_routing.h"

namespace dorzan {

void register_ask(App& app) {
    app.events.on(QStringLiteral("ask_mine"), got_ask_mine);
    app.events.on(QStringLiteral("ask_wait"), got_ask_wait);
    app.events.on(QStringLiteral("ask_count"), got_ask_count);
    app.events.on(QStringLiteral("ask_reply"), got_ask_reply);
    app.results.on(QStringLiteral("ask_send"), ask_send_result);
    app.results.on(QStringLiteral("ask_reply"), ask_reply_result);
    app.pages.add(QStringLiteral("ask"), QStringLiteral("문의하기"), PageMenu::bottom);
    app.pages.ask(QStringLiteral("ask"), ask_on_open({{"do", "ask_mine"}}));
    // The question box is built again; opened by the user, the row's dot is cleared.
    app.pages.side(QStringLiteral("ask"), [](App& a, bool force) {
        a.ask_state().ask_text.clear();
        if (!force) menu_mark(a, QStringLiteral("ask"), false);
    });
    // The typed question is kept whenever the page is left or redrawn.
    app.pages.leave(QStringLiteral("ask"), [](App& a, bool shown) {
        if (shown) ask_keep(a);
    });
    app.pages.add(QStringLiteral("ask_wait"), QStringLiteral("문의 처리"), PageMenu::staff);
    app.pages.ask(QStringLiteral("ask_wait"), ask_on_open({{"do", "ask_wait"}}));
    app.pages.build(QStringLiteral("ask"), build_ask);
    app.pages.build(QStringLiteral("ask_wait"), build_ask_wait);
    app.pages.side(QStringLiteral("home"), [](App& a, bool) {
        if (a.ask_state().ask_wait_n)
            menu_mark(a, QStringLiteral("ask_wait"), std::nullopt, a.ask_state().ask_wait_n);
    });
}

AskState& App::ask_state() {
    return ask_state_.get();
}

const AskState& App::ask_state() const {
    return ask_state_.get();
}

}  // namespace dorzan
