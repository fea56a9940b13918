#pragma once
// The pipe between the hub and a worker process: length-prefixed JSON frames over the child's
// standard input and output. A frame is a 4-byte big-endian length, then that many bytes of UTF-8
// JSON holding one object, at most WORKER_FRAME_MAX bytes (the byte framing is platform/frame_codec.h).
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

#include "hub/worker_spawn.h"
#include "platform/frame_codec.h"

namespace dorzan {

inline constexpr qsizetype WORKER_FRAME_MAX = FRAME_BODY_MAX;
inline constexpr size_t WORKER_SEND_QUEUE = 512;  // frames waiting for the writer at most

// One end of a pipe: a file descriptor, or a Windows handle.
using PipeEnd = std::intptr_t;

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
    bool mid_frame() const { return cut_.mid_frame(); }

  private:
    void say(const QString& line) const;
    Bad bad_;
    FrameCutter cut_;
};

// The worker's first frame, read byte-exact through `read_exact` (false at end of file) so that
// the frames behind it stay in the pipe. A frame announcing more than a frame may hold ends the
// reading before anything is allocated for it; frames that are not objects are passed over.
std::optional<QJsonObject> read_first_frame(const std::function<bool(char*, qsizetype)>& read_exact,
                                            FrameDecoder& dec);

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

// Writes frames to a pipe end on a thread of its own, so a sender never waits on the pipe.
// The queue is bounded: a frame that finds it full is dropped, never torn. The end stays the
// caller's.
class FrameWriter {
  public:
    explicit FrameWriter(PipeEnd fd, size_t max_frames = WORKER_SEND_QUEUE);
    ~FrameWriter();  // writes what was queued, then stops
    bool post(const QJsonObject& o);
    bool post_frame(QByteArray frame);
    // Waits until every queued frame was written or the pipe failed; false when it failed.
    bool flush();

  private:
    void loop();
    PipeEnd fd_;
    size_t max_;
    std::mutex m_;
    std::condition_variable cv_, idle_;
    std::deque<QByteArray> q_;
    bool stop_ = false, busy_ = false;
    std::atomic<bool> failed_{false};
    std::thread t_;
};

// Reads frames from a pipe end on a thread of its own until end of file or stop(). It owns the
// end and closes it.
class FrameReader {
  public:
    using Got = std::function<void(QJsonObject)>;
    using Eof = std::function<void()>;
    FrameReader(PipeEnd fd, Got got, Eof eof, FrameDecoder::Bad bad = {});
    ~FrameReader();
    void stop();  // neither callback runs after this; end of file is not reported

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// ---- The worker's side ----

// Taken once at the start of a worker: standard output becomes the pipe's write end and the
// process's own standard output points at standard error, so nothing printed can corrupt a frame.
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
    PipeEnd in_ = -1, out_ = -1;
    FrameDecoder first_dec_;
    FrameQueue inbox_;
    std::unique_ptr<FrameWriter> writer_;
    std::unique_ptr<FrameReader> reader_;
};

// ---- The hub's side ----

// One worker process with its pipe. Frames from the worker land on `queue`; the hub drains it.
class WorkerProc {
  public:
    WorkerProc() = default;
    ~WorkerProc();  // a process not stopped yet is stopped as stop() does, without a quit
    WorkerProc(const WorkerProc&) = delete;
    WorkerProc& operator=(const WorkerProc&) = delete;

    // Starts `name` (or spawn.program); false with `error` set when it cannot start.
    bool start(const QString& name, const WorkerSpawn& spawn, std::shared_ptr<FrameQueue> queue,
               QString* error = nullptr);
    bool send(const QJsonObject& o);  // never waits
    bool alive();
    std::int64_t pid() const;
    // Exit code of an ended process; a process ended by a signal gives 128 + the signal.
    std::optional<int> exit_code();
    // Sends `quit` (when given) and returns at once. A thread of its own then gives the worker
    // `grace_ms` to end, terminates it, kills it after `wait_ms` more, reaps it and joins its pipe;
    // what the worker wrote before it ended still lands on the queue. The handle may start a new
    // process at once.
    void stop(const std::optional<QJsonObject>& quit, int grace_ms, int wait_ms);
    // Waits up to `ms` until a stopped process is reaped and its pipe joined; true when it is.
    bool wait_stopped(int ms);
    // For the end of the program: waits up to `ms` for every stop under way, then kills what is
    // left and waits for that.
    static void finish_stops(int ms);
    // The worker's standard output reached end of file (it ended or closed the pipe).
    bool pipe_closed() const;

    struct Core;

  private:
    std::shared_ptr<Core> core_;
};

}  // namespace dorzan
