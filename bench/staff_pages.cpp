// The staff pages offscreen: a member page of 200 rows, 500 guilds and the filter over 5,000, and
// choosing a report group among 300 open ones (a forced rebuild).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>

#include "bench_hub.h"
#include "community/guild_adm.h"
#include "community/guild_adm_state.h"
#include "community/member_state.h"
#include "community/report_state.h"
#include "community/reports.h"
#include "hub/app.h"
#include "shell/main_shell.h"
#include "shell/page_routing.h"
#include "ui/anim.h"

using namespace dorzan;
using dorzan::bench::settle;

namespace {

std::unique_ptr<App> hub() {
    return bench::main_hub();
}

// Rows for `n` guilds, the same on each run since every field comes from the index. `online` can't
// pass `mates`, as `i % 5` is the remainder of `i % 40` by 5: guild 43 has 3 mates, 3 online.
// `last` falls by 600 a row and still fits an int at 5,000 rows.
QJsonArray guilds(int n) {
    const char* servers[] = {"류트", "울프", "만돌린", "하프"};
    QJsonArray out;
    for (int i = 0; i < n; ++i)
        out.append(QJsonObject{{"id", i},
                               {"name", "길드" + QString::number(i) + (i % 7 ? "" : "abc")},
                               {"server", servers[i % 4]},
                               {"master", "LT길마" + QString::number(i)},
                               {"mates", i % 40},
                               {"online", i % 5},
                               {"made", "2026-10-24T09:00:00Z"},
                               {"last", 1800000000 - i * 600},
                               {"relay", QJsonObject{{"on", i % 2 == 0}}},
                               {"stat", QJsonObject{{"senders", QJsonArray{"LT가"}}}}});
    return out;
}

// The hub, the rows and a first showing come before the loop, so the timed part is showing a page
// that was shown once already.
void BM_member_page_200(benchmark::State& state) {
    auto app = hub();
    QJsonArray list;
    for (int i = 0; i < 200; ++i)
        list.append(QJsonObject{{"nick", "LT가입자" + QString::number(i)},
                                {"srv", "류트"},
                                {"joined", "2026-10-24T09:00:00Z"},
                                {"seen", "2026-12-01T09:00:00Z"},
                                {"online", i % 3 == 0},
                                {"verified", true},
                                {"app", i % 2 == 0},
                                {"role", i == 0 ? "admin" : ""},
                                {"blocked", i % 9 == 0},
                                {"memo", i % 5 ? "" : "메모 있음"}});
    // `total` is above the 200 rows given and `more` is set, so this is the first page of a longer
    // list.
    app->member_state().members = QJsonObject{{"list", list}, {"total", 230}, {"page", 0}, {"more", true}};
    app->show_page("members", true);
    for (auto _ : state) {
        app->show_page("members", true);
        // What `settle` works off after the call is kept out of the figure; without it that work
        // would run into the next timed call.
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_member_page_200)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("staff.member_page_200", "BM_member_page_200", 250, "ms", "cpu");

void BM_guild_list_500(benchmark::State& state) {
    auto app = hub();
    app->guild_adm_state().adm_guilds = guilds(500);
    app->show_page("guilds_adm", true);
    for (auto _ : state) {
        app->show_page("guilds_adm", true);
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_guild_list_500)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("staff.guild_list_500", "BM_guild_list_500", 300, "ms", "cpu");

void BM_guild_filter_5000(benchmark::State& state) {
    // The page filters the list it keeps, whose words are read when the first key is typed.
    GuildList all;
    all = guilds(5000);
    // Called once untimed, so what the first filtering prepares in `all` doesn't count in the
    // loop.
    adm_guild_filter(all, "", "");
    // The query is in capitals while the names end in "abc". Those names fall on multiples of 7
    // and this server on multiples of 4, so both meet on multiples of 28: 179 of the 5,000 guilds.
    for (auto _ : state) benchmark::DoNotOptimize(adm_guild_filter(all, "ABC", "류트"));
}
BENCHMARK(BM_guild_filter_5000)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("staff.guild_filter_5000", "BM_guild_filter_5000", 2, "ms", "cpu");

void BM_pick_report_300(benchmark::State& state) {
    auto app = hub();
    QJsonArray open;
    for (int i = 0; i < 300; ++i) {
        QJsonArray ctx;
        // Eleven lines around the reported one: `msg_id` is the line with `k` = 5, the middle.
        // Steps of 20 keep ids apart between groups: group 1 has 20 to 30, group 2 starts at 40.
        for (int k = 0; k < 11; ++k)
            ctx.append(QJsonObject{
                {"id", i * 20 + k}, {"from", "LT말"}, {"text", "줄 하나"}, {"at", "2026-12-01T09:00:00Z"}});
        open.append(QJsonObject{{"msg_id", i * 20 + 5},
                                {"ch", "전체"},
                                {"nick", "LT가해" + QString::number(i)},
                                {"reasons", QJsonArray{"도배", "사칭"}},
                                {"reporters", QJsonArray{"LT가", "LT나"}},
                                {"at", "2026-12-01T09:00:00Z"},
                                {"ids", QJsonArray{i}},
                                {"context", ctx}});
    }
    app->report_state().reports["open"] = open;
    app->show_page("reports", true);
    int i = 0;
    for (auto _ : state) {
        // 37 shares no factor with 300, so the picks go 0, 37, 74 … 296, 33 and reach every group
        // before one repeats. No pick is the group already chosen.
        pick_report(*app, open[(i++ * 37) % 300].toObject());
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_pick_report_300)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("staff.pick_report_300", "BM_pick_report_300", 150, "ms", "cpu");

}  // namespace

DORZAN_BENCH_MAIN()
