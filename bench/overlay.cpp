// The game overlay's timer turn on the main thread: four unchanged rows (the cached picture pushed
// again), four wrapped rows fading at size 1.36 (the picture rebuilt every turn), no rows at all,
// and how often the game-window locator is asked at a fast turn rate.
#include "chatlink/overlay.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "chatlink/overlay_state.h"
#include "community/guild_state.h"
#include "hub/app.h"
#include "hub/rec_shell.h"
#include "platform/fake/fake_platform.h"
#include "target.h"
#include "ui/anim.h"
#include "ui/image_ops.h"

using namespace dorzan;

namespace {

const char* TEXTS[] = {"오늘 9시 탈라 가흐 가실 분 있나요? 자리 둘 남았어요 딜러 한 분 힐러 한 분",
                       "저 갈게요! 조금 늦을 수도 있는데 기다려 주시면 금방 갈게요",
                       "동맹에서도 한 분 오신대요 · 입구에서 모여요 · 물약 챙기세요",
                       "ㅇㅋ 지금 출발합니다 가는 길에 재료도 사 갈게요 필요한 거 있으면 말해요"};

struct Rig {
    FakePlatformScope fake;
    std::unique_ptr<App> app;
    double t = 1e6;
    Rig() {
        fake->windows = true;  // the layered push, as on the system it is made for
        AppOptions o;
        o.autostart = false;
        app = std::make_unique<App>(o, [](App&) {
            auto s = std::make_unique<dorzan::test::RecShell>();
            s->main_on = true;
            return s;
        });
        app->guild_state().guild = QJsonObject{{"name", "별밤"}};
        GameChatOverlay& ov = game_overlay(*app);
        ov.clock = [this] { return t; };
        ov.locate = [] { return std::optional<GameRect>(GameRect{0, 0, 1920, 1080}); };
        ov.front_ok = [] { return true; };
    }
    GameChatOverlay& ov() { return game_overlay(*app); }
    void fill(double size) {
        ov().rows.clear();
        ov().set("size", size);
        for (int i = 0; i < 4; ++i)
            ov().add({{"from", QStringLiteral("LT길드원%1").arg(i)},
                      {"dev", i % 2 ? "phone" : "pc"},
                      {"text", TEXTS[i]}});
    }
};

void BM_TickUnchanged(benchmark::State& st) {
    Rig r;
    r.fill(1.0);
    r.ov().tick();
    int n = 0;
    for (auto _ : st) {
        r.ov().tick();
        if (++n % 4096 == 0) r.fake->pushes.clear();  // the fake's record of pushes
    }
}

void BM_TickFading(benchmark::State& st) {
    Rig r;
    r.fill(1.36);
    const double t0 = r.t;
    int step = 0;
    for (auto _ : st) {
        // Inside the 0.6 s of dimming, k moves by more than 0.01 every turn: a new picture each time.
        r.t = t0 + 5.0 + 0.02 * (step % 29);
        r.ov().tick();
        if (++step % 4096 == 0) r.fake->pushes.clear();
    }
}

void BM_TickIdle(benchmark::State& st) {
    Rig r;
    r.ov().rows.clear();
    r.ov().tick();
    for (auto _ : st) r.ov().tick();
}

void locator_rate() {
    Rig r;
    r.fill(1.0);
    int asks = 0;
    r.ov().locate = [&asks] {
        ++asks;
        return std::optional<GameRect>(GameRect{0, 0, 1920, 1080});
    };
    // 2,000 turns over 4 s of clock: 500 turns a second.
    for (int i = 0; i < 2000; ++i) {
        r.t += 0.002;
        for (OverlayRow& row : r.ov().rows) row.t = r.t;  // keep the rows alive
        r.ov().tick();
    }
    // Once a second, and once more for the first turn.
    bench::print_target("overlay.locator_asks_in_4s", 5, "", asks);
}

}  // namespace

BENCHMARK(BM_TickUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickFading)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickIdle)->Unit(benchmark::kMicrosecond);
DORZAN_GOAL("overlay.tick_unchanged", "BM_TickUnchanged", 0.3, "ms", "cpu");
// It runs on every turn of a fade; the push to the screen is part of it.
DORZAN_GOAL("overlay.rebuild_fading", "BM_TickFading", 3, "ms", "wall");
DORZAN_GOAL("overlay.tick_idle", "BM_TickIdle", 20, "us", "cpu");

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QTemporaryDir dir;
    set_base_dir(dir.path());
    set_anim_instant(true);
    images_on_calling_thread();  // as the client runs its picture work
    bench::run_benchmarks(&argc, argv);
    locator_rate();
    return 0;
}
