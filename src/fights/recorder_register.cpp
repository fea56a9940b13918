// Registers the fight recorder control with the hub: the start slot, the quit steps and the
// resending of fights that ended while the link was down.
#include "fights/fight_state.h"
#include "fights/recorder.h"
#include "hub/app.h"
#include "hub/features.h"
#include "hub/worker_pipe.h"
#include "shell/page_routing.h"

namespace dorzan {

void register_recorder(App& app) {
    app.hooks.fight_start.set(fight_start);
    app.hooks.quit.add(QuitStep::fight, fight_stop);
    app.hooks.quit.add(QuitStep::pictures, fight_clean);
    app.hooks.greeted.add(GreetedStep::fight_unsent, fight_send_unsent);
}

FightState& App::fight_state() {
    return fight_state_.get();
}

const FightState& App::fight_state() const {
    return fight_state_.get();
}

}  // namespace dorzan
