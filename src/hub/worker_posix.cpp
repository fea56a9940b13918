// The worker pipe on POSIX systems: posix_spawn, pipes, waitpid and a pidfd to wait on.
#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <csignal>
#include <cstring>
#include <thread>

#include "hub/worker_os.h"
#include "hub/workers.h"
#include "ui/platform_services.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace dorzan {

namespace {

void ignore_sigpipe() {
    // A write to a pipe whose reader is gone must fail, not end the process.
    static const bool once = [] {
        // The setting holds for the whole process and an ignored signal stays ignored across exec,
        // so spawned workers start with it too.
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)once;
}

// An exit with 3 gives 3; an end by SIGKILL (9) gives 137, by SIGTERM (15) 143.
int code_of(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

QString errno_text(int e) {
    return QString::fromLocal8Bit(std::strerror(e));
}

// Moves all `size` bytes through `op` (read or write); false at end of file or on an error.
template <typename Byte, typename Op>
bool all_bytes(Op op, Byte* data, qsizetype size) {
    // A pipe may move less than asked: if 60 of 100 bytes go through, the next round asks for the
    // other 40. A size of 0 succeeds without a call.
    while (size > 0) {
        const ssize_t n = op(data, static_cast<size_t>(size));
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

// ---- pipe ends ----

bool pipe_write_all(PipeEnd end, const char* data, qsizetype size) {
    ignore_sigpipe();
    const int fd = static_cast<int>(end);
    return all_bytes([fd](const char* p, size_t n) { return ::write(fd, p, n); }, data, size);
}

bool pipe_read_exact(PipeEnd end, char* data, qsizetype size) {
    const int fd = static_cast<int>(end);
    return all_bytes([fd](char* p, size_t n) { return ::read(fd, p, n); }, data, size);
}

void pipe_close(PipeEnd end) {
    if (end >= 0) ::close(static_cast<int>(end));
}

void take_standard_pipes(PipeEnd& in, PipeEnd& out) {
    ignore_sigpipe();
    // The pipe keeps private copies; fd 1 is standard error from now on and fd 0 reads nothing.
    out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    in = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    ::dup2(2, 1);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, 0);
        ::close(null);
    }
}

// ---- FrameReader ----

struct FrameReader::Impl {
    int fd;
    // A pipe to the thread itself: a byte written to wake[1] gets loop() out of its poll. Both are
    // -1 when it could not be made.
    int wake[2] = {-1, -1};
    Got got;
    Eof eof;
    FrameDecoder dec;
    std::thread t;

    void loop() {
        std::vector<char> buf(64 * 1024);
        std::vector<QJsonObject> frames;
        for (;;) {
            pollfd p[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            const int n = ::poll(p, wake[0] >= 0 ? 2 : 1, -1);
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            // Looked at before the data end, so a stop wins over frames still waiting in the pipe.
            if (wake[0] >= 0 && (p[1].revents & POLLIN)) return;  // stopped: no end-of-file report
            // A hang-up also leads to read(), which first returns what is left in the pipe and
            // then 0 for end of file.
            if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got_n = ::read(fd, buf.data(), buf.size());
            if (got_n < 0 && errno == EINTR) continue;
            if (got_n <= 0) break;
            frames.clear();
            dec.feed(buf.data(), got_n, frames);
            for (auto& f : frames) got(std::move(f));
        }
        if (dec.mid_frame()) diag(QStringLiteral("작업 프로세스 통로 : 묶음 중간에 끊김"));
        if (eof) eof();
    }
};

FrameReader::FrameReader(PipeEnd fd, Got got, Eof eof, FrameDecoder::Bad bad)
    : d_(new Impl{
          static_cast<int>(fd), {-1, -1}, std::move(got), std::move(eof), FrameDecoder(std::move(bad)), {}}) {
    if (::pipe2(d_->wake, O_CLOEXEC) != 0) d_->wake[0] = d_->wake[1] = -1;
    // The thread works on a plain pointer to Impl, which holds because the destructor joins it
    // before Impl is freed.
    d_->t = std::thread([d = d_.get()] { d->loop(); });
}

FrameReader::~FrameReader() {
    // The thread must be joined before the descriptors are closed, or it could poll a number that
    // has since been given to another file.
    stop();
    for (int f : d_->wake)
        if (f >= 0) ::close(f);
    if (d_->fd >= 0) ::close(d_->fd);
}

void FrameReader::stop() {
    // Makes a second call harmless, such as the destructor's after an explicit stop().
    if (!d_->t.joinable()) return;
    if (d_->wake[1] >= 0) {
        const char c = 1;
        (void)!::write(d_->wake[1], &c, 1);
    }
    d_->t.join();
}

// ---- OsChild ----

struct OsChild::Impl {
    // Held for reaping and for signalling. Until waitpid has collected the child its pid cannot be
    // reused, so a signal sent under this lock with `code` still empty reaches the right process.
    std::mutex m;
    pid_t pid = 0;
    int pidfd = -1;  // wakes a waiter when the process ends
    // Empty while the process runs; -1 when it ended but its status could not be collected.
    std::optional<int> code;
};

OsChild::OsChild() : d_(new Impl) {}

OsChild::~OsChild() {
    if (d_->pidfd >= 0) ::close(d_->pidfd);
}

bool OsChild::start(const QString& program, const QStringList& args, PipeEnd& to_child, PipeEnd& from_child,
                    QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    ignore_sigpipe();
    int to[2], from[2];
    if (::pipe2(to, O_CLOEXEC) != 0) return fail(errno_text(errno));
    if (::pipe2(from, O_CLOEXEC) != 0) {
        // Saved because the closes below may change errno.
        const int e = errno;
        ::close(to[0]);
        ::close(to[1]);
        return fail(errno_text(e));
    }
    std::vector<QByteArray> argv_bytes{program.toLocal8Bit()};
    for (const QString& a : args) argv_bytes.push_back(a.toLocal8Bit());
    // These pointers lead into argv_bytes, which has to live until posix_spawn returns.
    std::vector<char*> argv;
    for (auto& b : argv_bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    // The worker compares its parent with this to catch a hub that died before it could watch.
    std::vector<QByteArray> env_bytes;
    const QByteArray mark = QByteArray(WORKER_PARENT_ENV) + "=";
    // An inherited mark is left out, so the worker finds just one, with this process's pid.
    for (char** e = environ; e && *e; ++e)
        if (!QByteArray(*e).startsWith(mark)) env_bytes.emplace_back(*e);
    env_bytes.push_back(mark + QByteArray::number(static_cast<qint64>(::getpid())));
    std::vector<char*> envp;
    for (auto& b : env_bytes) envp.push_back(b.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // dup2 clears close-on-exec on the copy, so the child keeps these two ends as 0 and 1 while
    // exec closes the originals. A child that held to[1] itself would never see end of file on its
    // input.
    posix_spawn_file_actions_adddup2(&fa, to[0], 0);
    posix_spawn_file_actions_adddup2(&fa, from[1], 1);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    // The child's ends are then closed here whether or not the spawn worked; with from[1] left
    // open in the hub, the reader would get no end of file when the worker ends.
    posix_spawn_file_actions_destroy(&fa);
    ::close(to[0]);
    ::close(from[1]);
    if (rc != 0) {
        ::close(to[1]);
        ::close(from[0]);
        // posix_spawn returns the error number, so errno is not consulted.
        return fail(errno_text(rc));
    }
    std::lock_guard l(d_->m);
    d_->pid = pid;
    d_->code.reset();
    // Opened before anything can reap the child, so it names this process and no other.
    d_->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // Set only on success; from here the caller owns both ends.
    to_child = to[1];
    from_child = from[0];
    return true;
}

std::int64_t OsChild::pid() const {
    return d_->pid;
}

// Asks without blocking and reaps the child if it has ended. The code is kept, since waitpid can
// collect a process only once; a result of 0 means it is still running.
std::optional<int> OsChild::poll() {
    std::lock_guard l(d_->m);
    if (!d_->pid || d_->code) return d_->code;
    int status = 0;
    const pid_t r = ::waitpid(d_->pid, &status, WNOHANG);
    if (r == d_->pid)
        d_->code = code_of(status);
    else if (r != 0)
        d_->code = -1;  // not our child any more
    return d_->code;
}

std::optional<int> OsChild::known() const {
    std::lock_guard l(d_->m);
    return d_->code;
}

// A negative `ms` waits without limit. The mutex is not held while sleeping, so another thread can
// call kill() during the wait, as finish_stops() does.
bool OsChild::wait(int ms) {
    if (poll()) return true;
    if (d_->pidfd >= 0) {
        pollfd p{d_->pidfd, POLLIN, 0};
        // A fixed deadline keeps interruptions from stretching the wait: with 2000 ms asked and a
        // signal after 500, the next poll gets 1500.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int left = -1;
            if (ms >= 0)
                left = static_cast<int>(std::max<std::int64_t>(
                    0, std::chrono::duration_cast<std::chrono::milliseconds>(until -
                                                                             std::chrono::steady_clock::now())
                           .count()));
            const int n = ::poll(&p, 1, left);
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        // The pidfd only tells that the process ended; this call reaps it and stores the code.
        return poll().has_value();
    }
    // No pidfd on this kernel: look every 5 ms (this runs on a stop's own thread).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (poll()) return true;
        if (ms >= 0 && std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void OsChild::terminate() {
    std::lock_guard l(d_->m);
    if (d_->pid && !d_->code) ::kill(d_->pid, SIGTERM);
}

void OsChild::kill() {
    std::lock_guard l(d_->m);
    if (d_->pid && !d_->code) ::kill(d_->pid, SIGKILL);
}

}  // namespace dorzan

#endif  // !_WIN32
