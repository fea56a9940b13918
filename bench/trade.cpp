// Trade board: an answer of 100 posts drawn (cards built in place), and one wheel step over them.
#include <QDateTime>
#include <QJsonArray>

#include "hub/app.h"
#include "icon_hub.h"
#include "market/trade_page.h"
#include "market/trade_state.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "target.h"
#include "ui/scroller.h"

using namespace dorzan;

namespace {

// Measures how long the trade page takes to show a full answer and to scroll through it. Both
// benchmarks share one board, built on first use, and feed it made-up posts through the app's
// event entry, then run the event loop so the drawing work really happens. The posts vary by
// remainders of their index, so one answer mixes kinds, states, empty texts and own posts in the
// same pattern each time.
QJsonObject answer100() {
    const double now = double(QDateTime::currentSecsSinceEpoch());
    QJsonArray list;
    for (int i = 0; i < 100; ++i) {
        // "done" is tested before "over", so post 38, which fits both, is done.
        QJsonObject p{{"id", i},
                      {"kind", i % 3 ? "sell" : "buy"},
                      {"status", i % 7 == 3    ? "done"
                                 : i % 11 == 5 ? "over"
                                               : "open"},
                      {"name", QString("롱 소드 %1").arg(i % 13)},
                      {"picked", i % 2 == 0},
                      {"opts", i % 2 ? "공 62 · 크리 38%" : ""},
                      {"memo", i % 3 ? "귓 주세요" : ""},
                      {"nick", i % 9 == 1 ? "LT하늘" : "WF별빛"},
                      {"at", now - 600.0 * i},
                      {"price", 1000000.0 + i * 12345},
                      {"mine", i % 9 == 1}};
        // Every fourth post, from 0 on, has no "now" field, so 25 of the 100 go without it.
        if (i % 4) p["now"] = 990000.0 + i;
        list << p;
    }
    return {{"ev", "trade"}, {"list", list}, {"more", true}, {"page", 0}};
}

struct Board : bench::IconHub {
    Board() {
        app->root->resize(1280, 800);
        app->show_page("trade");
    }
};

std::unique_ptr<Board> g_board;
Board& board() {
    if (!g_board) g_board = std::make_unique<Board>();
    return *g_board;
}

void BM_trade_answer_100(benchmark::State& s) {
    Board& b = board();
    // Built outside the loop, so making the JSON is not timed.
    const QJsonObject ev = answer100();
    for (auto _ : s) {
        b.app->on_event(ev);
        QCoreApplication::processEvents();  // layout, paint, the old cards go
    }
}
BENCHMARK(BM_trade_answer_100)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("trade.answer_100_drawn", "BM_trade_answer_100", 50, "ms", "cpu");

void BM_trade_wheel_step(benchmark::State& s) {
    Board& b = board();
    // The posts must be laid out first, or there would be nothing to scroll.
    b.app->on_event(answer100());
    QCoreApplication::processEvents();
    auto* area = b.app->trade_state().trade_view->findChild<Scroller*>("trade_area");
    bench::wheel_back_and_forth(s, area);
}
BENCHMARK(BM_trade_wheel_step)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("trade.wheel_step", "BM_trade_wheel_step", 8, "ms", "cpu");

}  // namespace

DORZAN_BENCH_MAIN_KEEPING(g_board)
