#include "hub/workers.h"

#include <QCoreApplication>
#include <QHash>
#include <cstdlib>

#include "hub/worker_pipe.h"
#include "ui/platform_services.h"

#if defined(__linux__)
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#endif

namespace dorzan {

// The bodies, defined in their features' folders.
int fight_worker_main(WorkerStart& w);
int relay_worker_main(WorkerStart& w);

namespace {
// name -> body; each worker adds its line here.
QHash<QString, WorkerBody>& worker_table() {
    static QHash<QString, WorkerBody> t{{QStringLiteral("fight"), fight_worker_main},
                                        {QStringLiteral("relay"), relay_worker_main}};
    return t;
}

// A worker whose hub dies ends too (on Windows the hub's job object ends it).
void die_with_parent() {
#if defined(__linux__)
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The hub may have died before the line above: then this process was handed to another parent.
    bool ok = false;
    const qint64 hub = qEnvironmentVariable(WORKER_PARENT_ENV).toLongLong(&ok);
    if (ok && hub != static_cast<qint64>(::getppid())) std::_Exit(0);
#endif
}
}  // namespace

void add_worker(const QString& name, WorkerBody body) {
    worker_table().insert(name, std::move(body));
}

QStringList worker_args(const QString& name, const QStringList& extra) {
    return QStringList{QString::fromLatin1(WORKER_FLAG) + name} + extra;
}

std::optional<int> run_worker_if_asked(int argc, char** argv) {
    const QByteArray flag(WORKER_FLAG);
    int at = -1;
    for (int i = 1; i < argc && at < 0; ++i)
        if (QByteArray(argv[i]).startsWith(flag)) at = i;
    if (at < 0) return std::nullopt;
    // Before anything can print: standard output belongs to the pipe from here on.
    WorkerPipe pipe;
    die_with_parent();
    QCoreApplication core(argc, argv);
    // Read back as the system gave them (on Windows the wide command line, so any text survives).
    const QStringList all = QCoreApplication::arguments();
    const QString name = all.value(at).mid(flag.size());
    const QStringList args = all.mid(at + 1);
    auto it = worker_table().constFind(name);
    if (it == worker_table().constEnd()) {
        diag(QStringLiteral("모르는 작업 프로세스 : ") + name);
        return 2;
    }
    std::optional<QJsonObject> first = pipe.first();
    if (!first) return 0;  // the hub went away before it said anything
    // The set-up reads the hub's data folder, never the default one; the hub tidies old files itself.
    const QString data = first->value(QStringLiteral("data")).toString();
    if (!data.isEmpty()) set_base_dir(data);
    process_setup(SetupFiles::keep);
    WorkerStart start{pipe, *first, args};
    const WorkerBody body = *it;
    return body(start);
}

}  // namespace dorzan
