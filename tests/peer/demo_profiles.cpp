// The demo account's profiles: LT하늘 with a season's worth of awards, its alternates, the three
// friends and nobody else; saving a profile and picking the medal as the service checks them.
#include <QHash>
#include <QJsonArray>

#include "demo.h"

using namespace dorzan::peer;

namespace {

// Answers profile, profile_set and medal_pick from one in-memory table that profiles() builds on
// first use and hands out by reference, so a saved change lasts until the process ends and is seen
// by later requests on other connections too. Lookups go by nickname; the two writing handlers
// change the entry of ctx.nick and answer through profiles_done. A medal is stored as the text
// key_of makes from an award, so changing the key format or a boss name also changes which picks
// are accepted.
const char* const BRI3 = "브리 레흐 3관";
const char* const BRI4 = "브리 레흐 4관";
const char* const TALA = "탈라 가흐";
const char* const CROM = "크롬 바스 심연";

// The style comes from comparing month texts, which works because "yyyy-MM" sorts in time order:
// "2026-12" gives "flag", "2026-09" gives "old". With secs at 0 the record has no "secs" key at
// all, so a reader must expect it to be absent.
QJsonObject award(const char* month, const char* boss, int size, int rank, int secs = 0) {
    QJsonObject a{{"month", month},
                  {"boss", boss},
                  {"size", size},
                  {"rank", rank},
                  {"style", QString::fromUtf8(month) >= "2026-10" ? "flag" : "old"}};
    if (secs > 0) a["secs"] = secs;
    return a;
}

// The identity of an award, as in "2026-11|브리 레흐 4관|3|1" for month, boss, size and rank. The time
// and style are left out, so two awards differing only in those would share a key.
QString key_of(const QJsonObject& a) {
    return QStringList{a.value("month").toString(), a.value("boss").toString(),
                       QString::number(a.value("size").toInt()), QString::number(a.value("rank").toInt())}
        .join('|');
}

// Turns rows of size, n and ok into an object keyed by the size as text, since JSON keys are
// strings. {"4", 30, 301} becomes "4": {"n": 30, "ok": 301}, while an ok of 0 is left out, so
// {"1", 2, 0} becomes "1": {"n": 2}.
QJsonObject sizes(std::initializer_list<std::tuple<const char*, int, int>> rows) {
    QJsonObject out;
    for (const auto& [size, n, ok] : rows) {
        QJsonObject s{{"n", n}};
        if (ok > 0) s["ok"] = ok;
        out[size] = s;
    }
    return out;
}

// Shared by LT하늘 and both alternates, so an edit here changes three profiles. The n of a boss is
// its own literal and is not summed from the sizes.
QJsonObject haneul_clear() {
    return {{BRI3, QJsonObject{{"n", 42}, {"sizes", sizes({{"1", 2, 0}, {"2", 6, 498}, {"4", 30, 301}})}}},
            {TALA, QJsonObject{{"n", 17}, {"sizes", sizes({{"2", 4, 421}, {"3", 9, 356}})}}},
            {CROM, QJsonObject{{"n", 5}, {"sizes", sizes({{"4", 5, 612}})}}}};
}

// The lambda runs once, on the first call; later calls return the same table. The reference is
// mutable on purpose: profile_set and medal_pick write straight into it.
QHash<QString, QJsonObject>& profiles() {
    static QHash<QString, QJsonObject> p = [] {
        QHash<QString, QJsonObject> s;
        // Newest month first. The order matters below, where the medal is taken by position.
        const QJsonArray awards{award("2026-12", BRI3, 4, 1, 301), award("2026-12", TALA, 2, 2, 421),
                                award("2026-12", CROM, 4, 3),      award("2026-11", BRI3, 4, 2, 318),
                                award("2026-11", BRI4, 3, 1, 377), award("2026-11", TALA, 3, 3, 356),
                                award("2026-11", CROM, 1, 2, 905), award("2026-10", BRI3, 2, 1, 498),
                                award("2026-10", BRI4, 4, 3),      award("2026-10", TALA, 4, 2, 288),
                                award("2026-10", CROM, 2, 1, 702), award("2026-09", BRI3, 4, 3, 344),
                                award("2026-09", TALA, 1, 1, 640), award("2026-09", BRI4, 2, 2, 512)};
        // The medal is the key of awards[4], the 2026-11 first place in BRI4 with size 3, so
        // inserting an award before it would move the medal. The crowns repeat the three 2026-12
        // awards by hand and have to be changed together with them.
        s["LT하늘"] = {
            {"nick", "LT하늘"},
            {"online", true},
            {"main", "엘나"},
            {"sub", "세바"},
            {"guild", "달빛"},
            {"word", "저녁마다 보스 돕니다 · 4관 파티 자리 있으면 불러 주세요"},
            {"times", QJsonArray{"저녁", "새벽"}},
            {"places", QJsonArray{"브리 레흐", "하드모드 콘다 상급"}},
            {"awards", awards},
            {"medal", key_of(awards[4].toObject())},
            {"crowns",
             QJsonArray{
                 QJsonObject{
                     {"rank", 1}, {"size", 4}, {"boss", BRI3}, {"month", "2026-12"}, {"style", "flag"}},
                 QJsonObject{
                     {"rank", 2}, {"size", 2}, {"boss", TALA}, {"month", "2026-12"}, {"style", "flag"}},
                 QJsonObject{
                     {"rank", 3}, {"size", 4}, {"boss", CROM}, {"month", "2026-12"}, {"style", "flag"}}}},
            {"clear", haneul_clear()}};
        // Alternates point to their main nickname through alt_of. With no awards of their own,
        // "none" is the one medal they can pick.
        for (const char* alt : {"WF하늘별", "MD구름"})
            s[alt] = {{"nick", alt},
                      {"online", false},
                      {"alt_of", "LT하늘"},
                      {"main", "알스"},
                      {"sub", ""},
                      {"guild", "달빛"},
                      {"word", ""},
                      {"times", QJsonArray{"낮"}},
                      {"places", QJsonArray{}},
                      {"awards", QJsonArray{}},
                      {"medal", "none"},
                      {"crowns", QJsonArray{}},
                      {"clear", haneul_clear()}};
        s["LT바람"] = {
            {"nick", "LT바람"},
            {"online", true},
            {"main", "거너"},
            {"sub", "포알"},
            {"guild", "달빛"},
            {"word", "오늘 저녁 9시 4관 갑니다"},
            {"times", QJsonArray{"저녁"}},
            {"places", QJsonArray{"브리 레흐", "글렌 베르나", "마그 멜"}},
            {"awards", QJsonArray{}},
            {"medal", "none"},
            {"crowns",
             QJsonArray{QJsonObject{
                 {"rank", 2}, {"size", 4}, {"boss", BRI3}, {"month", "2026-12"}, {"style", "flag"}}}},
            {"clear", QJsonObject{{BRI3, QJsonObject{{"n", 12}, {"sizes", sizes({{"4", 12, 0}})}}}}}};
        // This medal is written out rather than built, so it must stay equal to key_of of the
        // first award: month 2026-11, TALA, size 1, rank 1.
        s["WF달빛"] = {
            {"nick", "WF달빛"},
            {"online", true},
            {"main", "블랜"},
            {"sub", ""},
            {"guild", ""},
            {"word", ""},
            {"times", QJsonArray{"아침", "낮"}},
            {"places", QJsonArray{"아발론 정화"}},
            {"awards", QJsonArray{award("2026-11", TALA, 1, 1, 598), award("2026-09", BRI3, 3, 2)}},
            {"medal", "2026-11|탈라 가흐|1|1"},
            {"crowns", QJsonArray{}},
            {"clear", QJsonObject{{TALA, QJsonObject{{"n", 8}, {"sizes", sizes({{"1", 3, 598}})}}}}}};
        // This record leaves out "sub" and "guild" instead of setting them to "", which lets the
        // page meet a profile with absent keys.
        s["MD새벽"] = {{"nick", "MD새벽"},
                       {"online", false},
                       {"main", "닼메"},
                       {"word", "새벽 보스 전문"},
                       {"times", QJsonArray{"새벽"}},
                       {"places", QJsonArray{}},
                       {"awards", QJsonArray{}},
                       {"medal", "none"},
                       {"crowns", QJsonArray{}},
                       {"clear", QJsonObject{}}};
        return s;
    }();
    return p;
}

// The "why" key is present only when there is a reason, so a plain success carries just ev, what
// and ok.
void profiles_done(Conn& c, const char* what, bool ok, const QString& why = {}) {
    QJsonObject d{{"ev", "done"}, {"what", what}, {"ok", ok}};
    if (!why.isEmpty()) d["why"] = why;
    c.send(d);
}

}  // namespace

DORZAN_DEMO_FILE(profiles) {
    demo_on("profile", [](Conn& c, const Frame& f, DemoCtx&) {
        const QString nick = f.obj.value("nick").toString();
        // constFind does not insert, so asking about an unknown nickname leaves the table as it
        // was; operator[] would add an empty profile.
        const auto it = profiles().constFind(nick);
        if (it == profiles().constEnd()) return c.send({{"ev", "profile"}, {"nick", nick}, {"none", true}});
        // A copy, so that the "ev" field goes to the client without being stored in the profile.
        QJsonObject p = *it;
        p["ev"] = "profile";
        c.send(p);
    });
    demo_on("profile_set", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString word = f.obj.value("word").toString();
        const QString main = f.obj.value("main").toString(), sub = f.obj.value("sub").toString();
        const QJsonArray places = f.obj.value("places").toArray();
        // Counted in code points, so an emoji outside the basic plane counts as one where
        // QString::size() would say two. 60 pass and 61 are refused. The checks come before the
        // table is touched, so a refused save neither changes nor creates a profile.
        if (word.toUcs4().size() > 60) return profiles_done(c, "profile_set", false, "too_long");
        // Two empty choices are equal too, but that is allowed: it means neither is set.
        if (!main.isEmpty() && main == sub) return profiles_done(c, "profile_set", false, "same_arcana");
        if (places.size() > 3) return profiles_done(c, "profile_set", false, "too_many");
        // operator[] adds an empty object for a nickname not in the table yet, and the next step
        // recognises it by that emptiness and gives it its starting fields.
        QJsonObject& p = profiles()[ctx.nick];
        if (p.isEmpty())
            p = {{"nick", ctx.nick}, {"online", true}, {"awards", QJsonArray{}}, {"medal", "none"}};
        // The save replaces these five fields as a whole. A field missing from the request reads
        // as empty and so clears the stored one.
        p["word"] = word;
        p["main"] = main;
        p["sub"] = sub;
        p["times"] = f.obj.value("times").toArray();
        p["places"] = places;
        profiles_done(c, "profile_set", true);
    });
    demo_on("medal_pick", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString pick = f.obj.value("pick").toString();
        QJsonObject& p = profiles()[ctx.nick];
        bool known = pick == "none";
        // A pick must equal the key of an award in the caller's own profile; "none" passes before
        // the loop looks at any. For WF달빛, "2026-11|탈라 가흐|1|1" is accepted and the same text with
        // rank 2 is refused.
        for (const QJsonValue& a : p.value("awards").toArray()) known = known || key_of(a.toObject()) == pick;
        if (!known) return profiles_done(c, "medal_pick", false, "bad_pick");
        p["medal"] = pick;
        profiles_done(c, "medal_pick", true);
    });
}
