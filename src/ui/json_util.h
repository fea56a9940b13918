#pragma once
// Readers of server records: a missing or mistyped key reads as empty, zero or false.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cmath>
#include <limits>
#include <type_traits>

namespace dorzan {

// A service number as an integer: truncated toward zero and held to the type's range, so a huge
// or infinite value saturates instead of being undefined; NaN reads as `fallback`.
template <class Int = qint64>
Int sat_int(double d, std::type_identity_t<Int> fallback = 0) {
    static_assert(std::is_integral_v<Int>);
    using L = std::numeric_limits<Int>;
    if (std::isnan(d)) return fallback;
    const double top = std::ldexp(1.0, L::digits);  // one past the largest value, exactly
    if (d >= top) return L::max();
    if (d <= (L::is_signed ? -top : -1.0)) return L::min();
    return static_cast<Int>(d);
}

inline QString str(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}
inline double num(const QJsonObject& o, const char* key, double fallback = 0.0) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : fallback;
}
template <class Int = qint64>
Int inum(const QJsonObject& o, const char* key, std::type_identity_t<Int> fallback = 0) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? sat_int<Int>(v.toDouble(), fallback) : fallback;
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
