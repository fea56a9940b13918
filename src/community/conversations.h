#pragma once
// The conversations of this run: one per message partner and one per group room ("#" and the room
// id), ordered by latest activity, with unread counts that the messages button adds up. Rooms use
// these the same way one-to-one messages do.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace dorzan {

class App;
class Toasts;

inline constexpr int MSG_LIMIT = 500;

// Records a line in the conversation list; an empty key changes nothing.
void note_chat(App& app, const QString& key, const QString& text, bool mine, const QJsonValue& at,
               bool unread = false);
// Drops a conversation from the list (a room's key: "#" and its id); the list is not redrawn.
void chat_forget(App& app, const QString& key);
// Marks a conversation read: its toasts go; `tell` sends `read` whether or not anything was unread.
void chat_read(App& app, const QString& key, bool tell = true);
// Sets the messages button's badge to the total of unread lines and returns it.
int chat_badge(App& app);
// Redraws the conversation list when it is shown.
void chats_redraw(App& app);

void got_msg(App& app, const QJsonObject& ev);
void got_msg_ok(App& app, const QJsonObject& ev);
void got_msg_fail(App& app, const QJsonObject& ev);
void got_read(App& app, const QJsonObject& ev);
void got_status(App& app, const QJsonObject& ev);

// Opens or raises the message window of a partner; nothing for the user's own nicknames.
void open_msg_window(App& app, const QString& nick);

// The hub's desktop notifications, or nothing while there are none.
Toasts* hub_toasts(App& app);

}  // namespace dorzan
