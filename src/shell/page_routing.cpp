#include "shell/page_routing.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QTimer>

#include "hub/app.h"
#include "shell/floating_menus.h"
#include "shell/home_page.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/theme.h"

namespace dorzan {

namespace {

// The title a page draws while its own feature has no builder yet.
QString page_title(const QString& key) {
    if (key == "friends") return "친구";
    if (key == "inbox") return "쪽지함";
    if (key == "chats") return "메시지";
    if (key == "wish") return "장바구니";
    for (const auto& g : menu_groups())
        for (const auto& r : g.rows)
            if (r.key == key) return r.label;
    for (const auto& r : staff_rows())
        if (r.key == key) return r.label;
    for (const auto& r : bottom_rows())
        if (r.key == key) return r.label;
    return key;
}

void close_kw_pop(App& app) {
    if (!app.kw_pop) return;
    if (app.hooks.kw_pop_close) return app.hooks.kw_pop_close(app);
    QWidget* w = app.kw_pop.data();
    app.kw_pop.clear();
    w->hide();
    w->deleteLater();
}

}  // namespace

PageBuilder page_builder(App& app, const QString& key) {
    const PageDesc* d = app.pages.find(key);
    if (d && d->build) return d->build;
    if (key == "home" || !d) return [](App& a, QWidget* page) { build_home(a, page); };
    return [key](App&, QWidget* page) { page_head(page, page_title(key)); };
}

MainView* main_view(const App& app) {
    return app.root ? app.root->findChild<MainView*>("main_view", Qt::FindDirectChildrenOnly) : nullptr;
}

PageFacts page_facts(App& app) {
    PageFacts f;
    f.nick = app.me.nick;
    f.has_profile = app.my_profile.has_value();
    f.has_discord = app.discord.has_value();
    f.inbox_box = app.inbox_box;
    f.conversations = app.chats.keys();
    f.cal_ym = app.cal_ym;
    if (app.cal_data.contains(app.cal_ym))
        f.cal_data_ym = app.cal_ym;
    else if (!app.cal_data.isEmpty())
        f.cal_data_ym = app.cal_data.firstKey();
    f.fight_day = app.fight_day;
    f.rank_boss = app.rank_boss;
    f.rank_size = app.rank_size;
    const QString world = world_of(app.me.nick);
    const QString home_srv = HORN_SERVERS.contains(world) ? world : HORN_SERVERS.first();
    if (app.horn_srv.isEmpty()) app.horn_srv = home_srv;
    f.horn_srv = app.horn_srv;
    f.horn_asked = app.horn_asked.contains(app.horn_srv);
    f.metal_empty = app.metal_max.isEmpty();
    f.has_wish = app.wish_data.has_value();
    f.has_auc_names = app.auc_names.has_value();
    f.auc_names_age = QDateTime::currentMSecsSinceEpoch() / 1000.0 - app.auc_names_at;
    f.auc_names_ver = app.auc_names_ver;
    f.has_trade = app.trade.data.has_value();
    f.trade_filter = {{"kind", app.trade.kind},
                      {"srv", app.trade.srv.isEmpty() ? home_srv : app.trade.srv},
                      {"q", app.trade.q},
                      {"mine", app.trade.mine},
                      {"name", app.trade.name}};
    f.report_tab = app.report_tab;
    f.mem_opt = app.mem_opt;
    return f;
}

namespace {

// Sends one entry request; the megaphone, trade and member requests go through their features
// once those are registered, since they keep state of their own about what was asked.
void send_entry(App& app, const QJsonObject& r) {
    const QString kind = str(r, "do");
    Hooks& h = app.hooks;
    if (kind == "horns") {
        if (app.hooks.ask_horns) return app.hooks.ask_horns(app, str(r, "srv"));
        if (app.send(r)) app.horn_asked.insert(str(r, "srv"));
        return;
    }
    if (kind == "trade_list") {
        if (app.trade.srv.isEmpty()) app.trade.srv = str(r, "srv");
        if (h.trade_ask) return h.trade_ask(app);
    }
    if (kind == "members" && h.members_ask) return h.members_ask(app);
    if (kind == "guild_news") app.guild_news.reset();
    app.send(r);
}

}  // namespace

void switch_page(App& app, const QString& key_in, bool force) {
    MainView* mv = main_view(app);
    if (!mv) return;
    Hooks& h = app.hooks;
    if (app.page == "ask" && h.ask_keep) h.ask_keep(app);
    close_kw_pop(app);
    const QString key = page_after_click(key_in, app.page, force);
    if (app.page == "party" && key != "party") app.party_gone.reset();
    if (key != "home") {
        app.home_edit = false;
        app.home_form.clear();
    }
    const bool moved = key != app.page;
    app.page = key;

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

    app.gchat_view.clear();
    app.auc_view.clear();
    app.chat_view.clear();
    app.horn_view.clear();
    if (h.item_away) h.item_away(app, false);
    close_menu(app, true);
    if (key != "auction") {
        if (h.suggest_close) h.suggest_close(app);
        app.auc_focus = false;
    }
    const PageDesc* desc = app.pages.find(key);
    const bool in_place = force && !moved && desc && desc->redraw;
    if (!in_place) mv->clear();
    if (h.icon_wait_prune) h.icon_wait_prune(app);
    if (moved) mv->slide_in();

    // The page's own steps, then its requests, then its builder. A copy: a step may register more.
    if (desc) {
        const PageDesc d = *desc;
        // An empty step is skipped.
        for (const PageStep& step : d.side)
            if (step) step(app, force);
        for (const PageStep& step : d.requests)
            if (step) step(app, force);
        if (in_place) return d.redraw(app, mv->page());
    }
    page_builder(app, key)(app, mv->page());
}

void register_page_steps(App& app) {
    app.pages.build("home", [](App& a, QWidget* page) { build_home(a, page); });
    // The entry requests first, so a feature's own request steps follow them.
    for (const QString& key : app.pages.keys())
        app.pages.requests(key, [key](App& a, bool force) {
            for (const QJsonObject& r : page_requests(key, force, page_facts(a))) send_entry(a, r);
        });
    auto unmark = [](const QString& key, std::optional<int> count = std::nullopt) {
        return [key, count](App& a, bool) {
            if (MainView* mv = main_view(a)) mv->set_menu(key, std::nullopt, false, count);
        };
    };
    app.pages.side("chat", [](App& a, bool) {
        a.chat_new.remove(a.chat_ch);
        if (MainView* mv = main_view(a)) mv->set_menu("chat", std::nullopt, !a.chat_new.isEmpty());
    });
    for (const char* key : {"gchat", "guild", "guild_new"}) app.pages.side(key, unmark(key));
    app.pages.side("party", unmark("party", 0));
    app.pages.side("fight", [](App& a, bool) { a.fight_now_lbl.clear(); });
    app.pages.side("ask", [](App& a, bool force) {
        a.ask_text.clear();
        if (MainView* mv = main_view(a); mv && !force) mv->set_menu("ask", std::nullopt, false);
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
    mv->friend_btn()->set_badge(app.counts.requests);
    mv->inbox_btn()->set_badge(app.counts.notes);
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

// ---- friends and inbox

void set_friend_tab(App& app, const QString& tab) {
    app.friend_tab = tab;
    app.show_page("friends", true);
}

void set_inbox_box(App& app, const QString& box) {
    app.inbox_box = box;
    app.inbox_sel.reset();
    app.send({{"do", "notes"}, {"box", box}});
    app.show_page("inbox", true);
}

void pick_note(App& app, const QJsonObject& note) {
    QJsonObject sel = note;
    if (app.inbox_box == "in" && !truthy(note, "read")) {
        // Mark it read in place in the stored box.
        if (auto& box = app.notes["in"]; box) {
            for (int i = 0; i < box->size(); ++i) {
                QJsonObject n = box->at(i).toObject();
                if (n.value("id") == note.value("id")) {
                    n["read"] = true;
                    box->replace(i, n);
                }
            }
        }
        sel["read"] = true;
        app.send({{"do", "note_read"}, {"id", note.value("id")}});
    }
    app.inbox_sel = sel;
    app.show_page("inbox", true);
}

void delete_all_notes(App& app) {
    const QString box = app.inbox_box;
    const QString word = box == "out" ? "보낸 쪽지" : "받은 쪽지";
    const auto held = app.notes.value(box);
    if (!held || held->isEmpty()) {
        app.notice("지울 " + word + "가 없습니다.", false);
        return;
    }
    close_floating(app);
    const QString text = word + " " + QString::number(held->size()) + "개를 모두 지울까요?";
    Hooks& h = app.hooks;
    QPointer<App> ap(&app);
    const bool yes = h.ask && h.ask(app, "전체 삭제", text, "지운 쪽지는 되돌릴 수 없습니다.");
    if (!ap || !yes) return;
    if (!app.send({{"do", "note_del_all"}, {"box", box}})) {
        app.notice("연결이 끊겨 있습니다.", false);
        return;
    }
    app.inbox_sel.reset();
}

void delete_note(App& app, const QJsonObject& note) {
    app.send({{"do", "note_del"}, {"id", note.value("id")}, {"box", app.inbox_box}});
    app.inbox_sel.reset();
}

}  // namespace dorzan
