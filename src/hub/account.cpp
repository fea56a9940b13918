/*
 * Keeps the account record in step with the server: the greeting rebuilds it from nothing, while a
 * later event patches it in place and leaves alone what it does not carry.
 */
#include "hub/account.h"

#include <QJsonArray>

#include "ui/json_util.h"

namespace dorzan {

namespace {
QStringList texts(const QJsonValue& v) {
    QStringList out;
    for (const QJsonValue& x : v.toArray()) out << x.toString();
    return out;
}
}  // namespace

MyAccount me_from_hello(const QJsonObject& r) {
    MyAccount me;
    const QString chr = str(r, "char"), nick = str(r, "nick");
    me.nick = !chr.isEmpty() ? chr : nick;
    me.main = nick;
    me.role = str(r, "role");
    me.perms = texts(r.value("perms"));
    me.verified = truthy(r, "verified");
    return me;
}

bool apply_me_event(MyAccount& me, const QJsonObject& ev) {
    const QString old_role = me.role;
    const QStringList old_perms = me.perm_list();
    const QString nick = str(ev, "nick");
    // Worked out before the record is touched, since the old pair tells whether an alternate is in
    // use. With main A and current B, an event naming C gives main C, current B; with both A, both
    // become C.
    const QString new_main = !nick.isEmpty() ? nick : (!me.main.isEmpty() ? me.main : me.nick);
    // Playing an alternate character: the current character stays.
    const QString new_nick = me.nick != me.main ? me.nick : new_main;
    if (ev.contains("role")) me.role = ev.value("role").toString();
    if (ev.contains("perms"))
        me.perms = texts(ev.value("perms"));
    else if (!me.perms)
        me.perms = QStringList();
    me.main = new_main;
    me.nick = new_nick;
    return me.role != old_role || me.perm_list() != old_perms;
}

}  // namespace dorzan
