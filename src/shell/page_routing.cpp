#include "shell/page_routing.h"

#include <QJsonArray>
#include <QTimer>

#include "community/discord.h"
#include "community/friends.h"
#include "community/profiles.h"
#include "hub/app.h"
#include "shell/floating_menus.h"
#include "shell/home_page.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/shell_state.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/theme.h"

namespace dorzan {

PageBuilder page_builder(App& app, const QString& key) {
    const PageDesc* d = app.pages.find(key);
    if (d && d->build) return d->build;
    if (key == "home" || !d) return [](App& a, QWidget* page) { build_home(a, page); };
    const QString title = d->title.isEmpty() ? key : d->title;
    return [title](App&, QWidget* page) { page_head(page, title); };
}

MainView* main_view(const App& app) {
    return app.root ? app.root->findChild<MainView*>("main_view", Qt::FindDirectChildrenOnly) : nullptr;
}

void switch_page(App& app, const QString& key_in, bool force) {
    MainView* mv = main_view(app);
    if (!mv) return;
    const QString shown = app.shell_state().page;
    const QString key = page_after_click(app.pages, key_in, shown, force);
    const bool moved = key != shown;
    app.shell_state().page = key;
    // Every page's clears: live handles, popups, what the shown page leaves behind (its typing
    // kept). Each compares the page now chosen with its own; the flag says it was the one shown.
    for (const QString& k : app.pages.keys()) {
        const PageDesc* d = app.pages.find(k);
        const std::vector<PageStep> steps = d->leave;  // a copy: a step may register more
        for (const PageStep& step : steps)
            if (step) step(app, k == shown);
    }

    // Marking: people buttons, menu rows, marker, logo.
    mv->friend_btn()->set_strong(key == "friends");
    mv->inbox_btn()->set_strong(key == "inbox");
    mv->chat_btn()->set_strong(key == "chats");
    for (const auto& g : menu_groups())
        for (const auto& r : g.rows) mv->set_menu(r.key, menu_row_lit(r.key, key));
    for (const auto& r : staff_rows()) mv->set_menu(r.key, menu_row_lit(r.key, key));
    for (const auto& r : bottom_rows()) mv->set_menu(r.key, menu_row_lit(r.key, key));
    mv->menu_slide();
    mv->logo_on(key == "home");

    Hooks& h = app.hooks;
    if (h.item_away) h.item_away(app, false);
    close_menu(app, true);
    const PageDesc* desc = app.pages.find(key);
    const bool in_place = force && !moved && desc && desc->redraw;
    if (!in_place) mv->clear();
    if (h.icon_wait_prune) h.icon_wait_prune(app);
    if (moved) mv->slide_in();

    // The page's own steps, then its requests, then its builder. A copy: a step may register more.
    if (desc) {
        const PageDesc d = *desc;
        for (const PageStep& step : d.side)
            if (step) step(app, force);  // an empty step is skipped
        send_page_requests(app, key, force);
        if (in_place) return d.redraw(app, mv->page());
    }
    page_builder(app, key)(app, mv->page());
}

void register_page_steps(App& app) {
    PageRegistry& p = app.pages;
    p.add("home", {}, PageMenu::none);
    p.build("home", [](App& a, QWidget* page) { build_home(a, page); });
    p.ask("home", [](App& a, bool force) {
        std::vector<QJsonObject> out;
        if (!force || !my_profile(a)) out.push_back({{"do", "profile"}, {"nick", a.me.nick}});
        if (!force || !discord_record(a)) out.push_back({{"do", "discord_me"}});
        return out;
    });
    // Profile editing ends once home is left.
    p.leave("home", [](App& a, bool) {
        if (a.shell_state().page == "home") return;
        profile_edit_end(a);
        profile_form_shown(a, nullptr);
    });
}

QString link_state_word(const App& app) {
    switch (app.link.state()) {
        case LinkState::live:
            return "on";
        case LinkState::stopped:
            return "off";
        default:
            return "retry";
    }
}

void open_main(App& app) {
    if (main_view(app)) return;
    Hooks& h = app.hooks;
    QPointer<App> ap(&app);
    // Only a slot filled by now is called later.
    auto later = [ap](int ms, Slot<void(App&)> Hooks::*slot) {
        if (!(ap->hooks.*slot)) return;
        QTimer::singleShot(ms, ap.data(), [ap, slot] {
            if (ap && main_view(*ap)) (ap->hooks.*slot)(*ap);
        });
    };
    later(1500, &Hooks::notes_check);
    auto* mv = new MainView(app.root.get(), main_view_host(app));
    // A stop can arrive during the greeting's delay: show the link as it is, not as it was.
    mv->show_state(link_state_word(app));
    mv->show_me(app.me.nick, world_of(app.me.nick));
    mv->show_online(app.pending_online);
    mv->friend_btn()->set_badge(friend_requests_count(app));
    mv->inbox_btn()->set_badge(unread_notes_count(app));
    mv->chat_btn()->set_badge(h.chat_badge ? h.chat_badge(app) : 0);
    app.show_page("home", true);
    later(3000, &Hooks::fight_start);
    later(60000, &Hooks::upd_check);
    QWidget* root = app.root.get();
    install_input_filter(app);
    dark_title(root, TOPBAR, SILVER, LINE);
    root->show();
    root->raise();
    root->activateWindow();
    QPointer<QWidget> rp(root);
    QTimer::singleShot(50, root, [rp] {
        if (rp) dark_title(rp, TOPBAR, SILVER, LINE);
    });
}

const QString& shown_page(const App& app) {
    return app.shell_state().page;
}

}  // namespace dorzan
