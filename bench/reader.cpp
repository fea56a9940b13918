// Reader benchmark: steady frames, frames with one new line, a cold reading of a 40-glyph line,
// and the character error rate on the synthetic kit at 13, 14, 16 and 18 px.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

#include "chatlink/group_product.h"
#include "reader_util.h"

using namespace dorzan;
using namespace dorzan::bench;

namespace {

std::vector<double> g_steady, g_newline, g_newline_cpu, g_cold, g_cold_cpu, g_warm, g_warm_cpu;
// DORZAN_BENCH_DUMP=file: every reading of the error-rate runs, its score and spans, for
// comparing two builds line by line.
FILE* g_dump = nullptr;

void dump_reading(const char* what, const BestRead& b) {
    if (!g_dump) return;
    std::fprintf(g_dump, "%s\t%s\t%.17g\t%.17g", what, b.text.toUtf8().constData(), b.score, b.r->g->sy);
    for (const auto& s : b.segs) std::fprintf(g_dump, " %X:%d-%d", unsigned(s.ch), s.x0, s.x1);
    std::fprintf(g_dump, "\n");
}
std::vector<double> g_steady_cpu;
std::vector<size_t> g_newline_read;  // line pictures read anew per frame with one new line

std::unique_ptr<GuildChatEye> calibrated(const QString& key, int size, double sy, int chat_x,
                                         const QString& hint) {
    auto eye = std::make_unique<GuildChatEye>(
        std::map<QString, QString>{{FONT_GOTHIC, gothic()}, {FONT_CLASSIC, classic()}});
    eye->font_name = key;
    eye->size = size;
    eye->sy = sy;
    eye->hint = hint;
    eye->chat_x = chat_x;
    eye->set_reader(make_reader(eye->fonts.at(key), size, sy, hint, &eye->bank));
    eye->sy_readers();
    return eye;
}

// The lower part of a 1920 × 1080 game window with a chat of guild and other lines.
std::vector<kit::KitLine> stream(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<kit::KitLine> out;
    for (int i = 0; i < n; ++i) {
        kit::KitLine l = kit::random_line(rng, 20 + int(rng() % 20));
        if (i % 3 == 2) {
            l.prefix = "[일반]";
            l.colour = {225, 225, 225};
        }
        out.push_back(l);
    }
    return out;
}

int chat_x_of(const kit::KitFrame& f) {
    const auto boxes = find_lines(f.frame, TEXT_RGB, 90);
    return boxes.empty() ? f.chat_x : boxes.front().x0;
}

constexpr int W = 1920, LOWER = 432, SIZE = 14, SHOWN = 10;

// The game's chat lines sit on the chat window's own opaque backdrop, so a line keeps its
// picture (and its cache key) while the chat scrolls; only a line that was never shown is new.
kit::Look chat_look() {
    kit::Look look{gothic(), SIZE};
    look.panel = kit::Colour{16, 18, 26};
    look.panel_w = 760;
    return look;
}

void BM_SteadyFrame(benchmark::State& st) {
    const auto lines = stream(SHOWN, 7);
    const kit::KitFrame f = kit::make_frame(chat_look(), lines, W, LOWER, 24);
    auto eye = calibrated(FONT_GOTHIC, SIZE, 0.0, chat_x_of(f), "none");
    eye->read(f.frame);
    for (auto _ : st) {
        const double c0 = cpu_now(), t0 = wall_now();
        benchmark::DoNotOptimize(eye->read(f.frame));
        g_steady.push_back((wall_now() - t0) * 1e3);
        g_steady_cpu.push_back((cpu_now() - c0) * 1e3);
    }
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMillisecond)->Iterations(40);

// The same frame read with the rows that changed since the last read (none): what a still chat costs.
std::vector<double> g_still, g_still_cpu;
void BM_SteadyFrameNoRowChanged(benchmark::State& st) {
    const auto lines = stream(SHOWN, 7);
    const kit::KitFrame f = kit::make_frame(chat_look(), lines, W, LOWER, 24);
    auto eye = calibrated(FONT_GOTHIC, SIZE, 0.0, chat_x_of(f), "none");
    eye->read(f.frame);
    const std::vector<char> none(size_t(f.frame.rows), 0);
    for (auto _ : st) {
        const double c0 = cpu_now(), t0 = wall_now();
        benchmark::DoNotOptimize(eye->read_changed(f.frame, none));
        g_still.push_back((wall_now() - t0) * 1e3);
        g_still_cpu.push_back((cpu_now() - c0) * 1e3);
    }
}
BENCHMARK(BM_SteadyFrameNoRowChanged)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_NewLineFrame(benchmark::State& st) {
    const int frames = 16;
    const auto all = stream(SHOWN + frames * 3, 11);
    std::vector<kit::KitFrame> fs;
    // Each frame scrolls by one guild line (and the other lines between).
    std::vector<size_t> guild_at;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].guild()) guild_at.push_back(i);
    for (int k = 0; k < frames; ++k) {
        const size_t end = guild_at[size_t(SHOWN) + k] + 1;
        std::vector<kit::KitLine> shown(all.begin() + std::ptrdiff_t(end - SHOWN),
                                        all.begin() + std::ptrdiff_t(end));
        fs.push_back(kit::make_frame(chat_look(), shown, W, LOWER, 24));
    }
    auto eye = calibrated(FONT_GOTHIC, SIZE, 0.0, chat_x_of(fs[0]), "none");
    eye->read(fs[0].frame);
    int k = 1;
    for (auto _ : st) {
        const size_t known = eye->cache.size();
        const double c0 = cpu_now(), t0 = wall_now();
        benchmark::DoNotOptimize(eye->read(fs[size_t(k)].frame));
        g_newline.push_back((wall_now() - t0) * 1e3);
        g_newline_cpu.push_back((cpu_now() - c0) * 1e3);
        // Every picture read anew leaves one cache entry (the cache is far below its bound here).
        g_newline_read.push_back(eye->cache.size() - known);
        k = k % (frames - 1) + 1;
        if (k == 1) eye->cache.clear();
    }
}
BENCHMARK(BM_NewLineFrame)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

// One 40-glyph line read by best_read: CPU of the whole process over the call (all threads).
void time_best_read(benchmark::State& st, GuildChatEye& eye, const kit::KitFrame& f,
                    std::vector<double>& wall, std::vector<double>& cpu) {
    const cv::Mat m = eye.color_map(f.frame);
    const auto boxes = eye.find_lines(f.frame);
    st.ResumeTiming();
    const double c0 = cpu_now(), t0 = wall_now();
    benchmark::DoNotOptimize(eye.best_read(m, boxes.at(0)));
    wall.push_back((wall_now() - t0) * 1e3);
    cpu.push_back((cpu_now() - c0) * 1e3);
}

kit::KitFrame line40(unsigned seed) {
    std::mt19937 rng(seed);
    return kit::make_frame({gothic(), SIZE}, {kit::random_line(rng, 40)}, 900, 60, 24);
}

// A fresh eye: the reading also renders the sub-pixel templates of its candidates and, on the
// first poor syllable, takes the rare set; both are made once per Reader. A restarted worker
// finds its rendering's rare set in its folder (written here by an untimed first eye); the first
// eye of a rendering on a machine renders it (BM_ColdLine40Rendering, shown for scale).
std::vector<double> g_cold_render, g_cold_render_cpu;
void BM_ColdLine40(benchmark::State& st) {
    const kit::KitFrame f = line40(5);
    const QTemporaryDir dir;
    set_rare_dir(dir.path());
    {
        auto eye = calibrated(FONT_GOTHIC, SIZE, 0.0, chat_x_of(f), "none");
        benchmark::DoNotOptimize(eye->best_read(eye->color_map(f.frame), eye->find_lines(f.frame).at(0)));
    }
    for (auto _ : st) {
        st.PauseTiming();
        auto eye = calibrated(FONT_GOTHIC, SIZE, 0.0, chat_x_of(f), "none");
        time_best_read(st, *eye, f, g_cold, g_cold_cpu);
    }
    set_rare_dir({});
    st.counters["cpu_ms"] = median(g_cold_cpu);
}
BENCHMARK(BM_ColdLine40)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ColdLine40Rendering(benchmark::State& st) {
    const kit::KitFrame f = line40(5);
    for (auto _ : st) {
        st.PauseTiming();
        auto eye = calibrated(FONT_GOTHIC, SIZE, 0.0, chat_x_of(f), "none");
        time_best_read(st, *eye, f, g_cold_render, g_cold_render_cpu);
    }
    st.counters["cpu_ms"] = median(g_cold_render_cpu);
}
BENCHMARK(BM_ColdLine40Rendering)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// An eye that has read other lines before: each timed line is a new picture and a new text.
void BM_NewLine40(benchmark::State& st) {
    auto eye = calibrated(FONT_GOTHIC, SIZE, 0.0, chat_x_of(line40(5)), "none");
    for (unsigned seed : {40u, 41u, 42u}) {
        const kit::KitFrame f = line40(seed);
        benchmark::DoNotOptimize(eye->best_read(eye->color_map(f.frame), eye->find_lines(f.frame).at(0)));
    }
    unsigned seed = 7;
    for (auto _ : st) {
        st.PauseTiming();
        const kit::KitFrame f = line40(seed++);
        time_best_read(st, *eye, f, g_warm, g_warm_cpu);
    }
    st.counters["cpu_ms"] = median(g_warm_cpu);
}
BENCHMARK(BM_NewLine40)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

// DORZAN_BENCH_ERRORS=n prints up to n wrong readings (truth, then read) per variant and size.
int errors_to_show() {
    const char* e = std::getenv("DORZAN_BENCH_ERRORS");
    return e ? std::atoi(e) : 0;
}

Tally run_variant(const Variant& v, int size, unsigned seed) {
    Tally t;
    int shown = 0;
    std::mt19937 rng(seed);
    for (int frame = 0; frame < 2; ++frame) {
        std::vector<kit::KitLine> lines;
        for (int i = 0; i < 5; ++i) {
            kit::KitLine l = kit::random_line(rng, 16 + int(rng() % 24));
            l.style = v.style;
            l.colour = v.colour;
            l.fade = v.fade;
            lines.push_back(l);
        }
        const kit::Look look = look_of(v, size, seed + unsigned(frame));
        const kit::KitFrame f = kit::make_frame(look, lines, 900, 5 * kit::pitch_of(size) + 30, 24);
        const auto boxes = find_lines(v.style == kit::Style::Plain ? f.frame : f.frame, TEXT_RGB, 90);
        int cx = f.chat_x + 1;
        if (v.style == kit::Style::Plain && !boxes.empty()) cx = boxes.front().x0;
        auto eye = calibrated(v.classic_font ? FONT_CLASSIC : FONT_GOTHIC, size, v.sy, cx,
                              v.light ? "light" : "none");
        if (g_dump && v.style == kit::Style::Plain) {
            const cv::Mat m = eye->color_map(f.frame);
            for (const auto& box : eye->find_lines(f.frame))
                if (auto b = eye->best_read(m, box)) dump_reading(v.name, *b);
        }
        const auto got = eye->read(f.frame);
        for (size_t i = 0; i < f.lines.size(); ++i) {
            const std::u32string truth = q_to_u32(f.lines[i].line.text());
            // Match the read line by its row.
            const ReadLine* r = nullptr;
            for (const auto& g : got)
                if (std::abs(g.y0 - f.lines[i].top) < kit::pitch_of(size) / 2 + 2) r = &g;
            const std::u32string read = r ? q_to_u32(r->text) : std::u32string();
            const int errs = edit_distance(read, truth);
            t.chars += long(truth.size());
            t.errors += errs;
            if (errs && shown < errors_to_show()) {
                ++shown;
                std::printf("  %-12s %2d  truth %s\n  %-12s %2s  read  %s\n", v.name, size,
                            f.lines[i].line.text().toUtf8().constData(), "", "",
                            r ? r->text.toUtf8().constData() : "(none)");
            }
            t.lines += 1;
            const QString head = f.lines[i].line.name + " :";
            t.heads += r && r->text.startsWith(head);
        }
    }
    return t;
}

void report_accuracy(double& overall_cer) {
    const std::vector<Variant> variants = cer_variants();
    Tally all;
    std::printf("\n%-14s %6s %8s %8s %8s %8s\n", "variant", "size", "lines", "chars", "cer %", "heads %");
    for (int size : {13, 14, 16, 18}) {
        Tally per_size;
        for (size_t vi = 0; vi < variants.size(); ++vi) {
            const Tally t = run_variant(variants[vi], size, unsigned(100 * size + vi));
            std::printf("%-14s %6d %8ld %8ld %8.2f %8.1f\n", variants[vi].name, size, t.lines, t.chars,
                        100.0 * t.errors / std::max(t.chars, 1L), 100.0 * t.heads / std::max(t.lines, 1L));
            per_size.add(t);
        }
        std::printf("%-14s %6d %8ld %8ld %8.2f %8.1f\n", "all variants", size, per_size.lines, per_size.chars,
                    100.0 * per_size.errors / std::max(per_size.chars, 1L),
                    100.0 * per_size.heads / std::max(per_size.lines, 1L));
        all.add(per_size);
    }
    overall_cer = 100.0 * all.errors / std::max(all.chars, 1L);
    std::printf("overall: %ld lines, cer %.2f%%, heads exact %.1f%%\n", all.lines, overall_cer,
                100.0 * all.heads / std::max(all.lines, 1L));
    // Not a picture the game draws (it snaps the horizontal pen to whole pixels): shown for scale only.
    const Variant stress{"x-phase 0.5", false, 0.5, 0.25};
    Variant raster = stress;
    raster.raster_sx = true;
    std::printf("stress, not in the overall: every glyph rasterised at x phase 0.5\n");
    for (int size : {13, 14, 16, 18}) {
        const Tally t = run_variant(raster, size, unsigned(100 * size + 2));
        std::printf("%-14s %6d %8ld %8ld %8.2f %8.1f\n", raster.name, size, t.lines, t.chars,
                    100.0 * t.errors / std::max(t.chars, 1L), 100.0 * t.heads / std::max(t.lines, 1L));
    }
}

}  // namespace

int main(int argc, char** argv) {
    g_dir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    if (!QFileInfo::exists(gothic())) {
        std::fprintf(stderr, "reader fonts not found beside %s\n", argv[0]);
        return 1;
    }
    std::printf("matrix product: %s\n", group_product_kind());
    if (const char* d = std::getenv("DORZAN_BENCH_DUMP")) g_dump = std::fopen(d, "w");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("steady frame: median %.2f ms wall, %.2f ms process CPU over %zu\n", median(g_steady),
                median(g_steady_cpu), g_steady.size());
    std::printf("frame with one new line: median %.1f ms wall, %.1f ms process CPU over %zu\n",
                median(g_newline), median(g_newline_cpu), g_newline.size());
    std::printf(
        "cold 40-glyph best_read, rare set from disk: median %.1f ms wall, %.1f ms process CPU over %zu\n",
        median(g_cold), median(g_cold_cpu), g_cold.size());
    std::printf(
        "cold 40-glyph best_read, rare set rendered (none kept on disk): median %.1f ms wall, %.1f ms "
        "process CPU over %zu\n",
        median(g_cold_render), median(g_cold_render_cpu), g_cold_render.size());
    std::printf("new 40-glyph line, eye in use: median %.1f ms wall, %.1f ms process CPU over %zu\n",
                median(g_warm), median(g_warm_cpu), g_warm.size());
    if (!g_newline_read.empty()) {
        const auto [lo, hi] = std::minmax_element(g_newline_read.begin(), g_newline_read.end());
        std::printf("lines read anew per new-line frame: %zu to %zu%s\n", *lo, *hi,
                    *lo == 1 && *hi == 1 ? "" : "  (NOT one: the new-line figure is not one line)");
    }
    double cer = 0;
    if (!std::getenv("DORZAN_BENCH_SKIP_CER")) report_accuracy(cer);
    if (g_dump) std::fclose(g_dump);
    std::printf("reader: cer %.2f%% steady %.1f ms newline %.1f ms\n", cer, median(g_steady),
                median(g_newline));
    std::printf("steady frame, no row changed: median %.3f ms wall, %.3f ms process CPU over %zu\n",
                median(g_still), median(g_still_cpu), g_still.size());
    auto target = [](const char* name, double goal, double got, const char* unit) {
        std::printf("target: %s goal %g%s measured %.2f%s %s\n", name, goal, unit, got, unit,
                    got > 0 && got <= goal ? "met" : "missed");
    };
    target("reader_new_line_40_cpu", 45, median(g_warm_cpu), "ms");
    target("reader_fresh_eye_first_line_cpu", 80, median(g_cold_cpu), "ms");
    target("reader_cold_rendering_first_line_cpu", 80, median(g_cold_render_cpu), "ms");
    return 0;
}
