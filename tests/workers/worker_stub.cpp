// A scripted worker for the pipe's tests, started through the same marker as the client's workers.
// As "--hub" it plays a hub that starts an "echo" worker and prints its pid, so a test can kill it.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QThread>
#include <QThreadPool>
#include <cstdio>
#include <iostream>

#include "hub/worker_pipe.h"
#include "hub/workers.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {
int echo(WorkerStart& w) {
    std::printf("stray text on standard output\n");  // must never reach the pipe
    std::fflush(stdout);
    std::cout << "more stray text" << std::endl;
    QJsonObject hello{{"kind", "first"},
                      {"first", w.first},
                      {"args", QJsonArray::fromStringList(w.args)},
                      {"gui", qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr},
                      {"pid", QCoreApplication::applicationPid()}};
    w.pipe.send(hello);
    w.pipe.listen();
    bool stubborn = false;
    for (;;) {
        for (const QJsonObject& c : w.pipe.inbox().take(50)) {
            const QString cmd = c.value("cmd").toString();
            if (cmd == "stubborn") stubborn = true;  // answers quit from now on, but does not end
            if (cmd == "quit" && stubborn) w.pipe.send({{"kind", "bye"}});
            if (cmd == "quit" && !stubborn) return 0;
            if (cmd == "exit") return c.value("code").toInt();
            if (cmd == "echo") w.pipe.send({{"kind", "echo"}, {"n", c.value("n")}, {"pad", c.value("pad")}});
            if (cmd == "deaf") {  // ignores everything, even quit
                for (;;) QThread::msleep(50);
            }
        }
        QThread::msleep(2);
    }
}
// Waits for a game window as a worker without one does: a look each second, one note each pass.
int wait(WorkerStart& w) {
    w.pipe.listen();
    for (;;) {
        const auto r = game_rect();
        w.pipe.send({{"kind", "now"}, {"game", r.has_value()}});
        QThread::msleep(1000);
    }
}
// Reports the data folder once every background step of the set-up has finished.
int setup(WorkerStart& w) {
    QThreadPool::globalInstance()->waitForDone();
    w.pipe.send({{"kind", "setup"}, {"base", base_dir()}});
    w.pipe.listen();
    for (;;) {
        for (const QJsonObject& c : w.pipe.inbox().take(50))
            if (c.value("cmd").toString() == "quit") return 0;
        QThread::msleep(2);
    }
}
}  // namespace

int main(int argc, char** argv) {
    add_worker("echo", echo);
    add_worker("wait", wait);
    add_worker("setup", setup);
    if (auto rc = run_worker_if_asked(argc, argv)) return *rc;
    if (argc > 1 && QByteArray(argv[1]) == "--hub") {
        QCoreApplication app(argc, argv);
        WorkerProc proc;
        auto q = std::make_shared<FrameQueue>();
        WorkerSpawn s;
        s.program = QCoreApplication::applicationFilePath();
        if (!proc.start("echo", s, q)) return 1;
        std::printf("%lld\n", static_cast<long long>(proc.pid()));
        std::fflush(stdout);
        for (;;) QThread::msleep(100);
    }
    return 9;
}
