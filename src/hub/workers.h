#pragma once
// Worker processes are this executable started again with an internal marker. main() looks for the
// marker before anything else; a worker runs on a QCoreApplication after the shared process set-up,
// with its standard input and output taken for the pipe to the hub (hub/worker_pipe.h).
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace dorzan {

class WorkerPipe;

inline constexpr const char* WORKER_FLAG = "--dorzan-worker=";
// Set by the hub in a worker's environment: the hub's process id.
inline constexpr const char* WORKER_PARENT_ENV = "DORZAN_HUB_PID";

// What a worker body is handed: its pipe, the hub's first frame, the arguments after the marker.
struct WorkerStart {
    WorkerPipe& pipe;
    QJsonObject first;
    QStringList args;
};
using WorkerBody = std::function<int(WorkerStart&)>;

// Adds a body to the worker table (the client's bodies are listed in workers.cpp; test programs
// add their own before calling run_worker_if_asked).
void add_worker(const QString& name, WorkerBody body);

// The arguments that start the named worker, with the body's own arguments after the marker.
QStringList worker_args(const QString& name, const QStringList& extra = {});
// When this process was started as a worker: runs it and gives its exit code. Called first in main,
// before any QApplication exists.
std::optional<int> run_worker_if_asked(int argc, char** argv);

}  // namespace dorzan
