/*
 * Keeps the megaphone keyword alerts and hidden senders in the app's shared horn state and in step
 * with the local file and the service. A user's change alters the state first, then is saved or
 * sent, and the page is rebuilt last. Keywords and watched servers go to both file and service,
 * the sound switch only to the file, hidden senders only to the service. Incoming events replace
 * the held lists, and new lines are tested against them to raise a toast that leads back to the
 * megaphone page.
 */
#include "market/horn_alert.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>

#include "hub/app.h"
#include "hub/servers.h"
#include "market/horn_feed.h"
#include "market/horn_state.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "shell/tray.h"
#include "ui/json_util.h"
#include "ui/platform_services.h"
#include "ui/text_cut.h"
#include "ui/texts.h"
#include "ui/toasts.h"

namespace dorzan {

namespace {

// The limit counts kept words, so non-strings and blanks use up no place. The blank test runs
// after the cut: a word whose first 20 characters are spaces is dropped even if letters follow.
QStringList cut_words(const QJsonArray& arr) {
    QStringList out;
    for (const QJsonValue& v : arr) {
        if (out.size() >= HORN_WORDS_MAX) break;
        if (!v.isString()) continue;
        // A blank keyword matches nothing and would only show an empty pill.
        const QString w = cut_code_points(v.toString(), HORN_WORD_LEN);
        if (!w.trimmed().isEmpty()) out << w;
    }
    return out;
}

// Keeps the order and any repeats of the input; only names missing from HORN_SERVERS fall out.
QStringList known_servers(const QJsonArray& arr) {
    QStringList out;
    for (const QJsonValue& v : arr)
        if (v.isString() && HORN_SERVERS.contains(v.toString())) out << v.toString();
    return out;
}

}  // namespace

// ---- the file and the service

void horn_alert_save(const HornAlert& a) {
    const QJsonObject o{{"words", QJsonArray::fromStringList(a.words)},
                        {"srv", QJsonArray::fromStringList(a.srv)},
                        {"sound", a.sound}};
    // QSaveFile writes to a temporary file and replaces the real one at commit, so a failed save
    // leaves the earlier keywords on disk.
    QSaveFile f(base_dir() + "/" + QString::fromUtf8(HORN_ALERT_FILE));
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson(QJsonDocument::Compact)) < 0 ||
        !f.commit())
        diag(QStringLiteral("거뿔 키워드를 저장하지 못했습니다 : ") + f.errorString());
}

// Sends both complete lists each time, not the single change, so call it after the state is
// updated.
void horn_alert_push(App& app) {
    app.send({{"do", "horn_words_set"},
              {"words", QJsonArray::fromStringList(app.horn_state().horn_alert.words)},
              {"srv", QJsonArray::fromStringList(app.horn_state().horn_alert.srv)}});
}

// Without "set" in the event, the local lists are kept and offered to the service unless both are
// empty. With it, the event's lists win, even when empty, and the local sound choice stays.
void got_horn_words(App& app, const QJsonObject& ev) {
    HornAlert& a = app.horn_state().horn_alert;
    if (!truthy(ev, "set")) {
        if (!a.words.isEmpty() || !a.srv.isEmpty()) horn_alert_push(app);
        return;
    }
    a.words = cut_words(list(ev, "words"));
    a.srv = known_servers(list(ev, "srv"));
    // Must precede horn_alert_start, which treats a state that was never set differently.
    a.set = true;
    horn_alert_save(a);
    horn_alert_start(app);
    horn_rebuild(app);
}

void got_horn_hides(App& app, const QJsonObject& ev) {
    app.horn_state().horn_hidden.clear();
    for (const QJsonValue& v : list(ev, "list")) {
        const QJsonObject o = v.toObject();
        app.horn_state().horn_hidden.insert({str(o, "srv"), str(o, "name")});
    }
    // The hidden set feeds the count, so a held count is stale before the rebuild.
    app.horn_state().horn_count.valid = false;
    horn_rebuild(app);
}

void horn_hide_done(App& app, const QJsonObject& reply) {
    if (truthy(reply, "ok")) return;
    app.notice(str(reply, "why") == "too_many" ? QStringLiteral("숨긴 사람은 300명까지입니다.")
                                               : QStringLiteral("거뿔 숨기기를 저장하지 못했습니다."),
               false);
    // horn_hide and horn_unhide change the local set before the service answers. After a refusal
    // the full list is requested again, and got_horn_hides replaces the set with it.
    app.send({{"do", "horn_hides"}});
}

// ---- alerts

QString horn_hit(const App& app, const QString& msg_low) {
    // Only the keyword is lowered here, so the caller must pass a lowered message. The keyword
    // returns as it was typed, for the toast title.
    for (const QString& w : app.horn_state().horn_alert.words)
        if (!w.isEmpty() && msg_low.contains(w.toLower())) return w;
    return {};
}

QString horn_toast_text(const QString& name, const QString& msg) {
    return name + QStringLiteral(" : ") + cut_with_dots(msg, 30);
}

void horn_alert_check(App& app, const QString& srv, const QList<HornLine>& lines) {
    const HornAlert& a = app.horn_state().horn_alert;
    if (a.words.isEmpty() || !a.srv.contains(srv)) return;
    for (const HornLine& l : lines) {
        // Hiding is by server and name together: the same name on another server still alerts. A
        // hidden line is skipped and the search goes on.
        if (app.horn_state().horn_hidden.contains({srv, l.n})) continue;
        const QString word = horn_hit(app, l.msg_low);
        if (word.isEmpty()) continue;
        {
            // The toast's click may come after the app is gone, so the callback holds a guarded
            // pointer and its own copy of the server name.
            QPointer<App> ap(&app);
            app.toasts().show(QStringLiteral("거뿔:") + srv, horn_toast_text(l.n, l.msg),
                              QStringLiteral("🔔 거뿔 · ") + word + QStringLiteral(" · ") + srv,
                              [ap, srv](const QString&) {
                                  if (ap) horn_open(*ap, srv);
                              });
        }
        if (a.sound) play_ding();
        // The first hit ends the call, so a batch with five matching lines gives one toast; the
        // lines must arrive newest first for it to show the latest.
        return;
    }
}

void horn_open(App& app, const QString& srv) {
    app.horn_state().horn_srv = srv;
    app.show_page(QStringLiteral("horn"));
    try {
        from_tray(app);
        app.shell().from_tray();
    } catch (const std::exception&) {
    }
}

// ---- keywords, servers, sound

void horn_word_add(App& app, QWidget* anchor) {
    // The press on the pill already closed another popup: this click only closes.
    const bool shut_now = anchor && app.horn_state().kw_pop_shut_by == anchor;
    // Cleared once read, so the mark swallows a single click and the next one opens the popup.
    app.horn_state().kw_pop_shut_by.clear();
    if (app.horn_state().kw_pop || shut_now) {
        kw_pop_close(app);
        return;
    }
    QPointer<App> ap(&app);
    auto* pop = new KeywordPop(app, anchor, [ap](const QString& word) {
        if (!ap) return;
        App& a = *ap;
        // Checked at each submission, because the list can grow while the popup is open: with 10
        // words held, an 11th gets the notice and nothing is saved.
        if (a.horn_state().horn_alert.words.size() >= HORN_WORDS_MAX) {
            a.notice(QStringLiteral("키워드는 10개까지 넣을 수 있습니다."), false);
            return;
        }
        if (!a.horn_state().horn_alert.words.contains(word)) {
            a.horn_state().horn_alert.words << word;
            horn_alert_save(a.horn_state().horn_alert);
            horn_alert_push(a);
            horn_alert_start(a);
        }
        horn_rebuild_soon(a);
    });
    app.horn_state().kw_pop = pop;
}

void horn_word_drop(App& app, const QString& word) {
    app.horn_state().horn_alert.words.removeAll(word);
    horn_alert_save(app.horn_state().horn_alert);
    horn_alert_push(app);
    horn_rebuild(app);
}

void horn_srv_toggle(App& app, const QString& srv) {
    HornAlert& a = app.horn_state().horn_alert;
    if (a.srv.contains(srv)) {
        // removeAll also clears repeats, which known_servers lets through.
        a.srv.removeAll(srv);
    } else {
        a.srv << srv;
        // With no keywords horn_alert_check returns at once, so lines are requested only when
        // there is something to match.
        if (!a.words.isEmpty()) app.send({{"do", "horns"}, {"srv", srv}});
    }
    horn_alert_save(a);
    horn_alert_push(app);
    horn_rebuild(app);
}

void horn_sound_toggle(App& app) {
    app.horn_state().horn_alert.sound = !app.horn_state().horn_alert.sound;
    horn_alert_save(app.horn_state().horn_alert);
    horn_rebuild(app);
}

// ---- hidden senders

void horn_hide(App& app, const QString& srv, const QString& name) {
    app.horn_state().horn_hidden.insert({srv, name});
    app.horn_state().horn_count.valid = false;
    app.send({{"do", "horn_hide"}, {"srv", srv}, {"name", name}});
    horn_rebuild_soon(app);
}

void horn_unhide(App& app, const QString& srv, const QString& name) {
    app.horn_state().horn_hidden.remove({srv, name});
    app.horn_state().horn_count.valid = false;
    app.send({{"do", "horn_unhide"}, {"srv", srv}, {"name", name}});
    horn_rebuild_soon(app);
}

}  // namespace dorzan
