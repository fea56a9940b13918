/*
 * Carries JSON objects between the hub and its workers as length-prefixed frames. On both sides a
 * sent object is encoded and queued for a FrameWriter thread, while a FrameReader thread decodes
 * what arrives and puts it on a FrameQueue for the owner to drain. WorkerPipe is the worker's end;
 * first() must come before listen(), which gives the input away. WorkerProc is the hub's end; its
 * state sits in a shared Core, so that stop() can leave the waiting, killing and joining to a
 * detached thread that may outlive the handle.
 */
#include "hub/worker_pipe.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <chrono>

#include "hub/worker_os.h"
#include "hub/workers.h"
#include "ui/platform_services.h"

namespace dorzan {

// A real frame has at least its 4 length bytes, so an empty result can only mean failure;
// FrameWriter::post relies on that.
QByteArray encode_frame(const QJsonObject& o) {
    const QByteArray body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    std::string f;
    if (!frame_append(f, body.constData(), static_cast<std::size_t>(body.size()))) return {};
    return QByteArray(f.data(), static_cast<qsizetype>(f.size()));
}

// ---- FrameDecoder ----

void FrameDecoder::say(const QString& line) const {
    if (bad_)
        bad_(line);
    else
        diag(line);
}

void FrameDecoder::feed(const char* data, qsizetype size, std::vector<QJsonObject>& out) {
    struct Json final : FrameCutter::Sink {
        const FrameDecoder& dec;
        std::vector<QJsonObject>& out;
        Json(const FrameDecoder& d, std::vector<QJsonObject>& o) : dec(d), out(o) {}
        void body(const char* p, std::size_t n) override {
            QJsonParseError err{};
            const QJsonDocument doc =
                QJsonDocument::fromJson(QByteArray::fromRawData(p, static_cast<qsizetype>(n)), &err);
            if (err.error != QJsonParseError::NoError)
                dec.say(QStringLiteral("작업 프로세스 통로 : JSON 이 아닌 묶음 버림 (%1)")
                            .arg(err.errorString()));
            else if (!doc.isObject())
                dec.say(QStringLiteral("작업 프로세스 통로 : 객체가 아닌 묶음 버림"));
            else
                out.push_back(doc.object());
        }
        void too_large(std::uint32_t announced) override {
            dec.say(QStringLiteral("작업 프로세스 통로 : 너무 큰 묶음 (%1 바이트) 버림").arg(announced));
        }
    } sink(*this, out);
    if (size > 0) cut_.feed(data, static_cast<std::size_t>(size), sink);
}

std::optional<QJsonObject> read_first_frame(const std::function<bool(char*, qsizetype)>& read_exact,
                                            FrameDecoder& dec) {
    std::vector<QJsonObject> out;
    for (;;) {
        char head[4];
        if (!read_exact(head, 4)) return std::nullopt;
        const std::uint32_t len = frame_length(head);
        if (len > FRAME_BODY_MAX) {
            dec.feed(head, 4, out);  // says why
            return std::nullopt;
        }
        // The header goes back in front of the body because the decoder takes whole frames: a
        // length of 20 gives a 24-byte buffer, filled from offset 4.
        QByteArray frame(4 + static_cast<qsizetype>(len), Qt::Uninitialized);
        std::copy(head, head + 4, frame.data());
        if (!read_exact(frame.data() + 4, static_cast<qsizetype>(len))) return std::nullopt;
        dec.feed(frame.constData(), frame.size(), out);
        // Still empty when the frame was not a JSON object; the loop then reads the next one.
        if (!out.empty()) return out.front();
    }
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

// ---- FrameWriter ----

FrameWriter::FrameWriter(PipeEnd fd, size_t max_frames) : fd_(fd), max_(max_frames) {
    t_ = std::thread([this] { loop(); });
}

// stop_ is set under the lock so that loop() cannot miss it between testing its condition and
// going to sleep. The join lasts until the queue is written or a write fails.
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

// True means queued, not written. The frame being written has already left q_, so with the default
// limit of 512 the writer can hold 513.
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
    // busy_ covers the frame that loop() has taken off the queue but not finished writing.
    idle_.wait(lock, [this] { return (q_.empty() && !busy_) || failed_; });
    return !failed_;
}

void FrameWriter::loop() {
    std::unique_lock lock(m_);
    for (;;) {
        cv_.wait(lock, [this] { return stop_ || !q_.empty(); });
        // After a failure later frames are discarded: the write may have stopped inside a frame,
        // and the other side would read what follows as its rest.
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
        const bool ok = pipe_write_all(fd_, f.constData(), f.size());
        lock.lock();
        busy_ = false;
        if (!ok) failed_ = true;
        if (q_.empty() || failed_) idle_.notify_all();
    }
}

// ---- WorkerPipe ----

WorkerPipe::WorkerPipe() {
    take_standard_pipes(in_, out_);
    writer_ = std::make_unique<FrameWriter>(out_);
}

// The reader goes first because its callback fills inbox_. The writer's thread is joined before
// out_ is closed, as FrameWriter does not own the end. in_ is -1 here once listen() has handed it
// to the reader.
WorkerPipe::~WorkerPipe() {
    if (reader_) reader_->stop();
    reader_.reset();
    writer_.reset();  // writes what is queued first
    if (in_ >= 0) pipe_close(in_);
    if (out_ >= 0) pipe_close(out_);
}

std::optional<QJsonObject> WorkerPipe::first() {
    // Refused once listen() has run: two readers on one pipe would take pieces of each other's
    // frames.
    if (in_ < 0 || reader_) return std::nullopt;
    const PipeEnd in = in_;
    return read_first_frame([in](char* p, qsizetype n) { return pipe_read_exact(in, p, n); }, first_dec_);
}

void WorkerPipe::listen(std::function<void()> gone) {
    if (reader_ || in_ < 0) return;
    auto on_eof = gone ? std::move(gone) : std::function<void()>([] {
        // The hub is gone: nothing is left to do for it.
        std::_Exit(0);
    });
    reader_ = std::make_unique<FrameReader>(
        in_, [this](QJsonObject o) { inbox_.put(std::move(o)); }, std::move(on_eof));
    in_ = -1;  // the reader's now
}

bool WorkerPipe::send(const QJsonObject& o) {
    return writer_ && writer_->post(o);
}

// ---- WorkerProc ----

struct WorkerProc::Core {
    OsChild os;
    PipeEnd to_child = -1;
    std::unique_ptr<FrameWriter> writer;
    std::unique_ptr<FrameReader> reader;  // holds the end from the child
    bool stopping = false;                // the handle's thread only
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> closed{false};
    bool gone = false;  // reaped, pipe joined

    ~Core() { release(); }
    // The writer's thread is joined before to_child is closed, so it cannot write to a closed or
    // reused descriptor. A second call, from the destructor, finds nothing left to do.
    void release() {
        writer.reset();  // the process has ended: what is left fails at once
        if (to_child >= 0) pipe_close(to_child);
        to_child = -1;
        if (reader) reader->stop();
        reader.reset();
    }
};

namespace {

// The stops under way, so that the end of the program can wait for them. Never destroyed: a stop's
// thread may still run while the program's statics go.
struct Stops {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::shared_ptr<WorkerProc::Core>> live;
};
Stops& stops() {
    static auto* s = new Stops;
    return *s;
}

// Goes from waiting to terminate to kill, then joins the pipe. The handle's destructor passes 0
// and 2000: terminate at once, kill after 2 seconds, then up to 10 seconds for the process to go.
void finish_core(const std::shared_ptr<WorkerProc::Core>& c, int grace_ms, int wait_ms) {
    OsChild& os = c->os;
    if (!os.poll() && !os.wait(grace_ms)) {
        os.terminate();
        if (!os.wait(wait_ms)) {
            os.kill();
            os.wait(10000);
        }
    }
    os.poll();
    {
        // What the worker wrote before it ended reaches the queue: the reader runs to end of file.
        std::unique_lock l(c->m);
        // Bounded, because a process started by the worker may still hold the write end and keep
        // end of file from coming.
        c->cv.wait_for(l, std::chrono::seconds(2), [&] { return c->closed.load(); });
    }
    // Called without c->m: the reader's end-of-file callback takes that mutex, and joining its
    // thread while holding it would deadlock.
    c->release();
    {
        std::lock_guard l(c->m);
        c->gone = true;
    }
    c->cv.notify_all();
    Stops& s = stops();
    {
        // Taken off the list last, so an empty list means the pipes are joined too.
        std::lock_guard l(s.m);
        std::erase(s.live, c);
    }
    s.cv.notify_all();
}

}  // namespace

bool WorkerProc::start(const QString& name, const WorkerSpawn& spawn, std::shared_ptr<FrameQueue> queue,
                       QString* error) {
    // A process being stopped finishes on its own thread; the new one may start beside it.
    if (core_ && !core_->stopping && alive()) {
        if (error) *error = QStringLiteral("이미 실행 중");
        return false;
    }
    if (core_) stop(std::nullopt, 0, 0);  // the pipe of an ended process, joined off this thread
    core_.reset();
    auto c = std::make_shared<Core>();
    const QString program = spawn.program.isEmpty() ? QCoreApplication::applicationFilePath() : spawn.program;
    const QStringList args = spawn.args.isEmpty() ? worker_args(name) : spawn.args;
    PipeEnd to = -1, from = -1;
    if (!c->os.start(program, args, to, from, error)) return false;
    c->to_child = to;
    c->writer = std::make_unique<FrameWriter>(to);
    QJsonObject first = spawn.first;
    if (!first.contains(QStringLiteral("data"))) first.insert(QStringLiteral("data"), base_dir());
    // Queued before core_ is set, so no send() can get ahead of the frame the worker waits for in
    // first().
    c->writer->post(first);
    // A shared pointer kept in the reader would make the Core own itself and never go. The raw one
    // stays valid because release() stops the reader before the Core is destroyed.
    Core* raw = c.get();
    c->reader = std::make_unique<FrameReader>(
        from, [queue](QJsonObject o) { queue->put(std::move(o)); },
        [raw] {
            {
                std::lock_guard l(raw->m);
                raw->closed = true;
            }
            raw->cv.notify_all();
        });
    core_ = std::move(c);
    return true;
}

bool WorkerProc::send(const QJsonObject& o) {
    // `stopping` is tested before the writer, which the stop's thread resets. known() gives the
    // last exit code found without asking the system, so a frame can still be accepted for a
    // process that has just ended.
    return core_ && !core_->stopping && core_->writer && !core_->os.known() && core_->writer->post(o);
}

bool WorkerProc::alive() {
    return core_ && !core_->os.poll();
}

std::int64_t WorkerProc::pid() const {
    return core_ ? core_->os.pid() : 0;
}

std::optional<int> WorkerProc::exit_code() {
    return core_ ? core_->os.poll() : std::nullopt;
}

bool WorkerProc::pipe_closed() const {
    return core_ && core_->closed;
}

void WorkerProc::stop(const std::optional<QJsonObject>& quit, int grace_ms, int wait_ms) {
    if (!core_ || core_->stopping) return;
    core_->stopping = true;
    if (quit && !core_->os.poll()) core_->writer->post(*quit);
    std::shared_ptr<Core> c = core_;
    {
        Stops& s = stops();
        std::lock_guard l(s.m);
        // Listed before the thread starts, so finish_stops() cannot overlook it.
        s.live.push_back(c);
    }
    try {
        std::thread([c, grace_ms, wait_ms] { finish_core(c, grace_ms, wait_ms); }).detach();
    } catch (const std::system_error&) {
        finish_core(c, grace_ms, wait_ms);  // no thread to be had: here, then
    }
}

// True at once when there is no process. Without a stop() nothing sets `gone`, and the wait runs
// its full time.
bool WorkerProc::wait_stopped(int ms) {
    if (!core_) return true;
    std::unique_lock l(core_->m);
    return core_->cv.wait_for(l, std::chrono::milliseconds(ms), [this] { return core_->gone; });
}

void WorkerProc::finish_stops(int ms) {
    Stops& s = stops();
    std::unique_lock l(s.m);
    if (s.cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return s.live.empty(); })) return;
    // Holding the lock keeps finish_core from erasing entries during the walk. The threads waiting
    // on these processes then wake and finish their clean-up.
    for (const auto& c : s.live) c->os.kill();
    s.cv.wait_for(l, std::chrono::seconds(2), [&] { return s.live.empty(); });
}

WorkerProc::~WorkerProc() {
    if (core_ && !core_->stopping) stop(std::nullopt, 0, 2000);
}

}  // namespace dorzan
