/*
 * Runs the recorder as a worker and gives it files to write to. The entry takes the folder from
 * the first frame, makes the picture folder, starts listening on the pipe and then stays in the
 * recorder's loop until something throws. Lines and events are appended to their files, while
 * notes go onto the pipe. An exception becomes one log line, after which the pipe is flushed and
 * the worker returns 0.
 */
#include "fights/fight_worker.h"

#include <cxxabi.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QThread>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "hub/worker_pipe.h"
#include "hub/workers.h"

namespace dorzan {

namespace {
bool append_line(const QString& path, const QByteArray& line) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    // The newline counts too: a line of 20 bytes must report 21, or the result is false.
    return f.write(line + '\n') == line.size() + 1;
}
QString readable_type(const std::type_info* t) {
    if (!t) return QStringLiteral("unknown");
    int status = 0;
    char* d = abi::__cxa_demangle(t->name(), nullptr, nullptr, &status);
    const QString out = QString::fromUtf8(status == 0 && d ? d : t->name());
    // The demangler allocates its result with malloc, so it goes back through free once the
    // QString holds a copy; free accepts the null of a failed call.
    std::free(d);
    return out;
}
}  // namespace

QString fight_folder() {
    // The program's own data folder: two programs with their own folders keep their own pictures.
    const QString dir = QDir(base_dir()).filePath(QString::fromUtf8(FIGHT_DIR));
    QDir().mkpath(QDir(dir).filePath(QString::fromUtf8(FIGHT_SHOT_DIR)));
    return dir;
}

FightFiles::FightFiles(QString folder, WorkerPipe* pipe) : folder_(std::move(folder)), pipe_(pipe) {}

void FightFiles::log(const QString& line) {
    append_line(QDir(folder_).filePath(QString::fromUtf8(FIGHT_LOG_FILE)), line.toUtf8());
}

void FightFiles::event(const QByteArray& line) {
    append_line(QDir(folder_).filePath(QString::fromUtf8(FIGHT_EVENT_FILE)), line);
}

bool FightFiles::picture(const QString& name, const cv::Mat& rgb, QString* why) {
    // Names are our own (stamp, band, boss); still never let one leave the picture folder.
    if (name.contains('/') || name.contains('\\') || name.startsWith('.')) {
        if (why) *why = QStringLiteral("bad name ") + name;
        return false;
    }
    const QDir shots(QDir(folder_).filePath(QString::fromUtf8(FIGHT_SHOT_DIR)));
    if (!shots.exists()) QDir().mkpath(shots.path());
    // The QImage borrows the Mat's pixels and row stride without copying, so rgb must be 8-bit
    // with three channels and outlive the save.
    const QImage img(rgb.data, rgb.cols, rgb.rows, static_cast<qsizetype>(rgb.step), QImage::Format_RGB888);
    // Written beside and renamed into place: the hub never reads half a picture.
    QSaveFile out(shots.filePath(name));
    if (!out.open(QIODevice::WriteOnly) || !img.save(&out, "PNG") || !out.commit()) {
        if (why) *why = QStringLiteral("PNG를 쓰지 못함 : ") + shots.filePath(name);
        return false;
    }
    return true;
}

void FightFiles::note(const QJsonObject& note) {
    if (pipe_) pipe_->send(note);  // a full queue drops the note whole
}

void fight_guarded(FightSink& files, const std::function<void()>& body) {
    QString kind, what;
    try {
        body();
        return;
    } catch (const std::exception& e) {
        // Through the reference typeid gives the class that was thrown, not std::exception.
        kind = readable_type(&typeid(e));
        what = QString::fromUtf8(e.what());
    } catch (...) {
        // There is no what() here; the runtime knows the type only while the exception is being
        // handled.
        kind = readable_type(abi::__cxa_current_exception_type());
    }
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                   QStringLiteral("  ") + QString::fromUtf8("인식이 멈췄습니다 : ") + kind;
    if (!what.isEmpty()) line += QStringLiteral(" ") + what;
    files.log(line);
}

int fight_worker(const QString& folder, WorkerPipe* pipe) {
    FightFiles files(folder, pipe);
    fight_guarded(files, [&] {
        FightEye eye(folder, fight_system_seams(), files);
        eye.run([](double secs) { QThread::usleep(static_cast<unsigned long>(secs * 1e6)); });
    });
    // Notes are queued, so the last ones are pushed out before the worker ends.
    if (pipe) pipe->flush();
    return 0;
}

int fight_worker_main(WorkerStart& w) {
    QString folder = w.first.value(QStringLiteral("folder")).toString();
    if (folder.isEmpty()) folder = fight_folder();
    QDir().mkpath(QDir(folder).filePath(QString::fromUtf8(FIGHT_SHOT_DIR)));
    w.pipe.listen();  // the hub sends nothing more; its end of file ends this process
    return fight_worker(folder, &w.pipe);
}

}  // namespace dorzan
