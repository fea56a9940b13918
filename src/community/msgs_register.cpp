// Registers conversations and one-to-one messages with the hub: router branches, steps, pages and slots.
#include <QJsonArray>

#include "community/chats_page.h"
#include "community/conversations.h"
#include "community/msg_state.h"
#include "hub/app.h"
#include "hub/features.h"
#include "shell/page_routing.h"
#include "ui/live_count.h"

namespace dorzan {

void register_msgs(App& app) {
    // msg, msg_ok and msg_fail are separate events, so a sent message's outcome reaches the hub
    // apart from the send call itself.
    app.events.on(QStringLiteral("msg"), got_msg);
    app.events.on(QStringLiteral("msg_ok"), got_msg_ok);
    app.events.on(QStringLiteral("msg_fail"), got_msg_fail);
    app.events.on(QStringLiteral("read"), got_read);
    app.events.on(QStringLiteral("status"), got_status);
    app.pages.add(QStringLiteral("chats"), QStringLiteral("메시지"), PageMenu::top_bar, false);
    // The partners' online state; rooms ("#" and an id) are not asked.
    app.pages.ask(QStringLiteral("chats"), [](App& a, bool force) {
        std::vector<QJsonObject> out;
        // An empty list means nothing to ask, which is the case for a forced request or when there
        // are no conversations.
        if (force || a.msg_state().chats.isEmpty()) return out;
        QJsonArray nicks;
        for (const QString& k : a.msg_state().chats.keys())
            if (!k.startsWith('#')) nicks.append(k);
        // One request carries the nicks of all partners. With rooms only, the list is empty and
        // the request is still returned.
        out.push_back({{"do", "status"}, {"nicks", nicks}});
        return out;
    });
    app.pages.build(QStringLiteral("chats"), build_chats);
    app.hooks.open_msg.set(open_msg_window);
    app.hooks.chat_badge.set([](App& a) { return chat_badge(a); });
    app.hooks.msg_window_count.set([](const App& a) { return live_count(a.msg_state().msg_windows); });
}

MsgState& App::msg_state() {
    return msg_state_.get();
}

// Read-only access for code that holds a const App, such as the window count hook above.
const MsgState& App::msg_state() const {
    return msg_state_.get();
}

}  // namespace dorzan
