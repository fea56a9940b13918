#include "hub/worker_pipe.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <chrono>
#include <csignal>
#include <cstring>

#include "hub/workers.h"
#include "ui/platform_services.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace dorzan {

namespace {

std::uint32_t be32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}

#if !defined(_WIN32)
// Writes all of `data`; false when the pipe failed (the other side is gone).
bool write_all(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Reads exactly `size` bytes; false at end of file or on an error.
bool read_exact(int fd, char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, static_cast<size_t>(size));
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

void ignore_sigpipe() {
    // A write to a pipe whose reader is gone must fail, not end the process.
    static const bool once = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)once;
}
#endif

}  // namespace

QByteArray encode_frame(const QJsonObject& o) {
    const QByteArray body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    if (body.size() > WORKER_FRAME_MAX) return {};
    QByteArray f;
    f.reserve(body.size() + 4);
    const auto n = static_cast<std::uint32_t>(body.size());
    f.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    f.append(body);
    return f;
}

// ---- FrameDecoder ----

void FrameDecoder::say(const QString& line) const {
    if (bad_)
        bad_(line);
    else
        diag(line);
}

void FrameDecoder::feed(const char* data, qsizetype size, std::vector<QJsonObject>& out) {
    if (skip_ > 0) {
        const qsizetype n = static_cast<qsizetype>(std::min<qint64>(skip_, size));
        skip_ -= n;
        data += n;
        size -= n;
    }
    if (size <= 0) return;
    buf_.append(data, size);
    qsizetype at = 0;
    while (buf_.size() - at >= 4) {
        const std::uint32_t len = be32(buf_.constData() + at);
        if (len > static_cast<std::uint32_t>(WORKER_FRAME_MAX)) {
            say(QStringLiteral("작업 프로세스 통로 : 너무 큰 묶음 (%1 바이트) 버림").arg(len));
            at += 4;
            const qsizetype here = std::min<qsizetype>(buf_.size() - at, static_cast<qsizetype>(len));
            at += here;
            skip_ = static_cast<qint64>(len) - here;
            continue;
        }
        if (buf_.size() - at < 4 + static_cast<qsizetype>(len)) break;
        QJsonParseError err{};
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromRawData(buf_.constData() + at + 4, len), &err);
        if (err.error != QJsonParseError::NoError)
            say(QStringLiteral("작업 프로세스 통로 : JSON 이 아닌 묶음 버림 (%1)").arg(err.errorString()));
        else if (!doc.isObject())
            say(QStringLiteral("작업 프로세스 통로 : 객체가 아닌 묶음 버림"));
        else
            out.push_back(doc.object());
        at += 4 + static_cast<qsizetype>(len);
    }
    buf_.remove(0, at);
}

// ---- FrameQueue ----

void FrameQueue::put(QJsonObject o) {
    std::lock_guard lock(m_);
    q_.push_back(std::move(o));
}

std::vector<QJsonObject> FrameQueue::take(int max) {
    std::vector<QJsonObject> out;
    std::lock_guard lock(m_);
    while (!q_.empty() && static_cast<int>(out.size()) < max) {
        out.push_back(std::move(q_.front()));
        q_.pop_front();
    }
    return out;
}

bool FrameQueue::empty() const {
    std::lock_guard lock(m_);
    return q_.empty();
}

#if !defined(_WIN32)

// ---- FrameWriter ----

FrameWriter::FrameWriter(int fd, size_t max_frames) : fd_(fd), max_(max_frames) {
    ignore_sigpipe();
    t_ = std::thread([this] { loop(); });
}

FrameWriter::~FrameWriter() {
    {
        std::lock_guard lock(m_);
        stop_ = true;
    }
    cv_.notify_all();
    t_.join();
}

bool FrameWriter::post(const QJsonObject& o) {
    QByteArray f = encode_frame(o);
    if (f.isEmpty()) return false;
    return post_frame(std::move(f));
}

bool FrameWriter::post_frame(QByteArray frame) {
    if (failed_) return false;
    {
        std::lock_guard lock(m_);
        if (stop_ || q_.size() >= max_) return false;
        q_.push_back(std::move(frame));
    }
    cv_.notify_one();
    return true;
}

bool FrameWriter::flush() {
    std::unique_lock lock(m_);
    idle_.wait(lock, [this] { return (q_.empty() && !busy_) || failed_; });
    return !failed_;
}

void FrameWriter::loop() {
    std::unique_lock lock(m_);
    for (;;) {
        cv_.wait(lock, [this] { return stop_ || !q_.empty(); });
        if (q_.empty() || failed_) {
            q_.clear();
            idle_.notify_all();
            if (stop_) return;
            continue;
        }
        QByteArray f = std::move(q_.front());
        q_.pop_front();
        busy_ = true;
        lock.unlock();
        const bool ok = write_all(fd_, f.constData(), f.size());
        lock.lock();
        busy_ = false;
        if (!ok) failed_ = true;
        if (q_.empty() || failed_) idle_.notify_all();
    }
}

// ---- FrameReader ----

FrameReader::FrameReader(int fd, Got got, Eof eof, FrameDecoder::Bad bad)
    : fd_(fd), got_(std::move(got)), eof_(std::move(eof)), dec_(std::move(bad)) {
    if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    t_ = std::thread([this] { loop(); });
}

FrameReader::~FrameReader() {
    stop();
    for (int f : wake_)
        if (f >= 0) ::close(f);
}

void FrameReader::stop() {
    if (!t_.joinable()) return;
    if (wake_[1] >= 0) {
        const char c = 1;
        (void)!::write(wake_[1], &c, 1);
    }
    t_.join();
}

void FrameReader::loop() {
    std::vector<char> buf(64 * 1024);
    std::vector<QJsonObject> frames;
    for (;;) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        const int n = ::poll(p, wake_[0] >= 0 ? 2 : 1, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (wake_[0] >= 0 && (p[1].revents & POLLIN)) return;  // stopped: no end-of-file report
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t got = ::read(fd_, buf.data(), buf.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        frames.clear();
        dec_.feed(buf.data(), got, frames);
        for (auto& f : frames) got_(std::move(f));
    }
    if (dec_.mid_frame()) diag(QStringLiteral("작업 프로세스 통로 : 묶음 중간에 끊김"));
    if (eof_) eof_();
}

// ---- WorkerPipe ----

WorkerPipe::WorkerPipe() {
    ignore_sigpipe();
    // The pipe keeps private copies; fd 1 is standard error from now on and fd 0 reads nothing.
    out_ = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    in_ = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    ::dup2(2, 1);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, 0);
        ::close(null);
    }
    writer_ = std::make_unique<FrameWriter>(out_);
}

WorkerPipe::~WorkerPipe() {
    if (reader_) reader_->stop();
    reader_.reset();
    writer_.reset();  // writes what is queued first
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
}

std::optional<QJsonObject> WorkerPipe::first() {
    // Byte-exact, so the frames behind it stay in the pipe for the reader thread.
    for (;;) {
        char head[4];
        if (in_ < 0 || !read_exact(in_, head, 4)) return std::nullopt;
        QByteArray body(static_cast<qsizetype>(be32(head)), Qt::Uninitialized);
        if (body.size() > WORKER_FRAME_MAX) {
            diag(QStringLiteral("작업 프로세스 통로 : 너무 큰 첫 묶음"));
            return std::nullopt;
        }
        if (!read_exact(in_, body.data(), body.size())) return std::nullopt;
        QByteArray frame = QByteArray(head, 4) + body;
        std::vector<QJsonObject> out;
        first_dec_.feed(frame.constData(), frame.size(), out);
        if (!out.empty()) return out.front();
    }
}

void WorkerPipe::listen(std::function<void()> gone) {
    if (reader_) return;
    auto on_eof = gone ? std::move(gone) : std::function<void()>([] {
        // The hub is gone: nothing is left to do for it.
        std::_Exit(0);
    });
    reader_ = std::make_unique<FrameReader>(
        in_, [this](QJsonObject o) { inbox_.put(std::move(o)); }, std::move(on_eof));
}

bool WorkerPipe::send(const QJsonObject& o) {
    return writer_ && writer_->post(o);
}

// ---- WorkerProc ----

bool WorkerProc::start(const QString& name, const WorkerSpawn& spawn, std::shared_ptr<FrameQueue> queue,
                       QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (pid_ && alive()) return fail(QStringLiteral("이미 실행 중"));
    reap_and_join();  // the pipe of an ended process
    ignore_sigpipe();
    int to_child[2], from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (::pipe2(from_child, O_CLOEXEC) != 0) {
        ::close(to_child[0]);
        ::close(to_child[1]);
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    const QString program = spawn.program.isEmpty() ? QCoreApplication::applicationFilePath() : spawn.program;
    const QStringList args = spawn.args.isEmpty() ? worker_args(name) : spawn.args;
    std::vector<QByteArray> argv_bytes{program.toLocal8Bit()};
    for (const QString& a : args) argv_bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (auto& b : argv_bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    // The worker compares its parent with this to catch a hub that died before it could watch.
    std::vector<QByteArray> env_bytes;
    const QByteArray mark = QByteArray(WORKER_PARENT_ENV) + "=";
    for (char** e = environ; e && *e; ++e)
        if (!QByteArray(*e).startsWith(mark)) env_bytes.emplace_back(*e);
    env_bytes.push_back(mark + QByteArray::number(static_cast<qint64>(::getpid())));
    std::vector<char*> envp;
    for (auto& b : env_bytes) envp.push_back(b.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&fa, from_child[1], 1);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(to_child[0]);
    ::close(from_child[1]);
    if (rc != 0) {
        ::close(to_child[1]);
        ::close(from_child[0]);
        return fail(QString::fromLocal8Bit(std::strerror(rc)));
    }
    pid_ = pid;
    code_.reset();
    closed_ = false;
    in_ = to_child[1];
    out_ = from_child[0];
    writer_ = std::make_unique<FrameWriter>(in_);
    QJsonObject first = spawn.first;
    if (!first.contains(QStringLiteral("data"))) first.insert(QStringLiteral("data"), base_dir());
    writer_->post(first);
    reader_ = std::make_unique<FrameReader>(
        out_, [queue](QJsonObject o) { queue->put(std::move(o)); }, [this] { closed_ = true; });
    return true;
}

bool WorkerProc::send(const QJsonObject& o) {
    return writer_ && !code_ && writer_->post(o);
}

bool WorkerProc::alive() {
    if (!pid_ || code_) return false;
    int status = 0;
    const pid_t r = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
    if (r == 0) return true;
    if (r == static_cast<pid_t>(pid_))
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    else
        code_ = -1;  // not our child any more
    return false;
}

std::optional<int> WorkerProc::exit_code() {
    alive();
    return code_;
}

bool WorkerProc::wait_for_end(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (!alive()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void WorkerProc::stop(const std::optional<QJsonObject>& quit, int grace_ms, int wait_ms) {
    if (!pid_) return;
    if (quit && alive()) {
        send(*quit);
        wait_for_end(grace_ms);
    }
    if (alive()) {
        ::kill(static_cast<pid_t>(pid_), SIGTERM);
        if (!wait_for_end(wait_ms)) {
            ::kill(static_cast<pid_t>(pid_), SIGKILL);
            int status = 0;
            if (::waitpid(static_cast<pid_t>(pid_), &status, 0) == static_cast<pid_t>(pid_))
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                code_ = -1;
        }
    }
    reap_and_join();
}

void WorkerProc::reap_and_join() {
    writer_.reset();  // the process has ended: what is left fails at once
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    if (reader_) reader_->stop();
    reader_.reset();
    if (out_ >= 0) ::close(out_);
    out_ = -1;
}

WorkerProc::~WorkerProc() {
    if (pid_ && !code_) stop(std::nullopt, 0, 2000);
    reap_and_join();
}

#endif  // !_WIN32

}  // namespace dorzan
