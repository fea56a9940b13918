// Bar reader benchmark on test scenes: the idle pass (lower 55 % of the window, find_bars, names)
// at 1080p and 2160p, a fight reading (bar crop, hp_of, name_of), and the reading accuracy over
// health in every band, bar sizes and decoys. Ends with one summary line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "../tests/fights/bar_scene.h"
#include "fights/bar_reader.h"

using namespace dorzan;

namespace {

const std::vector<NameTemplate>& names() {
    static const auto n = load_names();
    return n;
}

fightkit::Scene scene_at(int width, int height, double hp, int boss) {
    fightkit::Scene s;
    s.width = width;
    s.height = height;
    s.bar_w = width * 600 / 1920;
    s.bar_h = std::max(10, height * 40 / 1080);
    s.bar_top = height * 560 / 720;
    s.name = &names()[static_cast<size_t>(boss) * 10 + 5];
    s.hp = hp;
    return s;
}

void idle_pass(benchmark::State& st, int w, int h) {
    const cv::Mat f = fightkit::draw(scene_at(w, h, 100, 1));
    const cv::Mat lower = f(cv::Range(h * 45 / 100, h), cv::Range::all()).clone();
    for (auto _ : st) {
        const auto bars = find_bars(lower);
        for (const BarBox& b : bars) benchmark::DoNotOptimize(name_of(lower, b, names()));
    }
}

void BM_idle_1080p(benchmark::State& st) {
    idle_pass(st, 1920, 1080);
}
void BM_idle_2160p(benchmark::State& st) {
    idle_pass(st, 3840, 2160);
}

void BM_fight_reading(benchmark::State& st) {
    const fightkit::Scene s = scene_at(1920, 1080, 63.2, 2);
    const cv::Mat f = fightkit::draw(s);
    const int x = (s.width - s.bar_w) / 2;
    for (auto _ : st) {
        const cv::Mat bar = f(cv::Range(s.bar_top, s.bar_top + s.bar_h), cv::Range(x, x + s.bar_w)).clone();
        benchmark::DoNotOptimize(hp_of(bar, s.bar_w));
        benchmark::DoNotOptimize(
            name_of(bar, {0, bar.cols - 1, 0, bar.rows - 1, bar.cols, bar.rows}, names()));
    }
}

struct Accuracy {
    int frames = 0, hp_ok = 0, named = 0, name_ok = 0, decoys = 0, decoy_hits = 0;
};

Accuracy accuracy() {
    Accuracy a;
    std::mt19937 rng(11);
    const int sizes[][2] = {{1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    for (const auto& sz : sizes)
        for (int boss = 0; boss < 4; ++boss)
            for (int i = 0; i < 60; ++i) {
                const double hp = std::uniform_real_distribution<double>(0.5, 100.0)(rng);
                fightkit::Scene s = scene_at(sz[0], sz[1], hp, boss);
                s.bar_w = s.bar_w * (80 + static_cast<int>(rng() % 71)) / 100;  // UI scales 80–150 %
                s.bar_h = std::max(10, s.bar_h * (80 + static_cast<int>(rng() % 71)) / 100);
                s.bar_h = std::clamp(s.bar_h, (s.bar_w + 16) / 17, s.bar_w / 10);
                const cv::Mat f = fightkit::draw(s);
                const int x = (s.width - s.bar_w) / 2;
                const cv::Mat bar = f(cv::Range(s.bar_top, s.bar_top + s.bar_h), cv::Range(x, x + s.bar_w));
                const HpRead r = hp_of(bar, s.bar_w);
                ++a.frames;
                if (r.hp && std::abs(*r.hp - hp) <= 0.2) ++a.hp_ok;
                const NameRead n =
                    name_of(bar, {0, bar.cols - 1, 0, bar.rows - 1, bar.cols, bar.rows}, names());
                ++a.named;
                if (n.boss && *n.boss == s.name->boss) ++a.name_ok;
                // Decoys: the same bar off the middle, and a purple panel, never a tracked bar.
                fightkit::Scene d = s;
                d.hp = 100;
                cv::Mat g = fightkit::draw(d);
                cv::Mat off(g.rows, g.cols, CV_8UC3,
                            cv::Scalar(fightkit::BG[0], fightkit::BG[1], fightkit::BG[2]));
                g(cv::Range::all(), cv::Range(0, g.cols - 200))
                    .copyTo(off(cv::Range::all(), cv::Range(200, g.cols)));
                fightkit::fill(off, 40, 40, g.cols / 3, g.rows / 4, fightkit::LAYER[0]);
                const cv::Mat lower = off(cv::Range(off.rows * 45 / 100, off.rows), cv::Range::all());
                ++a.decoys;
                for (const BarBox& b : find_bars(lower))
                    if (name_of(lower, b, names()).boss) ++a.decoy_hits;
            }
    return a;
}

}  // namespace

BENCHMARK(BM_idle_1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_idle_2160p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fight_reading)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    const Accuracy a = accuracy();
    std::printf("recorder: hp %.1f%% names %.1f%% decoys hit %d of %d (%d frames)\n",
                100.0 * a.hp_ok / a.frames, 100.0 * a.name_ok / a.named, a.decoy_hits, a.decoys, a.frames);
    return 0;
}
