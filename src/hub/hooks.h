#pragma once
// Calls of the hub and of features into features that live in other folders. Each feature fills
// its own slots and adds its steps from its registration function (see features.h).
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include "hub/slot.h"

namespace dorzan {

class App;

// The order quit runs its steps in; the link is closed after all of them.
enum class QuitStep {
    tray = 0,  // the tray icon
    fight,     // the fight recorder
    pictures,  // the recorder's check pictures
    reader,    // the guild-chat reader
    features,  // other features' threads (icon downloads, the overlay's hotkey)
};

// After every verified greeting, last, once the windows have moved on.
enum class GreetedStep {
    price_history = 0,  // price histories asked while the link was down
    fight_unsent,       // fight records not yet delivered
};

// After a character switch's greeting, before the notice and the page redraw.
enum class SwitchStep {
    chat = 0,  // the public chat's buffers and unseen marks
};

// The link went down, was refused or was stopped.
enum class DownStep {
    notes = 0,  // notes waiting for their answer
};

struct Hooks {
    Slot<void(App&)> lost_rooms{"lost_rooms"};                     // group rooms given up
    Slot<void(App&, const QString&)> icon_soon{"icon_soon"};       // an item icon arrived
    Slot<void(App&, const QString&)> ask_horns{"ask_horns"};       // megaphone lines of a server
    Slot<QStringList(App&)> chat_channels{"chat_channels"};        // public chat channel keys
    Slot<void(App&, const QJsonArray&)> notes_show{"notes_show"};  // patch notes

    StepList<GreetedStep> greeted{"greeted step"};
    StepList<SwitchStep> switched{"switch step"};
    StepList<DownStep> down{"link down step"};
    StepList<QuitStep> quit{"quit step"};

    // Calls from one feature into another's windows.
    Slot<void(App&, const QString& nick)> open_msg{"open_msg"};          // one-to-one message window
    Slot<void(App&, const QString& nick)> open_note{"open_note"};        // a new note to nick
    Slot<void(App&, const QString& nick)> profile_open{"profile_open"};  // profile window of a full nickname
    Slot<void(App&, const QJsonObject& line)> open_report{"open_report"};         // report window on a line
    Slot<void(App&, const QJsonObject& rec)> guild_shot_open{"guild_shot_open"};  // a record with `shot`
    Slot<void(App&, const QJsonObject& it, const QJsonValue& i)> item_open{"item_open"};  // item window
    // The system's yes/no box (a native message box, not the kit's dimmed question); unfilled: no.
    Slot<bool(App&, const QString& title, const QString& text)> sys_ask{"sys_ask"};
};

// The cross-feature calls with their safe default: a diagnostic line while nothing filled them.
void open_msg(App& app, const QString& nick);
void open_note(App& app, const QString& nick);
void profile_open(App& app, const QString& nick);
void open_report(App& app, const QJsonObject& line);
void guild_shot_open(App& app, const QJsonObject& rec);
void item_open(App& app, const QJsonObject& it, const QJsonValue& i);
// The system yes/no box; false while no window system box is set (tests inject theirs).
bool sys_ask(App& app, const QString& title, const QString& text);

// The address of an uploaded screenshot: the link's server in its https form (wss -> https,
// ws -> http), "/guild_shots/" and the name as one percent-encoded path segment. Empty for a
// name that is empty or holds "/", "\" or "..".
QString guild_shot_url(const QString& server, const QString& name);

}  // namespace dorzan
