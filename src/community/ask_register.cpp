// Registers questions to the operators with the hub: router branches, pages and the draft keeper.
#include "community/ask.h"
#include "community/staff_kit.h"
#include "hub/app.h"
#include "hub/features.h"
#include "shell/page_routing.h"

namespace dorzan {

void register_ask(App& app) {
    app.events.on(QStringLiteral("ask_mine"), got_ask_mine);
    app.events.on(QStringLiteral("ask_wait"), got_ask_wait);
    app.events.on(QStringLiteral("ask_count"), got_ask_count);
    app.events.on(QStringLiteral("ask_reply"), got_ask_reply);
    app.results.set(DoneRow::ask_send, ask_send_result);
    app.results.set(DoneRow::ask_reply, ask_reply_result);
    app.pages.build(QStringLiteral("ask"), build_ask);
    app.pages.build(QStringLiteral("ask_wait"), build_ask_wait);
    app.hooks.ask_keep.set(ask_keep);
    app.pages.side(QStringLiteral("home"), [](App& a, bool) {
        if (a.ask_wait_n) menu_mark(a, QStringLiteral("ask_wait"), std::nullopt, a.ask_wait_n);
    });
}

}  // namespace dorzan
