/*
 * Takes message events from the hub and keeps three things in step in msg_state: the conversation
 * summaries in `chats`, the open windows, and `msg_log` for lines that have no window. A message,
 * received or confirmed as sent, goes through note_chat first, which updates the summary, badge
 * and list; then the line is added to the partner's window or to the log. Reading runs the other
 * way: chat_read clears the unread count and toasts, whether the user opened a window or a `read`
 * event came in.
 */
#include "community/conversations.h"

#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <limits>

#include "community/message_window.h"
#include "community/msg_state.h"
#include "community/people_texts.h"
#include "hub/app.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/platform_services.h"
#include "ui/toasts.h"

namespace dorzan {

Toasts* hub_toasts(App& app) {
    return &app.toasts();
}

void chats_redraw(App& app) {
    if (shown_page(app) == QLatin1String("chats")) app.show_page(QStringLiteral("chats"), true);
}

void note_chat(App& app, const QString& key, const QString& text, bool mine, const QJsonValue& at,
               bool unread) {
    if (key.isEmpty()) return;
    // One counter serves all conversations, so the entry with the highest `seq` has the newest
    // activity even when its `at` is null.
    ++app.msg_state().chat_seq;
    QJsonObject c = app.msg_state().chats.value(key, QJsonObject{{"unread", 0}});
    c["last"] = text;
    c["mine"] = mine;
    c["at"] = at.isString() ? at : QJsonValue();
    c["seq"] = app.msg_state().chat_seq;
    if (unread) c["unread"] = inum(c, "unread") + 1;
    // `c` is a copy, so it has to be stored before the two calls below; otherwise badge and list
    // would still show the old count.
    app.msg_state().chats.insert(key, c);
    chat_badge(app);
    chats_redraw(app);
}

void chat_forget(App& app, const QString& key) {
    app.msg_state().chats.remove(key);
}

void chat_read(App& app, const QString& key, bool tell) {
    if (Toasts* t = hub_toasts(app)) t->drop_nick(key);
    auto it = app.msg_state().chats.find(key);
    // Badge and list are touched only when the count really drops; a key that is unknown or
    // already at zero costs no redraw.
    if (it != app.msg_state().chats.end() && inum(*it, "unread") > 0) {
        (*it)["unread"] = 0;
        chat_badge(app);
        chats_redraw(app);
    }
    if (tell) app.send({{"do", "read"}, {"key", key}});
}

int chat_badge(App& app) {
    // Added up in 64 bits and capped at the int maximum, so large counts cannot wrap. A negative
    // count adds nothing: 3, -1 and 2 give 5.
    qint64 total = 0;
    for (const QJsonObject& c : app.msg_state().chats) total += std::max<qint64>(0, inum(c, "unread"));
    const int n = int(std::min<qint64>(total, std::numeric_limits<int>::max()));
    if (MainView* mv = main_view(app)) mv->chat_btn()->set_badge(n);
    return n;
}

namespace {

// Null when no window is stored under this nick, or when the stored widget is not a MessageWindow.
MessageWindow* window_of(App& app, const QString& nick) {
    return qobject_cast<MessageWindow*>(app.msg_state().msg_windows.value(nick).data());
}

QJsonObject entry(const QString& text, bool mine, const QJsonValue& at) {
    return {{"text", text}, {"mine", mine}, {"at", at.isString() ? at : QJsonValue()}};
}

}  // namespace

void got_msg(App& app, const QJsonObject& ev) {
    const QString from = str(ev, "from");
    if (from.isEmpty()) {
        diag(QStringLiteral("보낸 사람 없는 메시지 버림"));
        return;
    }
    const QString text = str(ev, "text");
    const QJsonValue at = ev.value("at");
    app.msg_state().status_online.insert(from);
    MessageWindow* win = window_of(app, from);
    // The window is looked up before this call because it decides the count: a line counts as
    // unread only when no window is open for the sender.
    note_chat(app, from, text, false, at, !win);
    if (win) {
        app.send({{"do", "read"}, {"key", from}});
        win->add(text, false, at);
        // An open window without focus still counts as read and `read` has already been sent;
        // flashing is what draws the user to it.
        if (!has_focus(win)) flash(win);
        return;
    }
    app.msg_state().msg_log[from].append(entry(text, false, at));
    if (Toasts* t = hub_toasts(app)) {
        // The toast can be clicked long after this function returns, so the callback holds a
        // guarded pointer and does nothing once the App is gone.
        QPointer<App> ap(&app);
        t->show(from, text, {}, [ap](const QString& key) {
            if (ap) open_msg_window(*ap, key);
        });
    }
}

void got_msg_ok(App& app, const QJsonObject& ev) {
    const QString to = str(ev, "to");
    if (to.isEmpty()) {
        diag(QStringLiteral("받는 사람 없는 msg_ok 버림"));
        return;
    }
    const QString text = str(ev, "text");
    const QJsonValue at = ev.value("at");
    // `unread` stays at its default of false: the user's own lines move the conversation up but
    // never raise its count.
    note_chat(app, to, text, true, at);
    if (MessageWindow* win = window_of(app, to))
        win->add(text, true, at);
    else
        app.msg_state().msg_log[to].append(entry(text, true, at));
}

void got_msg_fail(App& app, const QJsonObject& ev) {
    const QString to = str(ev, "to");
    if (to.isEmpty()) {
        diag(QStringLiteral("받는 사람 없는 msg_fail 버림"));
        return;
    }
    const QString text = done_why_text(str(ev, "why"), QStringLiteral("보내지 못했습니다."));
    if (MessageWindow* win = window_of(app, to))
        win->system(text);
    else
        app.notice(text, false);
}

void got_read(App& app, const QJsonObject& ev) {
    // The news came from the hub, so `tell` is false and no `read` is sent back.
    chat_read(app, str(ev, "key"), false);
}

void got_status(App& app, const QJsonObject& ev) {
    auto names = [](const QJsonArray& a) {
        QSet<QString> out;
        for (const QJsonValue& v : a)
            if (v.isString()) out.insert(v.toString());
        return out;
    };
    // Both sets are replaced whole, so a sender that got_msg marked online stays so only until the
    // next status event, unless that lists them too.
    app.msg_state().status_online = names(list(ev, "online"));
    app.msg_state().status_mobile = names(list(ev, "mobile"));
    chats_redraw(app);
}

void open_msg_window(App& app, const QString& nick) {
    if (nick.isEmpty() || app.is_me(nick)) return;
    // Done before the window lookup so that raising an existing window clears the count and toasts
    // just as opening a new one does.
    chat_read(app, nick);
    if (QWidget* w = app.msg_state().msg_windows.value(nick)) {
        if (w->isMinimized()) w->showNormal();
        w->raise();
        w->activateWindow();
        return;
    }
    app.msg_state().msg_windows[nick] = new MessageWindow(app, nick);
}

}  // namespace dorzan
