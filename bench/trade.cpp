// Trade board: an answer of 100 posts drawn (cards built in place), and one wheel step over them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>

#include "demo_icons.h"
#include "hub/app.h"
#include "market/trade_page.h"
#include "peer.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/anim.h"
#include "ui/scroller.h"

using namespace dorzan;

namespace {

QJsonObject answer100() {
    const double now = double(QDateTime::currentSecsSinceEpoch());
    QJsonArray list;
    for (int i = 0; i < 100; ++i) {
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
        if (i % 4) p["now"] = 990000.0 + i;
        list << p;
    }
    return {{"ev", "trade"}, {"list", list}, {"more", true}, {"page", 0}};
}

struct Board {
    peer::Peer web;
    std::unique_ptr<App> app;
    Board() {
        peer::demo_icon_routes(web);
        web.listen();
        set_anim_instant(true);
        AppOptions o;
        o.autostart = false;
        o.link.url = web.url();
        o.send_hook = [](const QJsonObject&) { return true; };
        app = std::make_unique<App>(o, [](App& a) { return std::make_unique<MainShell>(a); });
        app->me.nick = app->me.main = "LT하늘";
        open_main(*app);
        app->root->resize(1280, 800);
        show_page(*app, "trade");
    }
    ~Board() {
        app.reset();
        main_hooks() = MainHooks{};
    }
};

std::unique_ptr<Board> g_board;
Board& board() {
    if (!g_board) g_board = std::make_unique<Board>();
    return *g_board;
}

void BM_trade_answer_100(benchmark::State& s) {
    Board& b = board();
    const QJsonObject ev = answer100();
    for (auto _ : s) {
        b.app->on_event(ev);
        QCoreApplication::processEvents();  // layout, paint, the old cards go
    }
}
BENCHMARK(BM_trade_answer_100)->Unit(benchmark::kMillisecond);

void BM_trade_wheel_step(benchmark::State& s) {
    Board& b = board();
    b.app->on_event(answer100());
    QCoreApplication::processEvents();
    auto* area = b.app->trade_view->findChild<Scroller*>("trade_area");
    qint64 ms = 0;
    int dir = -120, n = 0;
    for (auto _ : s) {
        if (++n % 20 == 0) dir = -dir;
        area->wheel(dir, ms += 1000);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_trade_wheel_step)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qa(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_board.reset();
    benchmark::Shutdown();
    return 0;
}
