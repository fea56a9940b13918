// The boss-bar reader and the recorder on the kit's scenes. Benchmarks: the idle pass (the lower
// 55 % of the window, find_bars, names) at 1080p and 2160p, and a fight reading (darkness box, bar,
// hp_of, name_of), each computed on a kit frame and, on an X display, grabbed from a window that
// shows it. Then the accuracy over every kit variant (sizes, UI scales, bosses, fonts, bands,
// damage numbers, tooltip and cursor, decoys), and with --worker a scripted fight of the real
// worker process against a 1080p game window: its own minute lines give its processor use idle and
// in a fight, /proc its peak memory. Ends with one summary line.
//   xvfb-run -a -s "-screen 0 3840x2160x24" build-bench/bench/bench_fights [--worker]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>

#include "../tests/fights/bar_kit.h"
#include "fights/bar_reader.h"
#include "fights/fight_eye.h"
#include "hub/worker_pipe.h"
#include "hub/workers.h"
#include "support/game_window.h"
#include "ui/medal_colors.h"

using namespace dorzan;

namespace {

const std::vector<NameTemplate>& names() {
    static const auto n = load_names();
    return n;
}

bool on_x() {
    return !qEnvironmentVariable("DISPLAY").isEmpty();
}

struct Shown {
    std::unique_ptr<test::GameWindow> win;
    QPoint at;
};
// A game window showing the frame at the screen's top-left corner (X only).
Shown show(const cv::Mat& f) {
    Shown s;
    s.win = std::make_unique<test::GameWindow>(QSize(f.cols, f.rows));
    s.win->show_frame(f);
    s.win->show();
    s.win->move_client({0, 0});
    s.win->wait_painted();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 500) QCoreApplication::processEvents();
    s.at = s.win->client_origin();
    return s;
}

void idle_once(const cv::Mat& lower) {
    for (const BarBox& b : find_bars(lower)) {
        const NameRead n = name_of(lower, b, names());
        if (!n.boss) continue;
        const cv::Mat crop = lower(cv::Range(b.top, b.bottom + 1), cv::Range(b.left, b.right + 1));
        benchmark::DoNotOptimize(hp_of(crop, b.w));
        break;
    }
}

void idle_pass(benchmark::State& st, int w, int h, bool grab) {
    barkit::Spec s;
    s.width = w;
    s.height = h;
    s.boss = 1;
    const cv::Mat f = barkit::render(s).rgb;
    const int top = h * 45 / 100;
    if (grab && !on_x()) {
        st.SkipWithError("no X display");
        return;
    }
    Shown shown;
    if (grab) shown = show(f);
    const cv::Mat lower = f(cv::Range(top, h), cv::Range::all()).clone();
    for (auto _ : st) {
        if (grab) {
            const auto g = grab_rgb(shown.at.x(), shown.at.y() + top, w, h - top);
            if (!g) {
                st.SkipWithError("grab failed");
                return;
            }
            idle_once(*g);
        } else {
            idle_once(lower);
        }
    }
}

void fight_reading(benchmark::State& st, bool grab) {
    barkit::Spec s;
    s.width = 1920;
    s.height = 1080;
    s.boss = 2;
    s.hp = 63.2;
    const barkit::Frame fr = barkit::render(s);
    if (grab && !on_x()) {
        st.SkipWithError("no X display");
        return;
    }
    Shown shown;
    if (grab) shown = show(fr.rgb);
    const GameRect game{shown.at.x(), shown.at.y(), 1920, 1080};
    const GameRect db = dark_box(game);
    const cv::Rect bar = fr.truth.bar;
    for (auto _ : st) {
        cv::Mat dark, b;
        if (grab) {
            const auto d = grab_rgb(db.left, db.top, db.width, db.height);
            const auto g = grab_rgb(game.left + bar.x, game.top + bar.y, bar.width, bar.height);
            if (!d || !g) {
                st.SkipWithError("grab failed");
                return;
            }
            dark = *d;
            b = *g;
        } else {
            dark = fr.rgb(cv::Rect(db.left, db.top, db.width, db.height)).clone();
            b = fr.rgb(bar).clone();
        }
        benchmark::DoNotOptimize(mean_brightness(dark));
        benchmark::DoNotOptimize(hp_of(b, bar.width));
        benchmark::DoNotOptimize(name_of(b, {0, b.cols - 1, 0, b.rows - 1, b.cols, b.rows}, names()));
    }
}

void BM_idle_1080p(benchmark::State& st) {
    idle_pass(st, 1920, 1080, false);
}
void BM_idle_2160p(benchmark::State& st) {
    idle_pass(st, 3840, 2160, false);
}
void BM_idle_1080p_grabbed(benchmark::State& st) {
    idle_pass(st, 1920, 1080, true);
}
void BM_idle_2160p_grabbed(benchmark::State& st) {
    idle_pass(st, 3840, 2160, true);
}
void BM_fight_reading(benchmark::State& st) {
    fight_reading(st, false);
}
void BM_fight_reading_grabbed(benchmark::State& st) {
    fight_reading(st, true);
}

struct Accuracy {
    int frames = 0, hp_ok = 0, named = 0, name_ok = 0, decoys = 0, decoy_hits = 0;
    int clean = 0, clean_ok = 0;  // frames with nothing over the bar
};

Accuracy accuracy() {
    Accuracy a;
    std::mt19937 rng(11);
    const int sizes[][2] = {{1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    const double scales[] = {0.8, 1.0, 1.25, 1.5};
    std::uniform_real_distribution<double> u(0, 1);
    for (const auto& sz : sizes)
        for (double ui : scales)
            for (int boss = 0; boss < 4; ++boss)
                for (int font = 0; font < 2; ++font)
                    for (int i = 0; i < 6; ++i) {
                        barkit::Spec s;
                        s.width = sz[0];
                        s.height = sz[1];
                        s.ui = ui;
                        s.boss = boss;
                        s.font = font;
                        s.hp = i == 0 ? 0.0 : u(rng) * 100.0;
                        s.seed = static_cast<unsigned>(rng());
                        const int occ = static_cast<int>(rng() % 4);  // none, damage across, tooltip, cursor
                        s.damage = 1 + static_cast<int>(rng() % 3);   // always some above the bar
                        s.damage_cross = occ == 1;
                        s.tooltip = occ == 2;
                        s.cursor = occ == 3;
                        const barkit::Frame f = barkit::render(s);
                        const cv::Mat bar = f.rgb(f.truth.bar).clone();
                        const HpRead r = hp_of(bar, bar.cols);
                        const bool ok = r.hp && std::abs(*r.hp - *f.truth.hp) <= 0.2;
                        ++a.frames;
                        a.hp_ok += ok;
                        if (occ == 0) {
                            ++a.clean;
                            a.clean_ok += ok;
                        }
                        const NameRead n =
                            name_of(bar, {0, bar.cols - 1, 0, bar.rows - 1, bar.cols, bar.rows}, names());
                        ++a.named;
                        a.name_ok +=
                            n.boss && *n.boss == QString::fromUtf8(FIGHT_BOSSES[static_cast<size_t>(boss)]);
                    }
    for (const auto& sz : sizes)
        for (double ui : scales)
            for (auto decoy :
                 {barkit::Decoy::untracked, barkit::Decoy::party_bar, barkit::Decoy::purple_panel})
                for (int boss = 0; boss < 4; ++boss) {
                    barkit::Spec s;
                    s.width = sz[0];
                    s.height = sz[1];
                    s.ui = ui;
                    s.boss = boss;
                    s.font = static_cast<int>(rng() % 2);
                    s.decoy = decoy;
                    s.seed = static_cast<unsigned>(rng());
                    const cv::Mat f = barkit::render(s).rgb;
                    const cv::Mat lower = f(cv::Range(f.rows * 45 / 100, f.rows), cv::Range::all());
                    ++a.decoys;
                    for (const BarBox& b : find_bars(lower))
                        if (name_of(lower, b, names()).boss) {
                            ++a.decoy_hits;
                            break;
                        }
                }
    return a;
}

struct WorkerRun {
    double idle_cpu = -1, fight_cpu = -1, rss_mb = -1;
    QString lines;
};

long peak_kb(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// The real worker against a 1080p window: 125 s idle with the window found, then a fight for 70 s.
WorkerRun worker_run(const QString& program) {
    WorkerRun out;
    QTemporaryDir dir;
    test::GameWindow game({1920, 1080});
    barkit::Spec idle;
    idle.width = 1920;
    idle.height = 1080;
    idle.bar = false;
    game.show_frame(barkit::render(idle).rgb);
    game.show();
    game.move_client({0, 0});
    game.wait_painted();
    WorkerProc proc;
    auto q = std::make_shared<FrameQueue>();
    WorkerSpawn spawn;
    spawn.program = program;
    spawn.args = worker_args("fight");
    spawn.first = {{"folder", dir.path()}};
    if (!proc.start("fight", spawn, q)) {
        std::fprintf(stderr, "worker did not start\n");
        return out;
    }
    QElapsedTimer t;
    t.start();
    long peak = 0;
    qint64 last_frame = -1000;
    while (t.elapsed() < 195000 && proc.alive()) {
        const double s = t.elapsed() / 1000.0;
        if (s >= 125 && t.elapsed() - last_frame >= 200) {
            barkit::Spec f = barkit::kit_fight_spec(s - 125, 1920, 1080, 0, 1);
            f.hp = std::max(30.0, 100.0 - std::max(0.0, s - 128) * 0.9);
            f.bar = true;
            game.show_frame(barkit::render(f).rgb);
            last_frame = t.elapsed();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        q->take(1000);
        peak = std::max(peak, peak_kb(proc.pid()));
    }
    proc.stop(std::nullopt, 0, 2000);
    proc.wait_stopped(5000);
    QFile log(QDir(dir.path()).filePath(QString::fromUtf8(FIGHT_LOG_FILE)));
    if (log.open(QIODevice::ReadOnly)) out.lines = QString::fromUtf8(log.readAll());
    const QRegularExpression perf(QString::fromUtf8("CPU ([0-9.]+)% \\(한 코어 기준\\) · 상태 (idle|fight)"));
    int n = 0;
    for (auto it = perf.globalMatch(out.lines); it.hasNext();) {
        const auto m = it.next();
        ++n;
        const double cpu = m.captured(1).toDouble();
        if (m.captured(2) == "idle" && n >= 2) out.idle_cpu = cpu;  // the first minute holds the start
        if (m.captured(2) == "fight") out.fight_cpu = cpu;
    }
    out.rss_mb = peak / 1024.0;
    return out;
}

double median_ms(const char* name, const std::vector<double>& v) {
    (void)name;
    if (v.empty()) return -1;
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
}

// The summary's own timing: the median of repeated runs on kit frames.
double time_ms(const std::function<void()>& fn, int reps) {
    std::vector<double> v;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        v.push_back(t.nsecsElapsed() / 1e6);
    }
    return median_ms("", v);
}

}  // namespace

BENCHMARK(BM_idle_1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_idle_2160p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_idle_1080p_grabbed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_idle_2160p_grabbed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fight_reading)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fight_reading_grabbed)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    bool worker = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--worker")
            worker = true;
        else
            args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    if (!on_x()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(n, args.data());
    ::benchmark::Initialize(&n, args.data());
    ::benchmark::RunSpecifiedBenchmarks();

    barkit::Spec s;
    s.width = 1920;
    s.height = 1080;
    const cv::Mat f1080 = barkit::render(s).rgb;
    const cv::Mat lower = f1080(cv::Range(486, 1080), cv::Range::all()).clone();
    const double idle = time_ms([&] { idle_once(lower); }, 50);
    s.hp = 47.0;
    const barkit::Frame fr = barkit::render(s);
    const GameRect db = dark_box({0, 0, 1920, 1080});
    const double read = time_ms(
        [&] {
            benchmark::DoNotOptimize(
                mean_brightness(fr.rgb(cv::Rect(db.left, db.top, db.width, db.height)).clone()));
            const cv::Mat b = fr.rgb(fr.truth.bar).clone();
            benchmark::DoNotOptimize(hp_of(b, b.cols));
            benchmark::DoNotOptimize(name_of(b, {0, b.cols - 1, 0, b.rows - 1, b.cols, b.rows}, names()));
        },
        200);
    const Accuracy a = accuracy();
    std::printf(
        "accuracy: %d fight frames (%d clean): hp within 0.2 on %d (clean %d), right boss on %d of %d; "
        "decoys %d, a tracked boss on %d\n",
        a.frames, a.clean, a.hp_ok, a.clean_ok, a.name_ok, a.named, a.decoys, a.decoy_hits);
    WorkerRun w;
    if (worker && on_x()) {
        w = worker_run(QCoreApplication::applicationDirPath() + "/../bin/dorzan");
        std::printf("%s", w.lines.toUtf8().constData());
        std::printf("worker: idle cpu %.1f%% fight cpu %.1f%% peak rss %.1f MB\n", w.idle_cpu, w.fight_cpu,
                    w.rss_mb);
    }
    std::printf("recorder: hp %.1f%% names %.1f%% decoys %d idle %.2f ms read %.2f ms cpu %s rss %s\n",
                100.0 * a.hp_ok / a.frames, 100.0 * a.name_ok / a.named, a.decoy_hits, idle, read,
                w.fight_cpu < 0
                    ? "-"
                    : QString::asprintf("%.1f%%/%.1f%%", w.idle_cpu, w.fight_cpu).toUtf8().constData(),
                w.rss_mb < 0 ? "-" : QString::asprintf("%.0fMB", w.rss_mb).toUtf8().constData());
    return 0;
}
