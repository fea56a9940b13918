// Replays every file of the given folders through a fuzz entry: the committed corpus and crashers.
// The user's data folder is pointed at an empty stand-in first: an entry that reaches it fails the
// replay, since a fuzz run must never touch a developer's own settings.
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) return 2;
    qputenv("LOCALAPPDATA", home.path().toLocal8Bit());
    int n = 0;
    for (int i = 1; i < argc; ++i) {
        QDirIterator it(QString::fromLocal8Bit(argv[i]), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) return 2;
            const QByteArray b = f.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
            ++n;
        }
    }
    std::printf("replayed %d inputs\n", n);
    QDirIterator left(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    if (left.hasNext()) {
        std::printf("the entry wrote into the user's data folder: %s\n", qPrintable(left.next()));
        return 3;
    }
    return n > 0 ? 0 : 1;
}
