// Main-thread time of the info page and the patch-notes window: a forced rebuild of the info page,
// a fresh window of 3 versions, one of 200 versions with 8 items each, and a scroll step in it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include "bench_hub.h"
#include "hub/app.h"
#include "shell/chars_state.h"
#include "shell/main_shell.h"
#include "shell/page_routing.h"
#include "shell/patch_notes.h"
#include "ui/anim.h"
#include "ui/platform_services.h"
#include "ui/scroller.h"

using namespace dorzan;
using dorzan::bench::settle;

namespace {

// Held outside hub() so it goes before the QApplication does.
std::unique_ptr<App> g_hub;

App& hub() {
    static QTemporaryDir dir;
    if (!g_hub) {
        set_base_dir(dir.path());
        g_hub = bench::main_hub({.version = "v1.6.5", .verified = true});
    }
    return *g_hub;
}

QJsonArray notes(int versions, int items) {
    QJsonArray out;
    for (int v = 0; v < versions; ++v) {
        QJsonArray it;
        for (int i = 0; i < items; ++i)
            it.append(
                QStringLiteral("바뀐 점 %1: 길드 달력과 파티 찾기 화면의 글자가 더 또렷해졌습니다").arg(i));
        out.append(QJsonObject{
            {"ver", QStringLiteral("v1.%1.0").arg(versions - v)}, {"date", "2026-12-01"}, {"items", it}});
    }
    return out;
}

void BM_InfoRebuild(benchmark::State& st) {
    App& app = hub();
    app.show_page("info");
    for (auto _ : st) {
        app.show_page("info", true);
        QCoreApplication::processEvents();
    }
    settle();
}
BENCHMARK(BM_InfoRebuild)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("info.forced_rebuild", "BM_InfoRebuild", 30, "ms", "cpu");

// Mode "new" is the check after start (nothing seen yet: the newest three); "all" the info page's.
void notes_window(benchmark::State& st, const QString& mode) {
    App& app = hub();
    const QJsonArray rows = notes(int(st.range(0)), int(st.range(1)));
    for (auto _ : st) {
        app.chars_state().notes_mode = mode;
        notes_show(app, rows);
        QCoreApplication::processEvents();
    }
    if (app.chars_state().notes_win) app.chars_state().notes_win->close();
    settle();
}
void BM_NotesFresh(benchmark::State& st) {
    notes_window(st, "new");
}
BENCHMARK(BM_NotesFresh)->Args({3, 3})->Unit(benchmark::kMillisecond);
DORZAN_GOAL("notes.fresh_window_3", "BM_NotesFresh/3/3", 40, "ms", "cpu");

void BM_NotesWindow(benchmark::State& st) {
    notes_window(st, "all");
}
BENCHMARK(BM_NotesWindow)->Args({200, 8})->Unit(benchmark::kMillisecond);
DORZAN_GOAL("notes.window_200x8", "BM_NotesWindow/200/8", 250, "ms", "cpu");

void BM_NotesScroll(benchmark::State& st) {
    App& app = hub();
    app.chars_state().notes_mode = "all";
    notes_show(app, notes(200, 8));
    QCoreApplication::processEvents();
    auto* sc = app.chars_state().notes_win->findChild<Scroller*>();
    int dir = -120;
    for (auto _ : st) {
        sc->wheel(dir, 0);
        if (sc->offset() == 0 || sc->offset() + sc->height() >= sc->content_height()) dir = -dir;
        app.chars_state().notes_win->repaint();
    }
    app.chars_state().notes_win->close();
    settle();
}
BENCHMARK(BM_NotesScroll)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("notes.scroll_step", "BM_NotesScroll", 8, "ms", "cpu");

}  // namespace

DORZAN_BENCH_MAIN_KEEPING(g_hub)
