// The relay's own costs beside the reader core (bench/reader.cpp): the grab's conversion to float
// RGB for the lower part of a 1920 × 1080 window, a hub poll of 50 notes, one calibrated worker
// pass on a still chat, the worker's CPU over a minute (no game, a still chat to a restarted
// worker, awaiting the phrase), a busy chat's line latency, memory at a link and over thousands of
// lines, and relay_stop against the real worker process. DORZAN_BENCH_SECS shortens the timed
// minutes, DORZAN_BENCH_LINES the memory run.
#include "chatlink/relay_worker.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <map>
#include <random>

#include "chatlink/glyph_render.h"
#include "chatlink/relay_client.h"
#include "chatlink/relay_files.h"
#include "chatlink/relay_state.h"
#include "community/guild_state.h"
#include "hub/app.h"
#include "hub/window_calls.h"
#include "hub/worker_pipe.h"
#include "hub/workers.h"
#include "reader_util.h"
#include "ui/platform_services.h"

using namespace dorzan;
using namespace dorzan::bench;

namespace {

const QJsonObject STYLE{{"font", "나눔고딕"}, {"color", "#1ec636"}, {"scale", 100}, {"size", 16}};
const QString PHRASE = QStringLiteral("도르잔 연동 하늘바다새벽");
constexpr kit::Colour CHAT{0x1e, 0xc6, 0x36};
const GameRect CLIENT{0, 0, 1920, 1080};

double env_num(const char* name, double fallback) {
    const QByteArray v = qgetenv(name);
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && d > 0 ? d : fallback;
}

// Kilobytes of a /proc/self/status field (VmRSS, VmHWM).
long status_kb(const char* field) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(field)) return l.mid(int(strlen(field)) + 1).trimmed().split(' ').value(0).toLong();
    return 0;
}

kit::Look chat_look() {
    kit::Look look;
    look.font_path = gothic();
    look.size = 16;
    look.panel = kit::Colour{18, 20, 26};
    look.panel_w = 620;
    return look;
}

// A chat line of the game's guild colour.
kit::KitLine chat_line(std::mt19937& rng, int glyphs) {
    kit::KitLine l = kit::random_line(rng, glyphs);
    l.colour = CHAT;
    return l;
}

// The grabbed rectangle with the last seven lines of `lines` ending at `end`.
kit::KitFrame chat_frame(const std::vector<kit::KitLine>& lines, size_t end) {
    const GameRect r = relay_grab_rect(CLIENT);
    const size_t from = end > 7 ? end - 7 : 0;
    const std::vector<kit::KitLine> shown(lines.begin() + std::ptrdiff_t(from),
                                          lines.begin() + std::ptrdiff_t(end));
    return kit::make_frame(chat_look(), shown, r.width, r.height, 420);
}

// The frame as the screen grab hands it over, so each pass pays the conversion too.
QByteArray as_bgra(const cv::Mat& rgb) {
    QByteArray out(qsizetype(rgb.total()) * 4, '\xff');
    for (int y = 0; y < rgb.rows; ++y) {
        const float* p = rgb.ptr<float>(y);
        char* o = out.data() + qsizetype(y) * rgb.cols * 4;
        for (int x = 0; x < rgb.cols; ++x) {
            o[4 * x] = char(int(p[3 * x + 2]));
            o[4 * x + 1] = char(int(p[3 * x + 1]));
            o[4 * x + 2] = char(int(p[3 * x]));
        }
    }
    return out;
}

// The grab as the screen hands it over: every byte written again into the worker's buffer, as a
// real grab writes them.
bool capture_of(const QByteArray& bgra, const GameRect& r, Capture& into) {
    std::memcpy(capture_buffer(into, r.width, r.height), bgra.constData(),
                std::min(size_t(bgra.size()), size_t(r.width) * size_t(r.height) * 4));
    return true;
}

RelaySeams kit_seams() {
    RelaySeams s = relay_system_seams();
    s.locate = [] { return std::optional<GameRect>(CLIENT); };
    s.find = [](const QString& n) { return QDir(g_dir).filePath(n); };
    s.take = [] { return std::vector<QJsonObject>{}; };
    s.put = [](const QJsonObject&) {};
    return s;
}

// The chat column as the eye finds it: the left edge of the first line's ink.
int ink_x(const kit::KitFrame& f) {
    const auto boxes = find_lines(f.frame, Rgb{CHAT[0], CHAT[1], CHAT[2]}, 90);
    return boxes.empty() ? f.chat_x : boxes.front().x0;
}

// Starts the worker and, with `chat_x`, loads a calibration on the kit's own geometry.
bool ready(RelayWorker& w, std::optional<int> chat_x) {
    if (!w.start()) return false;
    if (!chat_x) return true;
    auto* eye = dynamic_cast<GuildEye*>(w.eye());
    const QJsonObject cal{
        {"font", FONT_GOTHIC},    {"size", 16},     {"sy", 0.0},
        {"x", *chat_x},           {"hint", "none"}, {"rgb", QJsonArray{CHAT[0], CHAT[1], CHAT[2]}},
        {"key", relay_key(STYLE)}};
    return eye && eye->load(cal);
}

std::map<std::string, double> g_fig;
QString g_kept_dir;  // the worker's folder of rendered templates

// A hub without windows on a data folder of its own; requests go nowhere.
struct BareHub {
    QTemporaryDir data;
    std::unique_ptr<App> app;
    BareHub() {
        set_base_dir(data.path());
        AppOptions o;
        o.autostart = false;
        o.send_hook = [](const QJsonObject&) { return true; };
        app = std::make_unique<App>(o, [](App&) { return std::make_unique<Shell>(); });
    }
};

void BM_RelayGrabToRgb(benchmark::State& state) {
    const GameRect r = relay_grab_rect(CLIENT);
    QByteArray bgra(qsizetype(r.width) * r.height * 4, '\x40');
    for (auto _ : state) benchmark::DoNotOptimize(relay_bgra_to_rgb(bgra.constData(), r.width, r.height));
}
BENCHMARK(BM_RelayGrabToRgb)->Unit(benchmark::kMillisecond);

// First, so the process's high-water mark is the link's: a fresh worker links on the phrase.
void BM_RelayLinkPeak(benchmark::State& state) {
    std::mt19937 rng(9);
    std::vector<kit::KitLine> lines;
    for (int i = 0; i < 5; ++i) lines.push_back(chat_line(rng, 14 + i * 2));
    lines.push_back(kit::link_line(QStringLiteral("하늘"), PHRASE, CHAT));
    const kit::KitFrame f = chat_frame(lines, lines.size());
    g_fig["rss_before_link_mb"] = double(status_kb("VmRSS:")) / 1024;
    for (auto _ : state) {
        RelaySeams s = kit_seams();
        bool linked = false;
        s.put = [&](const QJsonObject& n) { linked |= n.value("kind").toString() == "linked"; };
        const QByteArray bgra = as_bgra(f.frame);
        s.grab_bgra = [&](const GameRect& r, Capture& c) { return capture_of(bgra, r, c); };
        double now = 1e6;
        s.wall = [&] { return now; };
        s.sleep = [&](double secs) { now += secs; };
        RelayWorker w({{"set", STYLE}, {"phrase", PHRASE}}, s);
        if (!ready(w, std::nullopt)) return state.SkipWithError("no worker");
        for (int i = 0; i < 3 && !linked; ++i) w.pass();
        if (!linked) return state.SkipWithError("no link");
    }
    g_fig["link_peak_mb"] = double(status_kb("VmHWM:")) / 1024;
}
BENCHMARK(BM_RelayLinkPeak)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_RelayPoll50(benchmark::State& state) {
    BareHub hub;
    App& app = *hub.app;
    app.guild_state().guild =
        QJsonObject{{"relay", QJsonObject{{"on", true}, {"use", true}, {"share", true}}}};
    app.relay_state().relay_q = std::make_shared<FrameQueue>();
    QJsonArray lines;
    for (int i = 0; i < 3; ++i)
        lines.append(QJsonObject{
            {"name", "하늘"}, {"text", "오늘 저녁 보스 같이 가요"}, {"sure", true}, {"key", "k"}});
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 50; ++i)
            app.relay_state().relay_q->put(
                i % 2 ? QJsonObject{{"kind", "lines"}, {"lines", lines}}
                      : QJsonObject{{"kind", "img"}, {"tok", i}, {"png", QString(2000, 'A')}});
        state.ResumeTiming();
        relay_poll_turn(app);
    }
}
BENCHMARK(BM_RelayPoll50)->Unit(benchmark::kMicrosecond);

// A calibrated worker on a still chat: every line was read before, so a pass is the conversion,
// the tint, the line finding, the cache look-ups and the overlap test.
void BM_RelaySteadyPass(benchmark::State& state) {
    std::mt19937 rng(3);
    std::vector<kit::KitLine> lines;
    for (int i = 0; i < 7; ++i) lines.push_back(chat_line(rng, 20 + i * 3));
    const kit::KitFrame f = chat_frame(lines, lines.size());
    const QByteArray bgra = as_bgra(f.frame);
    RelaySeams s = kit_seams();
    double now = 1e6;
    s.wall = [&] { return now; };
    s.sleep = [&](double secs) { now += secs; };
    s.grab_bgra = [&](const GameRect& r, Capture& c) { return capture_of(bgra, r, c); };
    RelayWorker w({{"set", STYLE}}, s);
    if (!ready(w, ink_x(f))) return state.SkipWithError("no calibrated worker");
    w.pass();
    std::vector<double> ms;
    for (auto _ : state) {
        const double t0 = wall_now();
        w.pass();
        ms.push_back((wall_now() - t0) * 1e3);
    }
    g_fig["steady_ms"] = median(ms);
}
BENCHMARK(BM_RelaySteadyPass)->Unit(benchmark::kMillisecond);

// The worker on the real clock for a while: the share of one core it used.
double cpu_share(RelayWorker& w, double secs) {
    const double c0 = cpu_now(), t0 = wall_now();
    while (wall_now() - t0 < secs && w.pass()) {
    }
    return 100 * (cpu_now() - c0) / (wall_now() - t0);
}

// cpu_share over `secs` with its first pass apart: figures `<key>_first_s` (CPU seconds of that
// pass) and `<key>_after_first` (the share after it); returns the share over the whole.
double cpu_share_first_apart(RelayWorker& w, double secs, const std::string& key) {
    const double c0 = cpu_now(), t0 = wall_now();
    w.pass();
    g_fig[key + "_first_s"] = cpu_now() - c0;
    g_fig[key + "_after_first"] = cpu_share(w, std::max(1.0, secs - (wall_now() - t0)));
    return 100 * (cpu_now() - c0) / (wall_now() - t0);
}

void BM_RelayIdleCpu(benchmark::State& state) {
    const double secs = env_num("DORZAN_BENCH_SECS", 60);
    std::mt19937 rng(4);
    std::vector<kit::KitLine> lines;
    for (int i = 0; i < 7; ++i) lines.push_back(chat_line(rng, 18 + i * 2));
    const kit::KitFrame f = chat_frame(lines, lines.size());
    const QByteArray bgra = as_bgra(f.frame);
    auto grab = [&](const GameRect& r, Capture& c) { return capture_of(bgra, r, c); };
    for (auto _ : state) {
        {
            RelaySeams s = kit_seams();
            s.locate = [] { return std::optional<GameRect>(); };
            RelayWorker w({{"set", STYLE}}, s);
            if (!ready(w, std::nullopt)) return state.SkipWithError("no worker");
            g_fig["cpu_nogame"] = cpu_share(w, secs);
        }
        // A calibrated worker is a restarted one: the first of its rendering on the machine
        // rendered its templates and kept them in its folder, and this one reads them back.
        const QTemporaryDir own;
        set_rare_dir(own.path());
        {
            RelaySeams s = kit_seams();
            s.grab_bgra = grab;
            RelayWorker w({{"set", STYLE}}, s);
            if (!ready(w, ink_x(f))) return state.SkipWithError("no calibrated worker");
            const double c0 = cpu_now();
            w.pass();
            g_fig["still_first_new_s"] = cpu_now() - c0;
        }
        {
            RelaySeams s = kit_seams();
            s.grab_bgra = grab;
            RelayWorker w({{"set", STYLE}}, s);
            if (!ready(w, ink_x(f))) return state.SkipWithError("no calibrated worker");
            g_fig["cpu_still"] = cpu_share_first_apart(w, secs, "still");
        }
        set_rare_dir(g_kept_dir);
        {
            RelaySeams s = kit_seams();
            s.grab_bgra = grab;
            RelayWorker w({{"set", STYLE}, {"phrase", PHRASE}}, s);
            if (!ready(w, std::nullopt)) return state.SkipWithError("no worker");
            // The first attempt searches the lines on screen; later ones on the same lines answer
            // from it.
            g_fig["cpu_phrase"] = cpu_share_first_apart(w, secs, "phrase");
        }
    }
}
BENCHMARK(BM_RelayIdleCpu)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// A line a second, then five at once: from the moment a line is on screen to its note.
void BM_RelayBusyChat(benchmark::State& state) {
    const int secs = int(env_num("DORZAN_BENCH_SECS", 60));
    std::mt19937 rng(6);
    std::vector<kit::KitLine> lines;
    for (int i = 0; i < 7 + secs + 5; ++i) lines.push_back(chat_line(rng, 16 + int(rng() % 22)));
    // Second k shows the lines before 7 + k, so line i comes at i - 6 s; at `secs` five more at once.
    std::vector<QByteArray> frames;
    for (int k = 0; k <= secs; ++k) frames.push_back(as_bgra(chat_frame(lines, size_t(7 + k)).frame));
    frames.push_back(as_bgra(chat_frame(lines, lines.size()).frame));
    std::map<QString, double> shown_at, noted_at;
    for (size_t i = 7; i < lines.size(); ++i)
        shown_at[lines[i].msg] = double(std::min<size_t>(i - 6, size_t(secs)));
    for (auto _ : state) {
        RelaySeams s = kit_seams();
        double t0 = 0;
        auto elapsed = [&] { return wall_now() - t0; };
        bool started = false;
        s.grab_bgra = [&](const GameRect& r, Capture& c) {
            const double e = elapsed();
            const size_t k = !started ? 0 : e >= secs ? frames.size() - 1 : size_t(e);
            return capture_of(frames[k], r, c);
        };
        s.put = [&](const QJsonObject& n) {
            if (n.value("kind").toString() != "lines") return;
            for (const QJsonValue& l : n.value("lines").toArray()) {
                const QString body = l.toObject().value("text").toString();
                if (!noted_at.count(body)) noted_at[body] = elapsed();
            }
        };
        RelayWorker w({{"set", STYLE}}, s);
        if (!ready(w, ink_x(chat_frame(lines, lines.size()))))
            return state.SkipWithError("no calibrated worker");
        // The lines on screen before the timed minute are read first, as a reader that ran before.
        w.pass();
        started = true;
        t0 = wall_now();
        const double c0 = cpu_now();
        while (elapsed() < secs + 3 && w.pass()) {
        }
        g_fig["cpu_busy"] = 100 * (cpu_now() - c0) / elapsed();
    }
    std::vector<double> lat;
    int missing = 0;
    for (const auto& [msg, at] : shown_at) {
        auto it = noted_at.find(msg);
        if (it == noted_at.end()) {
            ++missing;
            continue;
        }
        lat.push_back(it->second - at);
    }
    std::sort(lat.begin(), lat.end());
    g_fig["p95_s"] = lat.empty() ? -1 : lat[std::min(lat.size() - 1, size_t(double(lat.size()) * 0.95))];
    g_fig["worst_s"] = lat.empty() ? -1 : lat.back();
    g_fig["busy_lines"] = double(lat.size());
    g_fig["busy_missing"] = missing;
}
BENCHMARK(BM_RelayBusyChat)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Thousands of new lines, one a pass, on a fake clock: the resident size while reading.
void BM_RelayManyLines(benchmark::State& state) {
    const int n = int(env_num("DORZAN_BENCH_LINES", 3000));
    std::mt19937 rng(8);
    std::vector<kit::KitLine> lines;
    for (int i = 0; i < 7; ++i) lines.push_back(chat_line(rng, 16 + int(rng() % 22)));
    for (auto _ : state) {
#if defined(__GLIBC__)
        // A worker is a process of its own: the earlier benchmarks' workers are gone before it
        // starts, their freed pages with them, as they would be on their exit.
        malloc_trim(0);
#endif
        RelaySeams s = kit_seams();
        double now = 1e6;
        s.wall = [&] { return now; };
        s.sleep = [&](double secs) { now += secs; };
        s.grab_bgra = [&](const GameRect& r, Capture& c) {
            lines.push_back(chat_line(rng, 16 + int(rng() % 22)));
            if (lines.size() > 7) lines.erase(lines.begin());
            return capture_of(as_bgra(chat_frame(lines, lines.size()).frame), r, c);
        };
        int noted = 0;
        s.put = [&](const QJsonObject& n) {
            if (n.value("kind").toString() == "lines") noted += int(n.value("lines").toArray().size());
        };
        RelayWorker w({{"set", STYLE}}, s);
        if (!ready(w, ink_x(chat_frame(lines, lines.size()))))
            return state.SkipWithError("no calibrated worker");
        long peak = 0;
        for (int i = 1; i <= n; ++i) {
            w.pass();
            peak = std::max(peak, status_kb("VmRSS:"));
            if (i == std::min(1000, n / 3)) g_fig["rss_1000_mb"] = double(status_kb("VmRSS:")) / 1024;
        }
        g_fig["rss_end_mb"] = double(status_kb("VmRSS:")) / 1024;
        g_fig["rss_read_peak_mb"] = double(peak) / 1024;
        g_fig["many_noted"] = noted;
    }
}
BENCHMARK(BM_RelayManyLines)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// relay_stop against the real worker process (this program started again), waiting between passes
// with no game to find.
void BM_RelayStop(benchmark::State& state) {
    BareHub hub;
    App& app = *hub.app;
    app.relay_state().relay_program = QCoreApplication::applicationFilePath();
    app.relay_state().relay_opt.set = STYLE;
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        app.relay_state().relay_q = std::make_shared<FrameQueue>();
        relay_start(app);
        QElapsedTimer up;
        up.start();
        // Its first state note: start-up is over and it waits between passes.
        while (app.relay_state().relay_q->take(1).empty() && up.elapsed() < 20000) QThread::msleep(5);
        QThread::msleep(300);
        state.ResumeTiming();
        const double t0 = wall_now();
        relay_stop(app);
        ms.push_back((wall_now() - t0) * 1e3);
    }
    g_fig["stop_ms"] = median(ms);
    g_fig["stop_worst_ms"] = *std::max_element(ms.begin(), ms.end());
}
BENCHMARK(BM_RelayStop)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (auto rc = run_worker_if_asked(argc, argv)) return *rc;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    g_dir = QCoreApplication::applicationDirPath();
    // The worker's folder of rendered templates, as relay_worker_main gives it one.
    const QTemporaryDir kept;
    g_kept_dir = kept.path();
    set_rare_dir(g_kept_dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto fig = [](const char* k) { return g_fig.count(k) ? g_fig[k] : -1.0; };
    std::printf("steady pass %.2f ms median (grab conversion included)\n", fig("steady_ms"));
    std::printf(
        "cpu over the run: no game %.2f%%, still chat %.2f%%, awaiting the phrase %.2f%%, busy chat %.2f%%\n",
        fig("cpu_nogame"), fig("cpu_still"), fig("cpu_phrase"), fig("cpu_busy"));
    std::printf(
        "busy chat: %.0f lines noted, %.0f missing, p95 %.2f s, worst %.2f s after the first frame showing "
        "them\n",
        fig("busy_lines"), fig("busy_missing"), fig("p95_s"), fig("worst_s"));
    std::printf(
        "rss: link peak %.0f MB (%.0f MB before it), reading peak %.0f MB, %.1f MB at line 1000, %.1f MB at "
        "the end (%.0f lines noted)\n",
        fig("link_peak_mb"), fig("rss_before_link_mb"), fig("rss_read_peak_mb"), fig("rss_1000_mb"),
        fig("rss_end_mb"), fig("many_noted"));
    std::printf("relay_stop between passes: median %.0f ms, worst %.0f ms\n", fig("stop_ms"),
                fig("stop_worst_ms"));
    std::printf("relay: steady %.1f ms idle %.2f%% p95 %.2f s rss %.0f MB stop %.0f ms\n", fig("steady_ms"),
                fig("cpu_still"), fig("p95_s"), fig("rss_read_peak_mb"), fig("stop_ms"));
    std::printf(
        "still chat: first pass (the lines on screen read) %.2f s CPU (%.2f s where no worker of the "
        "rendering ran before), then %.2f%% of a core\n",
        fig("still_first_s"), fig("still_first_new_s"), fig("still_after_first"));
    std::printf("awaiting the phrase: first attempt %.2f s CPU, then %.2f%% of a core\n",
                fig("phrase_first_s"), fig("phrase_after_first"));
    auto target = [](const char* name, double goal, double got, const char* unit) {
        std::printf("target: %s goal %g%s measured %.2f%s %s\n", name, goal, unit, got, unit,
                    got >= 0 && got <= goal ? "met" : "missed");
    };
    target("relay_steady_pass", 2, fig("steady_ms"), "ms");
    target("relay_cpu_no_game", 0.2, fig("cpu_nogame"), "%");
    target("relay_cpu_still_chat", 1, fig("cpu_still"), "%");
    target("relay_cpu_waiting_for_phrase", 3, fig("cpu_phrase"), "%");
    target("relay_cpu_busy_chat", 10, fig("cpu_busy"), "%");
    target("relay_busy_latency_p95", 1.5, fig("p95_s"), "s");
    target("relay_rss_reading", 200, fig("rss_read_peak_mb"), "MB");
    target("relay_rss_link_peak", 300, fig("link_peak_mb"), "MB");
    return 0;
}
