/*
 * Keeps the group rooms in step with incoming events and decides where each event shows. Member
 * changes become notice lines and messages become entries; they go to the room's window if it is
 * open, otherwise to the stored log, and someone else's message or invitation then also raises a
 * toast that opens the room. The chat list knows a room by "#" plus its id. open_room works only
 * for ids still in rooms, so got_room must have stored a room before it can be opened.
 */
#include "community/rooms.h"

#include "community/conversations.h"
#include "community/invite_window.h"
#include "community/people_texts.h"
#include "community/room_state.h"
#include "community/room_window.h"
#include "hub/app.h"
#include "ui/json_util.h"
#include "ui/platform_services.h"
#include "ui/toasts.h"

namespace dorzan {

namespace {

// Values that are not strings and empty names are dropped, so a bad entry cannot count as a
// member.
QStringList names(const QJsonArray& a) {
    QStringList out;
    for (const QJsonValue& v : a)
        if (v.isString() && !v.toString().isEmpty()) out << v.toString();
    return out;
}

// Gives null both when the room has no window and when its window has been destroyed.
RoomWindow* window_of(App& app, const QString& rid) {
    return qobject_cast<RoomWindow*>(app.room_state().room_windows.value(rid).data());
}

// A time that is not a string is stored as null, as it is for notice lines.
QJsonObject room_entry(const QString& who, const QString& text, const QJsonValue& at) {
    return {{"who", who}, {"text", text}, {"at", at.isString() ? at : QJsonValue()}};
}

}  // namespace

QStringList room_members(const App& app, const QString& rid) {
    auto it = app.room_state().rooms.constFind(rid);
    return it == app.room_state().rooms.constEnd() ? QStringList() : names(list(*it, "members"));
}

// Names the room after the others in it, up to three. With A, B, C and D besides the user the
// title is "A, B, C 외 1명". An unknown room has no members and so gets the title for being alone.
QString room_title(const App& app, const QString& rid, const std::optional<QStringList>& members) {
    QStringList others;
    for (const QString& m : members ? *members : room_members(app, rid))
        if (!app.is_me(m)) others << m;
    if (others.isEmpty()) return QStringLiteral("대화방 (나 혼자)");
    if (others.size() > 3)
        return others.mid(0, 3).join(QStringLiteral(", ")) +
               QStringLiteral(" 외 %1명").arg(others.size() - 3);
    return others.join(QStringLiteral(", "));
}

// Turns one room event into notice lines. A join is worded in one of three ways: the user was
// invited, the user started a new room, or others came in. A leave adds its own line, so an event
// with both gives lines for both.
QStringList room_lines(const App& app, const QJsonObject& ev, bool is_new) {
    const QStringList joined = names(list(ev, "joined"));
    const QString by = str(ev, "by");
    const QString left = str(ev, "left");
    QStringList out;
    QStringList others;
    bool me_in = false;
    for (const QString& j : joined) {
        if (app.is_me(j))
            me_in = true;
        else
            others << j;
    }
    if (!joined.isEmpty()) {
        if (me_in) {
            // The inviter gets the first line, which got_room also uses as the text for the chat
            // list; people invited together with the user follow in a second one.
            out << by + QStringLiteral("님이 대화에 초대했습니다");
            if (!others.isEmpty())
                out << others.join(QStringLiteral(", ")) + QStringLiteral("님이 함께 들어왔습니다");
        } else if (is_new && app.is_me(by)) {
            out << joined.join(QStringLiteral(", ")) + QStringLiteral("님과 대화를 시작했습니다");
        } else {
            out << joined.join(QStringLiteral(", ")) + QStringLiteral("님이 들어왔습니다 (") + by +
                       QStringLiteral("님이 초대)");
        }
    }
    if (!left.isEmpty())
        out << left + QStringLiteral("님이 나갔습니다") +
                   (str(ev, "why") == QLatin1String("drop") ? QStringLiteral(" (접속 끊김)") : QString());
    return out;
}

void got_room(App& app, const QJsonObject& ev) {
    const QString rid = str(ev, "rid");
    if (rid.isEmpty()) {
        diag(QStringLiteral("방 번호 없는 room 버림"));
        return;
    }
    // Must be read before the insert below, after which the room would always look known.
    const bool is_new = !app.room_state().rooms.contains(rid);
    // The sent list replaces the old members as a whole; joined and left only serve the wording of
    // the lines.
    app.room_state().rooms.insert(
        rid, QJsonObject{{"members", QJsonArray::fromStringList(names(list(ev, "members")))}});
    const QStringList lines = room_lines(app, ev, is_new);
    RoomWindow* win = window_of(app, rid);
    for (const QString& l : lines) {
        // put() logs the line itself, so the log is written directly only without a window; doing
        // both would store it twice.
        if (win)
            win->put(room_entry({}, l, {}));
        else
            app.room_state().room_log[rid].append(room_entry({}, l, {}));
    }
    if (win) win->refresh();
    // For a known room the lines and the redraw are enough; the chat list entry, the opening and
    // the toast below are for new ones.
    if (!is_new) {
        chats_redraw(app);
        return;
    }
    const QString by = str(ev, "by");
    bool me_in = false;
    for (const QString& j : names(list(ev, "joined")))
        if (app.is_me(j)) me_in = true;
    const bool by_me = app.is_me(by);
    note_chat(app, "#" + rid, lines.isEmpty() ? QStringLiteral("대화방") : lines.first(), false, {},
              me_in && !by_me && !win);
    // A room the user started opens at once. Its lines are already in room_log, so the new window
    // replays them.
    if (by_me) {
        open_room(app, rid);
        return;
    }
    if (win) return;
    if (Toasts* t = hub_toasts(app)) {
        QPointer<App> ap(&app);
        t->show("#" + rid, by + QStringLiteral("님이 대화에 초대했습니다"), room_title(app, rid),
                [ap, rid](const QString&) {
                    if (ap) open_room(*ap, rid);
                });
    }
}

void got_room_msg(App& app, const QJsonObject& ev) {
    const QString rid = str(ev, "rid");
    if (rid.isEmpty()) {
        diag(QStringLiteral("방 번호 없는 room_msg 버림"));
        return;
    }
    const QString from = str(ev, "from");
    const QString text = str(ev, "text");
    const QJsonValue at = ev.value("at");
    const bool mine = app.is_me(from);
    RoomWindow* win = window_of(app, rid);
    // The preview names the writer only for messages from others. The last argument is true only
    // when someone else wrote and no window is open.
    note_chat(app, "#" + rid, mine ? text : from + QStringLiteral(": ") + text, mine, at, !win && !mine);
    if (win) {
        win->put(room_entry(from, text, at));
        if (!mine) {
            // With the window open, a message from someone else is reported as read straight away,
            // even when the window lacks focus and is flashed.
            app.send({{"do", "read"}, {"key", "#" + rid}});
            if (!has_focus(win)) flash(win);
        }
        return;
    }
    // Logged even for the user's own messages, which can arrive with no window open; only the
    // toast is skipped for them.
    app.room_state().room_log[rid].append(room_entry(from, text, at));
    if (mine) return;
    if (Toasts* t = hub_toasts(app)) {
        QPointer<App> ap(&app);
        t->show("#" + rid, from + QStringLiteral(": ") + text, room_title(app, rid),
                [ap, rid](const QString&) {
                    if (ap) open_room(*ap, rid);
                });
    }
}

void open_room(App& app, const QString& rid) {
    if (!app.room_state().rooms.contains(rid)) {
        app.notice(done_why_text(QStringLiteral("no_room"), QStringLiteral("대화방이 없어졌습니다.")), false);
        return;
    }
    // Done before looking for a window, so the chat counts as read whether one is raised or
    // created.
    chat_read(app, "#" + rid);
    if (QWidget* w = app.room_state().room_windows.value(rid)) {
        if (w->isMinimized()) w->showNormal();
        w->raise();
        w->activateWindow();
        return;
    }
    // The entry stays until the window's closeEvent takes it out.
    app.room_state().room_windows[rid] = new RoomWindow(app, rid);
}

void open_invite(App& app, const QString& target, bool room) {
    if (QWidget* old = app.room_state().invite_win.data()) {
        // Cleared before closing, so the slot is empty while the old window handles its close and
        // can then take the new one.
        app.room_state().invite_win.clear();
        old->close();
    }
    app.room_state().invite_win = new InviteWindow(app, target, room);
}

// Ends all rooms at once when the connection is lost. Open windows stay up with their text but are
// disabled, and the stored logs are not touched.
void lost_rooms(App& app) {
    for (auto it = app.room_state().rooms.cbegin(); it != app.room_state().rooms.cend(); ++it) {
        if (RoomWindow* w = window_of(app, it.key()))
            w->disable(QStringLiteral("연결이 끊겨 대화방에서 나왔습니다"));
        chat_forget(app, "#" + it.key());
    }
    // Cleared only after the loop, which walks this very map. From here on open_room answers these
    // ids with a notice.
    app.room_state().rooms.clear();
    chat_badge(app);
    chats_redraw(app);
}

void room_skipped_done(App& app, const QJsonObject& reply) {
    QString who = str(reply, "nick");
    // nick can also be a list of names: "A" and "B" are then shown as "A, B".
    if (who.isEmpty()) who = names(list(reply, "nick")).join(QStringLiteral(", "));
    app.notice(QStringLiteral("초대하지 못한 사람 : ") + who, false);
}

// The window is not handled here, because RoomWindow::leave closes it right after sending the
// request.
void room_leave_done(App& app, const QJsonObject& reply) {
    const QString rid = str(reply, "rid");
    app.room_state().rooms.remove(rid);
    chat_forget(app, "#" + rid);
    chat_badge(app);
    chats_redraw(app);
}

}  // namespace dorzan
