/*
 * Reads the keyword alert settings and the favourites list from JSON files under base_dir(). Both
 * loaders go through read_json, so a missing file and malformed JSON end the same way, in
 * defaults. horn_alert_load fills its result in order, words, then servers, then sound, and raises
 * `set` last, so an early return leaves `set` false.
 */
#include <QFile>
#include <QJsonDocument>

#include "hub/servers.h"
#include "market/auc_windows.h"
#include "market/horn_alert.h"
#include "ui/json_util.h"
#include "ui/platform_services.h"
#include "ui/text_cut.h"
#include "ui/texts.h"

namespace dorzan {

namespace {
std::optional<QJsonDocument> read_json(const char* name) {
    QFile f(base_dir() + "/" + QString::fromUtf8(name));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError) return std::nullopt;
    return doc;
}

// Other kinds are serialized inside a one-element array whose brackets are then cut off: 5 becomes
// "[5]", then "5".
QString text_of(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Bool:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QJsonValue::Null:
            return QStringLiteral("None");
        default:
            return QString::fromUtf8(
                QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
    }
}
}  // namespace

HornAlert horn_alert_load() {
    HornAlert a;
    const auto doc = read_json(HORN_ALERT_FILE);
    if (!doc || !doc->isObject()) return a;
    const QJsonObject o = doc->object();
    // Each part is taken in turn; a part of the wrong kind ends the reading there.
    const QJsonValue words = o.value("words");
    // A missing list passes as empty, while one of another kind, null included, stops here.
    if (!words.isArray() && !words.isUndefined()) return a;
    QStringList taken;
    for (const QJsonValue& w : words.toArray()) {
        // The limit counts kept words, so blank entries use up no place.
        if (taken.size() >= HORN_WORDS_MAX) break;
        const QString word = cut_code_points(text_of(w), HORN_WORD_LEN);
        if (!word.trimmed().isEmpty()) taken << word;  // blank keywords match nothing
    }
    a.words = taken;
    const QJsonValue srv = o.value("srv");
    if (!srv.isArray() && !srv.isUndefined()) return a;
    QStringList servers;
    for (const QJsonValue& s : srv.toArray())
        if (s.isString() && HORN_SERVERS.contains(s.toString())) servers << s.toString();
    a.srv = servers;
    // A file without `sound` leaves the sound on.
    a.sound = o.contains("sound") ? truthy(o.value("sound")) : true;
    a.set = true;
    return a;
}

QJsonArray favor_load() {
    const auto doc = read_json(FAVOR_FILE);
    return doc && doc->isArray() ? doc->array() : QJsonArray();
}

}  // namespace dorzan
