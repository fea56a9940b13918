#pragma once
// Friends and blocking: the nickname sets other features read, and the actions on a nickname.
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

class QVBoxLayout;
class QWidget;

namespace dorzan {

class App;

// Nicknames in the friends list and in the blocked list.
QSet<QString> friend_names(const App& app);
QSet<QString> blocked_names(const App& app);

// A list of people with friends first: "친구", their rows and a rule, then "모두" and the others'
// rows, or `none` without others. `indent` is the heads' left margin.
void friends_first(QWidget* in, QVBoxLayout* box, const QString& bg, int indent,
                   const QList<QWidget*>& friends, const QList<QWidget*>& others, const QString& none);

// Sends {do: kind, nick}; without a connection the red notice says so.
void act(App& app, const QString& kind, const QString& nick);
void friend_add(App& app, const QString& nick);
// Both ask first.
void friend_remove(App& app, const QString& nick);
void block(App& app, const QString& nick);
void unblock(App& app, const QString& nick);

// Event branches.
void got_friends(App& app, const QJsonObject& ev);
void got_friend_change(App& app, const QJsonObject& ev);
void counts_ask_notes(App& app, const QJsonObject& ev);
// The notes of one box (`box`, "in" when missing), stored whole; the inbox page redrawn when shown.
void got_notes_box(App& app, const QJsonObject& ev);

// The badge counts of the last `counts` event: friend requests waiting, unread notes.
int friend_requests_count(const App& app);
int unread_notes_count(const App& app);
void badge_counts_put(App& app, int requests, int notes);

// Result branches: the general failure notice with its reason's text, and the successes of friend,
// block and note-deletion requests (a deletion asks for the inbox box shown again).
void done_failure(App& app, const QJsonObject& reply);
void friend_done(App& app, const QJsonObject& reply);

}  // namespace dorzan
