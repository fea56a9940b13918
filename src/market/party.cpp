/*
 * Keeps the party list in step with the service's events and turns the user's actions into
 * messages to it. Requests change no party record here: the list changes when got_party replaces
 * it whole or got_party_one replaces one entry, and party_done just reports how a request ended.
 * Filter changes redraw at once, while list events go through party_redraw_soon, which merges
 * bursts into one redraw. For some events that arrive while another page is shown, the menu dot is
 * lit instead.
 */
#include "market/party.h"

#include <QTimer>
#include <algorithm>

#include "hub/app.h"
#include "market/party_page.h"
#include "market/party_state.h"
#include "market/party_windows.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/child_window.h"
#include "ui/json_util.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/toasts.h"

namespace dorzan {

namespace {

// Text for ids and counts that may come as numbers or strings; other kinds give an empty text.
QString val_text(const QJsonValue& v) {
    if (v.isDouble()) return QString::number(sat_int(v.toDouble()));
    return v.isString() ? v.toString() : QString();
}

bool any_me(const App& app, const QJsonArray& nicks) {
    for (const QJsonValue& v : nicks)
        if (app.is_me(v.isString() ? v.toString() : QString())) return true;
    return false;
}

void light_dot(App& app) {
    if (MainView* mv = main_view(app)) mv->set_menu(QStringLiteral("party"), std::nullopt, true);
}

void toast(App& app, const QString& key, const QString& text, const QString& title) {
    // The click may come after the app is gone, so the callback holds a guarded pointer.
    QPointer<App> ap(&app);
    app.toasts().show(key, text, title, [ap](const QString&) {
        if (ap) ap->show_page(QStringLiteral("party"));
    });
}

}  // namespace

QString party_why(const QString& why) {
    static const QHash<QString, QString> texts{
        {"already_mine", "이미 올린 파티가 있습니다. 먼저 지워 주세요."},
        {"too_many", "지금은 파티 글이 너무 많습니다. 잠시 뒤에 올려 주세요."},
        {"no_where", "목적지를 골라 주세요."},
        {"bad_need", "인원을 골라 주세요."},
        {"gone", "그 파티는 사라졌습니다."},
        {"closed", "마감된 파티입니다."},
        {"already_in", "이미 들어가 있는 파티입니다."},
        {"full", "인원이 다 찼습니다."},
        {"no_ask", "그 사람의 신청이 없습니다."},
    };
    // A reason not in the table still gets a general failure text.
    return texts.value(why, QStringLiteral("하지 못했습니다."));
}

QString party_gone_why(const QString& why) {
    static const QHash<QString, QString> texts{{"deleted", "모집자가 글을 지움"},
                                               {"left", "모집자가 접속을 끊음"},
                                               {"expired", "올린 지 2시간이 지남"}};
    // An unknown reason gives an empty text here, unlike party_why.
    return texts.value(why);
}

int party_need(const QJsonObject& p) {
    const int n = inum<int>(p, "need");
    // At least 1, so a party without a usable `need` counts as full once it has one member.
    return n > 0 ? n : 1;
}

int party_now(const QJsonObject& p) {
    const int n = inum<int>(p, "count");
    // Without a positive `count` the members are counted: four `mates` and a `need` of 4 make a
    // full party.
    return n > 0 ? n : int(list(p, "mates").size());
}

bool party_is_full(const QJsonObject& p) {
    return truthy(p, "closed") || party_now(p) >= party_need(p);
}

bool party_mine(const App& app, const QJsonObject& p) {
    return app.is_me(str(p, "by"));
}

bool party_joined(const App& app, const QJsonObject& p) {
    return any_me(app, list(p, "mates"));
}

bool party_asked(const App& app, const QJsonObject& p) {
    for (const QJsonValue& a : list(p, "asks"))
        if (app.is_me(str(a.toObject(), "nick"))) return true;
    return false;
}

// The parties to list under the current search text and open-only switch, in stored order.
QJsonArray party_shown(const App& app) {
    QJsonArray out;
    const QString me = app.me.nick;
    for (const QJsonValue& v : app.party_state().parties) {
        const QJsonObject p = v.toObject();
        // An empty search text is contained in every string, so it filters nothing out.
        if (!str(p, "where").contains(app.party_state().party_q)) continue;
        if (app.party_state().party_open_only && party_is_full(p)) {
            // The user's own and joined parties stay listed even when full. The empty-nick test
            // stops a record without `by` from matching a user without a name.
            const bool own = !me.isEmpty() && str(p, "by") == me;
            const bool in = !me.isEmpty() && list(p, "mates").contains(me);
            if (!own && !in) continue;
        }
        out.append(p);
    }
    return out;
}

void party_find(App& app, const QString& text) {
    app.party_state().party_q = text.trimmed();
    party_redraw(app);
}

void party_toggle_open(App& app) {
    app.party_state().party_open_only = !app.party_state().party_open_only;
    party_redraw(app);
}

void got_party(App& app, const QJsonObject& ev) {
    app.party_state().parties = list(ev, "list");
    party_redraw_soon(app);
}

// Puts one changed party into the list, or takes it out when `gone` is set, then updates the
// windows showing it.
void got_party_one(App& app, const QJsonObject& ev) {
    QJsonObject p = ev;
    // The event's own tag is dropped so the stored record holds just party fields.
    p.remove(QStringLiteral("ev"));
    const QJsonValue id = p.value(QStringLiteral("id"));
    const bool gone = truthy(p, "gone");
    QJsonArray kept;
    for (const QJsonValue& v : app.party_state().parties)
        if (v.toObject().value(QStringLiteral("id")) != id) kept.append(v);
    std::vector<QJsonObject> all;
    // The new record goes in first: the sort is stable, so among equal `at` values it stays ahead
    // of the others.
    if (!gone) all.push_back(p);
    for (const QJsonValue& v : kept) all.push_back(v.toObject());
    std::stable_sort(all.begin(), all.end(),
                     [](const QJsonObject& a, const QJsonObject& b) { return num(a, "at") > num(b, "at"); });
    QJsonArray out;
    for (const QJsonObject& o : all) out.append(o);
    app.party_state().parties = out;

    // A window is touched if it shows this very party; the request window closes when the party is
    // gone, as there is nothing left to answer.
    if (auto* w = qobject_cast<PartyAskWindow*>(app.party_state().party_ask_win.data());
        w && w->pid() == id) {
        if (gone)
            w->close_window();
        else
            w->render(p);
    }
    // The popup also gets the record of a gone party, `gone` included.
    if (auto* pop = qobject_cast<HornPartyPopup*>(app.party_state().hp_win.data()); pop && pop->pid() == id)
        pop->render(p);

    // The dot marks news from others: a removal or the user's own post doesn't light it.
    if (shown_page(app) == QLatin1String("party"))
        party_redraw_soon(app);
    else if (!gone && str(p, "by") != app.me.nick)
        light_dot(app);
}

void party_new_open(App& app) {
    // An open form is closed before its pointer is overwritten, so two don't stay open side by
    // side.
    if (auto* w = qobject_cast<PartyNewWindow*>(app.party_state().party_win.data())) w->close_window();
    app.party_state().party_win = new PartyNewWindow(app);
}

void party_asks_open(App& app, const QJsonObject& p) {
    if (auto* w = qobject_cast<PartyAskWindow*>(app.party_state().party_ask_win.data())) w->close_window();
    app.party_state().party_ask_win = new PartyAskWindow(app, p);
}

void party_do(App& app, const QString& kind, const QJsonObject& p) {
    app.send({{"do", kind}, {"id", p.value("id")}});
}

void party_delete(App& app, const QJsonObject& p) {
    const auto& ask = app.hooks.ask;
    // The app may go away while the question is open, so it is checked again before sending.
    // Without an ask hook the answer counts as no.
    QPointer<App> ap(&app);
    const bool yes = ask && ask(app, QStringLiteral("파티 지우기"),
                                str(p, "where") + QStringLiteral(" 파티 글을 지울까요?"), {});
    if (ap && yes) app.send({{"do", "party_out"}, {"id", p.value("id")}});
}

void party_ask(App& app, const QJsonObject& p) {
    // A party already asked for sends the request again without a prompt; party_done shows a
    // "cancel" answer as a withdrawn request.
    if (party_asked(app, p)) {
        app.send({{"do", "party_ask"}, {"id", p.value("id")}});
        return;
    }
    QPointer<App> ap(&app);
    // The id is copied because the callback runs after this call, when p may no longer exist.
    const QJsonValue id = p.value("id");
    auto* w = new AskName(
        &app.kit(), QStringLiteral("파티 신청"),
        str(p, "where") + QStringLiteral(" · 한마디를 적어 주세요 (안 적어도 됩니다)"),
        [ap, id](const QString& word) {
            if (ap) ap->send({{"do", "party_ask"}, {"id", id}, {"word", word.trimmed()}});
        },
        {}, 40, QStringLiteral("신청"), true);
    w->setObjectName("party_ask_prompt");
}

void party_voice(App& app, const QJsonObject& p) {
    app.send({{"do", "party_voice"}, {"id", p.value("id")}});
}

void party_gone_clear(App& app) {
    app.party_state().party_gone.reset();
    party_redraw(app);
}

void party_auto_toggle(App& app) {
    // Sends the opposite of the current setting; hp_on itself changes when got_party_auto_set
    // brings the service's answer.
    app.send({{"do", "party_auto_set"}, {"on", !app.party_state().hp_on}});
}

// ---- events

void got_party_auto_set(App& app, const QJsonObject& ev) {
    app.party_state().hp_on = truthy(ev, "on");
    party_redraw_soon(app);
}

void got_party_join(App& app, const QJsonObject& ev) {
    // Party 12 gets the key "pj12" here and "pf12" in got_party_full, so its two toasts have
    // separate keys.
    toast(app, QStringLiteral("pj") + val_text(ev.value("id")),
          QStringLiteral("%1 · %2 / %3명")
              .arg(str(ev, "where"), val_text(ev.value("count")), val_text(ev.value("need"))),
          QStringLiteral("⚑ %1님이 파티에 들어왔어요").arg(bare(str(ev, "nick"))));
}

void got_party_full(App& app, const QJsonObject& ev) {
    toast(app, QStringLiteral("pf") + val_text(ev.value("id")),
          QStringLiteral("%1 · %2 / %3명 · 게임에서 모여요!")
              .arg(str(ev, "where"), val_text(ev.value("count")), val_text(ev.value("need"))),
          QStringLiteral("⚑ 파티 모집이 끝났어요"));
    play_ding();
}

void got_party_ask_new(App& app, const QJsonObject& ev) {
    app.notice(QStringLiteral("%1님이 %2 파티에 신청했습니다.").arg(str(ev, "nick"), str(ev, "where")));
    light_dot(app);
}

void got_party_in(App& app, const QJsonObject& ev) {
    app.notice(QStringLiteral("%1 파티에 들어갔습니다! (%2)").arg(str(ev, "where"), str(ev, "by")));
}

void got_party_no(App& app, const QJsonObject& ev) {
    app.notice(QStringLiteral("%1 파티 신청이 받아들여지지 않았습니다.").arg(str(ev, "where")), false);
}

void got_party_gone_mine(App& app, const QJsonObject& ev) {
    // Kept until party_gone_clear, or until a later event overwrites it, so the page can still
    // show it when opened afterwards.
    app.party_state().party_gone = QPair<QString, QString>{str(ev, "where"), str(ev, "why")};
    if (shown_page(app) == QLatin1String("party"))
        party_redraw_soon(app);
    else
        light_dot(app);
}

void got_party_voice(App&, const QJsonObject& ev) {
    open_discord(str(ev, "url"));
}

// Failures of any kind get a notice; successes get one for the three kinds below, and others pass
// silently.
void party_done(App& app, const QJsonObject& reply) {
    const QString what = str(reply, "what");
    if (!truthy(reply, "ok")) {
        app.notice(party_why(str(reply, "why")), false);
        return;
    }
    if (what == QLatin1String("party_new"))
        app.notice(QStringLiteral("파티를 올렸습니다."));
    else if (what == QLatin1String("party_ask"))
        app.notice(str(reply, "why") == QLatin1String("cancel") ? QStringLiteral("신청을 취소했습니다.")
                                                                : QStringLiteral("신청했습니다."));
    else if (what == QLatin1String("party_ask_ok"))
        app.notice(QStringLiteral("%1님을 처리했습니다.").arg(bare(str(reply, "nick"))));
}

// ---- redraws

void party_redraw(App& app) {
    if (PartyPage* p = party_page(app)) p->redraw();
}

void party_redraw_soon(App& app) {
    // Nothing is queued for a hidden page or while a redraw is already due: three events in one
    // pass of the event loop cost one redraw.
    if (shown_page(app) != QLatin1String("party") || app.party_state().party_redraw_due) return;
    app.party_state().party_redraw_due = true;
    QPointer<App> ap(&app);
    QTimer::singleShot(0, &app, [ap] {
        if (!ap) return;
        // Cleared before drawing, so a request made during the redraw queues another instead of
        // being lost.
        ap->party_state().party_redraw_due = false;
        party_redraw(*ap);
    });
}

const QJsonArray& party_list(const App& app) {
    return app.party_state().parties;
}

}  // namespace dorzan
