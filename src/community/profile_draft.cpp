/*
 * Holds the rules of the profile form apart from its widgets: fill() loads a stored profile,
 * pick() changes the choices, on() and greyed() tell how a button looks, and save() builds the
 * request. The first pick sets `touched`, after which fill() no longer overwrites the draft.
 */
#include "community/profile_draft.h"

#include <QJsonArray>

#include "market/party_places.h"
#include "ui/json_util.h"
#include "ui/text_cut.h"

namespace dorzan {

namespace {

bool known_place(const QString& name) {
    for (const auto& [place, top] : PARTY_PLACES)
        if (place == name) return true;
    return false;
}

}  // namespace

QStringList profile_places(const QJsonObject& info) {
    QStringList out;
    for (const QJsonValue& v : list(info, "places")) {
        if (!v.isString()) continue;
        // Renaming comes before the two checks, so a former name and its present one in the same
        // profile count as one place.
        const QString name = PLACE_RENAMED.value(v.toString(), v.toString());
        if (!known_place(name) || out.contains(name)) continue;
        out << name;
        if (out.size() == PROFILE_PLACES_MAX) break;
    }
    return out;
}

QString ProfileDraft::pick(const QString& kind, const QString& name) {
    // Set even when the pick is refused below.
    touched = true;
    if (kind == QLatin1String("main")) {
        main = main == name ? QString() : name;
        // Main and sub may not be equal. With sub 알스, picking 알스 as main clears sub; picking the
        // present main as sub changes nothing.
        if (!sub.isEmpty() && sub == main) sub.clear();
    } else if (kind == QLatin1String("sub")) {
        if (name != main) sub = sub == name ? QString() : name;
    } else if (kind == QLatin1String("time")) {
        if (!times.remove(name)) times.insert(name);
    } else if (kind == QLatin1String("place")) {
        // Taking a place out is tried first, so it still works when three are chosen; a fourth is
        // refused with a message.
        if (places.removeOne(name)) return {};
        if (places.size() >= PROFILE_PLACES_MAX) return PROFILE_WHY.value(QStringLiteral("too_many"));
        places << name;
    }
    return {};
}

void ProfileDraft::fill(const QJsonObject& info) {
    if (touched) return;
    const QString w = str(info, "word");
    // An empty stored word leaves the draft's word as it is, unlike the other fields, which are
    // replaced.
    if (!w.isEmpty()) word = w;
    main = str(info, "main");
    sub = str(info, "sub");
    times.clear();
    for (const QJsonValue& v : list(info, "times"))
        if (v.isString()) times.insert(v.toString());
    places = profile_places(info);
}

bool ProfileDraft::on(const QString& kind, const QString& name) const {
    if (kind == QLatin1String("main")) return main == name;
    if (kind == QLatin1String("sub")) return sub == name;
    if (kind == QLatin1String("time")) return times.contains(name);
    if (kind == QLatin1String("place")) return places.contains(name);
    return false;
}

bool ProfileDraft::greyed(const QString& kind, const QString& name) const {
    return kind == QLatin1String("sub") && !main.isEmpty() && name == main;
}

std::optional<QJsonObject> ProfileDraft::save(QString* err) const {
    const QString w = word.trimmed();
    // Counted in code points: an emoji outside the basic plane is one here but two in
    // QString::size().
    if (code_points(w) > PROFILE_WORD_MAX) {
        if (err) *err = PROFILE_WHY.value(QStringLiteral("too_long"));
        return std::nullopt;
    }
    QJsonArray t;
    // A set has no fixed order, so the fixed list gives it; names not in that list are left out.
    for (const QString& name : PROFILE_TIMES)
        if (times.contains(name)) t.append(name);
    return QJsonObject{{"do", "profile_set"}, {"word", w},  {"main", main},
                       {"sub", sub},          {"times", t}, {"places", QJsonArray::fromStringList(places)}};
}

}  // namespace dorzan
