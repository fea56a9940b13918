#pragma once
// The event router (kind -> branch) and the result router (rows on `what`). Each feature registers
// the branches it owns from its own file; a kind or answer without a branch does nothing.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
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

// The row of the result router that takes an answer.
struct ResultRow {
    enum Test {
        none = 0,  // a success no row names: no effect
        exact,     // `what` is the kind
        prefix,    // `what` begins with the prefix
        any_ok,    // `what` is the kind (with `why` when the row names one), whatever `ok` says
        failure,   // `ok` false: the general failure
        success,   // `what` is the kind and `ok` true
    };
    Test test = none;
    QString what;  // the kind or the prefix; empty for failure and none
    QString why;   // any_ok: the reason the row needs; empty: any
    bool operator==(const ResultRow&) const = default;
};
// "exact note", "prefix guild", "any_ok room_make some_skipped", "failure", …
QString row_name(const ResultRow& row);

// Features claim the `done` answers they handle. An exact kind beats a prefix and a longer prefix
// beats a shorter one, whatever order the claims came in; the rows at the end are tested only after
// them, in this order: the kinds taken whatever `ok` says, the general failure, the successes. A
// second claim of the same kind, prefix or row is a registration clash.
class ResultRouter {
  public:
    void on(const QString& what, EventBranch branch);
    void on(std::initializer_list<const char*> whats, const EventBranch& branch);
    void on_prefix(const QString& prefix, EventBranch branch);
    // An answer of `what` whatever `ok` says: with that `why`, or any (why left empty).
    void on_any_ok(const QString& what, const QString& why, EventBranch branch);
    void on_failure(EventBranch branch);
    void on_success(std::initializer_list<const char*> whats, const EventBranch& branch);

    // The row whose test holds for an answer.
    ResultRow row(const QString& what, bool ok, const QString& why) const;
    // Every claimed row, sorted by name.
    QList<ResultRow> rows() const;
    // Routes one `done` reply; returns the row that took it.
    ResultRow route(App& app, const QJsonObject& reply) const;

  private:
    const EventBranch* branch(const ResultRow& row) const;
    QHash<QString, EventBranch> exact_;
    QHash<QString, EventBranch> prefixes_;
    QHash<QString, EventBranch> any_ok_;  // keyed by what and why, "what\nwhy"
    EventBranch failure_;
    QHash<QString, EventBranch> success_;
};

}  // namespace dorzan
