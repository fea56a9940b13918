#pragma once
// Calls of the hub and of features into features that live in other folders. Each feature fills
// its own slots and adds its steps from its registration function (see features.h).
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPixmap>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

#include "hub/box_queue.h"
#include "hub/slot.h"

class QWidget;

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

// Files read while the hub is built, after every feature registered.
enum class LoadStep {
    relay = 0,   // the relay client's settings
    horn_alert,  // megaphone keyword alerts and hidden senders
    favors,      // saved auction searches
};

// After a verified greeting, before the windows move on: the greeting's requests.
enum class GreetStep {
    chat_channel = 0,  // the public chat's channel, when it is no longer one of the user's
    friends,           // `friends`
    crowns,            // `crowns`
    fight_records,     // the user's fight records
    app_info,          // `app_info`
    horn_hides,        // `horn_hides`
    horn_words,        // `horn_words`
    links,             // `links`
    horn_alerts,       // the megaphone lines of each server keyword alerts watch
};

// A verified greeting while the main window is open (a reconnection), before the top bar shows it.
enum class ReconnectStep {
    rooms = 0,  // the open group rooms are given up
    horns,      // the megaphone servers asked are forgotten
};

// Last in a reconnection's greeting, after a character switch's resets and redraw.
enum class ReconnectedStep {
    horns = 0,  // the megaphone page's server, while that page shows
    inbox,      // the inbox's current box, while the inbox page shows
};

// After every verified greeting, last, once the windows have moved on.
enum class GreetedStep {
    price_history = 0,  // price histories asked while the link was down
    fight_unsent,       // fight records not yet delivered
};

// After a character switch's greeting, before the notice and the page redraw.
enum class SwitchStep {
    chat = 0,  // the public chat's buffers and unseen marks
    profile,   // the stored own profile
    home,      // the home page's editing
    horn,      // the megaphone page's server
};

// The link went down, was refused or was stopped.
enum class DownStep {
    notes = 0,  // notes waiting for their answer
};

// The link stopped for good (any reason but a deleted account).
enum class StopStep {
    rooms = 0,  // the open group rooms are given up
};

struct Hooks {
    Slot<void(App&, const QString&)> icon_soon{"icon_soon"};         // an item icon arrived
    Slot<void(App&, const QJsonArray&)> notes_show{"notes_show"};    // patch notes
    Slot<void(App&, const QJsonObject& ev)> notes_got{"notes_got"};  // one box of the inbox's notes

    // The shell's facts and answers the hub's own steps use: the main window's shown page; a version
    // offered by the update check; the greeting's other characters; a greeting on a live main
    // window (it finishes a character switch when one was asked for).
    Slot<QString(const App&)> page_shown{"page_shown"};
    Slot<void(App&, const QString& ver)> new_ver{"new_ver"};
    Slot<void(App&, const QJsonArray& alts)> alts_put{"alts_put"};
    Slot<void(App&)> char_switched{"char_switched"};
    Slot<void(App&)> from_tray{"from_tray"};  // shows, raises and focuses the root window

    // Open windows of the features, for the kit's placement of new ones.
    Slot<int(const App&)> msg_window_count{"msg_window_count"};
    Slot<int(const App&)> note_window_count{"note_window_count"};
    Slot<int(const App&)> item_window_count{"item_window_count"};

    StepList<LoadStep> loads{"load step"};
    StepList<GreetStep> greet{"greeting step"};
    StepList<ReconnectStep> reconnect{"reconnection step"};
    StepList<SwitchStep> switched{"switch step"};
    StepList<ReconnectedStep> reconnected{"reconnected step"};
    StepList<GreetedStep> greeted{"greeted step"};
    StepList<DownStep> down{"link down step"};
    StepList<StopStep> stopped{"stop step"};
    StepList<QuitStep> quit{"quit step"};

    // Calls from one feature into another's windows.
    Slot<void(App&, const QString& nick)> open_msg{"open_msg"};          // one-to-one message window
    Slot<void(App&, const QString& nick)> open_note{"open_note"};        // a new note to nick
    Slot<void(App&, const QString& nick)> friend_add{"friend_add"};      // asks nick to be a friend
    Slot<void(App&, const QString& nick)> block{"block"};                // blocks nick, after asking
    Slot<void(App&, const QString& nick)> profile_open{"profile_open"};  // profile window of a full nickname
    Slot<void(App&, const QJsonObject& line)> open_report{"open_report"};         // report window on a line
    Slot<void(App&, const QJsonObject& rec)> guild_shot_open{"guild_shot_open"};  // a record with `shot`
    // The new guild's request window, in place of an open one.
    Slot<void(App&)> guild_new_open{"guild_new_open"};
    Slot<void(App&, const QJsonObject& it, const QJsonValue& i)> item_open{"item_open"};  // item window
    // The system's yes/no box (a native message box, not the kit's dimmed question), owned by the
    // window that asks (none: the window the user sees); unfilled: no.
    Slot<bool(App&, QWidget* owner, const QString& title, const QString& text)> sys_ask{"sys_ask"};
    // Yes or no over the main window; unfilled: the question counts as answered no.
    Slot<bool(App&, const QString& title, const QString& text, const QString& sub)> ask{"ask"};
    // A box of the queue (App::boxes), shown without waiting for it: `answered` once it is gone
    // (true for a yes). Unfilled: a question goes to `ask`, the others to the shell's boxes.
    Slot<void(App&, BoxKind, const QString& title, const QString& text, const QString& sub,
              std::function<void(bool)> answered)>
        box_later{"box_later"};

    // The main window's calls into features.
    Slot<void(App&, bool keep)> item_away{"item_away"};  // the item hover card
    Slot<void(App&, QWidget*)> suggest_click_away{"suggest_click_away"};
    Slot<void(App&, QWidget*)> kw_pop_click_away{"kw_pop_click_away"};
    Slot<void(App&)> icon_wait_prune{"icon_wait_prune"};
    Slot<QWidget*(App&)> open_online{"open_online"};  // a new online list under the online button
    Slot<void(App&)> online_follow{"online_follow"};  // moves the online list back under its button
    Slot<void(App&, const QString& from)> online_close{"online_close"};  // ends the list; `from`: who asked
    Slot<void(App&, QPoint)> char_menu{"char_menu"};
    Slot<void(App&)> update_now{"update_now"};
    Slot<void(App&)> notes_check{"notes_check"};  // patch notes, 1.5 s after the window opens
    Slot<void(App&)> fight_start{"fight_start"};  // the fight recorder, 3 s after
    Slot<void(App&)> upd_check{"upd_check"};      // the update check, 60 s after
    Slot<int(App&)> chat_badge{"chat_badge"};     // unread conversations
    Slot<void(App&)> discord_link{"discord_link"};
    Slot<void(App&)> discord_unlink{"discord_unlink"};
    // The home page's profile card: the loaded profile, and the editing form (kept in home_form).
    Slot<void(App&, QWidget* card)> profile_view{"profile_view"};
    Slot<QWidget*(App&, QWidget* card)> profile_form{"profile_form"};
    Slot<void(App&, QWidget* area, const QString& card_colour)> app_card{"app_card"};
    Slot<QPixmap(App&, int side)> emblem_badge{"emblem_badge"};

    // Between the market's features: the open item detail windows showing one of the icon files
    // just drawn refill their bodies; the trade post form with the item of a listing; the board
    // filtered to one name.
    Slot<void(App&, const QSet<QString>& files)> pins_refill{"pins_refill"};
    Slot<void(App&, const QJsonObject& listing)> trade_write{"trade_write"};
    Slot<void(App&, const QString& name)> trade_show_name{"trade_show_name"};

    // Conversations into group rooms: the invitation window for a partner, a room opened from the
    // list, its title and its size.
    Slot<void(App&, const QString& partner)> msg_invite{"msg_invite"};
    Slot<void(App&, const QString& rid)> chat_open_room{"chat_open_room"};
    Slot<QString(App&, const QString& rid)> chat_room_title{"chat_room_title"};
    Slot<int(App&, const QString& rid)> chat_room_size{"chat_room_size"};

    // The guild pages into the game chat link: the reader in line with the record's relay
    // switches, the "게임 채팅" tab (only while relay.on), a chat row's correction, the overlay.
    Slot<void(App&)> relay_sync{"relay_sync"};
    Slot<void(App&, QWidget* body)> guild_relay_tab{"guild_relay_tab"};
    Slot<void(App&, const QJsonObject& line)> relay_fix_dialog{"relay_fix_dialog"};
    Slot<void(App&)> overlay_open{"overlay_open"};
    Slot<void(App&, const QJsonObject& ev)> overlay_add{"overlay_add"};  // may throw
    // The guild page's other tabs and windows: events, the event editor, Discord.
    Slot<void(App&, QWidget* body)> guild_events{"guild_events"};
    Slot<void(App&)> guild_event_new{"guild_event_new"};
    Slot<void(App&, QWidget* body)> guild_discord_tab{"guild_discord_tab"};
    Slot<void(App&)> gdc_open{"gdc_open"};
    Slot<void(App&)> gdc_voice{"gdc_voice"};

    // The fight pages: the clear submission window on a run, the staff's fix window on a ranking
    // row (handed the row and the whole list).
    Slot<void(App&, const QJsonObject& run)> rank_submit_open{"rank_submit_open"};
    Slot<void(App&, const QJsonObject& row, const QJsonObject& list)> rank_fix_open{"rank_fix_open"};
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
bool sys_ask(App& app, QWidget* owner, const QString& title, const QString& text);

// The address of an uploaded screenshot: the link's server in its https form (wss -> https,
// ws -> http), "/guild_shots/" and the name as one percent-encoded path segment. Empty for a
// name that is empty or holds "/", "\" or "..".
QString guild_shot_url(const QString& server, const QString& name);

}  // namespace dorzan
