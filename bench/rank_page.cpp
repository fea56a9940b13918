// The rankings page offscreen: a rebuild with 100 rows held, one podium step, and a crowns event
// of 5,000 nicknames stored with the shown page rebuilt.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>

#include "bench_hub.h"
#include "fights/rank_state.h"
#include "fights/rankings.h"
#include "hub/app.h"
#include "shell/main_shell.h"
#include "shell/page_routing.h"
#include "ui/anim.h"
#include "ui/medal_colors.h"
#include "ui/medal_state.h"
#include "ui/medals.h"

using namespace dorzan;
using dorzan::bench::settle;

namespace {

// Gives the caller an App with the rankings page already shown, so the benchmarks time a rebuild
// and not the first build. The data goes into the rank state directly, before show_page(), without
// passing through an event.
std::unique_ptr<App> hub() {
    auto app = bench::main_hub();
    QJsonArray rows, prev;
    for (int i = 0; i < 100; ++i)
        rows.append(
            QJsonObject{{"id", i},
                        {"mates", QJsonArray{"LT용사" + QString::number(i), "LT하늘", "LT바람", "LT별"}},
                        {"secs", 150 + i},
                        {"at", 1800000000 - i * 5000}});
    for (int i = 0; i < 3; ++i)
        prev.append(QJsonObject{{"mates", QJsonArray{"LT하늘", "LT가", "LT나"}},
                                {"secs", 140 + i},
                                {"word", "한마디"},
                                {"word_by", "LT가"}});
    app->rank_state().rank_data = QJsonObject{{"boss", QString::fromUtf8(FIGHT_BOSSES[0])},
                                              {"size", 4},
                                              {"rows", rows},
                                              {"prev", prev},
                                              {"month", "2026-12"},
                                              {"prev_month", "2026-11"}};
    app->show_page("rank", true);
    return app;
}

void BM_rank_rebuild(benchmark::State& state) {
    auto app = hub();
    for (auto _ : state) {
        app->show_page("rank", true);
        // Only the show_page() call is timed. Deferred deletions and queued events are handled
        // with the clock stopped, which also keeps one turn's leftovers out of the next.
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_rank_rebuild)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("rank.page_rebuild", "BM_rank_rebuild", 60, "ms", "cpu");

void BM_podium_block(benchmark::State& state) {
    // Needs no hub, as the block is made from its arguments alone. DoNotOptimize keeps the
    // compiler from dropping the unused result.
    for (auto _ : state)
        benchmark::DoNotOptimize(podium_block(QColor(0x3a, 0x30, 0x16), QColor(0xf5, 0xcf, 0x55), 200, 96));
}
BENCHMARK(BM_podium_block)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("rank.podium_block", "BM_podium_block", 5, "ms", "cpu");

void BM_crowns_5000(benchmark::State& state) {
    auto app = hub();
    QJsonObject map;
    // Ranks cycle through 1, 2 and 3, one crown per nickname. The first hundred nicknames are the
    // first mates of the rows in hub(), so the shown page has crowns to look up.
    for (int i = 0; i < 5000; ++i)
        map.insert("LT용사" + QString::number(i),
                   QJsonArray{QJsonObject{{"rank", 1 + i % 3},
                                          {"size", 4},
                                          {"boss", QString::fromUtf8(FIGHT_BOSSES[0])},
                                          {"month", "2026-11"}}});
    const QJsonObject ev{{"ev", "crowns"}, {"map", map}};
    for (auto _ : state) {
        // Stored before the event goes out, so that handlers reading the medal state find the new
        // map. Taking the map out of the event is part of the timed work.
        app->medal_state().crowns = ev.value("map").toObject();  // what the hub's branch stores
        app->on_event(ev);
        state.PauseTiming();
        // Work that the event leaves queued runs here, outside the figure.
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_crowns_5000)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("rank.crowns_5000", "BM_crowns_5000", 50, "ms", "cpu");

}  // namespace

DORZAN_BENCH_MAIN()
