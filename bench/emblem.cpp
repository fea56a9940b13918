// The emblem's start-up work: building it from the embedded picture (before the splash can show),
// one splash frame (frame 0 on the main thread, the rest on the renderer) and the window icon's badge.
#include "shell/emblem.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>

#include "ui/theme.h"

using namespace dorzan;

namespace {

void BM_emblem_build(benchmark::State& state) {
    for (auto _ : state) {
        Emblem em;
        benchmark::DoNotOptimize(em.L.data);
    }
}
BENCHMARK(BM_emblem_build)->Unit(benchmark::kMillisecond);

void BM_emblem_frame(benchmark::State& state) {
    static Emblem em;
    int k = 0;
    for (auto _ : state) {
        cv::Mat f = em.frame(2 * M_PI * (k++ % Emblem::STEPS) / Emblem::STEPS);
        benchmark::DoNotOptimize(f.data);
    }
}
BENCHMARK(BM_emblem_frame)->Unit(benchmark::kMillisecond);

void BM_emblem_badge(benchmark::State& state) {
    static Emblem em;
    for (auto _ : state) {
        QImage b = em.badge(int(state.range(0)));
        benchmark::DoNotOptimize(b.constBits());
    }
}
BENCHMARK(BM_emblem_badge)->Arg(20)->Arg(64)->Arg(110)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    theme_set_current("night");
    palette_init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
