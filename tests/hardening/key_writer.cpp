// A writer process for the file rows: rewrites the account key in a loop until killed, or fills
// the disk and tries once more. Usage: key_writer DIR loop | key_writer DIR full
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "hub/account_key.h"
#include "ui/platform_services.h"

using namespace dorzan;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    set_base_dir(QString::fromLocal8Bit(argv[1]));
    const QByteArray mode = argv[2];
    if (mode == "loop") {
        for (int i = 0;; ++i) write_account_key("CODE-" + QString::number(i) + QString(4000, 'k'), "FP");
    }
    if (mode == "full") {
        if (!write_account_key("OLD-CODE", "FP")) return 3;
        diag(QStringLiteral("writer start"));  // gives the log a page of its own before the disk fills
        QFile fill(base_dir() + "/fill.bin");
        if (!fill.open(QIODevice::WriteOnly)) return 4;
        const QByteArray block(4096, 'f');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
        fill.close();
        const bool ok = write_account_key("NEW-CODE" + QString(20000, 'n'), "FP");
        std::printf("%s\n", ok ? "written" : "refused");
        return 0;
    }
    return 2;
}
