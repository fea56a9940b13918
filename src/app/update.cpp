/*
 * Fetches a small body over HTTP and reads and compares version strings. http_get reports through
 * done, with an empty error text on success; the body can then go to upd_version_of, and the
 * version found to upd_newer.
 */
#include "app/update.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>

#include "ui/platform_services.h"

namespace dorzan {

bool upd_newer(const QString& found, const QString& current) {
    return !found.isEmpty() && version_number(found) > version_number(current);
}

// A missing version, or one that is neither text nor number, still returns true with an empty
// string, which upd_newer treats as not newer. On false, *version is left untouched.
bool upd_version_of(const QByteArray& body, QString* version, QString* error) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error) *error = err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("not an object");
        return false;
    }
    const QJsonValue v = doc.object().value(QLatin1String("version"));
    // A number is taken as its text, as a JSON reader of the version would.
    *version = v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble()) : QString();
    return true;
}

namespace {
QNetworkAccessManager* nam_for(QObject* ctx) {
    // One manager per context object, made on first use and owned by it.
    auto* nam = ctx->findChild<QNetworkAccessManager*>(QStringLiteral("dorzan_get"), Qt::FindDirectChildrenOnly);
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
        // A refused address calls done before http_get returns, so callers must be ready for the
        // callback at once.
        done({}, QStringLiteral("not a web address: ") + url.toDisplayString().left(120));
        return;
    }
    QNetworkRequest req(url);
    req.setTransferTimeout(timeout_ms);
    // Redirects are followed, except from https down to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (scheme == QLatin1String("https")) req.setSslConfiguration(make_ssl());
    QNetworkReply* reply = nam_for(ctx)->get(req);
    auto body = std::make_shared<QByteArray>();
    auto over = std::make_shared<bool>(false);
    // The size is checked as data arrives, so an oversized reply stops early. The flag is set
    // before abort() because abort() itself emits finished, whose handler must report the size and
    // not the cancellation.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, over, max_bytes] {
        body->append(reply->readAll());
        if (body->size() > max_bytes) {
            *over = true;
            reply->abort();
        }
    });
    // With ctx as the receiver, done is not called once ctx is destroyed.
    QObject::connect(reply, &QNetworkReply::finished, ctx, [reply, body, over, max_bytes, done = std::move(done)] {
        reply->deleteLater();
        if (*over) return done({}, QStringLiteral("more than %1 bytes").arg(max_bytes));
        if (reply->error() != QNetworkReply::NoError) return done({}, reply->errorString());
        // Picks up bytes not yet read when the reply finished, hence the second size check.
        body->append(reply->readAll());
        if (body->size() > max_bytes) return done({}, QStringLiteral("more than %1 bytes").arg(max_bytes));
        done(*body, {});
    });
}

}  // namespace dorzan
