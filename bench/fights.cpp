// The boss-bar reader and the recorder on the kit's scenes. Benchmarks: the idle pass (the lower
// 55 % of the window, find_bars, names) at 1080p and 2160p, and a fight reading (darkness box, bar,
// hp_of, name_of), each computed on a kit frame and, on an X display, grabbed from a window that
// shows it. Then the accuracy by cover kind (sizes, UI scales, bosses, fonts, every band and the
// last 5 %, damage numbers across the bar in two fonts and sizes, tooltips, pointers, names drawn
// by another rasteriser) and the decoys; 20 seeded kit fights with random covers replayed through
// the real recorder on a fake clock; the same fight on the real clock beside eight busy loops
// (about 150 s; --no-busy leaves it out); and with --worker a scripted fight of the real worker
// process against a 1080p game window: its own minute lines give its processor use idle and in a
// fight, /proc its peak memory. Ends with a summary line and one "target:" line per goal.
//   xvfb-run -a -s "-screen 0 3840x2160x24" build-rel/bench/bench_fights [--worker] [--no-busy]
// --accuracy prints only the table and its targets; --misses also lists every frame read wrong.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "../tests/fights/bar_kit.h"
#include "../tests/fights/cover_kit.h"
#include "fights/bar_reader.h"
#include "fights/fight_eye.h"
#include "hub/worker_pipe.h"
#include "hub/workers.h"
#include "support/game_window.h"
#include "ui/medal_colors.h"

using namespace dorzan;

namespace {

// Loaded at the first call and kept for the whole run; callers share the one list by reference.
const std::vector<NameTemplate>& names() {
    static const auto n = load_names();
    return n;
}

bool on_x() {
    return !qEnvironmentVariable("DISPLAY").isEmpty();
}

// Owns the window and records where its client area lies on the screen. Callers must keep it alive
// while grabbing, since the window goes with it.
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
    // Half a second more of event handling lets the window settle. Its origin is then read back,
    // because a window manager need not honour the requested position.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 500) QCoreApplication::processEvents();
    s.at = s.win->client_origin();
    return s;
}

// Walks the boxes until one carries a tracked boss's name, and reads the hit points of that box
// alone. Boxes without such a name cost a name reading and nothing more.
void idle_once(const cv::Mat& lower) {
    for (const BarBox& b : find_bars(lower)) {
        const NameRead n = name_of(lower, b, names());
        if (!n.boss) continue;
        // Box edges are inclusive while cv::Range leaves its end out, hence the + 1: top 10 and
        // bottom 29 give 20 rows.
        const cv::Mat crop = lower(cv::Range(b.top, b.bottom + 1), cv::Range(b.left, b.right + 1));
        benchmark::DoNotOptimize(hp_of(crop, b.w));
        break;
    }
}

// Without a grab the loop times the search on a ready copy; with one, each round also pays for
// fetching the pixels from the screen.
void idle_pass(benchmark::State& st, int w, int h, bool grab) {
    barkit::Spec s;
    s.width = w;
    s.height = h;
    s.boss = 1;
    const cv::Mat f = barkit::render(s).rgb;
    // Integer arithmetic: 1080 gives 486 and leaves 594 rows, 2160 gives 972 and leaves 1188.
    const int top = h * 45 / 100;
    if (grab && !on_x()) {
        // Marks this benchmark as skipped with an error; the others still run.
        st.SkipWithError("no X display");
        return;
    }
    // Declared outside the loop so the window stays up for as long as it is grabbed.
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

// Takes the bar's rectangle from the kit's truth instead of searching for it, so find_bars() has
// no share in the figure.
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
    // Without a grab the origin stays at 0,0, so the rectangle from dark_box() also works as frame
    // coordinates in the copying branch below.
    const GameRect game{shown.at.x(), shown.at.y(), 1920, 1080};
    const GameRect db = dark_box(game);
    const cv::Rect bar = fr.truth.bar;
    for (auto _ : st) {
        cv::Mat dark, b;
        if (grab) {
            const auto d = grab_rgb(db.left, db.top, db.width, db.height);
            // The bar is given relative to the frame and needs the window's origin added; the
            // darkness box was computed from the window's position already.
            const auto g = grab_rgb(game.left + bar.x, game.top + bar.y, bar.width, bar.height);
            if (!d || !g) {
                st.SkipWithError("grab failed");
                return;
            }
            dark = *d;
            b = *g;
        } else {
            // The copies are made inside the timed loop, in the place the two grabs take in the
            // other branch.
            dark = fr.rgb(cv::Rect(db.left, db.top, db.width, db.height)).clone();
            b = fr.rgb(bar).clone();
        }
        benchmark::DoNotOptimize(mean_brightness(dark));
        benchmark::DoNotOptimize(hp_of(b, bar.width));
        // The box spans the whole crop, with inclusive edges: a 400 by 20 crop gives 0, 399, 0,
        // 19, 400, 20.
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

// Keeps one tally per cover kind beside two sums. Decoys are counted apart, and a hit is a frame
// on which a tracked boss was named, however many boxes it had.
struct Accuracy {
    std::vector<std::pair<barkit::Cover, barkit::Tally>> kinds;
    barkit::Tally all, covered;
    int decoys = 0, decoy_hits = 0;
};

// With `misses`, each frame read wrong or not at all is listed by its kind and seed.
Accuracy accuracy(bool misses) {
    Accuracy a;
    for (barkit::Cover c : barkit::COVERS) {
        barkit::Tally t;
        // Every kind uses seeds 7000 to 7299, so runs are repeatable and a listed miss can be
        // rendered again from its kind and seed.
        for (unsigned i = 0; i < 300; ++i) {
            const barkit::Spec spec = barkit::cover_spec(c, 7000 + i);
            const barkit::Frame f = barkit::render(spec);
            // A tally of its own for each frame lets the counts serve as yes or no in the miss
            // test, before they are added to the kind's total.
            barkit::Tally one;
            barkit::tally(one, f, names());
            t.add(one);
            if (misses && (!one.hp_ok || !one.named || one.above || one.false_zero || one.wrong_boss))
                std::printf(
                    "  miss %s %u: truth %.2f boss %d bar %dx%d%s%s%s%s\n", barkit::cover_name(c), 7000 + i,
                    *f.truth.hp, f.truth.boss, f.truth.bar.width, f.truth.bar.height,
                    spec.tooltip
                        ? QString::asprintf(" tooltip opacity %.2f", spec.tooltip_alpha).toUtf8().constData()
                        : "",
                    one.hp_ok    ? ""
                    : one.unread ? " hp unread"
                                 : " hp off",
                    one.named        ? ""
                    : one.wrong_boss ? " wrong boss"
                                     : " unnamed",
                    one.above ? " above" : "");
        }
        a.kinds.push_back({c, t});
        a.all.add(t);
        // Frames of the kinds none and stb_name count towards the overall figures but not towards
        // the covered ones.
        if (c != barkit::Cover::none && c != barkit::Cover::stb_name) a.covered.add(t);
    }
    // The fixed seed makes the decoys repeatable. Five sizes, four scales, three decoys and four
    // bosses give 240 frames.
    std::mt19937 rng(11);
    const int sizes[][2] = {{1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    const double scales[] = {0.8, 1.0, 1.25, 1.5};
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
                    // Each frame draws twice from the generator, font first and seed second.
                    // Another draw or a changed order would alter every frame after it.
                    s.font = static_cast<int>(rng() % 2);
                    s.decoy = decoy;
                    s.seed = static_cast<unsigned>(rng());
                    const cv::Mat f = barkit::render(s).rgb;
                    // Cut at 45 % of the height, as in idle_pass(), since a decoy matters where
                    // the idle search looks.
                    const cv::Mat lower = f(cv::Range(f.rows * 45 / 100, f.rows), cv::Range::all());
                    ++a.decoys;
                    for (const BarBox& b : find_bars(lower))
                        if (name_of(lower, b, names()).boss) {
                            ++a.decoy_hits;
                            // One hit settles the frame, so the hits can never exceed the number
                            // of decoys.
                            break;
                        }
                }
    return a;
}

void print_accuracy(const Accuracy& a) {
    std::printf("accuracy by cover kind (the bar's rectangle, as a fight reads it):\n");
    for (const auto& [c, t] : a.kinds)
        std::printf(
            "  %-9s hp within 0.2 %d/%d (no reading %d) named %d/%d above %d false zeros %d wrong bosses "
            "%d\n",
            barkit::cover_name(c), t.hp_ok, t.frames, t.unread, t.named, t.frames, t.above, t.false_zero,
            t.wrong_boss);
    std::printf("  decoys %d, a tracked boss on %d\n", a.decoys, a.decoy_hits);
}

// A measurement equal to the goal meets it in both directions, which lets a goal of 0 be met by a
// count of 0. The comparison uses the full value while the line shows three digits: 98.96 against
// at least 99 prints as 99 and is missed.
void target(const char* name, double goal, double measured, const char* unit, bool at_least) {
    const bool met = at_least ? measured >= goal : measured <= goal;
    std::printf("target: %s goal %g%s measured %.3g%s %s\n", name, goal, unit, measured, unit,
                met ? "met" : "missed");
}

void accuracy_targets(const Accuracy& a) {
    target("fight_hp_all", 99, 100.0 * a.all.hp_ok / a.all.frames, "%", true);
    target("fight_hp_covered", 98, 100.0 * a.covered.hp_ok / a.covered.frames, "%", true);
    target("fight_named", 99, 100.0 * a.all.named / a.all.frames, "%", true);
    target("fight_false_zeros", 0, a.all.false_zero, "", false);
    // Two sources share this goal: a wrong name on a real bar and a tracked boss's name on a
    // decoy.
    target("fight_wrong_bosses", 0, a.all.wrong_boss + a.decoy_hits, "", false);
    target("fight_above_truth", 0, a.all.above, "", false);
}

// How far a fight's recorded times fall from the truth of what the kit showed.
struct FightErr {
    int fights = 0, clears = 0, fails = 0;
    // These stay 0 when no fight was cleared, so they mean something only beside the number of
    // clears. The callers check that number before they report an error.
    double clear_err = 0, near_err = 0;  // the largest, in seconds
};

// One kit fight with covers through the recorder; `clock` gives the fight's time, `pass` runs
// the recorder until the fight is over or the time runs out.
void judge(FightErr& e, barkit::KitFight& f, std::optional<double> t0) {
    // The fight and its fails are counted before the early return, so a lost clear shows up as
    // fights minus clears.
    ++e.fights;
    const auto clears = f.sink.of("clear");
    e.fails += static_cast<int>(f.sink.of("fail").size());
    // Exactly one clear and a known start are needed; no clear, or two of them, leaves the fight
    // uncounted as a clear.
    if (clears.size() != 1 || !t0) return;
    ++e.clears;
    const QJsonObject c = clears[0];
    // The recorder counts from the moment it saw the fight begin, so the expected time is
    // shortened by that start: one seen at 0.4 s should report KIT_ZERO_AT less 0.4.
    e.clear_err = std::max(e.clear_err, std::abs(c.value("secs").toDouble() - (barkit::KIT_ZERO_AT - *t0)));
    const QJsonValue near = c.value("near_secs");
    // A clear without a numeric near_secs gets an error of 1e9, which no goal can pass, instead of
    // being left out.
    e.near_err =
        std::max(e.near_err, near.isDouble() ? std::abs(near.toDouble() - (barkit::KIT_NEAR_AT - *t0)) : 1e9);
}

// Plays seeds 1 to n. No real time is waited for: the seconds returned by each pass are added to
// t, and the kit reads t through its clock function.
FightErr replayed_fights(int n) {
    FightErr e;
    for (int i = 1; i <= n; ++i) {
        const unsigned seed = static_cast<unsigned>(i);
        std::mt19937 rng(seed);
        // Starts up to one second before zero, a different amount for each seed, so the passes
        // fall at different moments of the fight.
        double t = -std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        barkit::KitFight f([seed](double at) { return barkit::covered_fight_spec(at, seed); },
                           [&] { return t; }, names());
        std::optional<double> t0;
        // The limit ends a fight the recorder never finishes; judge() then finds no clear.
        while (t < 150 && f.sink.of("clear").empty() && f.sink.of("fail").empty()) {
            t += f.eye->pass();
            // Caught on the first pass that has a fight, because fight() is read only while it is
            // set and judge() needs the start after the end.
            if (!t0 && f.eye->fight()) t0 = f.eye->fight()->t0m - 500.0;
        }
        judge(e, f, t0);
    }
    return e;
}

// The same on the real clock, with eight threads spinning beside the recorder.
FightErr busy_fight() {
    // Shared by all eight threads. Relaxed reads are enough, as the flag guards no other data.
    std::atomic<bool> stop{false};
    std::vector<std::thread> loops;
    for (int i = 0; i < 8; ++i)
        loops.emplace_back([&] {
            // volatile forces the additions to be carried out, so the loop really occupies a core.
            volatile unsigned long x = 0;
            while (!stop.load(std::memory_order_relaxed)) x = x + 1;
        });
    const auto begun = std::chrono::steady_clock::now();
    auto clock = [&] {
        // The clock begins at -0.5, so the recorder is running half a second before the fight's
        // zero.
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count() - 0.5;
    };
    // The same seed as the third replayed fight, so the covers match and the two results can be
    // compared.
    const unsigned seed = 3;
    barkit::KitFight f([seed](double at) { return barkit::covered_fight_spec(at, seed); }, clock, names());
    std::optional<double> t0;
    // The first function really sleeps between passes. The second is the condition for going on,
    // and also notes the start of the fight, since this loop belongs to the recorder.
    f.eye->run_while([](double secs) { std::this_thread::sleep_for(std::chrono::duration<double>(secs)); },
                     [&] {
                         if (!t0 && f.eye->fight()) t0 = f.eye->fight()->t0m - 500.0;
                         return clock() < 150 && f.sink.of("clear").empty() && f.sink.of("fail").empty();
                     });
    // Must come before the joins, which would otherwise wait for ever on loops that never end.
    stop = true;
    for (auto& l : loops) l.join();
    FightErr e;
    judge(e, f, t0);
    return e;
}

// A figure of -1 means not measured; the summary prints a dash for it.
struct WorkerRun {
    double idle_cpu = -1, fight_cpu = -1, rss_mb = -1;
    QString lines;
};

// Reads the kernel's own high-water mark, so a peak between two calls is still caught. From
// "VmHWM:   51200 kB" it returns 51200; a process already gone gives -1.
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
    // The frame has no bar, so the worker finds the window but no fight.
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
    // The worker's log is read back from this folder below, so the folder has to outlive the
    // worker.
    spawn.first = {{"folder", dir.path()}};
    if (!proc.start("fight", spawn, q)) {
        std::fprintf(stderr, "worker did not start\n");
        return out;
    }
    QElapsedTimer t;
    t.start();
    long peak = 0;
    qint64 last_frame = -1000;
    // 195 s is the 125 s idle plus the 70 s fight; a worker that dies ends the run early.
    while (t.elapsed() < 195000 && proc.alive()) {
        const double s = t.elapsed() / 1000.0;
        // At most five new frames a second. Starting last_frame at -1000 keeps the first one from
        // being delayed.
        if (s >= 125 && t.elapsed() - last_frame >= 200) {
            barkit::Spec f = barkit::kit_fight_spec(s - 125, 1920, 1080, 0, 1);
            // Falls 0.9 a second from three seconds into the fight: full at 128 s, 55 at 178 s and
            // about 40 at the end. It never nears zero, so the fight lasts for the whole
            // measurement.
            f.hp = std::max(30.0, 100.0 - std::max(0.0, s - 128) * 0.9);
            f.bar = true;
            game.show_frame(barkit::render(f).rgb);
            last_frame = t.elapsed();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The notes are thrown away; taking them only keeps the queue from growing.
        q->take(1000);
        // Sampled while the worker lives, as its /proc entry goes with it. The maximum also keeps
        // a late -1 from replacing a real figure.
        peak = std::max(peak, peak_kb(proc.pid()));
    }
    proc.stop(std::nullopt, 0, 2000);
    proc.wait_stopped(5000);
    // Opened only after the worker has been stopped and waited for, so its last lines can be
    // included.
    QFile log(QDir(dir.path()).filePath(QString::fromUtf8(FIGHT_LOG_FILE)));
    if (log.open(QIODevice::ReadOnly)) out.lines = QString::fromUtf8(log.readAll());
    // Captures the percentage and the state. The wording must match the worker's log line exactly,
    // or both figures stay at -1.
    const QRegularExpression perf(QString::fromUtf8("CPU ([0-9.]+)% \\(한 코어 기준\\) · 상태 (idle|fight)"));
    int n = 0;
    for (auto it = perf.globalMatch(out.lines); it.hasNext();) {
        const auto m = it.next();
        ++n;
        const double cpu = m.captured(1).toDouble();
        // Later lines overwrite earlier ones, so each state keeps its last figure. The counter
        // runs over both states, so only the very first line is barred as an idle figure.
        if (m.captured(2) == "idle" && n >= 2) out.idle_cpu = cpu;  // the first minute holds the start
        if (m.captured(2) == "fight") out.fight_cpu = cpu;
    }
    out.rss_mb = peak / 1024.0;
    return out;
}

// Sorts a copy and takes the middle; with an even number it is the upper of the two, so 50 runs
// give the 26th smallest. One slow run hardly moves it, unlike a mean.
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
    bool worker = false, busy = true, only_accuracy = false, misses = false;
    // Keeps the program name and the arguments not handled here, so Qt and the benchmark library
    // receive only what is meant for them.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--worker")
            worker = true;
        else if (QByteArray(argv[i]) == "--no-busy")
            busy = false;
        else if (QByteArray(argv[i]) == "--accuracy")
            only_accuracy = true;
        else if (QByteArray(argv[i]) == "--misses")
            misses = only_accuracy = true;
        else
            args.push_back(argv[i]);
    }
    // QApplication and Initialize() both take the count by reference and may lower it as they
    // remove their arguments. It must live as long as the application object.
    int n = static_cast<int>(args.size());
    // Qt chooses its platform while the application is constructed, so this has to be set first.
    if (!on_x()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(n, args.data());
    if (only_accuracy) {
        // The table alone (its figures do not depend on the machine's load).
        const Accuracy a = accuracy(misses);
        print_accuracy(a);
        accuracy_targets(a);
        return 0;
    }
    ::benchmark::Initialize(&n, args.data());
    ::benchmark::RunSpecifiedBenchmarks();

    barkit::Spec s;
    s.width = 1920;
    s.height = 1080;
    const cv::Mat f1080 = barkit::render(s).rgb;
    // Row 486 is 45 % of 1080, the same cut idle_pass() makes.
    const cv::Mat lower = f1080(cv::Range(486, 1080), cv::Range::all()).clone();
    const double idle = time_ms([&] { idle_once(lower); }, 50);
    s.hp = 47.0;
    const barkit::Frame fr = barkit::render(s);
    // The game is placed at 0,0, so the box can be used directly on the frame.
    const GameRect db = dark_box({0, 0, 1920, 1080});
    // Times the same steps as the ungrabbed branch of fight_reading(), copies included.
    const double read = time_ms(
        [&] {
            benchmark::DoNotOptimize(
                mean_brightness(fr.rgb(cv::Rect(db.left, db.top, db.width, db.height)).clone()));
            const cv::Mat b = fr.rgb(fr.truth.bar).clone();
            benchmark::DoNotOptimize(hp_of(b, b.cols));
            benchmark::DoNotOptimize(name_of(b, {0, b.cols - 1, 0, b.rows - 1, b.cols, b.rows}, names()));
        },
        200);
    // The idle pass at 2160p as the recorder runs it: the grab of the lower part and the search.
    double idle4k = -1;
    // The first flag picks the target's name, so a time without a grab is never reported as one
    // with it; the second voids the figure.
    bool idle4k_grabbed = false, idle4k_failed = false;
    {
        barkit::Spec k;
        k.width = 3840;
        k.height = 2160;
        k.boss = 1;
        const cv::Mat f4 = barkit::render(k).rgb;
        const int top = 2160 * 45 / 100;
        if (on_x()) {
            const Shown shown = show(f4);
            // One failed grab among the 31 is enough to void the result, since a failed round
            // skips the search and would pull the median down.
            idle4k = time_ms(
                [&] {
                    if (const auto g = grab_rgb(shown.at.x(), shown.at.y() + top, 3840, 2160 - top))
                        idle_once(*g);
                    else
                        idle4k_failed = true;
                },
                31);
            idle4k_grabbed = true;
        } else {
            const cv::Mat low4 = f4(cv::Range(top, 2160), cv::Range::all()).clone();
            idle4k = time_ms([&] { idle_once(low4); }, 31);
        }
    }
    const Accuracy a = accuracy(false);
    print_accuracy(a);
    const FightErr rep = replayed_fights(20);
    std::printf("replayed: %d fights, %d clears, %d fails, clear off by %.3f s at most, 5%% mark by %.3f s\n",
                rep.fights, rep.clears, rep.fails, rep.clear_err, rep.near_err);
    // Stays empty with --no-busy, and the two busy targets are then not printed.
    std::optional<FightErr> bz;
    if (busy) {
        bz = busy_fight();
        std::printf(
            "busy: a fight beside eight busy loops: %d clears, %d fails, clear off by %.3f s, 5%% mark by "
            "%.3f s\n",
            bz->clears, bz->fails, bz->clear_err, bz->near_err);
    }
    WorkerRun w;
    // Without a display --worker has no effect: the figures stay at -1 and the summary shows
    // dashes.
    if (worker && on_x()) {
        w = worker_run(QCoreApplication::applicationDirPath() + "/../bin/dorzan");
        std::printf("%s", w.lines.toUtf8().constData());
        std::printf("worker: idle cpu %.1f%% fight cpu %.1f%% peak rss %.1f MB\n", w.idle_cpu, w.fight_cpu,
                    w.rss_mb);
    }
    std::printf(
        "recorder: hp %.1f%% names %.1f%% decoys %d idle %.2f ms read %.2f ms cpu %s rss %s\n",
        100.0 * a.all.hp_ok / a.all.frames, 100.0 * a.all.named / a.all.frames, a.decoy_hits, idle, read,
        w.fight_cpu < 0 ? "-"
                        : QString::asprintf("%.1f%%/%.1f%%", w.idle_cpu, w.fight_cpu).toUtf8().constData(),
        w.rss_mb < 0 ? "-" : QString::asprintf("%.0fMB", w.rss_mb).toUtf8().constData());
    accuracy_targets(a);
    // The recorded error covers cleared fights alone, so a single lost clear turns it into 1e9 and
    // the goal is missed: 19 clears in 20 cannot pass on good timing.
    target("fight_replay_clear", 0.1, rep.clears == rep.fights ? rep.clear_err : 1e9, "s", false);
    target("fight_replay_near", 1, rep.clears == rep.fights ? rep.near_err : 1e9, "s", false);
    target("fight_replay_lost_clears", 0, rep.fights - rep.clears, "", false);
    // A grab that fails (a screen smaller than 3840 × 2160) times nothing: no figure then.
    if (idle4k_failed) std::printf("the 2160p grab failed: run on a 3840x2160 screen\n");
    // A failed grab still prints its target line, with 1e9 as the time, so it counts as missed
    // instead of dropping out.
    target(idle4k_grabbed ? "fight_idle_2160p" : "fight_idle_2160p_ungrabbed", 20,
           idle4k_failed ? 1e9 : idle4k, "ms", false);
    if (bz) {
        target("fight_busy_clear", 0.1, bz->clears == 1 ? bz->clear_err : 1e9, "s", false);
        target("fight_busy_near", 1, bz->clears == 1 ? bz->near_err : 1e9, "s", false);
    }
    return 0;
}
