// Worker benchmark (run under an X server, e.g. xvfb-run -a -s "-screen 0 1920x1080x24"):
// the shared-memory grab against XGetImage at 1080p, the chat reader's region, game_rect on the
// kept connection, 10,000 frames through a worker and back, a waiting worker's memory and CPU.
#include "hub/workers.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QThread>
#include <chrono>

#include "hub/worker_pipe.h"
#include "platform/x11/x11_platform.h"
#include "support/game_window.h"
#include "target.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {

X11Platform& x11() {
    return dynamic_cast<X11Platform&>(platform());
}

void BM_grab_1080p_shm(benchmark::State& st) {
    if (!x11().grab_uses_shm()) st.SkipWithError("no shared-memory extension");
    for (auto _ : st) benchmark::DoNotOptimize(platform().grab(0, 0, 1920, 1080));
}

void BM_grab_1080p_xgetimage(benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(x11().grab_plain(0, 0, 1920, 1080));
}

// The chat box of a 1080p game window (the reader's crop of the lower part around the chat).
void BM_grab_chat_region(benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(platform().grab(0, 620, 600, 380));
}

// The reader's whole grab: the lower 65 % of a 1080p client area.
void BM_grab_lower_65(benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(platform().grab(0, 378, 1920, 702));
}

void BM_game_rect(benchmark::State& st) {
    for (auto _ : st) {
        auto r = game_rect();
        if (!r) st.SkipWithError("no game window");
        benchmark::DoNotOptimize(r);
    }
}

QString stub() {
    return QCoreApplication::applicationFilePath();  // this program is its own worker
}

// The workers this program plays: an echo of every frame, and one waiting for the game window.
int echo(WorkerStart& w) {
    w.pipe.listen();
    // Says it is up, so the hub's side times frames, not the process start.
    while (!w.pipe.send({{"kind", "ready"}})) QThread::usleep(50);
    for (;;) {
        const auto cmds = w.pipe.inbox().take(100000);
        for (const QJsonObject& c : cmds) {
            if (c.value("cmd").toString() == "quit") return 0;
            while (!w.pipe.send(c)) QThread::usleep(50);
        }
        if (cmds.empty()) QThread::usleep(50);
    }
}

int wait_game(WorkerStart& w) {
    w.pipe.listen();
    for (;;) {
        const auto r = game_rect();
        w.pipe.send({{"kind", "now"}, {"game", r.has_value()}});
        QThread::msleep(1000);
    }
}

void BM_pipe_10000_frames(benchmark::State& st) {
    auto q = std::make_shared<FrameQueue>();
    WorkerProc proc;
    WorkerSpawn s;
    s.program = stub();
    s.args = worker_args("echo");
    if (!proc.start("echo", s, q)) {
        st.SkipWithError("the worker did not start");
        return;
    }
    while (q->take(1).empty()) QThread::usleep(100);  // its first frame
    const QString pad(170, 'x');                      // 200 bytes a frame with its fields
    for (auto _ : st) {
        int back = 0, sent = 0;
        while (back < 10000) {
            while (sent < 10000 && proc.send({{"cmd", "echo"}, {"n", sent}, {"pad", pad}})) ++sent;
            const auto got = q->take(100000);
            back += static_cast<int>(got.size());
            if (got.empty()) QThread::usleep(20);
        }
    }
    proc.stop(QJsonObject{{"cmd", "quit"}}, 1500, 2000);
    proc.wait_stopped(5000);
}

long rss_kb(qint64 pid) {
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

double cpu_secs(qint64 pid) {
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray s = f.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A worker that looks for the game window every second, as both workers do while it is missing.
void BM_worker_waiting(benchmark::State& st) {
    auto q = std::make_shared<FrameQueue>();
    WorkerProc proc;
    WorkerSpawn s;
    s.program = stub();
    s.args = worker_args("wait");
    if (!proc.start("wait", s, q)) {
        st.SkipWithError("the worker did not start");
        return;
    }
    QThread::sleep(2);  // set-up done
    for (auto _ : st) {
        const double c0 = cpu_secs(proc.pid());
        const auto t0 = std::chrono::steady_clock::now();
        QThread::sleep(10);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        st.counters["cpu_pct"] = 100.0 * (cpu_secs(proc.pid()) - c0) / wall;
        st.counters["rss_mb"] = rss_kb(proc.pid()) / 1024.0;
    }
    proc.stop(std::nullopt, 0, 2000);
    proc.wait_stopped(5000);
}

}  // namespace

BENCHMARK(BM_grab_1080p_shm)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_grab_1080p_xgetimage)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_grab_chat_region)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_grab_lower_65)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_game_rect)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_pipe_10000_frames)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_worker_waiting)->Unit(benchmark::kSecond)->Iterations(1);
DORZAN_GOAL("workers.grab_1080p_shm", "BM_grab_1080p_shm", 1, "ms", "wall");
DORZAN_GOAL("workers.grab_chat_region", "BM_grab_chat_region", 0.3, "ms", "wall");
DORZAN_GOAL("workers.game_rect", "BM_game_rect", 0.5, "ms", "wall");
DORZAN_GOAL("workers.pipe_10000_frames", "BM_pipe_10000_frames", 200, "ms", "wall");
DORZAN_GOAL("workers.waiting_rss", "BM_worker_waiting", 40, "MB", "rss_mb");
DORZAN_GOAL("workers.waiting_cpu", "BM_worker_waiting", 0.5, "%", "cpu_pct");

int main(int argc, char** argv) {
    add_worker("echo", echo);
    add_worker("wait", wait_game);
    if (auto rc = run_worker_if_asked(argc, argv)) return *rc;
    QApplication app(argc, argv);
    // Windows to walk past, and the game at the size the targets name.
    std::vector<std::unique_ptr<QWidget>> others;
    for (int i = 0; i < 8; ++i) {
        others.push_back(std::make_unique<QWidget>());
        others.back()->setWindowTitle(QString("window %1").arg(i));
        others.back()->resize(300, 200);
        others.back()->show();
    }
    dorzan::test::GameWindow game({1920, 1080});
    game.show();
    game.wait_painted();
    dorzan::bench::run_benchmarks(&argc, argv);
    return 0;
}
