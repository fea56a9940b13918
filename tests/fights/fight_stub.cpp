// A scripted stand-in of the recorder worker for the hub's tests: its first frame's `script` is a
// list of steps, each {note}, {sleep: ms}, {exit: code} or {hang: true}; after the last step it
// waits for its hub to go.
#include <QJsonArray>
#include <QThread>

#include "hub/worker_pipe.h"
#include "hub/workers.h"

using namespace dorzan;

namespace {
int script(WorkerStart& w) {
    w.pipe.listen();
    for (const QJsonValue& v : w.first.value("script").toArray()) {
        const QJsonObject s = v.toObject();
        if (s.contains("note")) w.pipe.send(s.value("note").toObject());
        if (s.contains("sleep")) QThread::msleep(static_cast<unsigned long>(s.value("sleep").toInt()));
        if (s.contains("exit")) {
            w.pipe.flush();
            return s.value("exit").toInt();
        }
    }
    w.pipe.flush();
    for (;;) QThread::msleep(100);
}
}  // namespace

int main(int argc, char** argv) {
    add_worker("script", script);
    if (auto rc = run_worker_if_asked(argc, argv)) return *rc;
    return 9;
}
