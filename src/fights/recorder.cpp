/*
 * Runs the fight recognition worker as a separate process and turns its notes into log requests.
 * Starting probes the machine, empties the picture folder, launches the process and arms two timer
 * loops: one drains the shared queue, the other restarts a dead worker up to a limit. A finished
 * fight is stored under a local number and sent, or queued in order while sending fails. That
 * number later leads from a fight's id back to its pictures. State lives in fight_state, and a
 * null fight_proc means no worker is held.
 */
#include "fights/recorder.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <opencv2/core.hpp>
#include <system_error>

#include "fights/fight_state.h"
#include "fights/fight_worker.h"
#include "hub/app.h"
#include "hub/worker_pipe.h"
#include "market/party.h"
#include "platform/platform.h"
#include "shell/page_routing.h"
#include "ui/json_util.h"
#include "ui/platform_services.h"
#include "ui/texts.h"

namespace dorzan {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Fires once, so fight_poll and fight_watch must arm it again on each pass. With the app as
// context object, Qt drops the timer if the app is destroyed first.
void later(App& app, int ms, void (*fn)(App&)) {
    QPointer<App> ap(&app);
    QTimer::singleShot(ms, &app, [ap, fn] {
        if (ap) fn(*ap);
    });
}

QString shot_dir() {
    return QDir(fight_folder()).filePath(u(FIGHT_SHOT_DIR));
}

// Missing, non-numeric or non-finite input becomes JSON null; 83.456 becomes 8345.6, then 8346,
// then 83.46.
QJsonValue two_decimals(const QJsonValue& v) {
    if (!v.isDouble() || !std::isfinite(v.toDouble())) return QJsonValue();
    return std::nearbyint(v.toDouble() * 100.0) / 100.0;
}

}  // namespace

bool fight_can_run(QString* why) {
    if (!platform().window_services()) {
        if (why) *why = u("창 기능 없음");
        return false;
    }
    // Proves that OpenCV really computes: four ones doubled must sum to 8. The throw lands in the
    // catch below, so a wrong sum and an OpenCV exception both fill why.
    try {
        const cv::Mat a = cv::Mat::ones(2, 2, CV_8U);
        const cv::Mat b = a + a;
        if (cv::sum(b)[0] != 8.0) throw std::runtime_error("array sum");
    } catch (const std::exception& e) {
        if (why) *why = QString::fromUtf8(e.what());
        return false;
    }
    // A one-pixel grab tests real capture, beyond what can_grab reports.
    if (!platform().can_grab() || !platform().grab(0, 0, 1, 1)) {
        if (why) *why = u("화면을 찍을 수 없음");
        return false;
    }
    return true;
}

void fight_start(App& app) {
    if (!platform().window_services() || app.fight_state().fight_proc) return;
    QString why;
    if (!fight_can_run(&why)) {
        diag(u("전투기록 인식을 켜지 못했습니다 (OpenCV, 화면 캡처) : ") + why);
        return;
    }
    // Must come before the launch, or it could delete pictures the new worker has written.
    fight_clean(app);
    // The queue outlives a worker, so a restart reuses it and does not start a second poll loop
    // beside the first.
    if (!app.fight_state().fight_q) {
        app.fight_state().fight_q = std::make_shared<FrameQueue>();
        later(app, app.fight_state().fight_poll_gap, fight_poll);
    }
    WorkerSpawn spawn = app.fight_state().fight_spawn;
    spawn.first[QStringLiteral("folder")] = fight_folder();
    auto proc = std::make_unique<WorkerProc>();
    QString err;
    if (!proc->start(QStringLiteral("fight"), spawn, app.fight_state().fight_q, &err)) {
        diag(u("전투기록 인식을 띄우지 못했습니다 : ") + err);
        return;
    }
    diag(u("전투기록 인식 시작 (프로세스 %1)").arg(proc->pid()));
    // Stored only after a successful start; a failed launch leaves fight_proc null and arms no
    // watch.
    app.fight_state().fight_proc = std::move(proc);
    later(app, app.fight_state().fight_watch_gap, fight_watch);
}

void fight_watch(App& app) {
    // fight_stop empties fight_proc, so a tick still pending after it ends the loop here instead
    // of restarting the worker.
    if (!app.fight_state().fight_proc) return;
    if (app.fight_state().fight_proc->alive()) {
        later(app, app.fight_state().fight_watch_gap, fight_watch);
        return;
    }
    const std::optional<int> code = app.fight_state().fight_proc->exit_code();
    diag(u("전투기록 인식이 꺼져 있습니다 (끝 코드 %1)").arg(code ? QString::number(*code) : u("—")));
    // Cleared before the restart because fight_start returns at once while a process is held.
    app.fight_state().fight_proc.reset();
    ++app.fight_state().fight_restarts;
    // With a limit of 3, the first three exits bring a restart and the fourth does not.
    if (app.fight_state().fight_restarts <= FIGHT_MAX_RESTARTS) fight_start(app);
}

void fight_poll(App& app) {
    if (!app.fight_state().fight_q) return;
    // Takes a bounded batch per tick, so a burst of notes is spread over several passes of the
    // event loop.
    for (const QJsonObject& n : app.fight_state().fight_q->take(FIGHT_POLL_MAX)) fight_note(app, n);
    later(app, app.fight_state().fight_poll_gap, fight_poll);
}

void fight_note(App& app, const QJsonObject& n) {
    const QString kind = str(n, "kind");
    if (kind == "now") {
        // Kept even when the fight page is not showing; only the label update depends on the page.
        app.fight_state().fight_now = n;
        if (shown_page(app) == "fight" && app.fight_state().fight_now_lbl) {
            if (auto* l = qobject_cast<QLabel*>(app.fight_state().fight_now_lbl.data()))
                l->setText(fight_now_text(n));
        }
        return;
    }
    if (kind == "start") {
        diag(u("전투 시작 : ") + str(n, "boss"));
        return;
    }
    if (kind != "clear" && kind != "fail") return;
    // The local number keys the stored note and travels in the request; fight_shots_of reaches the
    // note again through fight_ids.
    const int local = ++app.fight_state().fight_seq;
    app.fight_state().fight_local.insert(local, n);
    const bool clear = kind == "clear";
    // near_secs is filled only for a clear and diag only for a fail; the other one goes out as
    // null. Without a matching party, size is 0.
    const QJsonObject req{{"do", "fight_log"},
                          {"local", local},
                          {"size", static_cast<int>(party_mates_now(app).size())},
                          {"boss", str(n, "boss")},
                          {"result", kind},
                          {"secs", two_decimals(n.value("secs"))},
                          {"near_secs", clear ? two_decimals(n.value("near_secs")) : QJsonValue()},
                          {"font", str(n, "font")},
                          {"diag", !clear && n.value("diag").isObject() ? n.value("diag") : QJsonValue()}};
    // A fight ended offline goes up once the link is back (only never-sent requests repeat).
    if (!app.fight_state().fight_unsent.isEmpty() || !app.send(req))
        app.fight_state().fight_unsent.append(req);
    if (clear)
        app.notice(u("%1 클리어 · %2 — 전투기록에서 순위 등록을 할 수 있습니다")
                       .arg(str(n, "boss"), fmt_secs(num(n, "secs"))));
}

// Sends oldest first and removes an entry only once send accepts it, so a failure keeps it and
// those behind it. fight_note appends behind a non-empty queue, which preserves the order.
void fight_send_unsent(App& app) {
    while (!app.fight_state().fight_unsent.isEmpty() && app.send(app.fight_state().fight_unsent.first()))
        app.fight_state().fight_unsent.removeFirst();
}

QString fight_now_text(const QJsonObject& now) {
    const QString boss = str(now, "boss");
    if (boss.isEmpty()) return {};
    QString elapsed = fmt_secs(std::floor(std::max(0.0, num(now, "secs"))));
    // Depends on how fmt_secs ends its text; a change of that format must be matched here.
    elapsed.chop(3);
    QString out = u("지금 : %1 기록 중 · %2").arg(boss, elapsed);
    if (truthy(now, "gone"))
        out += u(" · 막대 안 보임");
    else if (now.value("hp").isDouble())
        out += u(" · 체력 %1%").arg(QString::asprintf("%.0f", now.value("hp").toDouble()));
    return out;
}

// Makes one key form for numbers and strings: 12.0 and "12" both give "12". Other types give an
// empty text, which fight_shots_of treats as no id.
QString fight_id_text(const QJsonValue& id) {
    if (id.isDouble()) {
        const double v = id.toDouble();
        if (std::isfinite(v) && v == std::floor(v)) return QString::number(static_cast<qint64>(v));
        return QString::number(v, 'g', 17);
    }
    return id.isString() ? id.toString() : QString();
}

std::optional<QJsonObject> fight_shots_of(const App& app, const QJsonValue& id) {
    const QString key = fight_id_text(id);
    if (key.isEmpty() || !app.fight_state().fight_ids.contains(key)) return std::nullopt;
    const int local = app.fight_state().fight_ids.value(key);
    if (!app.fight_state().fight_local.contains(local)) return std::nullopt;
    const QJsonObject shots = obj(app.fight_state().fight_local.value(local), "shots");
    // Only files inside the picture folder: the paths are read and sent later.
    const QString root = QFileInfo(shot_dir()).canonicalFilePath();
    QJsonObject out;
    for (const char* k : {"start", "near", "end"}) {
        const QString p = str(shots, k);
        if (p.isEmpty()) continue;
        const QFileInfo fi(p);
        if (!fi.isFile() || root.isEmpty() || fi.canonicalPath() != root) continue;
        out.insert(QLatin1String(k), fi.canonicalFilePath());
    }
    // The "near" picture is optional, but without both "start" and "end" there is no result.
    if (!out.contains("start") || !out.contains("end")) return std::nullopt;
    return out;
}

void fight_clean(App&) {
    const QString dir = shot_dir();
    std::error_code ec;
    // With an error_code, a missing or unreadable folder is reported through ec rather than
    // thrown.
    std::filesystem::directory_iterator it(std::filesystem::path(dir.toStdU16String()), ec);
    if (ec) {
        diag(u("확인 그림을 지우지 못했습니다 : ") + QString::fromLocal8Bit(ec.message().c_str()) + u(" ") +
             dir);
        return;
    }
    // A file that cannot be deleted stays; so does the rest of the listing after an error.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        // Subfolders are skipped explicitly, since remove would also delete an empty one.
        if (!it->is_directory(ignored)) std::filesystem::remove(it->path(), ignored);
    }
}

void fight_stop(App& app) {
    // Moving the process out first leaves fight_proc null, which also ends the watch loop.
    std::unique_ptr<WorkerProc> p = std::move(app.fight_state().fight_proc);
    if (!p) return;
    // Ended at once, as a termination is: the worker holds nothing that needs a goodbye. Only quit
    // stops the recorder, and its pictures go next, so this waits (bounded) for the end.
    p->stop(std::nullopt, 0, 0);
    p->wait_stopped(FIGHT_STOP_WAIT_MS);
}

// Picks the party listing the user with the greatest "at"; on a tie the earlier one stays, so 10,
// 30, 30 selects the second. Returns at most its first four mates, or nothing without a nick or a
// match.
QStringList party_mates_now(const App& app) {
    const QString me = app.me.nick;
    if (me.isEmpty()) return {};
    const QJsonObject* best = nullptr;
    double best_at = 0;
    // Holds a copy because p ends with each loop pass; best only marks that a party was found.
    QJsonObject keep;
    for (const QJsonValue& v : party_list(app)) {
        const QJsonObject p = v.toObject();
        bool in = false;
        for (const QJsonValue& m : list(p, "mates")) in = in || m.toString() == me;
        if (!in) continue;
        const double at = num(p, "at");
        if (!best || at > best_at) {
            keep = p;
            best = &keep;
            best_at = at;
        }
    }
    if (!best) return {};
    QStringList out;
    for (const QJsonValue& m : list(keep, "mates")) {
        if (out.size() == 4) break;
        out << m.toString();
    }
    return out;
}

}  // namespace dorzan
