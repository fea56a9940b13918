// Registers the game overlay with the hub: the guild chat's lines and button, the service's focus mode.
#include "chatlink/overlay.h"
#include "chatlink/overlay_state.h"
#include "hub/app.h"
#include "hub/features.h"
#include "ui/json_util.h"

namespace dorzan {

void register_overlay(App& app) {
    // Every guild chat event, unchanged; the guild chat handler catches a failure.
    app.hooks.overlay_add.set([](App& a, const QJsonObject& ev) { game_overlay(a).add(ev); });
    app.hooks.overlay_open.set([](App& a) { overlay_open(a); });
    app.events.on("ovl_focus", [](App& a, const QJsonObject& ev) {
        const bool on = truthy(ev, "on");
        try {
            game_overlay(a).set_focus(on);
        } catch (const std::exception& e) {
            diag(QStringLiteral("게임 위 채팅창 집중 모드 오류 : ") + QString::fromUtf8(e.what()));
        }
        a.notice(on ? QStringLiteral("집중 모드 : 게임 위 채팅창을 쉬어요 · 길드 채팅을 다시 치면 켜져요")
                    : QStringLiteral("집중 모드가 풀렸어요 · 게임 위 채팅창을 다시 보여요"),
                 true);
    });
}

OverlayState& App::overlay_state() {
    return overlay_state_.get();
}

const OverlayState& App::overlay_state() const {
    return overlay_state_.get();
}

}  // namespace dorzan
