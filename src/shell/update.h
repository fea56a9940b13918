#pragma once
// The look at the service's update manifest, and the small download helper it shares with the
// phone card's QR picture.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QObject;

namespace dorzan {

class App;

inline constexpr const char* UPD_PATH = "/update/manifest.json";
inline constexpr int UPD_TIMEOUT_MS = 8000;
inline constexpr int UPD_REPEAT_MS = 1800000;

// Whether a version text found in the manifest is newer than the running one.
bool upd_newer(const QString& found, const QString& current);
// The version text as announced after "새 버전 v": without its own leading "v".
QString upd_shown(const QString& version);
// The manifest's version text (empty when missing); false with the error's text when the body is
// not a JSON object.
bool upd_version_of(const QByteArray& body, QString* version, QString* error);

using GetDone = std::function<void(const QByteArray& body, const QString& error)>;
// An asynchronous GET over http or https with the program's TLS trust: done runs once on ctx's
// thread, with the body or with a non-empty error (time-out, HTTP failure, a body over max_bytes).
// Nothing runs when ctx is gone first.
void http_get(QObject* ctx, const QUrl& url, int timeout_ms, qint64 max_bytes, GetDone done);

// The manifest's address on the service's web server.
QString upd_manifest_url(const App& app);
// One look at the manifest: a newer version becomes the note `new_ver` on the hub's queue; a
// failure writes a diagnostic line.
void upd_look(App& app, const QString& url);
// In the packaged program: one look now and again every 30 minutes; nothing in a development run.
// The main window runs the first one 60 s after it opens.
void upd_check(App& app);
// The top bar's update button: asks, then hands over to the installation's launcher and quits.
void update_now(App& app);

}  // namespace dorzan
