#pragma once
// The pipe between the hub and a worker process: length-prefixed JSON frames over the child's
// standard input and output. A frame is a 4-byte big-endian length, then that many bytes of UTF-8
// JSON holding one object, at most WORKER_FRAME_MAX bytes.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace dorzan {

inline constexpr qsizetype WORKER_FRAME_MAX = 1 << 20;
inline constexpr size_t WORKER_SEND_QUEUE = 512;  // frames waiting for the writer at most

// The frame for an object; empty when its JSON is larger than a frame may be.
QByteArray encode_frame(const QJsonObject& o);

// Cuts a byte stream into frames. A partial frame waits for the rest; an oversized frame is
// skipped whole and a frame that is not a JSON object is dropped, each with one line to `bad`.
class FrameDecoder {
  public:
    using Bad = std::function<void(const QString&)>;
    explicit FrameDecoder(Bad bad = {}) : bad_(std::move(bad)) {}
    void feed(const char* data, qsizetype size, std::vector<QJsonObject>& out);
    // Bytes of an unfinished frame are held (end of file now would cut a frame).
    bool mid_frame() const { return !buf_.isEmpty() || skip_ > 0; }

  private:
    void say(const QString& line) const;
    Bad bad_;
    QByteArray buf_;
    qint64 skip_ = 0;  // bytes of an oversized frame still to pass over
};

// A thread-safe FIFO of frames (the hub's feature queues); takes never wait.
class FrameQueue {
  public:
    void put(QJsonObject o);
    std::vector<QJsonObject> take(int max);
    bool empty() const;

  private:
    mutable std::mutex m_;
    std::deque<QJsonObject> q_;
};

// Writes frames to a file descriptor on a thread of its own, so a sender never waits on the pipe.
// The queue is bounded: a frame that finds it full is dropped, never torn.
class FrameWriter {
  public:
    explicit FrameWriter(int fd, size_t max_frames = WORKER_SEND_QUEUE);
    ~FrameWriter();  // writes what was queued, then stops
    bool post(const QJsonObject& o);
    bool post_frame(QByteArray frame);
    // Waits until every queued frame was written or the pipe failed; false when it failed.
    bool flush();

  private:
    void loop();
    int fd_;
    size_t max_;
    std::mutex m_;
    std::condition_variable cv_, idle_;
    std::deque<QByteArray> q_;
    bool stop_ = false, busy_ = false;
    std::atomic<bool> failed_{false};
    std::thread t_;
};

// Reads frames from a file descriptor on a thread of its own until end of file or stop().
class FrameReader {
  public:
    using Got = std::function<void(QJsonObject)>;
    using Eof = std::function<void()>;
    FrameReader(int fd, Got got, Eof eof, FrameDecoder::Bad bad = {});
    ~FrameReader();
    void stop();  // wakes the thread and joins it; end of file is not reported after this

  private:
    void loop();
    int fd_;
    int wake_[2] = {-1, -1};
    Got got_;
    Eof eof_;
    FrameDecoder dec_;
    std::thread t_;
};

// ---- The worker's side ----

// Taken once at the start of a worker: standard output becomes the pipe's write end and the
// process's own fd 1 points at standard error, so nothing printed can corrupt a frame.
class WorkerPipe {
  public:
    WorkerPipe();
    ~WorkerPipe();
    WorkerPipe(const WorkerPipe&) = delete;
    WorkerPipe& operator=(const WorkerPipe&) = delete;

    // Blocks for the hub's first frame; nothing when the hub is gone first.
    std::optional<QJsonObject> first();
    // Starts reading commands into inbox(); end of file runs `gone` (default: end the process).
    void listen(std::function<void()> gone = {});
    // Never waits: false when the frame was dropped (queue full, too large, pipe failed).
    bool send(const QJsonObject& o);
    FrameQueue& inbox() { return inbox_; }
    bool flush() { return writer_->flush(); }

  private:
    int in_ = 0, out_ = -1;
    FrameDecoder first_dec_;
    std::vector<QJsonObject> early_;  // frames that came with the first one
    QByteArray rest_;
    FrameQueue inbox_;
    std::unique_ptr<FrameWriter> writer_;
    std::unique_ptr<FrameReader> reader_;
};

// ---- The hub's side ----

struct WorkerSpawn {
    QString program;    // empty: this executable
    QStringList args;   // empty: the worker marker and name
    QJsonObject first;  // the first frame; the data folder is added as `data`
};

// One worker process with its pipe. Frames from the worker land on `queue`; the hub drains it.
class WorkerProc {
  public:
    WorkerProc() = default;
    ~WorkerProc();  // stops the process (terminate) and joins the reader thread
    WorkerProc(const WorkerProc&) = delete;
    WorkerProc& operator=(const WorkerProc&) = delete;

    // Starts `name` (or spawn.program); false with `error` set when it cannot start.
    bool start(const QString& name, const WorkerSpawn& spawn, std::shared_ptr<FrameQueue> queue,
               QString* error = nullptr);
    bool send(const QJsonObject& o);  // never waits
    bool alive();
    std::int64_t pid() const { return pid_; }
    // Exit code of an ended process; a process ended by a signal gives 128 + the signal.
    std::optional<int> exit_code();
    // Stops: sends `quit` (when given) and waits up to `grace_ms` for the end, then terminates it
    // and waits up to `wait_ms`, then kills it. Joins the reader thread in every case.
    void stop(const std::optional<QJsonObject>& quit, int grace_ms, int wait_ms);
    // The worker's standard output reached end of file (it ended or closed the pipe).
    bool pipe_closed() const { return closed_; }

  private:
    bool wait_for_end(int ms);
    void reap_and_join();
    std::int64_t pid_ = 0;
    std::optional<int> code_;
    int in_ = -1, out_ = -1;
    std::unique_ptr<FrameWriter> writer_;
    std::unique_ptr<FrameReader> reader_;
    std::atomic<bool> closed_{false};
};

}  // namespace dorzan
