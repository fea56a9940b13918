/*
 * Starts a new copy of the program with a cleaned environment, and saves the theme choice for
 * later. restart cleans the variables, adds its own marker, starts the copy detached and quits
 * only if that worked. theme_set writes the file first and then remembers the choice in the tray
 * state, where theme_next finds it; the theme in use is not switched. launcher_path_in works apart
 * from these and recognises an installed folder by its uninstaller.
 */
#include "shell/restart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <algorithm>

#include "dorzan_config.h"
#include "hub/app.h"
#include "shell/shell_state.h"
#include "shell/tray.h"
#include "shell/tray_state.h"
#include "ui/platform_services.h"
#include "ui/theme.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace dorzan {

namespace {

// The client's own control variables (self-test, restart, worker marker): a started program must
// not inherit them.
constexpr const char* PKG_PREFIXES[] = {"DORZAN_"};
// The toolkit's library-folder variables.
constexpr const char* QT_DIR_VARS[] = {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QML2_IMPORT_PATH",
                                       "QML_IMPORT_PATH", "QT_CONF_PATH"};

QString norm_path(const QString& p) {
    QString n = QDir::cleanPath(QDir::fromNativeSeparators(p));
#ifdef Q_OS_WIN
    // Windows file names ignore case, so both sides are lowered before they are compared;
    // elsewhere case counts.
    n = n.toLower();
#endif
    return n;
}

bool inside(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QString p = norm_path(path), f = norm_path(folder);
    // The added slash makes the match end at a folder boundary: "C:/app/bin" is inside "C:/app",
    // but "C:/app2" is not. A root such as "C:/" already ends in one. The test is on text alone
    // and follows no links.
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

}  // namespace

QString unpack_dir() {
    return config::PACKAGED ? exe_dir() : QString();
}

QProcessEnvironment clean_env_from(QProcessEnvironment env, const QString& unpack, bool reset) {
    // The package is a plain folder with the toolkit's libraries beside the program: it has no
    // unpacking runtime and so no variable that asks a started copy to set itself up afresh.
    Q_UNUSED(reset);
    // keys() returns a separate list, so removing entries from env during the loop is allowed.
    for (const QString& key : env.keys()) {
        const QString up = key.toUpper();
        for (const char* prefix : PKG_PREFIXES)
            if (up.startsWith(QLatin1String(prefix))) env.remove(key);
    }
    // With no package folder there are no library paths to take out, but the program's own
    // variables are already gone by now.
    if (unpack.isEmpty()) return env;
    for (const char* var : QT_DIR_VARS) {
        const QString name = QLatin1String(var);
        // A variable that points outside the package is the user's own setting and is kept.
        if (env.contains(name) && inside(env.value(name), unpack)) env.remove(name);
    }
    // Windows often spells the name "Path". The existing key is looked up so that the insert below
    // replaces its value, whatever the spelling.
    const QString path_key = [&] {
        for (const QString& key : env.keys())
            if (key.toUpper() == QLatin1String("PATH")) return key;
        return QString();
    }();
    if (!path_key.isEmpty()) {
        const QChar sep = QDir::listSeparator();
        QStringList keep;
        // With the package in "C:/app", the value "C:/app;C:/app/bin;C:/tools" becomes "C:/tools";
        // the remaining entries keep their order.
        for (const QString& entry : env.value(path_key).split(sep))
            if (!inside(entry, unpack)) keep << entry;
        env.insert(path_key, keep.join(sep));
    }
    return env;
}

QProcessEnvironment clean_env(bool reset) {
    return clean_env_from(QProcessEnvironment::systemEnvironment(), unpack_dir(), reset);
}

// Looks in the folder above the program. With "app.exe" and "unins000.exe" there, it returns the
// full path of "app.exe"; without the uninstaller it returns an empty text, as the folder is then
// not taken for an installation.
QString launcher_path_in(const QString& program_dir) {
    const QString up = QDir::cleanPath(program_dir + QStringLiteral("/.."));
    QDir dir(up);
    if (!dir.exists() || !dir.isReadable()) return {};
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    // By code point, so upper-case letters come before lower-case ones.
    std::sort(names.begin(), names.end());
    QString launcher;
    bool uninstaller = false;
    for (const QString& name : names) {
        const QString low = name.toLower();
        if (!low.endsWith(QLatin1String(".exe"))) continue;
        if (low.startsWith(QLatin1String("unins")))
            uninstaller = true;
        else if (launcher.isEmpty())
            launcher = dir.absoluteFilePath(name);
    }
    // Decided after the loop because the uninstaller can sort behind the launcher, as
    // "unins000.exe" does behind "app.exe".
    return uninstaller ? launcher : QString();
}

bool start_detached(const QString& program, const QString& work_dir, const QProcessEnvironment& env,
                    QString* error) {
    QProcess p;
    p.setProgram(program);
    // The new copy gets none of this run's command line.
    p.setArguments({});
    p.setWorkingDirectory(work_dir);
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    p.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* a) {
        a->flags |= CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS;  // 520
        // Without this the copy could hold handles of this process open after it has ended.
        a->inheritHandles = FALSE;
    });
#endif
    // True means that the process was created, not that it finished starting up.
    if (p.startDetached()) return true;
    if (error) *error = p.errorString();
    return false;
}

QString restart_program() {
    return QCoreApplication::applicationFilePath();
}

void restart(App& app) {
    QProcessEnvironment env = clean_env();
    // Must follow clean_env, which removes every name that starts with DORZAN_ and would take this
    // marker with it.
    env.insert(QStringLiteral("DORZAN_RESTART"), QStringLiteral("1"));
    QString err;
    if (!start_detached(restart_program(), exe_dir(), env, &err)) {
        diag(QStringLiteral("다시 켜기 실패 : ") + err);
        app.notice(QStringLiteral("다시 켜지 못했어요. 프로그램을 직접 껐다 켜 주세요."), false);
        // This run carries on when no copy could be started, so the user isn't left without a
        // program.
        return;
    }
    app.quit();
}

bool theme_write(const QString& path, const QString& key, QString* error) {
    QSaveFile f(path);
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{QStringLiteral("theme"), key}}).toJson(QJsonDocument::Compact);
    // The old file is replaced only at commit, so a failure at any of the three steps leaves the
    // earlier theme in place.
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()) return true;
    if (error) *error = f.errorString();
    return false;
}

// theme_want stays empty until a choice is saved; until then the theme in use is the answer.
QString theme_next(const App& app) {
    const QString& want = app.tray_state().theme_want;
    return want.isEmpty() ? theme_now() : want;
}

void theme_set(App& app, const QString& key) {
    // An unknown key is dropped without a notice and never reaches the file.
    if (!theme_valid(key)) return;
    QString err;
    if (!theme_write(base_dir() + QLatin1Char('/') + QString::fromUtf8(THEME_FILE_NAME), key, &err)) {
        diag(QStringLiteral("테마를 저장하지 못했습니다 : ") + err);
        app.notice(QStringLiteral("테마를 저장하지 못했어요."), false);
        return;
    }
    // Set only after the file was written, so theme_next does not report a choice that failed to
    // save.
    app.tray_state().theme_want = key;
    // The redraw is forced because the page is already shown; an unforced call would count as a
    // repeated click and could lead home.
    if (app.shell_state().page == QLatin1String("info") && app.shell().main_exists())
        app.show_page(QStringLiteral("info"), true);
}

}  // namespace dorzan
