// The reader worker the relay client's tests start. With "relay_script.json" in the data folder it
// plays that script (notes to send, then how to end) and writes what it got to files beside it;
// without one it is the real reader worker. `relay_stub --write DIR` rewrites the relay's two files
// in DIR with two alternating contents until it is killed.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <cstdio>

#include "chatlink/relay_files.h"
#include "chatlink/relay_worker.h"
#include "hub/worker_pipe.h"
#include "hub/workers.h"
#include "relay_writer.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {
void append(const QString& name, const QJsonObject& o) {
    QFile f(base_dir() + "/" + name);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n");
}

int scripted(WorkerStart& w) {
    QFile f(base_dir() + "/relay_script.json");
    if (!f.open(QIODevice::ReadOnly)) return relay_worker_main(w);
    const QJsonObject script = QJsonDocument::fromJson(f.readAll()).object();
    append("relay_first.jsonl", w.first);
    bool gone = false;
    w.pipe.listen([&gone] { gone = true; });
    for (const QJsonValue& n : script.value("notes").toArray()) w.pipe.send(n.toObject());
    w.pipe.flush();
    const QString end = script.value("end").toString();
    if (end == "exit") return 0;
    if (end == "crash") std::_Exit(9);
    for (;;) {
        for (const QJsonObject& c : w.pipe.inbox().take(50)) {
            append("relay_cmds.jsonl", c);
            if (c.value("cmd").toString() == "quit" && end != "deaf") return 0;
        }
        if (gone && end != "deaf") return 0;
        QThread::msleep(5);
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--write") {
        set_base_dir(QString::fromLocal8Bit(argv[2]));
        const QJsonArray glyphs[] = {test::writer_glyphs(0), test::writer_glyphs(1)};
        for (int i = 0;; ++i) {
            relay_save(test::writer_options(i % 2));
            relay_bank_save(test::WRITER_KEY, glyphs[i % 2], QStringLiteral("v%1").arg(i % 2));
            if (i == 0) std::fputs("writing\n", stdout), std::fflush(stdout);
        }
    }
    add_worker("relay", scripted);
    if (auto rc = run_worker_if_asked(argc, argv)) return *rc;
    return 9;
}
