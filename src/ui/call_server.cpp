/*
 * Posts a JSON payload to a database procedure and blocks the calling thread until an answer, an
 * error or the time limit. Each call copies the address and key under a lock, then uses its own
 * network manager and event loop, which the finished reply ends; the deadline timer forces that
 * finish by aborting. A parsed answer comes back as a value, while failures pass through fail()
 * and give nullopt.
 */
#include "ui/call_server.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "dorzan_config.h"
#include "ui/platform_services.h"

namespace dorzan {

namespace {

struct Supa {
    QMutex lock;
    bool overridden = false;
    QString url, key;
};

Supa& supa() {
    static Supa s;
    return s;
}

// Both values are copied under one lock, so a call cannot pair the address of one setting with the
// key of another. Later changes do not reach a call already under way.
std::pair<QString, QString> settings() {
    Supa& s = supa();
    QMutexLocker g(&s.lock);
    if (s.overridden) return {s.url, s.key};
    return {QString::fromUtf8(config::SUPA_URL), QString::fromUtf8(config::SUPA_KEY)};
}

void fail(const QString& name, const QString& kind, QString text, const QString& key) {
    // An empty search string would match between all characters, hence the check. Masking comes
    // before the cut to 160 characters; the other way round, a key crossing the cut would no
    // longer match and part of it would be logged.
    if (!key.isEmpty()) text.replace(key, "***");
    diag(QString::fromUtf8("서버 요청 실패 : ") + name + QString::fromUtf8(" · ") + kind + " " +
         text.left(160));
}

}  // namespace

void set_supa_settings(const QString& url, const QString& key) {
    Supa& s = supa();
    QMutexLocker g(&s.lock);
    s.overridden = true;
    s.url = url;
    s.key = key;
}

void reset_supa_settings() {
    Supa& s = supa();
    QMutexLocker g(&s.lock);
    s.overridden = false;
    s.url.clear();
    s.key.clear();
}

std::optional<QJsonValue> call_server(const QString& name, const QJsonObject& payload, double timeout_s) {
    auto [base, key] = settings();
    while (base.endsWith('/')) base.chop(1);
    const QUrl url(base + "/rest/v1/rpc/" + name, QUrl::StrictMode);
    if (base.isEmpty() || !url.isValid() || (url.scheme() != "https" && url.scheme() != "http")) {
        fail(name, "address", "no usable database address", key);
        return std::nullopt;
    }
    QNetworkRequest req(url);
    if (url.scheme() == QLatin1String("https")) req.setSslConfiguration(make_ssl());
    req.setRawHeader("apikey", key.toUtf8());
    req.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // A transfer timeout of 0 switches the limit off in Qt, so a tiny value such as 0.0004 s is
    // raised to 1 ms.
    const int ms = std::max(1, static_cast<int>(timeout_s * 1000));
    req.setTransferTimeout(ms);

    QNetworkAccessManager nam;
    QEventLoop loop;
    // The transfer timeout restarts whenever bytes move, so a slow trickle could outlast it. This
    // timer bounds the call as a whole.
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timed_out = false;
    QNetworkReply* reply = nam.post(req, QJsonDocument(payload).toJson(QJsonDocument::Compact));
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        // Set before abort(), which finishes the reply and so ends the loop; the code below then
        // reports a timeout.
        timed_out = true;
        reply->abort();
    });
    deadline.start(ms);
    // A quit sent before exec() is lost, so the loop is entered only while the reply is still
    // open.
    if (!reply->isFinished()) loop.exec();
    deadline.stop();

    std::optional<QJsonValue> out;
    if (!reply->isFinished() && !timed_out) {
        // Something ended this thread's loops (a quit): the answer is not all here, so nothing of it
        // is read.
        reply->abort();
        fail(name, "stopped", QStringLiteral("the call ended before its answer"), key);
    } else if (timed_out || reply->error() == QNetworkReply::OperationCanceledError ||
               reply->error() == QNetworkReply::TimeoutError) {
        fail(name, "timeout", QStringLiteral("no answer within %1 s").arg(timeout_s), key);
    } else if (reply->error() != QNetworkReply::NoError) {
        fail(name, "network", reply->errorString(), key);
    } else {
        const QByteArray body = reply->readAll();
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
        if (err.error != QJsonParseError::NoError) {
            fail(name, "json", err.errorString(), key);
        } else if (doc.isArray()) {
            out = QJsonValue(doc.array());
        } else if (doc.isObject()) {
            out = QJsonValue(doc.object());
        } else {
            out = QJsonValue();  // a JSON null
        }
    }
    return out;  // the reply goes with its manager
}

}  // namespace dorzan
