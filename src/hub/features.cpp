/*
 * Runs every listed registration function in turn on the same App: the hub's own routes first,
 * then the shell's, then the features. A feature takes part only through its call here, since
 * these functions are where it fills its slots in App::hooks and adds its event branches; a new
 * feature therefore needs both a declaration in the header and a line here.
 */
#include "hub/features.h"

namespace dorzan {

// One line per feature; each registration function lives in its feature's folder.
void install_features(App& app) {
    register_hub_routes(app);
    register_main_window(app);
    register_close_tray(app);
    register_app_link(app);
    register_people(app);
    register_chat(app);
    register_msgs(app);
    register_rooms(app);
    register_guild(app);
    register_gchat(app);
    register_cal(app);
    register_discord(app);
    register_guild_adm(app);
    register_reports(app);
    register_members(app);
    register_ask(app);
    register_profiles(app);
    register_awards(app);
    register_own_chars(app);
    register_info_page(app);
    register_horn(app);
    register_horn_alert(app);
    register_items(app);
    register_icons(app);
    register_auction(app);
    register_item_detail(app);
    register_trade(app);
    register_party(app);
    register_relay(app);
    register_relay_tab(app);
    register_overlay(app);
    register_recorder(app);
    register_records(app);
    register_rankings(app);
    register_submit(app);
    register_rank_claims(app);
}

}  // namespace dorzan
