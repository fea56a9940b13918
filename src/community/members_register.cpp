// Registers members and moderators with the hub: router branches, pages and the member query.
#include "community/member_state.h"
#include "community/members.h"
#include "hub/app.h"
#include "hub/features.h"
#include "shell/page_routing.h"

namespace dorzan {

void register_members(App& app) {
    app.events.on(QStringLiteral("members"), got_members);
    app.events.on(QStringLiteral("mods"), got_mods);
    app.results.on({"member_block", "member_memo", "member_delete"}, member_result);
    app.results.on(QStringLiteral("mod_set"), mod_set_result);
    app.pages.add(QStringLiteral("members"), QStringLiteral("가입자"), PageMenu::staff);
    // An unforced request goes through members_ask, and a forced one sends nothing from here.
    app.pages.requests(QStringLiteral("members"), [](App& a, bool force) {
        if (!force) members_ask(a);
    });
    app.pages.add(QStringLiteral("mods"), QStringLiteral("운영자 관리"), PageMenu::staff);
    // Unlike the member page, whose query is put together in members_ask, this page asks with one
    // fixed message. Its answer comes back as the "mods" event registered above.
    app.pages.ask(QStringLiteral("mods"), ask_on_open({{"do", "mods"}}));
    app.pages.build(QStringLiteral("members"), build_members);
    app.pages.build(QStringLiteral("mods"), build_mods);
}

// Gives the hub's one member state for changing; the const overload below serves callers that hold
// a const App.
MemberState& App::member_state() {
    return member_state_.get();
}

const MemberState& App::member_state() const {
    return member_state_.get();
}

}  // namespace dorzan
