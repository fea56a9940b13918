#pragma once
// Runs a mingw-w64 program under Debian's Wine for the win32 rows: its standard output, or why it
// could not run (the row then skips with that reason).
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace dorzan::test {

struct WineOut {
    QString skip;  // why Wine could not run the program
    QString out;   // the program's standard output, lines ending in LF
};

// The program prints "ready" once it runs; a run that never says so is Wine's failure, not the
// program's. `prefix` is the row's own Wine prefix, made on first use.
inline WineOut wine_run(const QString& exe, const QString& prefix, int timeout_ms = 240000) {
    WineOut r;
    const QString wine = QStandardPaths::findExecutable("wine");
    if (wine.isEmpty()) {
        r.skip = "wine is not installed (scripts/setup.sh installs it)";
        return r;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("WINEPREFIX", prefix);
    env.insert("WINEDEBUG", "-all");
    env.insert("WINEDLLOVERRIDES", "mscoree,mshtml=");  // no Mono or Gecko prompts
    p.setProcessEnvironment(env);
    QDir().mkpath(prefix);
    p.start(wine, {exe});
    const bool finished = p.waitForFinished(timeout_ms);
    // The program writes in text mode: lines end in CR LF.
    r.out = QString::fromUtf8(p.readAllStandardOutput()).replace("\r\n", "\n");
    if (!r.out.contains("ready\n")) {
        const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed().right(400);
        r.skip = (finished ? QString("Wine did not start the program (exit %1): ").arg(p.exitCode())
                           : QString("Wine did not answer in %1 s: ").arg(timeout_ms / 1000)) +
                 (err.isEmpty() ? r.out.trimmed().right(400) : err);
    }
    if (!finished) p.kill(), p.waitForFinished(5000);
    return r;
}

}  // namespace dorzan::test
