#pragma once
// The event router (kind -> branch) and the result router (ordered rows on `what`). Each feature
// fills the branches it owns from its own file; a kind or row without a branch does nothing.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace dorzan {

class App;

using EventBranch = std::function<void(App&, const QJsonObject&)>;

// Kinds several features handle: each registration adds a handler, run in registration order.
bool is_shared_kind(const QString& kind);

// A second registration of a private kind (or a second builder of one page) is a mistake: it
// throws std::logic_error in debug builds and where DORZAN_STRICT_ROUTES is set (the tests),
// otherwise it writes one diagnostic line and the first registration stays.
void registration_clash(const QString& what);

class EventRouter {
  public:
    // One branch per kind, except the shared kinds; kinds sharing a branch register it under each.
    void on(const QString& kind, EventBranch branch);
    bool has(const QString& kind) const { return branches_.contains(kind); }
    QStringList kinds() const { return branches_.keys(); }
    // Runs the branches of ev's `ev`; false when there is none.
    bool route(App& app, const QJsonObject& ev) const;

  private:
    QHash<QString, QList<EventBranch>> branches_;
};

// The rows of the result router, in the order they are tested.
enum class DoneRow {
    medal_pick = 1,  // "medal_pick"
    ally_dc,         // begins with "guild_ally_" or "guild_dc_"
    note,            // "note"
    horn_hide,       // "horn_hide", "horn_unhide"
    ask_send,        // "ask_send"
    ask_reply,       // "ask_reply"
    rank_word,       // "rank_word"
    fight_size,      // "fight_size"
    rank_submit,     // "rank_submit", "rank_decide"
    trade,           // "trade_save", "trade_done", "trade_del"
    cal,             // "cal_save", "cal_del", "guild_ev_save", "guild_ev_del", "guild_ev_rsvp"
    profile_set,     // "profile_set"
    member,          // "member_block", "member_memo", "member_delete"
    account_delete,  // "account_delete"
    rank_fix,        // "rank_fix", "rank_undo"
    relay_use,       // "relay_use"
    adm_guild,       // "adm_guilds", "adm_guild_set"
    mod_set,         // "mod_set"
    party,           // begins with "party"
    guild,           // begins with "guild"
    report,          // "report"
    report_act,      // "report_act"
    room_skipped,    // "room_make" or "room_invite" with `why` "some_skipped", whatever `ok` says
    room_leave,      // "room_leave", whatever `ok` says
    failure,         // `ok` false: the general failure notice
    friend_ok,       // friend, block and note-deletion successes
    none,            // any other success: no effect
};
inline constexpr int DONE_ROWS = int(DoneRow::none);

// The first row whose test holds.
DoneRow done_row(const QString& what, bool ok, const QString& why);

class ResultRouter {
  public:
    // One handler per row; a second one is a registration clash.
    void set(DoneRow row, EventBranch branch);
    bool has(DoneRow row) const;
    // Routes one `done` reply; returns the row that took it.
    DoneRow route(App& app, const QJsonObject& reply) const;

  private:
    std::array<EventBranch, DONE_ROWS + 1> rows_{};
};

// The general failure texts of action results.
QString done_why_text(const QString& why, const QString& fallback);
// The success notice of a friend or block action (the bare nickname comes first), or "".
QString friend_ok_text(const QString& what, const QString& why, const QString& bare_nick);

}  // namespace dorzan
