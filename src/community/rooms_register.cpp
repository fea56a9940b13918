// Registers group rooms and invitations with the hub: router branches, steps, pages and slots.
#include "community/invite_window.h"
#include "community/room_state.h"
#include "community/rooms.h"
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_rooms(App& app) {
    app.hooks.reconnect.add(ReconnectStep::rooms, lost_rooms);
    app.hooks.stopped.add(StopStep::rooms, lost_rooms);
    app.events.on(QStringLiteral("room"), got_room);
    app.events.on(QStringLiteral("room_msg"), got_room_msg);
    app.events.on(QStringLiteral("who"), invite_who);
    // Both whatever `ok` says: a failed leave still leaves, and "some_skipped" comes with either.
    app.results.on_any_ok(QStringLiteral("room_make"), QStringLiteral("some_skipped"), room_skipped_done);
    app.results.on_any_ok(QStringLiteral("room_invite"), QStringLiteral("some_skipped"), room_skipped_done);
    app.results.on_any_ok(QStringLiteral("room_leave"), {}, room_leave_done);
    app.hooks.msg_invite.set([](App& a, const QString& partner) { open_invite(a, partner, false); });
    app.hooks.chat_open_room.set(open_room);
    app.hooks.chat_room_title.set([](App& a, const QString& rid) { return room_title(a, rid); });
    app.hooks.chat_room_size.set([](App& a, const QString& rid) { return int(room_members(a, rid).size()); });
}

RoomState& App::room_state() {
    return room_state_.get();
}

const RoomState& App::room_state() const {
    return room_state_.get();
}

}  // namespace dorzan
