#pragma once
// Every feature registers its router branches and hub hooks from one function of its own;
// install_features calls them all once, when the hub is built.
namespace dorzan {

class App;

void install_features(App& app);
// The hub's own branches: the event `me`, `done`, the split of `notes`.
void register_hub_routes(App& app);

// The shell's: the main window's event branches (`online`, `counts`), its facts the hub asks for
// and the input filter; the close settings, the close button, the tray first in the shutdown, the
// update check and button and the phone-app card; the phone-app link.
void register_main_window(App& app);
void register_close_tray(App& app);
void register_app_link(App& app);

// One registration function per feature, each in src/<subsystem>/<feature>_register.cpp.
void register_people(App& app);       // the nickname menu, the online list, friends, blocking and notes
void register_chat(App& app);         // public chat
void register_msgs(App& app);         // conversations and one-to-one messages
void register_rooms(App& app);        // group rooms and invitations
void register_guild(App& app);        // the guild record, page, roles and membership
void register_gchat(App& app);        // guild chat, mentions and alliances
void register_cal(App& app);          // the calendar and guild events
void register_discord(App& app);      // Discord links
void register_guild_adm(App& app);    // new guilds and guild administration
void register_reports(App& app);      // chat reports
void register_members(App& app);      // members and moderators
void register_ask(App& app);          // questions to the operators
void register_profiles(App& app);     // profiles
void register_awards(App& app);       // awards and the representative medal
void register_own_chars(App& app);    // own characters and account deletion
void register_info_page(App& app);    // the info page and patch notes
void register_horn(App& app);         // the megaphone feed
void register_horn_alert(App& app);   // megaphone keyword alerts and hidden senders
void register_items(App& app);        // item records, price texts and the hover card
void register_icons(App& app);        // item icons
void register_auction(App& app);      // the auction search page
void register_item_detail(App& app);  // the item detail window, price history and the wish list
void register_trade(App& app);        // the trade board
void register_party(App& app);        // the party finder and party windows
void register_relay(App& app);        // the guild-chat reader process and the relay client
void register_relay_tab(App& app);    // the relay tab and line correction
void register_overlay(App& app);      // the game overlay
void register_recorder(App& app);     // the fight recorder control
void register_records(App& app);      // the fight records page
void register_rankings(App& app);     // rankings and the podium
void register_submit(App& app);       // clear submission
void register_rank_claims(App& app);  // record verification and fixes

}  // namespace dorzan
