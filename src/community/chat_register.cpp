// Registers public chat with the hub: router branches, steps, pages and slots.
#include "community/chat.h"
#include "community/chat_model.h"
#include "community/chat_state.h"
#include "community/gchat.h"
#include "hub/app.h"
#include "hub/features.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/json_util.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

bool shown(const App& app) {
    return app.chat_state().chat_view && shown_page(app) == QLatin1String("chat");
}

// Replaces the channel's buffer outright, unlike got_more, which joins its lines to those held.
void got_hist(App& app, const QJsonObject& ev) {
    const QString ch = str(ev, "ch");
    if (ch.isEmpty()) return;  // a history of no channel: no buffer is made for it
    QJsonArray items;
    for (const QJsonValue& v : list(ev, "list"))
        if (v.isObject()) items.append(v);
    app.chat_state().chat_buf[ch] = chat_fresh(items);
    app.chat_state().chat_low[ch] = chat_oldest(app.chat_state().chat_buf[ch]);
    if (shown(app) && ch == app.chat_state().chat_ch) chat_redraw(app);
}

void got_more(App& app, const QJsonObject& ev) {
    const QString ch = str(ev, "ch");
    if (ch.isEmpty()) return;  // older lines of no channel: no buffer is made for them
    const QJsonArray merged = chat_merge_older(app.chat_state().chat_buf.value(ch), list(ev, "list"));
    // Stops before operator[] would create an empty buffer. For a held channel an answer without
    // new lines still goes on, so that the new "more" flag can remove the button.
    if (merged.isEmpty() && !app.chat_state().chat_buf.contains(ch))
        return;  // nothing for a channel not held
    app.chat_state().chat_buf[ch] = merged;
    app.chat_state().chat_low[ch] = chat_oldest(app.chat_state().chat_buf[ch]);
    app.chat_state().chat_more[ch] = truthy(ev, "more");
    if (shown(app) && ch == app.chat_state().chat_ch) {
        // Set before the redraw because build_chat reads it. It lives in the state, not in a
        // parameter, since the rebuild may wait until the end of a poll pass.
        app.chat_state().chat_keep_top = true;
        chat_redraw(app);
    }
}

void got_old(App& app, const QJsonObject&) {
    // Trims the buffers of all held channels, not just the one shown, and renews each bound with
    // its buffer.
    for (auto it = app.chat_state().chat_buf.begin(); it != app.chat_state().chat_buf.end(); ++it) {
        *it = chat_fresh(*it);
        app.chat_state().chat_low[it.key()] = chat_oldest(*it);
    }
    gchat_mark_old(app);
    if (shown_page(app) == QLatin1String("chat")) chat_redraw(app);
    if (shown_page(app) == QLatin1String("gchat")) app.show_page(QStringLiteral("gchat"), true);
}

void got_wipe(App& app, const QJsonObject&) {
    // The lines go but the keys stay, so chat_lines gives an empty array for these channels and
    // not null.
    for (auto it = app.chat_state().chat_buf.begin(); it != app.chat_state().chat_buf.end(); ++it)
        *it = QJsonArray();
    // The bounds and flags described the lines just removed. Without a flag, the button goes by
    // the line count again.
    app.chat_state().chat_low.clear();
    app.chat_state().chat_more.clear();
    if (shown(app)) chat_redraw(app);
}

void got_fail(App& app, const QJsonObject& ev) {
    const QString why = str(ev, "why");
    QString text = chat_why_text(why);
    if (why == QLatin1String("muted")) text += QStringLiteral(" (") + left_text(str(ev, "until")) + ")";
    app.notice(text, false);
    ChatPanel* p = chat_panel(app);
    // The refused text returns only to an empty input, so anything typed since sending is not
    // overwritten.
    if (p && p->entry && shown(app) && !app.chat_state().chat_pending.isEmpty() &&
        p->entry->value().isEmpty())
        p->entry->set_value(app.chat_state().chat_pending);
    // Forgotten whether or not it was put back, so a later refusal cannot bring up this text
    // again.
    app.chat_state().chat_pending.clear();
}

void got_online(App& app, const QJsonObject& ev) {
    const QJsonObject chan = obj(ev, "chan");
    // An event without channel counts leaves the last ones standing.
    if (chan.isEmpty()) return;
    // The counts are replaced as a set: a channel absent from the new answer then reads 0 instead
    // of its old number.
    app.chat_state().chat_counts.clear();
    for (auto it = chan.begin(); it != chan.end(); ++it)
        if (it.value().isDouble())
            app.chat_state().chat_counts.insert(it.key(), sat_int<int>(it.value().toDouble()));
    chat_count(app);
}

}  // namespace

void register_chat(App& app) {
    // The channels depend on the nickname's world, so a stored channel may no longer be among
    // them. The fallback must be the same text as ALL in chat.cpp, or no tab would be selected.
    app.hooks.greet.add(GreetStep::chat_channel, [](App& a) {
        if (!chat_channels(a).contains(a.chat_state().chat_ch))
            a.chat_state().chat_ch = QStringLiteral("전체");
    });
    app.events.on(QStringLiteral("chat"), got_chat);
    app.events.on(QStringLiteral("chat_hist"), got_hist);
    app.events.on(QStringLiteral("chat_more"), got_more);
    app.events.on(QStringLiteral("chat_old"), got_old);
    app.events.on(QStringLiteral("chat_wipe"), got_wipe);
    // Channel and id are passed on as read; an event without a channel finds no buffer in
    // chat_del, since none is made under an empty name.
    app.events.on(QStringLiteral("chat_del"),
                  [](App& a, const QJsonObject& ev) { chat_del(a, str(ev, "ch"), inum(ev, "id")); });
    app.events.on(QStringLiteral("chat_fail"), got_fail);
    app.events.on(QStringLiteral("muted"), [](App& a, const QJsonObject& ev) {
        a.notice(QStringLiteral("관리자가 채팅을 금지했습니다 (") + left_text(str(ev, "until")) + ")", false);
    });
    app.events.on(QStringLiteral("online"), got_online);
    app.pages.add(QStringLiteral("chat"), QStringLiteral("전체 채팅"), PageMenu::menu);
    // The channel shown is seen; the row's dot stays lit while another channel has unseen lines.
    app.pages.side(QStringLiteral("chat"), [](App& a, bool) {
        // Removed before the test below; otherwise the shown channel's own mark would keep the
        // menu dot lit.
        a.chat_state().chat_new.remove(a.chat_state().chat_ch);
        if (MainView* mv = main_view(a))
            mv->set_menu(QStringLiteral("chat"), std::nullopt, !a.chat_state().chat_new.isEmpty());
    });
    // Once this is cleared, chat_panel returns null and later events change only the buffers and
    // marks, not widgets of a page that was left.
    app.pages.leave(QStringLiteral("chat"), [](App& a, bool) { a.chat_state().chat_view.clear(); });
    app.pages.build(QStringLiteral("chat"), build_chat);
    // A new character starts with empty buffers: nothing is left unread.
    app.hooks.switched.add(SwitchStep::chat, [](App& a) {
        // The bounds in chat_low are cleared along with the buffers they describe. The menu dot is
        // put out here as well, because the side step that normally updates it runs only with the
        // page.
        a.chat_state().chat_buf.clear();
        a.chat_state().chat_new.clear();
        a.chat_state().chat_low.clear();
        if (MainView* mv = main_view(a)) mv->set_menu(QStringLiteral("chat"), std::nullopt, false);
    });
}

ChatState& App::chat_state() {
    return chat_state_.get();
}

const ChatState& App::chat_state() const {
    return chat_state_.get();
}

}  // namespace dorzan
