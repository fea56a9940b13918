#pragma once
// Readers of server records: a missing or mistyped key reads as empty, zero or false.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace dorzan {

inline QString str(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}
inline double num(const QJsonObject& o, const char* key, double fallback = 0.0) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : fallback;
}
inline qint64 inum(const QJsonObject& o, const char* key, qint64 fallback = 0) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? static_cast<qint64>(v.toDouble()) : fallback;
}
// Python-style truth of a JSON value.
inline bool truthy(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Bool:
            return v.toBool();
        case QJsonValue::Double:
            return v.toDouble() != 0.0;
        case QJsonValue::String:
            return !v.toString().isEmpty();
        case QJsonValue::Array:
            return !v.toArray().isEmpty();
        case QJsonValue::Object:
            return !v.toObject().isEmpty();
        default:
            return false;
    }
}
inline bool truthy(const QJsonObject& o, const char* key) {
    return truthy(o.value(QLatin1String(key)));
}
inline QJsonArray list(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isArray() ? v.toArray() : QJsonArray();
}
inline QJsonObject obj(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isObject() ? v.toObject() : QJsonObject();
}

}  // namespace dorzan
