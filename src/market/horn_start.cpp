/*
 * Gives the keyword alerts a default server, the user's own world if it is listed, then asks for
 * each alert server's lines if there are keywords.
 */
#include "hub/app.h"
#include "hub/servers.h"
#include "market/horn_alert.h"
#include "market/horn_state.h"
#include "ui/texts.h"

namespace dorzan {

void horn_alert_start(App& app) {
    HornAlert& a = app.horn_state().horn_alert;
    if (!a.set) {
        const QString own = world_of(app.me.nick);
        a.srv = HORN_SERVERS.contains(own) ? QStringList{own} : QStringList();
        a.set = true;
    }
    if (a.words.isEmpty()) return;
    for (const QString& s : a.srv) app.send({{"do", "horns"}, {"srv", s}});
}

}  // namespace dorzan
