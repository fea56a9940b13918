#pragma once
// Page switching of the main window, its opening, and the selection steps of the friends and inbox
// pages. show_page is the one way to change or redraw the shown page.
#include <QJsonObject>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <functional>

#include "hub/pages.h"
#include "shell/page_routing_table.h"

class QWidget;

namespace dorzan {

class App;
class MainView;

// Calls of the main window into features that live elsewhere. Each feature fills its own slots
// when it registers; an empty slot does nothing (a page without a builder draws its title only).
struct MainHooks {
    std::function<void(App&)> ask_keep;              // keep the typed question of the ask page
    std::function<void(App&)> kw_pop_close;          // the megaphone page's small popup
    std::function<void(App&, bool keep)> item_away;  // the item hover card
    std::function<void(App&)> suggest_close;         // the auction name suggestions
    std::function<void(App&, QWidget*)> suggest_click_away;
    std::function<void(App&, QWidget*)> kw_pop_click_away;
    std::function<void(App&)> icon_wait_prune;
    std::function<void(App&)> trade_ask;  // trade board page 0
    std::function<void(App&)> members_ask;
    std::function<QWidget*(App&)> open_online;  // a new online list under the online button
    std::function<void(App&)> online_follow;    // moves the online list back under its button
    std::function<void(App&, const QString& from)> online_close;  // ends the list; `from`: who asked
    std::function<void(App&, QPoint)> char_menu;
    std::function<void(App&)> update_now;
    std::function<void(App&)> notes_check;  // patch notes, 1.5 s after the window opens
    std::function<void(App&)> fight_start;  // the fight recorder, 3 s after
    std::function<void(App&)> upd_check;    // the update check, 60 s after
    std::function<int(App&)> chat_badge;    // unread conversations
    std::function<void(App&)> discord_link, discord_unlink;
    // The home page's profile card: the loaded profile, and the editing form (kept in home_form).
    std::function<void(App&, QWidget* card)> profile_view;
    std::function<QWidget*(App&, QWidget* card)> profile_form;
    std::function<void(App&, QWidget* area, const QString& card_colour)> app_card;
    // Yes or no over the main window; none: the question counts as answered no.
    std::function<bool(App&, const QString& title, const QString& text, const QString& sub)> ask;
    std::function<QPixmap(App&, int side)> emblem_badge;
};
MainHooks& main_hooks();

// The builder show_page runs for key: the registered one, else the page's title alone.
PageBuilder page_builder(App& app, const QString& key);

// The main window of the run, or nothing before open_main.
MainView* main_view(const App& app);

// The stored state the entry requests read (trade server and megaphone server resolved).
PageFacts page_facts(App& app);

// Switches to (or redraws, forced) a page: marks, then its descriptor's side steps, requests and
// builder, or its in-place redraw on a forced redraw of the shown page.
void show_page(App& app, const QString& key, bool force = false);
// The main window's own steps in the page descriptors: the home builder, every page's entry
// requests (page_requests) and the menu marks; registered before any feature's.
void register_page_steps(App& app);
void open_main(App& app);
// The top bar's state for the link as it is now: "on", "off" after a final stop, else "retry".
QString link_state_word(const App& app);

void set_friend_tab(App& app, const QString& tab);
void set_inbox_box(App& app, const QString& box);
void pick_note(App& app, const QJsonObject& note);
void delete_all_notes(App& app);
void delete_note(App& app, const QJsonObject& note);

}  // namespace dorzan
