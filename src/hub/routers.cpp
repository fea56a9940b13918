/*
 * Turns incoming JSON objects into calls of registered handlers. A repeated claim goes through
 * registration_clash, which throws or else logs and returns, so the routers keep the earlier
 * entry. Events go by their `ev` string to a list of branches run in turn. Replies are first
 * reduced to one ResultRow by row(), then branch() finds that row's handler, so the choice can be
 * examined without running anything.
 */
#include "hub/routers.h"

#include <QSet>
#include <algorithm>
#include <stdexcept>

#include "ui/json_util.h"
#include "ui/platform_services.h"

namespace dorzan {

bool is_shared_kind(const QString& kind) {
    static const QSet<QString> shared{"online", "counts", "who", "discord", "crowns"};
    return shared.contains(kind);
}

void registration_clash(const QString& what) {
    const QString line = QStringLiteral("registered twice: ") + what;
#ifdef NDEBUG
    // Read once, at the first clash; setting the variable later in the process changes nothing.
    static const bool strict = qEnvironmentVariableIsSet("DORZAN_STRICT_ROUTES");
#else
    static const bool strict = true;
#endif
    if (strict) throw std::logic_error(line.toStdString());
    diag(line);
}

void EventRouter::on(const QString& kind, EventBranch branch) {
    // Checked before branches_[kind], which would insert an empty list and make has() report a
    // kind nobody handles.
    if (!branch) return;
    QList<EventBranch>& list = branches_[kind];
    // A list that already holds a branch may grow only for a shared kind: a second `crowns`
    // handler is appended, a second one of a private kind is dropped when the clash only logs.
    if (!list.isEmpty() && !is_shared_kind(kind)) return registration_clash(QStringLiteral("event ") + kind);
    list.append(std::move(branch));
}

bool EventRouter::route(App& app, const QJsonObject& ev) const {
    const QJsonValue kind = ev.value("ev");
    if (!kind.isString()) return false;
    auto it = branches_.constFind(kind.toString());
    if (it == branches_.constEnd() || it->isEmpty()) return false;
    // A copy: a handler may register another while the kind runs.
    const QList<EventBranch> run = *it;
    for (const EventBranch& b : run) b(app, ev);
    return true;
}

QString row_name(const ResultRow& row) {
    switch (row.test) {
        case ResultRow::exact:
            return QStringLiteral("exact ") + row.what;
        case ResultRow::prefix:
            return QStringLiteral("prefix ") + row.what;
        case ResultRow::any_ok:
            return QStringLiteral("any_ok ") + row.what +
                   (row.why.isEmpty() ? QString() : QStringLiteral(" ") + row.why);
        case ResultRow::failure:
            return QStringLiteral("failure");
        case ResultRow::success:
            return QStringLiteral("success ") + row.what;
        case ResultRow::none:
            break;
    }
    return QStringLiteral("none");
}

namespace {

QString any_ok_key(const QString& what, const QString& why) {
    return what + u'\n' + why;
}

// Stores a branch unless its key is taken. Empty branches are not stored, so whatever a table
// holds can be called.
void claim(QHash<QString, EventBranch>& rows, const QString& key, EventBranch branch, const QString& name) {
    if (!branch) return;
    if (rows.contains(key)) return registration_clash(QStringLiteral("result ") + name);
    rows.insert(key, std::move(branch));
}

}  // namespace

void ResultRouter::on(const QString& what, EventBranch branch) {
    claim(exact_, what, std::move(branch), row_name({ResultRow::exact, what, {}}));
}

void ResultRouter::on(std::initializer_list<const char*> whats, const EventBranch& branch) {
    for (const char* w : whats) on(QString::fromLatin1(w), branch);
}

void ResultRouter::on_prefix(const QString& prefix, EventBranch branch) {
    claim(prefixes_, prefix, std::move(branch), row_name({ResultRow::prefix, prefix, {}}));
}

void ResultRouter::on_any_ok(const QString& what, const QString& why, EventBranch branch) {
    claim(any_ok_, any_ok_key(what, why), std::move(branch), row_name({ResultRow::any_ok, what, why}));
}

void ResultRouter::on_failure(EventBranch branch) {
    if (!branch) return;
    if (failure_) return registration_clash(QStringLiteral("result failure"));
    failure_ = std::move(branch);
}

void ResultRouter::on_success(std::initializer_list<const char*> whats, const EventBranch& branch) {
    for (const char* w : whats) {
        const QString what = QString::fromLatin1(w);
        claim(success_, what, branch, row_name({ResultRow::success, what, {}}));
    }
}

// Picks the first matching row from the tables alone, calling no branch. `ok` is not looked at
// until the exact, prefix and any_ok rows have been tried, so those rows take failed replies too.
ResultRow ResultRouter::row(const QString& what, bool ok, const QString& why) const {
    if (exact_.contains(what)) return {ResultRow::exact, what, {}};
    QString best;
    bool found = false;
    // The hash has no order, so every prefix is tried and the longest match kept: with `guild` and
    // `guild_log`, the answer `guild_log_add` takes the second, 9 characters against 5. `found`
    // lets an empty prefix match, whose size 0 would not exceed that of the empty `best`.
    for (auto it = prefixes_.cbegin(); it != prefixes_.cend(); ++it)
        if (what.startsWith(it.key()) && (!found || it.key().size() > best.size())) {
            best = it.key();
            found = true;
        }
    if (found) return {ResultRow::prefix, best, {}};
    // A row naming this reason wins over the row for any reason, whose key has nothing after the
    // newline.
    if (!why.isEmpty() && any_ok_.contains(any_ok_key(what, why))) return {ResultRow::any_ok, what, why};
    if (any_ok_.contains(any_ok_key(what, {}))) return {ResultRow::any_ok, what, {}};
    // A failed reply ends here, with or without a failure branch, so success rows see only `ok`
    // true.
    if (!ok) return failure_ ? ResultRow{ResultRow::failure, {}, {}} : ResultRow{};
    if (success_.contains(what)) return {ResultRow::success, what, {}};
    return {};
}

QList<ResultRow> ResultRouter::rows() const {
    QList<ResultRow> out;
    for (auto it = exact_.cbegin(); it != exact_.cend(); ++it) out.append({ResultRow::exact, it.key(), {}});
    for (auto it = prefixes_.cbegin(); it != prefixes_.cend(); ++it)
        out.append({ResultRow::prefix, it.key(), {}});
    for (auto it = any_ok_.cbegin(); it != any_ok_.cend(); ++it) {
        // Splits at the first newline: for `room_make` with `some_skipped` the cut is 9 and the
        // reason starts at 10. A kind must therefore hold no newline, while a reason may.
        const qsizetype cut = it.key().indexOf(u'\n');
        out.append({ResultRow::any_ok, it.key().left(cut), it.key().mid(cut + 1)});
    }
    if (failure_) out.append({ResultRow::failure, {}, {}});
    for (auto it = success_.cbegin(); it != success_.cend(); ++it)
        out.append({ResultRow::success, it.key(), {}});
    // Hash iteration order is arbitrary, so sorting gives the same list for the same claims.
    std::sort(out.begin(), out.end(),
              [](const ResultRow& a, const ResultRow& b) { return row_name(a) < row_name(b); });
    return out;
}

const EventBranch* ResultRouter::branch(const ResultRow& row) const {
    const QHash<QString, EventBranch>* rows = nullptr;
    QString key = row.what;
    switch (row.test) {
        case ResultRow::exact:
            rows = &exact_;
            break;
        case ResultRow::prefix:
            rows = &prefixes_;
            break;
        case ResultRow::any_ok:
            rows = &any_ok_;
            key = any_ok_key(row.what, row.why);
            break;
        case ResultRow::success:
            rows = &success_;
            break;
        case ResultRow::failure:
            return failure_ ? &failure_ : nullptr;
        case ResultRow::none:
            return nullptr;
    }
    // The pointer leads into the table and may dangle after the next claim, hence the copy in
    // route().
    auto it = rows->constFind(key);
    return it == rows->constEnd() ? nullptr : &*it;
}

ResultRow ResultRouter::route(App& app, const QJsonObject& reply) const {
    const ResultRow taken = row(str(reply, "what"), truthy(reply, "ok"), str(reply, "why"));
    // A copy: a branch may claim another row while it runs.
    if (const EventBranch* b = branch(taken)) {
        const EventBranch run = *b;
        run(app, reply);
    }
    return taken;
}

}  // namespace dorzan
