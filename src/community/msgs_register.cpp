// Registers conversations and one-to-one messages with the hub: router branches, steps, pages and slots.
#include "community/chats_page.h"
#include "community/conversations.h"
#include "hub/app.h"
#include "hub/features.h"
#include "shell/page_routing.h"

namespace dorzan {

void register_msgs(App& app) {
    app.events.on(QStringLiteral("msg"), got_msg);
    app.events.on(QStringLiteral("msg_ok"), got_msg_ok);
    app.events.on(QStringLiteral("msg_fail"), got_msg_fail);
    app.events.on(QStringLiteral("read"), got_read);
    app.events.on(QStringLiteral("status"), got_status);
    app.pages.build(QStringLiteral("chats"), build_chats);
    app.hooks.open_msg.set(open_msg_window);
    app.hooks.chat_badge.set([](App& a) { return chat_badge(a); });
}

}  // namespace dorzan
