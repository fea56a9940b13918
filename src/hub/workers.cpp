#include "hub/workers.h"

#include <QHash>
#include <functional>

#include "ui/platform_services.h"

namespace dorzan {

namespace {
// name -> body; each worker adds its line here.
const QHash<QString, std::function<int()>>& worker_table() {
    static const QHash<QString, std::function<int()>> t{};
    return t;
}
}  // namespace

QStringList worker_args(const QString& name) {
    return {QString::fromLatin1(WORKER_FLAG) + name};
}

std::optional<int> run_worker_if_asked(int argc, char** argv) {
    const QString flag = QString::fromLatin1(WORKER_FLAG);
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (!a.startsWith(flag)) continue;
        const QString name = a.mid(flag.size());
        auto it = worker_table().constFind(name);
        if (it == worker_table().constEnd()) {
            diag(QStringLiteral("모르는 작업 프로세스 : ") + name);
            return 2;
        }
        return (*it)();
    }
    return std::nullopt;
}

}  // namespace dorzan
