/*
 * Runs the hub's side of the guild chat relay: it keeps a reader process going while the relay is
 * wanted, and passes what that process reports to the settings, the page and the service.
 * relay_sync is the centre; it compares what is wanted with what runs, starts or stops the process
 * and tells the service. Notes come the other way through a queue that relay_poll empties on a
 * timer into relay_note. A new style or phrase must stop the process before the sync, because
 * relay_start leaves a living one as it is.
 */
#include "chatlink/relay_client.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "chatlink/relay_files.h"
#include "chatlink/relay_state.h"
#include "community/guild.h"
#include "hub/app.h"
#include "hub/worker_pipe.h"
#include "shell/page_routing.h"
#include "ui/json_util.h"
#include "ui/platform_services.h"

namespace dorzan {

namespace {
const char* const SPIN[4] = {"◐", "◓", "◑", "◒"};

// Fires once; a repeating task has to arm itself again. The hub is the timer's context and is
// guarded as well, so nothing runs after it is gone.
void after(App& app, int ms, void (*fn)(App&)) {
    QPointer<App> ap(&app);
    QTimer::singleShot(ms, &app, [ap, fn] {
        if (ap) fn(*ap);
    });
}

QString compact(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QJsonArray array_or_empty(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toArray();
}

void first_timers(App& app) {
    // Each of these tasks re-arms itself, so a second round would run every one of them twice. The
    // flag stays set through later stops and starts.
    if (app.relay_state().relay_timers) return;
    app.relay_state().relay_timers = true;
    after(app, RELAY_POLL_FIRST_MS, relay_poll);
    after(app, RELAY_BEAT_MS, relay_beat);
    after(app, RELAY_GLYPH_FIRST_MS, relay_glyph_tick);
}

void save(App& app) {
    relay_save(app.relay_state().relay_opt);  // a failed write is ignored; memory keeps the change
}

bool on_relay_tab(const App& app) {
    return shown_page(app) == QLatin1String("guild") && guild_shown_tab(app) == QLatin1String("relay");
}
}  // namespace

// Seconds with a fraction, 1500 ms being 1.5; a clock put into the state replaces the system's.
double relay_now(const App& app) {
    return app.relay_state().relay_clock ? app.relay_state().relay_clock()
                                         : QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

// Draws only when the guild page is in front, so a background event never switches the user's
// page. With relay_tab_only its relay tab must be the one shown.
void relay_redraw(App& app, bool relay_tab_only) {
    if (relay_tab_only ? on_relay_tab(app) : shown_page(app) == QLatin1String("guild"))
        app.show_page(QStringLiteral("guild"), true);
}

// ---- The reader process ----

bool relay_alive(App& app) {
    return app.relay_state().relay_proc && app.relay_state().relay_proc->alive();
}

// A command for a process that is not running is dropped, not kept for the next one.
bool relay_put(App& app, const QJsonValue& cmd) {
    if (!relay_alive(app)) return false;
    return app.relay_state().relay_proc->send(QJsonObject{{"cmd", cmd}});
}

// Does nothing while the process lives. Any failure ends as the state "error" with a log line and
// no process; the caller sees no exception.
void relay_start(App& app) {
    if (relay_alive(app)) return;
    try {
        // The queue is kept from one process to the next, so notes already in it are still read
        // after a stop.
        if (!app.relay_state().relay_q) app.relay_state().relay_q = std::make_shared<FrameQueue>();
        first_timers(app);
        WorkerSpawn spawn;
        spawn.program = app.relay_state().relay_program;
        // A setting that is not there yet is sent as null, so the first message has all three
        // keys.
        QJsonObject first;
        first.insert("cal", app.relay_state().relay_opt.cal ? QJsonValue(*app.relay_state().relay_opt.cal)
                                                            : QJsonValue());
        first.insert("set", app.relay_state().relay_opt.set ? QJsonValue(*app.relay_state().relay_opt.set)
                                                            : QJsonValue());
        first.insert("phrase", app.relay_state().relay_opt.phrase
                                   ? QJsonValue(*app.relay_state().relay_opt.phrase)
                                   : QJsonValue());
        // After an unexpected death the successor, same key and calibration, carries on from the
        // last frame and the lines already sent.
        if (app.relay_state().relay_resync && app.relay_state().relay_opt.cal &&
            !app.relay_state().relay_memo.isEmpty() &&
            app.relay_state().relay_memo.value("key").toString() == relay_cur_key(app) &&
            app.relay_state().relay_opt.cal->value("key").toString() == relay_cur_key(app))
            first.insert("memo", app.relay_state().relay_memo);
        // Cleared whether or not the memo went along, so it serves one start only; a start after a
        // deliberate stop begins afresh.
        app.relay_state().relay_resync = false;
        spawn.first = first;
        app.relay_state().relay_proc.reset();  // a dead handle left by "nofont" or "error"
        // Held locally until it has started, so a failed start leaves no half-made handle in the
        // state.
        auto proc = std::make_unique<WorkerProc>();
        QString err;
        if (!proc->start(QStringLiteral("relay"), spawn, app.relay_state().relay_q, &err))
            throw std::runtime_error(err.toStdString());
        app.relay_state().relay_st = QStringLiteral("wait");
        diag(QStringLiteral("이어 받기 시작 (프로세스 %1)").arg(proc->pid()));
        app.relay_state().relay_proc = std::move(proc);
    } catch (const std::exception& e) {
        app.relay_state().relay_proc.reset();
        app.relay_state().relay_st = QStringLiteral("error");
        diag(QStringLiteral("이어 받기를 켜지 못했습니다 : ") + QString::fromUtf8(e.what()));
    }
}

void relay_stop(App& app) {
    // The handle leaves the state before the stop, so relay_poll_turn finds no process there and
    // does not take this end for a death to recover from.
    std::unique_ptr<WorkerProc> proc = std::move(app.relay_state().relay_proc);
    if (!proc) return;
    try {
        proc->stop(QJsonObject{{"cmd", "quit"}}, RELAY_STOP_GRACE_MS, RELAY_STOP_WAIT_MS);
    } catch (...) {
    }
    proc.reset();
    diag(QStringLiteral("이어 받기 멈춤"));
}

void relay_quit(App& app) {
    relay_stop(app);
    // The grace, the wait after the termination and a little for the reaping.
    WorkerProc::finish_stops(RELAY_STOP_GRACE_MS + RELAY_STOP_WAIT_MS + 500);
}

// Handles one note by its kind; an unknown kind is ignored. Some kinds change the state or the
// saved settings, the others are passed to the service or the log. Notes must come in the order
// they were sent, as the meaning of "state" depends on the "linking" before it.
void relay_note(App& app, const QJsonObject& n) {
    const QString kind = str(n, "kind");
    if (kind == QLatin1String("linking")) {
        // Every note replaces the progress; one without a start time counts from now.
        app.relay_state().relay_prog = {
            {"stage", str(n, "stage")},
            {"frac", num(n, "frac", 0)},
            {"t0", n.value("t0").isDouble() ? n.value("t0").toDouble() : relay_now(app)}};
        // The notice, the redraw and the ticking belong to the first note of an attempt; later
        // ones only move the numbers that the tick shows.
        if (app.relay_state().relay_st != QLatin1String("linking")) {
            app.relay_state().relay_st = QStringLiteral("linking");
            app.notice(QStringLiteral("연동 문구를 찾았어요 · 연동을 시작합니다"));
            relay_redraw(app, true);
            relay_prog_tick(app);
        }
    } else if (kind == QLatin1String("linked")) {
        const int learned = inum<int>(n, "learned");
        // Keeps the result for the page but leaves the state alone; that changes with a "state"
        // note.
        app.relay_state().relay_done = QJsonObject{
            {"hit", n.value("hit")}, {"n", n.value("n")}, {"learned", learned}, {"at", relay_now(app)}};
        app.notice(QStringLiteral("게임 채팅 연동이 끝났어요 · 새로 배운 글자 %1자").arg(learned));
    } else if (kind == QLatin1String("state")) {
        const QString st = str(n, "st");
        // A "link" while linking is the next try's start, unless it ends an attempt.
        if (app.relay_state().relay_st == QLatin1String("linking") && st == QLatin1String("link") &&
            !truthy(n, "end"))
            return;
        // An empty state is read as "wait".
        app.relay_state().relay_st = st.isEmpty() ? QStringLiteral("wait") : st;
        app.relay_state().relay_why = str(n, "why");
        if (!app.relay_state().relay_why.isEmpty())
            diag(QStringLiteral("이어 받기 : %1 %2")
                     .arg(app.relay_state().relay_st, app.relay_state().relay_why));
        relay_tell(app);
        relay_redraw(app, true);
    } else if (kind == QLatin1String("cal")) {
        const QJsonObject cal = obj(n, "cal");
        // Only a calibration of the current settings: a stale one would block every new phrase.
        if (cal.isEmpty() || str(cal, "key") != relay_cur_key(app) || relay_cur_key(app).isEmpty()) return;
        // Saved, so the next start hands it to the process and relay_sync no longer asks for a
        // phrase.
        app.relay_state().relay_opt.cal = cal;
        save(app);
        diag(QStringLiteral("이어 받기 맞춤 : ") + compact(cal));
    } else if (kind == QLatin1String("learn")) {
        const QJsonArray glyphs = array_or_empty(n, "glyphs");
        app.send({{"do", "relay_learn"}, {"key", str(n, "key")}, {"glyphs", glyphs}});
        diag(QStringLiteral("이어 받기 연동 · 배운 글자 %1자").arg(glyphs.size()));
    } else if (kind == QLatin1String("img")) {
        app.send({{"do", "relay_img"}, {"tok", n.value("tok")}, {"png", str(n, "png")}});
    } else if (kind == QLatin1String("aires")) {
        app.send({{"do", "relay_ai_ok"},
                  {"tok", n.value("tok")},
                  {"text", str(n, "text")},
                  {"learned", array_or_empty(n, "learned")},
                  {"rejected", array_or_empty(n, "rejected")}});
    } else if (kind == QLatin1String("fixres")) {
        const QJsonArray learned = array_or_empty(n, "learned");
        app.send(
            {{"do", "relay_fix_done"}, {"id", n.value("id")}, {"learned", learned}, {"why", str(n, "why")}});
        // The id may be a number or text. 17 digits print a double without loss, and a whole
        // number such as 1234567 stays free of a fraction.
        diag(QStringLiteral("이어 받기 바로잡기 : 줄 %1 · 배움 %2 %3")
                 .arg(n.value("id").isDouble() ? QString::number(n.value("id").toDouble(), 'g', 17)
                                               : str(n, "id"),
                      QString::fromUtf8(QJsonDocument(learned).toJson(QJsonDocument::Compact)),
                      str(n, "why")));
    } else if (kind == QLatin1String("lines")) {
        // Asked again for each note: lines can still be in the queue after sharing was switched
        // off, and those must not go out.
        if (relay_want(app)) app.send({{"do", "relay_lines"}, {"lines", array_or_empty(n, "lines")}});
    } else if (kind == QLatin1String("log")) {
        diag(str(n, "text"));
    } else if (kind == QLatin1String("memo")) {
        // Kept whole, with its key, because relay_start compares that key before it hands the memo
        // on.
        app.relay_state().relay_memo = n;
    }
}

// Takes a limited number of notes a turn, so a flood cannot hold up the window; the rest wait for
// the next turn. Before the first start there is no queue.
void relay_poll_turn(App& app) {
    if (app.relay_state().relay_q)
        for (const QJsonObject& n : app.relay_state().relay_q->take(RELAY_POLL_MAX)) relay_note(app, n);
    // A death is judged once the process's output was read whole.
    if (app.relay_state().relay_proc && !app.relay_state().relay_proc->alive() &&
        app.relay_state().relay_proc->pipe_closed() &&
        (!app.relay_state().relay_q || app.relay_state().relay_q->empty()) &&
        app.relay_state().relay_st != QLatin1String("nofont") &&
        app.relay_state().relay_st != QLatin1String("error")) {
        // "nofont" and "error" are left as they are, since a restart would meet them again. That
        // is why the output must be read to its end first: the last note may be the one that sets
        // such a state. Otherwise relay_sync runs after a pause and starts a successor if the
        // relay is still wanted.
        app.relay_state().relay_proc.reset();
        app.relay_state().relay_resync = true;
        after(app, RELAY_RESYNC_MS, relay_sync);
    }
}

void relay_poll(App& app) {
    relay_poll_turn(app);
    // Armed after the turn, so two turns never overlap.
    after(app, RELAY_POLL_MS, relay_poll);
}

QString relay_step_text(const QString& stage) {
    if (stage == QLatin1String("found")) return QStringLiteral("문구 읽는 중 (1/3)");
    if (stage == QLatin1String("fit")) return QStringLiteral("크기 · 위치 맞추는 중 (2/3)");
    if (stage == QLatin1String("learn")) return QStringLiteral("글자 배우는 중 (3/3)");
    return QStringLiteral("준비하는 중");
}

// Fitting fills the stretch from 0.1 to 0.9, so half of it gives 0.1 + 0.4 = 0.5. Stages other
// than "found" and "fit" stand at 0.95, short of full until the state changes.
double relay_bar_frac(const QString& stage, double frac) {
    if (stage == QLatin1String("found")) return 0.1;
    if (stage == QLatin1String("fit")) return 0.1 + 0.8 * frac;
    return 0.95;
}

namespace {
void tick_fired(App& app) {
    // Cleared first, or the tick below would believe a timer is still pending and the animation
    // would stop.
    app.relay_state().relay_ticking = false;
    relay_prog_tick(app);
}
}  // namespace

// Updates the labels in place instead of drawing the page again. The chain ends by itself when the
// state is no longer "linking".
void relay_prog_tick(App& app) {
    if (app.relay_state().relay_st != QLatin1String("linking")) return;
    // Without the widgets the timer still goes on, so a page drawn later picks the progress up.
    // Each widget is tested by itself.
    if (app.relay_state().relay_prog_w) {
        const RelayProgWidgets& w = *app.relay_state().relay_prog_w;
        const QString stage = str(app.relay_state().relay_prog, "stage");
        app.relay_state().relay_spin = (app.relay_state().relay_spin + 1) % 4;
        if (auto* l = qobject_cast<QLabel*>(w.spin.data()))
            l->setText(QString::fromUtf8(SPIN[app.relay_state().relay_spin]));
        if (auto* l = qobject_cast<QLabel*>(w.step.data())) l->setText(relay_step_text(stage));
        const double t0 = num(app.relay_state().relay_prog, "t0", relay_now(app));
        // Whole seconds, at least 1: a start at 100.0 shows 2 at 102.7 and 1 at 100.4. A clock set
        // back shows 1 as well.
        const int el = std::max(1, int(std::floor(relay_now(app) - t0)));
        if (auto* l = qobject_cast<QLabel*>(w.sec.data()))
            l->setText(QStringLiteral("%1초 · 보통 10~20초").arg(el));
        if (w.bar && w.fill) {
            // The lower limit covers a bar that has no width yet. At 200 wide, half of the fitting
            // fills 100.
            const int bw = std::max(10, w.bar->width());
            const double f =
                std::min(1.0, relay_bar_frac(stage, num(app.relay_state().relay_prog, "frac", 0)));
            w.fill->setGeometry(0, 0, int(bw * f), 6);
        }
    }
    // One pending timer at a time, however often a redraw or a note calls this.
    if (!app.relay_state().relay_ticking) {
        app.relay_state().relay_ticking = true;
        after(app, RELAY_TICK_MS, tick_fired);
    }
}

// ---- The relay client ----

QJsonObject relay_guild(const App& app) {
    const QJsonObject* g = guild_record(app);
    return g ? g->value("relay").toObject() : QJsonObject();
}

// A choice made on this PC wins, "off" included; the guild's record counts only while there is
// none.
bool relay_share(const App& app) {
    if (app.relay_state().relay_opt.share) return *app.relay_state().relay_opt.share;
    return truthy(relay_guild(app), "share");
}

bool relay_capable() {
    return platform().window_services();
}

// All must hold: the platform can do it, the guild has the relay on and in use, and this user
// shares.
bool relay_want(const App& app) {
    const QJsonObject r = relay_guild(app);
    return relay_capable() && truthy(r, "on") && truthy(r, "use") && relay_share(app);
}

QString relay_cur_key(const App& app) {
    return relay_key(app.relay_state().relay_opt.set);
}

// Can be called at any time and as often as wished: a running process is kept and an unchanged
// state is not sent twice. An empty key means the style is not settled, so nothing may run yet.
void relay_sync(App& app) {
    const bool want = relay_want(app);
    if (want && relay_cur_key(app).isEmpty()) {
        relay_stop(app);
        app.relay_state().relay_st = QStringLiteral("noset");
    } else if (want) {
        // The process starts without waiting for the answer; got_relay_phrase restarts it once the
        // phrase is there. With a calibration no phrase is needed.
        if (!app.relay_state().relay_opt.phrase && !app.relay_state().relay_opt.cal) relay_ask_phrase(app);
        relay_start(app);
    } else {
        relay_stop(app);
        app.relay_state().relay_st = QStringLiteral("off");
    }
    relay_tell(app);
}

void relay_tell(App& app, bool force) {
    if (!guild_record(app) || !truthy(relay_guild(app), "on")) return;
    const std::pair<bool, QString> pair{relay_share(app), app.relay_state().relay_st};
    // An unchanged pair is sent only when forced, which is what the regular beat does.
    if (!force && app.relay_state().relay_told == pair) return;
    // Remembered only when the send succeeded, so a lost one is tried again at the next call.
    if (app.send({{"do", "relay_state"}, {"on", pair.first}, {"st", pair.second}}))
        app.relay_state().relay_told = pair;
}

void relay_beat(App& app) {
    relay_tell(app, true);
    after(app, RELAY_BEAT_MS, relay_beat);
}

void relay_glyph_tick(App& app) {
    try {
        const QString key = relay_cur_key(app);
        // The stamp of the stored glyphs goes along, so the answer can be a mere "same", which
        // got_relay_glyphs ends early on.
        if (!key.isEmpty() && relay_want(app) && app.relay_state().relay_opt.cal)
            app.send({{"do", "relay_glyphs"}, {"key", key}, {"stamp", relay_bank_stamp(key)}});
    } catch (...) {
    }
    // Stands outside the try, so a failed turn does not end the chain. The interval is in seconds,
    // the timer takes milliseconds.
    after(app, RELAY_GLYPH_EVERY * 1000, relay_glyph_tick);
}

void relay_set_share(App& app, bool on) {
    // Set before the sync, which decides from it whether the process may run.
    app.relay_state().relay_opt.share = on;
    save(app);
    relay_sync(app);
    relay_redraw(app);
}

void relay_recal(App& app) {
    app.relay_state().relay_done.reset();
    // The calibration has to go before a new phrase arrives, because got_relay_phrase ignores one
    // while a calibration is held. The stop then makes the sync start a process without the old
    // values.
    app.relay_state().relay_opt.cal.reset();
    app.relay_state().relay_opt.phrase.reset();
    save(app);
    relay_stop(app);
    relay_ask_phrase(app);
    relay_sync(app);
    relay_redraw(app);
}

void relay_set_cfg(App& app, const QString& field, const QJsonValue& value) {
    QJsonObject style = app.relay_state().relay_opt.set.value_or(QJsonObject{});
    // Choosing the same value again must not cost the user the calibration.
    if (style.value(field) == value) return;
    style.insert(field, value);
    app.relay_state().relay_opt.set = style;
    // Calibration, phrase and counts all belong to the old style's key, so they are dropped
    // together with it.
    app.relay_state().relay_opt.cal.reset();
    app.relay_state().relay_opt.phrase.reset();
    app.relay_state().relay_info = {};
    save(app);
    relay_stop(app);
    relay_sync(app);
    relay_redraw(app);
}

void relay_ask_phrase(App& app) {
    const QString key = relay_cur_key(app);
    if (!key.isEmpty()) app.send({{"do", "relay_phrase"}, {"key", key}});
}

void relay_copy_phrase(App& app) {
    const QString text = QStringLiteral("%") + app.relay_state().relay_opt.phrase.value_or(QString());
    bool ok = false;
    try {
        if (QClipboard* c = QGuiApplication::clipboard()) {
            c->setText(text);
            // Reads the text back, since another program can hold the clipboard and the set call
            // itself reports nothing.
            ok = c->text() == text;
        }
    } catch (...) {
    }
    if (ok)
        app.notice(QStringLiteral("연동 문구를 복사했습니다 · 게임 채팅 창에 붙여 넣고 Enter"));
    else
        app.notice(QStringLiteral("연동 문구를 복사하지 못했어요"), false);
}

void got_relay_phrase(App& app, const QJsonObject& ev) {
    const QString key = relay_cur_key(app);
    // The style may have changed while the request was under way; an answer for the old key is
    // dropped.
    if (str(ev, "key") != key) return;
    app.relay_state().relay_info = {{"count", num(ev, "count", 0)}, {"people", num(ev, "people", 0)}};
    const QString phrase = str(ev, "phrase");
    if (!phrase.isEmpty() && !app.relay_state().relay_opt.cal) {
        app.relay_state().relay_opt.phrase = phrase;
        save(app);
        relay_stop(app);  // the next start takes the new phrase
    }
    // Asks without a stamp, unlike the regular tick.
    app.send({{"do", "relay_glyphs"}, {"key", key}});
    relay_sync(app);
}

void got_relay_glyphs(App& app, const QJsonObject& ev) {
    const QString key = relay_cur_key(app);
    if (str(ev, "key") != key) return;
    // The counts are taken even when the glyphs turn out to be the same.
    app.relay_state().relay_info = {{"count", num(ev, "count", 0)}, {"people", num(ev, "people", 0)}};
    if (truthy(ev, "same")) return;
    const QJsonArray glyphs = array_or_empty(ev, "glyphs");
    const QJsonValue stamp = ev.value("stamp");
    // Written before the process is told, because the command names the bank but carries no
    // glyphs. A stamp may come as text or number and is stored as text; anything else is stored
    // empty.
    relay_bank_save(key, glyphs,
                    stamp.isString()   ? stamp.toString()
                    : stamp.isDouble() ? QString::number(stamp.toDouble(), 'g', 17)
                                       : QString());
    diag(QStringLiteral("이어 받기 : 배운 글자 받음 %1자").arg(glyphs.size()));
    if (app.relay_state().relay_proc) relay_put(app, QStringLiteral("bank"));
}

// Gives the notice's text and whether it is good news, which it is only when characters were
// learned. The order matters: a refusal for age or length comes first, then the learned
// characters, then the reason for learning none.
std::pair<QString, bool> relay_fix_done_text(const QJsonObject& ev) {
    // Only an explicit false is a refusal; an event without "ok" goes on to the texts for a
    // corrected line.
    const bool refused = ev.value("ok").isBool() && !ev.value("ok").toBool();
    const QString why = str(ev, "why");
    const QJsonArray learned = ev.value("learned").toArray();
    if (refused && why == QLatin1String("old"))
        return {QStringLiteral("30분이 지난 줄은 바로잡을 수 없어요"), false};
    if (refused && why == QLatin1String("len"))
        return {QStringLiteral("너무 많이 바뀌었어요 · 틀린 부분만 고쳐 주세요"), false};
    if (!learned.isEmpty()) {
        QStringList chars;
        for (const QJsonValue& v : learned) chars << v.toString();
        return {QStringLiteral("바로잡았어요 · 새로 배운 글자 %1자 (%2)")
                    .arg(learned.size())
                    .arg(chars.join(" · ")),
                true};
    }
    if (why == QLatin1String("pc_off"))
        return {QStringLiteral("채팅은 고쳤어요 · 읽어 보낸 PC 가 꺼져 있어 글자는 배우지 못했어요"), false};
    if (why == QStringLiteral("모양"))
        return {QStringLiteral("채팅은 고쳤어요 · 화면의 글자 모양과 맞지 않아 배우지 않았어요"), false};
    // Any reason not named above ends here.
    return {QStringLiteral("채팅은 고쳤어요 · 화면 모양이 남아 있지 않아 글자는 배우지 못했어요"), false};
}

}  // namespace dorzan
