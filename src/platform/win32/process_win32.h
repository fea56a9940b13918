#pragma once
// Worker processes on Windows, free of Qt so that the cross compiler builds it and its test runs
// under Wine: the child with its two pipes, the job that ends it with its parent, and the pipe's
// reads and writes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dorzan::win32 {

// Quotes one argument so that CommandLineToArgvW gives it back unchanged.
std::wstring quote_arg(const std::wstring& arg);
// The command line of a program and its arguments, as CreateProcessW takes it.
std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& args);

// The exit code of a process this layer terminated, as a POSIX process ended by SIGTERM reports.
inline constexpr unsigned TERMINATED_CODE = 143;

// A child process whose standard input and output are pipes to this process and which inherits
// no other handle. It runs in a job of its own that kills it when the job's last handle closes,
// so it ends with this process however that ends. Its methods may be called from any thread.
class Child {
  public:
    Child() = default;
    ~Child();  // closes every handle; a process still running ends with its job
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // `program` is a full path; no shell and no search. Standard error is this process's own.
    bool start(const std::wstring& program, const std::vector<std::wstring>& args, std::wstring* error);
    std::uint32_t pid() const { return pid_; }
    // This process's ends of the pipes, handed over once: the caller closes them from then on.
    std::uintptr_t take_to_child();
    std::uintptr_t take_from_child();
    bool wait(int ms);          // waits up to ms (no limit when negative); true once the process ended
    bool exit_code(int& code);  // false while it runs
    void terminate();           // ends it with TERMINATED_CODE

  private:
    void* process_ = nullptr;
    void* job_ = nullptr;
    std::uintptr_t to_child_ = 0, from_child_ = 0;
    std::uint32_t pid_ = 0;
};

bool write_all(std::uintptr_t pipe, const char* data, std::size_t size);
bool read_exact(std::uintptr_t pipe, char* data, std::size_t size);  // false at end of file
void close_pipe(std::uintptr_t pipe);

// Reads a pipe on a thread of its own: every chunk goes to `got`, then end of file (or a failed
// read) to `eof`. The reader owns the pipe end and closes it when its thread ends.
class PipeReader {
  public:
    using Got = std::function<void(const char*, std::size_t)>;
    using Eof = std::function<void()>;
    PipeReader() = default;
    ~PipeReader() { stop(1000); }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    bool start(std::uintptr_t pipe, Got got, Eof eof);
    // Neither callback runs once this returns. The thread's read is cancelled and the thread
    // waited for up to wait_ms; one that does not end by then ends with the process.
    void stop(int wait_ms);

    struct State;

  private:
    std::shared_ptr<State> st_;
};

// The worker's start: hands over the process's standard input and output as the pipe's ends.
// From then on the process's own standard output (handle and C runtime) is standard error, or
// nowhere without one, and its standard input reads nothing.
void take_standard_pipes(std::uintptr_t& in, std::uintptr_t& out);

}  // namespace dorzan::win32
