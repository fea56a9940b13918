// Registers the calendar and guild events with the hub: router branches, steps, pages and slots.
#include "community/cal.h"
#include "community/cal_state.h"
#include "community/guild.h"
#include "hub/app.h"
#include "hub/features.h"
#include "ui/texts.h"

namespace dorzan {

void register_cal(App& app) {
    const QDate today = text_now().date();
    app.cal_state().cal_ym = today.toString(QStringLiteral("yyyy-MM"));
    app.cal_state().cal_day = today.toString(QStringLiteral("yyyy-MM-dd"));
    app.pages.add(QStringLiteral("cal"), QStringLiteral("달력"), PageMenu::menu);
    // The month shown is asked whenever it is not the one stored, forced or not.
    app.pages.ask(QStringLiteral("cal"), [](App& a, bool) {
        std::vector<QJsonObject> out;
        if (!a.cal_state().cal_data.contains(a.cal_state().cal_ym))
            out.push_back({{"do", "cal_month"}, {"ym", a.cal_state().cal_ym}});
        return out;
    });
    app.pages.build(QStringLiteral("cal"), build_cal);
    app.events.on(QStringLiteral("cal"), got_cal);
    app.events.on(QStringLiteral("cal_changed"), got_cal_changed);
    app.events.on(QStringLiteral("cal_remind"), got_cal_remind);
    app.events.on(QStringLiteral("guild_ev"), got_guild_ev);
    app.events.on(QStringLiteral("guild_ev_changed"), got_guild_ev_changed);
    // Three of them begin with "guild": exact kinds, so the guild prefix never takes them.
    app.results.on({"cal_save", "cal_del", "guild_ev_save", "guild_ev_del", "guild_ev_rsvp"}, cal_done);
    // The guild page opened on its events tab after the list was forgotten asks for it again.
    app.pages.requests(QStringLiteral("guild"), [](App& a, bool force) {
        if (!force && !a.cal_state().gev && guild_shown_tab(a) == QLatin1String("events"))
            a.send({{"do", "guild_ev_list"}});
    });
    app.hooks.guild_events.set(guild_events);
    app.hooks.guild_event_new.set([](App& a) { cal_edit_open(a, {}, QStringLiteral("guild")); });
}

CalState& App::cal_state() {
    return cal_state_.get();
}

const CalState& App::cal_state() const {
    return cal_state_.get();
}

}  // namespace dorzan
