/*
 * Requests the fight records, sending a null day when none is picked.
 */
#include "fights/fight_state.h"

#include "hub/app.h"

namespace dorzan {

void fight_ask(App& app) {
    app.send({{"do", "fight_mine"}, {"day", app.fight_day ? QJsonValue(*app.fight_day) : QJsonValue()}});
}

}  // namespace dorzan
