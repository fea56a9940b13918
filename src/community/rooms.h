#pragma once
// Group rooms: the room record of the run, its notice lines, the room and invitation windows.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace dorzan {

class App;

inline constexpr int ROOM_PICK_MAX = 9;
inline constexpr int ROOM_TITLE_MAX = 24;

// The members of a stored room (empty for a gone one).
QStringList room_members(const App& app, const QString& rid);
// The room's name from its members other than the user.
QString room_title(const App& app, const QString& rid,
                   const std::optional<QStringList>& members = std::nullopt);
// The notice lines of a room change, in order; `me_in` tells whether the user joined with it.
QStringList room_lines(const App& app, const QJsonObject& ev, bool is_new);

void got_room(App& app, const QJsonObject& ev);
void got_room_msg(App& app, const QJsonObject& ev);
void open_room(App& app, const QString& rid);
// For a room id, or for a one-to-one partner (`room` false).
void open_invite(App& app, const QString& target, bool room);
void lost_rooms(App& app);
void room_skipped_done(App& app, const QJsonObject& reply);
void room_leave_done(App& app, const QJsonObject& reply);

}  // namespace dorzan
