// Registers own characters and account deletion with the hub: router branches and the menu slot.
#include "community/profiles.h"
#include "hub/app.h"
#include "hub/features.h"
#include "shell/account_delete.h"
#include "shell/alt_window.h"
#include "shell/chars_state.h"
#include "shell/own_chars.h"
#include "shell/page_routing.h"
#include "shell/shell_state.h"
#include "ui/json_util.h"
#include "ui/texts.h"

namespace dorzan {

namespace {

// The event carries the whole list, which replaces the old one. Home is redrawn only while the
// profile is being edited there; other pages keep their contents.
void got_alts(App& app, const QJsonObject& ev) {
    app.shell_state().alts = list(ev, "list");
    if (app.shell_state().page == QLatin1String("home") && profile_editing(app)) app.show_page("home", true);
}

void got_char(App& app, const QJsonObject& ev) {
    const QString nick = str(ev, "nick");
    // An event without a name or for the character already in use must not cause a reconnect.
    if (nick.isEmpty() || nick == app.me.nick) return;
    app.notice(bare(nick) + QStringLiteral(" 캐릭터로 바꾸는 중…"));
    // Set before reconnect, so that code run by the reconnect can already tell a character switch
    // from an ordinary new connection. The stored nickname is left unchanged here.
    app.shell_state().char_switch = true;
    app.reconnect();
}

void to_alt_window(App& app, const QJsonObject& ev) {
    // The handle is empty once the window has gone; the cast then gives null and the event is
    // dropped.
    if (auto* w = qobject_cast<AltWindow*>(app.shell_state().alt_window.data())) w->got(ev);
}

void got_alt_added(App& app, const QJsonObject& ev) {
    // The notice comes first and needs no window, so a registration is still reported after the
    // window was closed.
    app.notice(bare(str(ev, "nick")) + QStringLiteral(" 을(를) 부계정으로 등록했습니다."));
    to_alt_window(app, ev);
}

}  // namespace

void register_own_chars(App& app) {
    app.events.on("alts", got_alts);
    app.events.on("char", got_char);
    app.events.on("alt_word", to_alt_window);
    app.events.on("alt_fail", to_alt_window);
    app.events.on("alt_added", got_alt_added);
    app.results.on("account_delete", account_delete_done);
    // The hook has a point to give each time, so the default position of char_menu isn't used on
    // this path.
    app.hooks.char_menu.set([](App& a, QPoint at) { char_menu(a, at); });
}

CharsState& App::chars_state() {
    return chars_state_.get();
}

const CharsState& App::chars_state() const {
    return chars_state_.get();
}

}  // namespace dorzan
