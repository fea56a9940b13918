// Registers the guild-chat reader process and the relay client with the hub: router branches, steps, pages
// and slots.
#include <QJsonArray>

#include "chatlink/relay_client.h"
#include "chatlink/relay_state.h"
#include "community/guild.h"
#include "hub/app.h"
#include "hub/features.h"
#include "hub/worker_pipe.h"
#include "shell/page_routing.h"
#include "ui/json_util.h"

namespace dorzan {

namespace {
void pass_or_answer(App& app, const QJsonObject& ev, bool ai) {
    QJsonArray cmd{ai ? "ai" : "img", ev.value("tok"), str(ev, "name"), str(ev, "text")};
    if (ai) cmd.append(str(ev, "ai"));
    // The service never waits on a PC that cannot answer.
    if (!relay_put(app, cmd)) app.send({{"do", ai ? "relay_ai_ok" : "relay_img"}, {"tok", ev.value("tok")}});
}

}  // namespace

void register_relay(App& app) {
    app.hooks.loads.add(LoadStep::relay, [](App& a) { a.relay_state().relay_opt = relay_load(); });
    app.events.on("relay_phrase", [](App& a, const QJsonObject& ev) {
        got_relay_phrase(a, ev);
        relay_redraw(a);
    });
    app.events.on("relay_glyphs", [](App& a, const QJsonObject& ev) {
        got_relay_glyphs(a, ev);
        if (!truthy(ev, "same")) relay_redraw(a);
    });
    app.events.on("guild_relay", [](App& a, const QJsonObject& ev) {
        guild_record_put(a, QStringLiteral("relay"), obj(ev, "relay"));
        relay_sync(a);
        if (shown_page(a) == QLatin1String("guild") || shown_page(a) == QLatin1String("gchat"))
            a.show_page(shown_page(a), true);
    });
    app.events.on("relay_img", [](App& a, const QJsonObject& ev) { pass_or_answer(a, ev, false); });
    app.events.on("relay_ai", [](App& a, const QJsonObject& ev) { pass_or_answer(a, ev, true); });
    app.events.on("relay_fix", [](App& a, const QJsonObject& ev) {
        const QJsonArray cmd{"fix", ev.value("id"), str(ev, "name"), str(ev, "text"), str(ev, "fixed")};
        if (!relay_put(a, cmd))
            a.send({{"do", "relay_fix_done"},
                    {"id", ev.value("id")},
                    {"learned", QJsonArray{}},
                    {"why", "pc_off"}});
    });
    app.events.on("relay_fix_done", [](App& a, const QJsonObject& ev) {
        const auto [text, ok] = relay_fix_done_text(ev);
        a.notice(text, ok);
    });
    app.results.on("relay_use", [](App& a, const QJsonObject& reply) {
        if (!truthy(reply, "ok")) a.notice(QStringLiteral("관리자가 정한 설정이라 바꿀 수 없습니다."), false);
    });
    app.hooks.quit.add(QuitStep::reader, relay_quit);
    // The guild page calls its own slot after a guild record was stored.
    app.hooks.relay_sync.set([](App& a) { relay_sync(a); });
}

RelayState& App::relay_state() {
    return relay_state_.get();
}

const RelayState& App::relay_state() const {
    return relay_state_.get();
}

}  // namespace dorzan
