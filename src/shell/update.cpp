/*
 * Looks for a newer program version and, once the user agrees, hands over to the launcher.
 * upd_check repeats the look; upd_look fetches the manifest through http_get, reads its version
 * and puts a note on the hub's queue when it is higher than the running one. A failed download and
 * an unreadable manifest end in the same diagnostic line. update_now acts on the user's click and
 * quits only after the launcher has started.
 */
#include "shell/update.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "dorzan_config.h"
#include "hub/app.h"
#include "shell/restart.h"
#include "shell/shell_state.h"
#include "ui/platform_services.h"

namespace dorzan {

bool upd_newer(const QString& found, const QString& current) {
    // The comparison is strict, so the running version itself is not announced, and neither is an
    // empty text.
    return !found.isEmpty() && version_number(found) > version_number(current);
}

bool upd_version_of(const QByteArray& body, QString* version, QString* error) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error =
                err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("not an object");
        return false;
    }
    // A missing key or another kind of value gives an empty text but still counts as success;
    // upd_newer then turns it down. The version pointer must not be null, while error may be.
    const QJsonValue v = doc.object().value(QLatin1String("version"));
    // A number is taken as its text, as a JSON reader of the version would.
    *version = v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble()) : QString();
    return true;
}

QString upd_shown(const QString& version) {
    // Blanks go first so they cannot hide the letter, and the loop drops repeated ones: " vV1.4 "
    // becomes "1.4".
    QString v = version.trimmed();
    while (v.startsWith(QLatin1Char('v')) || v.startsWith(QLatin1Char('V'))) v.remove(0, 1);
    return v;
}

namespace {
QNetworkAccessManager* nam_for(QObject* ctx) {
    // One manager per context object, made on first use and owned by it.
    auto* nam =
        ctx->findChild<QNetworkAccessManager*>(QStringLiteral("dorzan_get"), Qt::FindDirectChildrenOnly);
    // Only direct children were searched, so a manager owned by some nested object, which could go
    // away sooner, is not picked up.
    if (!nam) {
        nam = new QNetworkAccessManager(ctx);
        nam->setObjectName(QStringLiteral("dorzan_get"));
    }
    return nam;
}
}  // namespace

void http_get(QObject* ctx, const QUrl& url, int timeout_ms, qint64 max_bytes, GetDone done) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // This refusal runs done before http_get returns, so a caller must be ready for its
        // callback at once.
        done({}, QStringLiteral("not a web address: ") + url.toDisplayString().left(120));
        return;
    }
    QNetworkRequest req(url);
    // The limit is on time without progress, not on the whole download: arriving bytes start it
    // again.
    req.setTransferTimeout(timeout_ms);
    // Redirects are followed, but not from https down to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (scheme == QLatin1String("https")) req.setSslConfiguration(make_ssl());
    QNetworkReply* reply = nam_for(ctx)->get(req);
    auto body = std::make_shared<QByteArray>();
    auto over = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, over, max_bytes] {
        body->append(reply->readAll());
        // Checked with each chunk, so an oversized body is cut off early instead of being held
        // whole in memory. Exactly max_bytes is still accepted.
        if (body->size() > max_bytes) {
            *over = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, ctx,
                     [reply, body, over, max_bytes, done = std::move(done)] {
                         reply->deleteLater();
                         // Must come before the error check: abort makes the reply finish with a
                         // cancel error, which would hide the real reason.
                         if (*over) return done({}, QStringLiteral("more than %1 bytes").arg(max_bytes));
                         if (reply->error() != QNetworkReply::NoError) return done({}, reply->errorString());
                         // Picks up bytes left unread by the last readyRead, which is why the size
                         // is tested once more.
                         body->append(reply->readAll());
                         if (body->size() > max_bytes)
                             return done({}, QStringLiteral("more than %1 bytes").arg(max_bytes));
                         done(*body, {});
                     });
}

QString upd_manifest_url(const App& app) {
    return web_url(app.options().link.url.toString(), QString::fromUtf8(UPD_PATH));
}

void upd_look(App& app, const QString& url) {
    const QString current = app.options().version;
    App* hub = &app;
    // The cap is 1,048,576 bytes. The bare hub pointer holds because app is also the request's
    // context, so the callback is dropped if app goes first.
    http_get(&app, QUrl(url), UPD_TIMEOUT_MS, 1 << 20, [hub, current](const QByteArray& body, QString error) {
        QString version;
        // error is taken by value so that the parser can fill it in; both kinds of failure then
        // reach the line below.
        if (error.isEmpty() && upd_version_of(body, &version, &error)) {
            // The announcement prints its own "v" before the number.
            if (upd_newer(version, current)) hub->q.put(QStringLiteral("new_ver"), {upd_shown(version)});
            return;
        }
        diag(QStringLiteral("새 버전 확인 실패 : ") + error);
    });
}

void upd_check(App& app) {
    if (!config::PACKAGED) return;
    upd_look(app, upd_manifest_url(app));
    QPointer<App> hub(&app);
    // Armed without waiting for the reply, so a failed look does not end the cycle.
    QTimer::singleShot(UPD_REPEAT_MS, &app, [hub] {
        if (hub) upd_check(*hub);
    });
}

void update_now(App& app) {
    const QString title = QStringLiteral("새 버전으로 바꾸기");
    if (!sys_ask(app, title,
                 QStringLiteral("도르잔을 끄고 새 버전 v") + app.shell_state().new_ver +
                     QStringLiteral(" 으로 바꿀까요?\n잠시 뒤 새 버전으로 다시 켜집니다.")))
        return;
    const QString launcher = launcher_path_in(exe_dir());
    if (launcher.isEmpty()) {
        app.shell().info_box(
            title,
            QStringLiteral(
                "실행기를 찾지 못했습니다.\n도르잔을 끄고 바탕화면의 '도르잔' 아이콘으로 다시 켜 주세요."));
        return;
    }
    QString err;
    // Started in the launcher's own folder. If this fails, the program stays open and tells the
    // user how to restart by hand.
    if (!start_detached(launcher, QFileInfo(launcher).absolutePath(), clean_env(), &err)) {
        diag(QStringLiteral("실행기를 켜지 못했습니다 : ") + err);
        app.shell().info_box(
            title,
            QStringLiteral("실행기를 켜지 못했습니다.\n도르잔을 끄고 바탕화면 아이콘으로 다시 켜 주세요."));
        return;
    }
    app.quit();
}

}  // namespace dorzan
