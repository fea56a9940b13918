#pragma once
// Worker processes are this executable started again with an internal marker.
#include <QString>
#include <QStringList>
#include <optional>

namespace dorzan {

inline constexpr const char* WORKER_FLAG = "--dorzan-worker=";

// The arguments that start the named worker.
QStringList worker_args(const QString& name);
// When this process was started as a worker: runs it and gives its exit code.
std::optional<int> run_worker_if_asked(int argc, char** argv);

}  // namespace dorzan
