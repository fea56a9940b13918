// Item detail windows and the wish page: opening a window of a 30-line item, an icon draw with six
// windows open (one of them showing the icon drawn), the wish page of 100 rows built, and one wheel
// step over it.
#include <QJsonArray>

#include "hub/app.h"
#include "icon_hub.h"
#include "market/auc_state.h"
#include "market/detail_window.h"
#include "market/icon_slots.h"
#include "market/item_state.h"
#include "market/item_texts.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "target.h"
#include "ui/scroller.h"

using namespace dorzan;

namespace {

// Makes exactly 30 option lines: 2 written out, 24 set effects and 4 colours. The index changes
// only price, picture name and key, so the layout work is the same for each item.
QJsonObject item30(int i) {
    QJsonArray opts;
    opts << QJsonObject{{"option_type", "공격"}, {"option_value", 30}, {"option_value2", 62}}
         << QJsonObject{{"option_type", "인챈트"},
                        {"option_sub_type", "접두"},
                        {"option_value", "축복받은 (랭크 8)"}};
    for (int n = 0; n < 24; ++n)
        opts << QJsonObject{
            {"option_type", "세트 효과"}, {"option_value", QString("효과 %1").arg(n)}, {"option_value2", 3}};
    for (const char* c : {"200,30,40", "20,120,220", "250,250,250", "0,0,0"})
        opts << QJsonObject{{"option_type", "아이템 색상"}, {"option_value", c}};
    return {{"name", "드래곤 블레이드"},
            {"disp", "축복받은 드래곤 블레이드"},
            {"cat", "양손 장비"},
            {"price", 1350000000.0 + i},
            {"count", 1},
            {"expire", "2030-01-01T00:00:00Z"},
            {"opts", opts},
            {"img", QString("드래곤 블레이드 %1.png").arg(i)},
            {"k", QString("k%1").arg(i)}};
}

struct Hub : bench::IconHub {
    Hub() : IconHub({.before = [](App& a) { a.auc_state().metal_max = QJsonObject{{"솜씨", 6}}; }}) {
        app->root->resize(1280, 800);
    }
    // Pins can hold null entries, hence the test. The events run afterwards let the closing finish
    // before the caller goes on.
    void close_all() {
        for (const auto& w : app->item_state().pins)
            if (w) w->close();
        QCoreApplication::processEvents();
    }
    // Runs before the IconHub base is destroyed, so the windows close while the app they use still
    // exists.
    ~Hub() { close_all(); }
};

// One hub serves all the benchmarks here. It is built at first use, because its widgets need the
// application object to exist already.
std::unique_ptr<Hub> g_hub;
Hub& hub() {
    if (!g_hub) g_hub = std::make_unique<Hub>();
    return *g_hub;
}

void BM_detail_open_30_lines(benchmark::State& s) {
    Hub& h = hub();
    // The hub is shared, so windows an earlier benchmark left open are closed before timing.
    h.close_all();
    int n = 0;
    for (auto _ : s) {
        // A new number each round gives a new key, so no round asks for an item pinned before.
        item_pin(*h.app, item30(n), QString::number(n));
        QCoreApplication::processEvents();
        s.PauseTiming();
        h.close_all();
        ++n;
        s.ResumeTiming();
    }
}
BENCHMARK(BM_detail_open_30_lines)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("detail.open_30_lines", "BM_detail_open_30_lines", 60, "ms", "cpu");

void BM_icon_draw_six_windows(benchmark::State& s) {
    Hub& h = hub();
    h.close_all();
    for (int i = 0; i < 6; ++i) item_pin(*h.app, item30(i), QString::number(i));
    QCoreApplication::processEvents();
    for (auto _ : s) {
        // Set again before each draw, so every round starts with the same two names whatever the
        // last draw left. Only window 0 shows the first; the second belongs to none of the six.
        h.app->item_state().icon_new = {item_icon(item30(0)), QStringLiteral("경매장 줄.png")};
        icon_draw(*h.app);
        QCoreApplication::processEvents();
    }
    h.close_all();
}
BENCHMARK(BM_icon_draw_six_windows)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("detail.icon_draw_six_windows", "BM_icon_draw_six_windows", 15, "ms", "cpu");

// Varies the rows through remainders: row 17 gets c 2, n 8 and count 3, replacing the count of 1
// set by item30().
QJsonObject wish100() {
    QJsonArray rows;
    for (int i = 0; i < 100; ++i) {
        QJsonObject r = item30(i);
        r["c"] = i % 5;
        r["n"] = i % 9;
        r["count"] = 1 + i % 3;
        rows << r;
    }
    return {{"ev", "wish_list"}, {"list", rows}, {"keys", QJsonArray{}}};
}

void BM_wish_page_100(benchmark::State& s) {
    Hub& h = hub();
    h.app->show_page("wish");
    // Built before the loop, so making the JSON is not timed.
    const QJsonObject ev = wish100();
    for (auto _ : s) {
        h.app->on_event(ev);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_wish_page_100)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("wish.page_100", "BM_wish_page_100", 60, "ms", "cpu");

void BM_wish_wheel_step(benchmark::State& s) {
    Hub& h = hub();
    h.app->show_page("wish");
    h.app->on_event(wish100());
    QCoreApplication::processEvents();
    // The area is looked up by object name within the current page, so the page must be shown and
    // its list delivered first.
    auto* area = main_view(*h.app)->page()->findChild<Scroller*>("wish_area");
    bench::wheel_back_and_forth(s, area);
}
BENCHMARK(BM_wish_wheel_step)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("wish.wheel_step", "BM_wish_wheel_step", 8, "ms", "cpu");

}  // namespace

DORZAN_BENCH_MAIN_KEEPING(g_hub)
