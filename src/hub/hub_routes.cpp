/*
 * Handles the hub's own service events, which register_hub_routes ties to their names. `me`
 * updates the stored user and then the main window, `done` goes to App, and `notes` is split
 * between patch notes and the inbox.
 */
#include "hub/app.h"
#include "hub/features.h"
#include "ui/json_util.h"
#include "ui/texts.h"

namespace dorzan {

namespace {

void got_me(App& app, const QJsonObject& ev) {
    // Read before apply_me_event overwrites it; the promotion and demotion notices depend on
    // comparing both roles.
    const QString old_role = app.me.role;
    const bool changed = apply_me_event(app.me, ev);
    Shell& sh = app.shell();
    if (!sh.main_exists()) return;
    sh.show_me(app.me.nick, world_of(app.me.nick));
    if (!changed) return;
    sh.show_admin(app.me);
    const QString mod = QStringLiteral("mod");
    if (app.me.role == mod && old_role != mod) {
        app.notice(QStringLiteral("운영자가 되었습니다. 왼쪽 [관리] 메뉴를 확인해 주세요."), true);
    } else if (old_role == mod && app.me.role != mod) {
        app.notice(QStringLiteral("운영자에서 해제되었습니다."), true);
        // Someone who loses the role while on one of these staff pages is moved to the home page.
        static const QStringList staff{"reports", "guild_new", "rank_wait", "ask_wait"};
        if (staff.contains(app.hooks.page_shown(app))) sh.show_page(QStringLiteral("home"), true);
    }
}

void got_notes(App& app, const QJsonObject& ev) {
    if (str(ev, "app") == QLatin1String("pc")) {
        app.hooks.notes_show(app, list(ev, "list"));
        return;
    }
    app.hooks.notes_got(app, ev);
}

}  // namespace

void register_hub_routes(App& app) {
    app.events.on(QStringLiteral("me"), got_me);
    app.events.on(QStringLiteral("done"), [](App& a, const QJsonObject& ev) { a.done(ev); });
    app.events.on(QStringLiteral("notes"), got_notes);
}

}  // namespace dorzan
