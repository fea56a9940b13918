#pragma once
// Calls of the hub into features that live in other folders. Each feature fills its own slots
// and adds its steps from its registration function (see features.h); an empty slot does nothing
// or, for the cross-feature calls, writes one diagnostic line until its feature fills it.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace dorzan {

class App;

using Step = std::function<void(App&)>;

// The order in which quit runs its steps, whatever the order they were added in; the link is
// closed after all of them.
enum class QuitStep {
    tray = 0,  // the tray icon
    fight,     // the fight recorder
    pictures,  // the recorder's check pictures
    reader,    // the guild-chat reader
    features,  // other features' threads (icon downloads, the overlay's hotkey)
};

struct Hooks {
    std::function<void(App&)> lost_rooms;                     // group rooms given up
    std::function<void(App&, const QString&)> icon_soon;      // an item icon arrived
    std::function<void(App&, const QString&)> ask_horns;      // megaphone lines of a server
    std::function<QStringList(App&)> chat_channels;           // public chat channel keys
    std::function<void(App&, const QJsonArray&)> notes_show;  // patch notes
    std::function<void(App&, const QJsonObject&)> notes_box;  // one inbox box arrived
    std::function<void(App&)> char_switched;                  // after a character switch greeting

    // Fixed moments, run in the order the steps were added.
    std::vector<Step> after_greet;   // after every verified greeting (the first and each reconnection)
    std::vector<Step> after_switch;  // after a character switch's greeting, before the page redraw
    std::vector<Step> on_down;       // the link went down or was stopped

    // Quit steps, run by QuitStep and then in the order added within one step.
    void on_quit(QuitStep at, Step step) { quit_steps.emplace(at, std::move(step)); }
    std::multimap<QuitStep, Step> quit_steps;

    // Calls from one feature into another's windows. Empty until that feature registers.
    std::function<void(App&, const QString& nick)> open_msg;            // one-to-one message window
    std::function<void(App&, const QString& nick)> open_note;           // a new note to nick
    std::function<void(App&, const QString& nick)> profile_open;        // profile window of a full nickname
    std::function<void(App&, const QJsonObject& line)> open_report;     // report window on a line
    std::function<void(App&, const QJsonObject& rec)> guild_shot_open;  // a record with `shot`
    std::function<void(App&, const QJsonObject& it, const QJsonValue& i)> item_open;  // item window
    // The system's yes/no box (a native message box, not the kit's dimmed question).
    std::function<bool(App&, const QString& title, const QString& text)> sys_ask;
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
