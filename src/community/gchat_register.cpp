// Registers guild chat, mentions and alliances with the hub: router branches, steps, pages and slots.
#include "community/chat_model.h"
#include "community/gchat.h"
#include "community/gchat_state.h"
#include "hub/app.h"
#include "hub/features.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/json_util.h"
#include "ui/text_cut.h"
#include "ui/texts.h"

namespace dorzan {

namespace {

// Rebuilds the log without the deleted line. The contains() test matters: a missing "id" reads as
// undefined and equals another undefined, so an event without an id would otherwise remove every
// line that has none.
void got_del(App& app, const QJsonObject& ev) {
    const QJsonValue id = ev.value("id");
    QJsonArray kept;
    for (const QJsonValue& v : app.gchat_state().gchat_log)
        if (!(v.toObject().contains("id") && v.toObject().value("id") == id)) kept.append(v);
    // An equal count means that nothing matched, so the log is not replaced and the page not
    // redrawn. With 50 lines and one match, 49 are kept and the code goes on.
    if (kept.size() == app.gchat_state().gchat_log.size()) return;
    app.gchat_state().gchat_log = kept;
    if (app.gchat_state().gchat_view && shown_page(app) == QLatin1String("gchat"))
        app.show_page(QStringLiteral("gchat"), true);
}

// The notice holds at most 40 code points of the text. Cutting by code point keeps a character
// outside the basic plane, such as an emoji, from being split in half.
void got_tag(App& app, const QJsonObject& ev) {
    const QString text = str(ev, "text");
    app.notice(QStringLiteral("길드 · %1님이 나를 불렀어요 : %2")
                   .arg(bare(str(ev, "from")), cut_code_points(text, 40)),
               true);
    // The menu mark is set only while another page is shown. The side step in register_gchat
    // passes false for the same menu entry.
    if (shown_page(app) != QLatin1String("gchat"))
        if (MainView* mv = main_view(app)) mv->set_menu(QStringLiteral("gchat"), std::nullopt, true);
}

// A relayed line corrected by hand or by the reader's AI: replaced in place in the log.
void chat_fix(App& app, const QJsonObject& ev) {
    const QJsonValue id = ev.value("id");
    for (qsizetype i = 0; i < app.gchat_state().gchat_log.size(); ++i) {
        // toObject() gives a copy, so the edits below reach the log only through the replace()
        // after them.
        QJsonObject line = app.gchat_state().gchat_log.at(i).toObject();
        if (line.value("id") != id) continue;
        // An event without text keeps the line's present text and only adds the mark.
        if (!str(ev, "text").isEmpty()) line.insert("text", str(ev, "text"));
        if (truthy(ev, "ai")) {
            line.insert("ai", true);
        } else {
            // The mark carries who corrected the line, or "1" when no one is named, so it is never
            // empty.
            const QString by = str(ev, "by");
            line.insert("fixed", by.isEmpty() ? QStringLiteral("1") : by);
        }
        app.gchat_state().gchat_log.replace(i, line);
        if (shown_page(app) == QLatin1String("gchat")) app.show_page(QStringLiteral("gchat"), true);
        // Stops at the first line with the id.
        return;
    }
}
}  // namespace

// Connects the handlers of this feature to the hub's routers and adds the chat page.
void register_gchat(App& app) {
    app.events.on("guild_chat_fix", chat_fix);
    app.events.on(QStringLiteral("guild_chat"), got_gchat);
    app.events.on(QStringLiteral("guild_hist"), got_guild_hist);
    app.events.on(QStringLiteral("guild_chat_del"), got_del);
    app.events.on(QStringLiteral("guild_tag"), got_tag);
    app.events.on(QStringLiteral("ally_invite"), [](App& a, const QJsonObject& ev) {
        a.notice(str(ev, "from") +
                     QStringLiteral(" 길드가 동맹을 맺자고 해요 · 길드 → 동맹 에서 수락할 수 있어요"),
                 true);
        if (MainView* mv = main_view(a)) mv->set_menu(QStringLiteral("guild"), std::nullopt, true);
    });
    // Longer than the guild prefix, so the guild feature never takes an alliance answer.
    app.results.on_prefix(QStringLiteral("guild_ally_"), [](App& a, const QJsonObject& r) {
        bool ok = false;
        const QString text = ally_done_text(r, &ok);
        if (!text.isEmpty()) a.notice(text, ok);
    });
    app.pages.add(QStringLiteral("gchat"), QStringLiteral("길드 채팅"), PageMenu::menu);
    app.pages.side(QStringLiteral("gchat"), [](App& a, bool) {
        if (MainView* mv = main_view(a)) mv->set_menu(QStringLiteral("gchat"), std::nullopt, false);
    });
    // Clearing the view on leaving makes got_del update the log alone, without asking for a
    // redraw.
    app.pages.leave(QStringLiteral("gchat"), [](App& a, bool) { a.gchat_state().gchat_view.clear(); });
    // The page has two builders: build_gchat draws it anew, and gchat_redraw refreshes it in place
    // so that typed text survives.
    app.pages.build(QStringLiteral("gchat"), build_gchat, gchat_redraw);
}

GuildChatState& App::gchat_state() {
    return gchat_state_.get();
}

const GuildChatState& App::gchat_state() const {
    return gchat_state_.get();
}

}  // namespace dorzan
