// The worker pipe on Windows: the Qt side of the Win32 layer's child processes and pipes.
#if defined(_WIN32)
#include <QDir>

#include "hub/worker_os.h"
#include "platform/win32/process_win32.h"
#include "ui/platform_services.h"

namespace dorzan {

namespace {

std::wstring wide(const QString& s) {
    return s.toStdWString();
}

std::uintptr_t handle(PipeEnd end) {
    return static_cast<std::uintptr_t>(end);
}

}  // namespace

// ---- pipe ends ----

bool pipe_write_all(PipeEnd end, const char* data, qsizetype size) {
    return win32::write_all(handle(end), data, static_cast<std::size_t>(size));
}

bool pipe_read_exact(PipeEnd end, char* data, qsizetype size) {
    return win32::read_exact(handle(end), data, static_cast<std::size_t>(size));
}

void pipe_close(PipeEnd end) {
    // Both 0 and -1 stand for no pipe here.
    if (end > 0) win32::close_pipe(handle(end));
}

void take_standard_pipes(PipeEnd& in, PipeEnd& out) {
    std::uintptr_t i = 0, o = 0;
    win32::take_standard_pipes(i, o);
    in = i ? static_cast<PipeEnd>(i) : -1;
    // The Win32 layer reports a lacking pipe as 0; -1 is what WorkerPipe tests for.
    out = o ? static_cast<PipeEnd>(o) : -1;
}

// ---- FrameReader ----

struct FrameReader::Impl {
    Got got;
    Eof eof;
    FrameDecoder dec;
    // Declared last and so destroyed first, while the callbacks and the decoder it uses still
    // exist.
    win32::PipeReader reader;
};

FrameReader::FrameReader(PipeEnd fd, Got got, Eof eof, FrameDecoder::Bad bad)
    : d_(new Impl{std::move(got), std::move(eof), FrameDecoder(std::move(bad)), {}}) {
    Impl* d = d_.get();
    const bool ok = d->reader.start(
        handle(fd),
        [d](const char* data, std::size_t n) {
            // One chunk can complete several frames or none; a partial one stays in `dec` until
            // the next chunk.
            std::vector<QJsonObject> frames;
            d->dec.feed(data, static_cast<qsizetype>(n), frames);
            for (auto& f : frames) d->got(std::move(f));
        },
        [d] {
            if (d->dec.mid_frame()) diag(QStringLiteral("작업 프로세스 통로 : 묶음 중간에 끊김"));
            if (d->eof) d->eof();
        });
    // This runs on the constructing thread, before the constructor returns, so an end-of-file
    // callback must not count on its owner already holding the reader.
    if (!ok && d->eof) d->eof();  // no thread: read as an end of file at once
}

FrameReader::~FrameReader() {
    stop();
}

void FrameReader::stop() {
    d_->reader.stop(1000);
}

// ---- OsChild ----

struct OsChild::Impl {
    win32::Child child;
    std::mutex m;
    std::optional<int> code;
};

OsChild::OsChild() : d_(new Impl) {}

OsChild::~OsChild() = default;

bool OsChild::start(const QString& program, const QStringList& args, PipeEnd& to_child, PipeEnd& from_child,
                    QString* error) {
    // Holds the arguments alone; the program is passed separately, unlike the POSIX side, where it
    // is also the first argument.
    std::vector<std::wstring> a;
    for (const QString& s : args) a.push_back(wide(s));
    std::wstring why;
    if (!d_->child.start(wide(QDir::toNativeSeparators(program)), a, &why)) {
        if (error) *error = QString::fromStdWString(why);
        return false;
    }
    // Reached only after a successful start; on failure the caller's ends keep their values.
    to_child = static_cast<PipeEnd>(d_->child.take_to_child());
    from_child = static_cast<PipeEnd>(d_->child.take_from_child());
    return true;
}

std::int64_t OsChild::pid() const {
    return d_->child.pid();
}

std::optional<int> OsChild::poll() {
    std::lock_guard l(d_->m);
    int code = 0;
    // Once found, the code is kept and the system is not asked again. It stays empty as long as
    // exit_code() returns false.
    if (!d_->code && d_->child.exit_code(code)) d_->code = code;
    return d_->code;
}

std::optional<int> OsChild::known() const {
    std::lock_guard l(d_->m);
    return d_->code;
}

bool OsChild::wait(int ms) {
    // The poll() stores the exit code, so that known() has it after a successful wait; without a
    // code the wait counts as failed.
    return d_->child.wait(ms) && poll().has_value();
}

void OsChild::terminate() {
    d_->child.terminate();
}

void OsChild::kill() {
    // The same call as terminate(), so the kill step in finish_core repeats the terminate step
    // here.
    d_->child.terminate();
}

}  // namespace dorzan

#endif  // _WIN32
