/*
 * Gives chat its nickname menu, friend requests and blocking: each call goes to the function set
 * in people_seam(), or to a simple fallback here when none is set. chat_blocked() reads the hub's
 * friends record directly.
 */
#include "community/people_seam.h"

#include <QMenu>
#include <QPointer>

#include "hub/app.h"
#include "hub/hooks.h"
#include "shell/page_routing.h"
#include "ui/json_util.h"
#include "ui/texts.h"

namespace dorzan {

PeopleSeam& people_seam() {
    static PeopleSeam seam;
    return seam;
}

namespace {

// The notice appears when send() returns false; a sent request gets no message here.
void act(App& app, const QString& kind, const QString& nick) {
    if (!app.send({{"do", kind}, {"nick", nick}})) app.notice(QStringLiteral("연결이 끊겨 있습니다."), false);
}

}  // namespace

void chat_name_menu(App& app, const QString& nick, QPoint at, const QList<MenuItem>& rows, bool profile) {
    if (people_seam().name_menu) return people_seam().name_menu(app, nick, at, rows, profile);
    // A plain menu until the nickname menu is there.
    auto* menu = new QMenu(app.root.get());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu entry may run after the hub is gone, so it holds a guarded pointer and checks it.
    QPointer<App> ap(&app);
    if (profile && !nick.isEmpty())
        menu->addAction(QStringLiteral("프로필 보기"), menu, [ap, nick] {
            if (ap) profile_open(*ap, nick);
        });
    for (const MenuItem& r : rows) menu->addAction(r.text, menu, r.run);
    menu->popup(at);
}

void chat_friend_add(App& app, const QString& nick) {
    if (people_seam().friend_add) return people_seam().friend_add(app, nick);
    act(app, QStringLiteral("friend_add"), nick);
}

void chat_block(App& app, const QString& nick) {
    if (people_seam().block) return people_seam().block(app, nick);
    const MainHooks& h = main_hooks();
    const QString text = bare(nick) + QStringLiteral("님을 차단할까요?");
    // Blocking needs a yes: without an `ask` hook nothing is sent.
    if (h.ask && h.ask(app, QStringLiteral("차단하기"), text, {})) act(app, QStringLiteral("block"), nick);
}

QSet<QString> chat_blocked(const App& app) {
    QSet<QString> out;
    // An entry is either a plain nickname or an object with `nick`; an object without one is
    // skipped.
    for (const QJsonValue& v : app.friends.blocked) {
        if (v.isString())
            out.insert(v.toString());
        else if (const QString n = str(v.toObject(), "nick"); !n.isEmpty())
            out.insert(n);
    }
    return out;
}

}  // namespace dorzan
