#pragma once
// What each platform gives the worker pipe (worker_posix.cpp, worker_windows.cpp): the child
// process, writes to a pipe end and the worker's own standard streams.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

#include "hub/worker_pipe.h"

namespace dorzan {

// One child process started with two pipes as its standard input and output. Every call may come
// from any thread.
class OsChild {
  public:
    OsChild();
    ~OsChild();  // releases what the start took (on Windows a process still running ends with it)
    OsChild(const OsChild&) = delete;
    OsChild& operator=(const OsChild&) = delete;

    // The hub's ends of the two pipes come back in to_child and from_child.
    bool start(const QString& program, const QStringList& args, PipeEnd& to_child, PipeEnd& from_child,
               QString* error);
    std::int64_t pid() const;
    std::optional<int> poll();         // the exit code once the process ended; never waits
    std::optional<int> known() const;  // what poll() last found, without asking the system
    bool wait(int ms);                 // waits up to ms (no limit when negative); true once ended
    void terminate();                  // asks the system to end it
    void kill();                       // ends it without a chance to clean up

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Writes all bytes; false when the pipe failed (the other side is gone).
bool pipe_write_all(PipeEnd end, const char* data, qsizetype size);
// Reads exactly `size` bytes; false at end of file or on an error.
bool pipe_read_exact(PipeEnd end, char* data, qsizetype size);
void pipe_close(PipeEnd end);

// The worker's start: its standard input and output become the pipe's ends, and what the process
// itself prints goes to standard error from now on.
void take_standard_pipes(PipeEnd& in, PipeEnd& out);

}  // namespace dorzan
