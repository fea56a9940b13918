#include "chatlink/relay_state.h"

#include <QFile>
#include <QJsonDocument>

#include "chatlink/relay_client.h"
#include "ui/platform_services.h"

namespace dorzan {

RelayOptions relay_load() {
    RelayOptions r;
    QFile f(base_dir() + "/" + QString::fromUtf8(RELAY_FILE));
    if (!f.open(QIODevice::ReadOnly)) return r;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return r;
    const QJsonObject o = doc.object();
    // A key of the wrong kind is malformed: the whole file counts as unreadable.
    auto bad = [&](const char* k, QJsonValue::Type t) {
        const QJsonValue v = o.value(QLatin1String(k));
        return !v.isUndefined() && !v.isNull() && v.type() != t;
    };
    if (bad("share", QJsonValue::Bool) || bad("cal", QJsonValue::Object) || bad("set", QJsonValue::Object) ||
        bad("phrase", QJsonValue::String))
        return r;
    if (o.value("share").isBool()) r.share = o.value("share").toBool();
    if (o.value("cal").isObject()) r.cal = o.value("cal").toObject();
    if (o.value("set").isObject()) r.set = o.value("set").toObject();
    if (o.value("phrase").isString()) r.phrase = o.value("phrase").toString();
    return r;
}

}  // namespace dorzan
