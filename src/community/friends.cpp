/*
 * Sends requests about a nickname as small JSON records and keeps the lists that come back in
 * `people_state`, where pages, badges and other features read them. The actions change no list
 * themselves: the lists are replaced whole by got_friends, while got_friend_change merely asks for
 * them again. The event branches store first and redraw afterwards, because a page is built from
 * the stored state.
 */
#include "community/friends.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "community/online_list.h"
#include "community/people_state.h"
#include "community/people_texts.h"
#include "hub/app.h"
#include "hub/main_ask.h"
#include "shell/floating_menus.h"
#include "shell/page_routing.h"
#include "ui/json_util.h"
#include "ui/texts.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace dorzan {

// Arranges rows the caller has already made; only the heads, the rule and the `none` text are
// created here, with `in` as parent. Without friends their head and the rule are left out too, so
// the list opens with the second head.
void friends_first(QWidget* in, QVBoxLayout* box, const QString& bg, int indent,
                   const QList<QWidget*>& friends, const QList<QWidget*>& others, const QString& none) {
    if (!friends.isEmpty()) {
        QLabel* head = label(in, QStringLiteral("친구"), DIM, 8, false, bg);
        head->setContentsMargins(indent, 4, 0, 0);
        box->addWidget(head);
        for (QWidget* r : friends) box->addWidget(r);
        auto* wrap = new QWidget(in);
        set_bg(wrap, bg);
        auto* wl = new QHBoxLayout(wrap);
        wl->setContentsMargins(8, 4, 8, 4);
        wl->addWidget(hline(wrap));
        box->addWidget(wrap);
    }
    QLabel* all = label(in, QStringLiteral("모두"), DIM, 8, false, bg);
    all->setContentsMargins(indent, 2, 0, 0);
    box->addWidget(all);
    if (others.isEmpty()) box->addWidget(label(in, none, FAINT, 9, false, bg));
    for (QWidget* r : others) box->addWidget(r);
}

namespace {

// Entries that are not objects or have an empty nick are skipped, and the set folds duplicates, so
// its size can be smaller than the number of stored rows.
QSet<QString> nicks_of(const QJsonArray& rows) {
    QSet<QString> out;
    for (const QJsonValue& v : rows) {
        if (!v.isObject()) continue;
        const QString n = str(v.toObject(), "nick");
        if (!n.isEmpty()) out.insert(n);
    }
    return out;
}

}  // namespace

// Built anew from the stored array on each call, so a caller testing many names should keep the
// set.
QSet<QString> friend_names(const App& app) {
    return nicks_of(app.people_state().friends.friends);
}

QSet<QString> blocked_names(const App& app) {
    return nicks_of(app.people_state().friends.blocked);
}

// Nothing is changed locally, even when the send works: the outcome is reported later through
// done_failure or friend_done.
void act(App& app, const QString& kind, const QString& nick) {
    if (!app.send({{"do", kind}, {"nick", nick}})) app.notice(QStringLiteral("연결이 끊겨 있습니다."), false);
}

void friend_add(App& app, const QString& nick) {
    // Compared by the full nickname; bare() is for the displayed text only. A known friend is
    // answered here without a request.
    if (friend_names(app).contains(nick)) {
        app.notice(bare(nick) + QStringLiteral("님은 이미 친구입니다."), false);
        return;
    }
    act(app, QStringLiteral("friend_add"), nick);
}

void friend_remove(App& app, const QString& nick) {
    close_floating(app, QStringLiteral("friend_remove"));
    // The app may be destroyed while the question is open, so the guarded pointer is tested before
    // the reference is used again.
    QPointer<App> ap(&app);
    const bool yes =
        main_ask(app, QStringLiteral("친구 삭제"), bare(nick) + QStringLiteral("님을 친구에서 뺄까요?"));
    if (ap && yes) act(app, QStringLiteral("friend_remove"), nick);
}

void block(App& app, const QString& nick) {
    close_floating(app, QStringLiteral("block"));
    QPointer<App> ap(&app);
    const QString text =
        bare(nick) + QStringLiteral("님을 차단할까요?\n\n") +
        QStringLiteral(
            "서로 메시지 · 쪽지 · 친구 신청을 주고받을 수 없게 되고, 친구라면 친구에서도 빠집니다.\n") +
        QStringLiteral("친구 → 차단 목록에서 풀 수 있습니다.");
    const bool yes = main_ask(app, QStringLiteral("차단하기"), text);
    if (ap && yes) act(app, QStringLiteral("block"), nick);
}

void unblock(App& app, const QString& nick) {
    act(app, QStringLiteral("unblock"), nick);
}

// All four lists are stored before the page is shown again, since build_friends reads them from
// the state. The popup is told whichever page is open.
void got_friends(App& app, const QJsonObject& ev) {
    app.people_state().friends.friends = list(ev, "friends");
    app.people_state().friends.incoming = list(ev, "incoming");
    app.people_state().friends.outgoing = list(ev, "outgoing");
    app.people_state().friends.blocked = list(ev, "blocked");
    if (shown_page(app) == QLatin1String("friends")) app.show_page(QStringLiteral("friends"), true);
    OnlinePopup::render_soon(app);
}

// The event's content is not used: the full lists are requested, and got_friends stores and draws
// them.
void got_friend_change(App& app, const QJsonObject&) {
    app.send({{"do", "friends"}});
}

void counts_ask_notes(App& app, const QJsonObject&) {
    if (shown_page(app) == QLatin1String("inbox"))
        app.send({{"do", "notes"}, {"box", app.people_state().inbox_box}});
}

// Each box has its own entry, so storing one leaves the others as they were.
void got_notes_box(App& app, const QJsonObject& ev) {
    QString box = str(ev, "box");
    if (box.isEmpty()) box = QStringLiteral("in");
    app.people_state().notes[box] = list(ev, "list");
    if (shown_page(app) == QLatin1String("inbox")) app.show_page(QStringLiteral("inbox"), true);
}

int friend_requests_count(const App& app) {
    return app.people_state().counts.requests;
}

int unread_notes_count(const App& app) {
    return app.people_state().counts.notes;
}

void badge_counts_put(App& app, int requests, int notes) {
    // The braces fill the fields by position, requests before notes. Both are ints, so swapping
    // them would still compile and mix up the two badges.
    app.people_state().counts = {requests, notes};
}

void done_failure(App& app, const QJsonObject& r) {
    app.notice(done_why_text(str(r, "why"), QStringLiteral("하지 못했습니다.")), false);
}

void friend_done(App& app, const QJsonObject& r) {
    const QString what = str(r, "what");
    // Note deletions return early with their own texts. The stored notes are not edited here; the
    // box is asked for again and got_notes_box replaces it.
    if (what == QLatin1String("note_del") || what == QLatin1String("note_del_all")) {
        app.notice(what == QLatin1String("note_del") ? QStringLiteral("쪽지를 지웠습니다.")
                                                     : QStringLiteral("쪽지를 모두 지웠습니다."),
                   true);
        app.send({{"do", "notes"}, {"box", app.people_state().inbox_box}});
        return;
    }
    app.notice(friend_ok_text(what, str(r, "why"), bare(str(r, "nick"))), true);
}

}  // namespace dorzan
