/*
 * Keeps the close button's mode and the told flag in a small JSON file and in the app's tray
 * state. Loading sets defaults and then lays the file over them, so a missing or broken file still
 * gives a usable state. close_set checks a new word, stores it and writes both values out again.
 */
#include "shell/close_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "hub/app.h"
#include "shell/shell_state.h"
#include "shell/tray.h"
#include "shell/tray_state.h"
#include "ui/json_util.h"
#include "ui/platform_services.h"

namespace dorzan {

bool close_mode_valid(const QString& mode) {
    return mode == QLatin1String("ask") || mode == QLatin1String("tray") || mode == QLatin1String("quit");
}

QString close_file_path() {
    return base_dir() + QLatin1Char('/') + QString::fromUtf8(CLOSE_FILE_NAME);
}

void close_read(const QString& path, CloseSettings& s) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return;
    const QJsonObject o = doc.object();
    const QString mode = str(o, "close");
    // A word outside the three keeps the mode s already had, while told is taken over regardless:
    // {"close":"x","told":true} changes tray_told alone.
    if (close_mode_valid(mode)) s.close_mode = mode;
    s.tray_told = truthy(o, "told");
}

bool close_write(const QString& path, const CloseSettings& s, QString* error) {
    QSaveFile f(path);
    const QJsonObject o{{QStringLiteral("close"), s.close_mode}, {QStringLiteral("told"), s.tray_told}};
    // QSaveFile replaces the old file only in commit, so a failed open or write leaves the earlier
    // settings whole.
    if (f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(o).toJson(QJsonDocument::Compact)) >= 0 &&
        f.commit())
        return true;
    if (error) *error = f.errorString();
    return false;
}

void close_load(App& app) {
    // close_read changes nothing on failure, so the defaults have to be in place before it runs.
    app.tray_state().close_mode = QStringLiteral("ask");
    app.tray_state().tray_told = false;
    close_read(close_file_path(), app.tray_state());
}

void close_save(App& app) {
    QString err;
    if (!close_write(close_file_path(), app.tray_state(), &err))
        diag(QStringLiteral("창 닫기 설정을 저장하지 못했습니다 : ") + err);
}

QString close_mode(const App& app) {
    const QString& mode = app.tray_state().close_mode;
    return mode.isEmpty() ? QStringLiteral("ask") : mode;
}

void close_set(App& app, const QString& mode) {
    if (!close_mode_valid(mode)) return;
    app.tray_state().close_mode = mode;
    close_save(app);
    if (app.shell_state().page == QLatin1String("info") && app.shell().main_exists())
        app.show_page(QStringLiteral("info"), true);
}

}  // namespace dorzan
