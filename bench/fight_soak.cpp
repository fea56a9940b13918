// The recorder worker over a long ordinary run: the real worker process against a 1080p game
// window that plays the kit fight on a loop (145 s: a 120 s fight to a clear, then the bar gone),
// its resident memory sampled every 30 s (10 s in a run under half an hour). Prints the curve, the
// fights it saw and one "target:" line: how far the memory rose from the end of the warm-up to the
// last sample. An hour's run warms up for ten minutes; a shorter one (scripts/bench.sh's default,
// 180 s: one whole loop and the start of the next fight) counts from the first sample in the fight
// after one ended, and says missed when it never got there.
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/bench_fight_soak [--secs=3600]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>

#include "../tests/fights/bar_kit.h"
#include "fights/fight_eye.h"
#include "hub/worker_pipe.h"
#include "hub/workers.h"
#include "support/game_window.h"
#include "target.h"

using namespace dorzan;

namespace {

long status_kb(qint64 pid, const char* field) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(field)) return l.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int secs = 3600;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith("--secs=")) secs = QByteArray(argv[i]).mid(7).toInt();
    if (qEnvironmentVariable("DISPLAY").isEmpty()) {
        std::printf("fight_soak: needs an X display (xvfb-run)\n");
        return 0;
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    test::GameWindow game({1920, 1080});
    game.show_frame(barkit::render(barkit::kit_fight_spec(barkit::KIT_FIGHT_LOOP - 1, 1920, 1080)).rgb);
    game.show();
    game.move_client({0, 0});
    game.wait_painted();

    WorkerProc proc;
    auto q = std::make_shared<FrameQueue>();
    WorkerSpawn spawn;
    spawn.program = QCoreApplication::applicationDirPath() + "/../bin/dorzan";
    spawn.args = worker_args("fight");
    spawn.first = {{"folder", dir.path()}};
    if (!proc.start("fight", spawn, q)) {
        std::printf("fight_soak: the worker did not start\n");
        return 1;
    }
    std::map<QString, int> kinds;
    std::vector<std::pair<int, double>> curve;  // seconds, MB
    // The first sample in the next fight after one ended: a fight measured against a fight, the
    // end's own pictures gone by then.
    int warm = -1;
    QElapsedTimer t;
    auto sample = [&] {
        const double mb = status_kb(proc.pid(), "VmRSS:") / 1024.0;
        const int ended = kinds["clear"] + kinds["fail"];
        if (warm < 0 && ended > 0 && kinds["start"] > ended) warm = int(curve.size());
        curve.push_back({int(t.elapsed() / 1000), mb});
        std::printf("rss: %5d s %7.1f MB  (fights %d, clears %d, fails %d)\n", curve.back().first, mb,
                    kinds["start"], kinds["clear"], kinds["fail"]);
        std::fflush(stdout);
    };
    t.start();
    qint64 last_frame = -1000, next_sample = 0;
    const qint64 every = secs >= 1800 ? 30000 : 10000;
    const QString shots = QDir(dir.path()).filePath(QString::fromUtf8(FIGHT_SHOT_DIR));
    while (t.elapsed() < qint64(secs) * 1000 && proc.alive()) {
        if (t.elapsed() - last_frame >= 200) {
            // 10 s of no bar first, so the worker starts idle.
            const double at = t.elapsed() / 1000.0 + barkit::KIT_FIGHT_LOOP - 10;
            game.show_frame(barkit::render(barkit::kit_fight_spec(at, 1920, 1080)).rgb);
            last_frame = t.elapsed();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (const QJsonObject& n : q->take(1000)) {
            const QString k = n.value("kind").toString();
            ++kinds[k];
            // The hub deletes a fight's pictures once it has them; so does this run, so the disk
            // does not fill over the hour.
            if (k == "clear" || k == "fail")
                for (const QString& f : QDir(shots).entryList(QDir::Files))
                    QFile::remove(QDir(shots).filePath(f));
        }
        if (t.elapsed() >= next_sample) {
            sample();
            next_sample += every;
        }
    }
    if (proc.alive() && !curve.empty() && t.elapsed() - qint64(curve.back().first) * 1000 > 1000)
        sample();  // the end of the run, whichever turn it fell in
    const bool alive = proc.alive();
    const double peak = status_kb(proc.pid(), "VmHWM:") / 1024.0;
    proc.stop(std::nullopt, 0, 2000);
    proc.wait_stopped(5000);
    if (curve.empty()) return 1;
    std::pair<int, double> from = curve.front();
    bool warmed = true;
    if (secs >= 1800) {
        for (const auto& c : curve)  // the sample at ten minutes
            if (c.first <= 600) from = c;
    } else if (warm >= 0) {
        from = curve[size_t(warm)];
    } else {
        warmed = false;
        std::printf("soak: no second fight before the last sample: no warm-up to count from\n");
    }
    const double rise = curve.back().second - from.second;
    std::printf(
        "soak: %d s, worker %s, fights %d, clears %d, fails %d, rss %.1f MB at %d s, %.1f MB at %d s, "
        "peak %.1f MB\n",
        curve.back().first, alive ? "alive" : "gone", kinds["start"], kinds["clear"], kinds["fail"],
        from.second, from.first, curve.back().second, curve.back().first, peak);
    std::printf("target: fight_worker_rss_rise goal 5MB measured %.3gMB %s\n", rise,
                alive && warmed && rise <= 5 ? "met" : "missed");
    return 0;
}
