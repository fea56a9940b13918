// The calendar with a busy month: the page (grid and day panel) built from a month of 300 items,
// and a day's items for every cell of the grid (offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QJsonArray>

#include "bench_hub.h"
#include "community/cal.h"
#include "community/cal_state.h"
#include "hub/app.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/texts.h"
#include "ui/theme.h"

using namespace dorzan;

namespace {

const QDate TODAY(2026, 12, 15);

// 300 items over the month's 31 days, a third of each list, some all day.
QJsonObject busy_month() {
    QJsonArray world, guild, mine;
    for (int i = 0; i < 300; ++i) {
        const QString day = QDate(2026, 12, 1 + i % 31).toString("yyyy-MM-dd");
        const QString time = i % 4 == 0 ? QString()
                                        : QStringLiteral("%1:%2")
                                              .arg(8 + i % 14, 2, 10, QChar('0'))
                                              .arg((i * 7) % 60, 2, 10, QChar('0'));
        QJsonObject it{
            {"id", i + 1}, {"day", day}, {"time", time}, {"title", QStringLiteral("일정 %1").arg(i)}};
        switch (i % 3) {
            case 0:
                world.append(it);
                break;
            case 1:
                it["word"] = QStringLiteral("길드전 준비");
                guild.append(it);
                break;
            default:
                it["remind"] = 10;
                it["memo"] = QStringLiteral("메모 %1").arg(i);
                mine.append(it);
                break;
        }
    }
    return {{"ev", "cal"}, {"ym", "2026-12"}, {"world", world}, {"guild", guild}, {"mine", mine}};
}

std::unique_ptr<App> g_app;

// What one ‹/› click costs: the page built forced, then again when the month's `cal` arrives.
void BM_month_build(benchmark::State& st) {
    const QJsonObject month = busy_month();
    g_app->cal_state().cal_ym = "2026-12";
    g_app->cal_state().cal_day = "2026-12-15";
    g_app->on_event(month);
    g_app->show_page("cal", true);
    bench::settle();
    for (auto _ : st) {
        g_app->show_page("cal", true);
        main_view(*g_app)->repaint();
        st.PauseTiming();
        bench::settle();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_month_build)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("calendar.month_300", "BM_month_build", 50, "ms", "cpu");

void BM_items_of_42_cells(benchmark::State& st) {
    g_app->cal_state().cal_ym = "2026-12";
    g_app->on_event(busy_month());
    QStringList days;
    const QDate first(2026, 11, 29);  // the Sunday the December grid starts on
    for (int i = 0; i < 42; ++i) days << first.addDays(i).toString("yyyy-MM-dd");
    for (auto _ : st) {
        int n = 0;
        for (const QString& d : days) n += int(cal_items_of(*g_app, d).size());
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_items_of_42_cells)->Unit(benchmark::kMicrosecond);
DORZAN_GOAL("calendar.items_of_42_cells", "BM_items_of_42_cells", 2, "ms", "cpu");

// What the grid does instead: the month's items grouped by day in one pass.
void BM_items_by_day(benchmark::State& st) {
    g_app->cal_state().cal_ym = "2026-12";
    g_app->on_event(busy_month());
    for (auto _ : st) benchmark::DoNotOptimize(cal_items_by_day(*g_app).size());
}
BENCHMARK(BM_items_by_day)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_shown(argc, argv, g_app,
                            [] { set_text_clock([] { return QDateTime(TODAY, QTime(12, 0)); }); });
}
