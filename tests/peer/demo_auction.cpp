// The auction of the stand-in: a generated catalogue of about 800 listings over most sub-categories,
// with every option kind, counts, expiries from minutes to days, icons on the icon path and a few
// full-address dye pictures. Searches filter, sort and answer the first 200.
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <algorithm>
#include <random>

#include "demo.h"
#include "demo_catalogue.h"

using namespace dorzan::peer;

namespace {

// One template of the catalogue. `gear` decides the shape of its listings: combat options, a count
// of one and a wide price range, or a stack of up to 50 at a small price.
struct Base {
    const char* name;
    const char* cat;
    bool gear;
};

// catalogue() picks rows by position and draws random numbers as it goes, so adding, removing or
// moving a row changes the listings that come after it as well.
const std::vector<Base>& bases() {
    static const std::vector<Base> b = {
        {"롱 소드", "검", true},
        {"글라디우스", "검", true},
        {"드래곤 블레이드", "양손 장비", true},
        {"배틀 액스", "도끼", true},
        {"워 해머", "둔기", true},
        {"나이트 랜스", "랜스", true},
        {"브라스 너클", "너클", true},
        {"체인 블레이드", "체인 블레이드", true},
        {"롱 보우", "활", true},
        {"크로스보우", "석궁", true},
        {"듀얼건", "듀얼건", true},
        {"표창", "수리검", true},
        {"아틀라틀", "아틀라틀", true},
        {"화살 묶음", "원거리 소모품", false},
        {"파이어 원드", "원드", true},
        {"크리스털 스태프", "스태프", true},
        {"실린더", "실린더", true},
        {"마도서", "마도서", true},
        {"대형 낫", "대형 낫", true},
        {"별빛 오브", "오브", true},
        {"플레이트 아머", "중갑옷", true},
        {"레더 아머", "경갑옷", true},
        {"로브 드레스", "천옷", true},
        {"가죽 장갑", "장갑", true},
        {"부츠", "신발", true},
        {"깃털 모자", "모자/가발", true},
        {"카이트 실드", "방패", true},
        {"여행자 로브", "로브", true},
        {"가면", "얼굴 장식", true},
        {"반지", "액세서리", true},
        {"천사 날개", "날개", true},
        {"여우 꼬리", "꼬리", true},
        {"류트", "악기", true},
        {"낚싯대", "생활 도구", true},
        {"마리오네트", "마리오네트", true},
        {"에코스톤", "에코스톤", false},
        {"의자", "의자/사물", false},
        {"인챈트 스크롤", "인챈트 스크롤", false},
        {"마법가루", "마법가루", false},
        {"도면", "도면", false},
        {"옷본", "옷본", false},
        {"책", "책", false},
        {"생명력 포션", "포션", false},
        {"마나 포션", "포션", false},
        {"구운 빵", "음식", false},
        {"베이비 허브", "허브", false},
        {"던전 통행증", "던전 통행증", false},
        {"알반 훈련석", "알반 훈련석", false},
        {"개조석", "개조석", false},
        {"루비", "보석", false},
        {"염색 앰플", "염색 앰플", false},
        {"소울 스톤", "기타 소모품", false},
        {"소울스톤 조각", "기타 소모품", false},
        {"토템", "토템", false},
        {"실크", "천옷/방직", false},
        {"철광석", "제련/블랙스미스", false},
        {"제스처 카드", "제스처", false},
        {"퍼퓸", "퍼퓸", false},
        {"뷰티 쿠폰", "뷰티 쿠폰", false},
    };
    return b;
}

// An empty sub or desc leaves its key out of the object; filter_holds then reads the missing sub
// type as an empty string.
QJsonObject opt(const QString& type, const QJsonValue& v, const QString& sub = {}, const QJsonValue& v2 = {},
                const QString& desc = {}) {
    QJsonObject o{{"option_type", type}, {"option_value", v}};
    if (!sub.isEmpty()) o["option_sub_type"] = sub;
    if (!v2.isUndefined()) o["option_value2"] = v2;
    if (!desc.isEmpty()) o["option_desc"] = desc;
    return o;
}

const QStringList& metal_names() {
    static const QStringList n = {"솜씨", "체력", "행운", "지력", "마법 공격력"};
    return n;
}

// The first caller builds the list and later calls return the kept one. ctx matters only for that
// first call: the dye pictures take their address from the peer set at that moment, and without a
// peer the listings have no `dye`.
QJsonArray catalogue(const DemoCtx& ctx) {
    static QJsonArray all;
    if (!all.isEmpty()) return all;
    // The fixed seed repeats the same draws in each run of one build, so adding or removing a
    // pick() call shifts what the later listings get. Expiries still differ between runs, as they
    // count from the current time.
    std::mt19937 rng(20261215);
    // Gives 0 to n - 1; n must be above zero, since it is the divisor.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const QStringList prefixes = {"축복받은", "자이언트", "여신의", "화염의"};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 800; ++i) {
        // The 59 rows repeat in turn, so row 0 comes up at i = 0, 59, 118 and so on. 59 shares no
        // factor with the intervals tested below, which lets one item appear with differing sets
        // of options.
        const Base& b = bases()[std::size_t(i % int(bases().size()))];
        const QString name = QString::fromUtf8(b.name);
        QJsonArray opts;
        QString disp = name;
        if (b.gear) {
            // The {} skips the sub type to reach the second value. The ranges don't overlap, so
            // attack runs from a low of 10 to 39 up to a high of 40 to 79 and the low end stays
            // below the high one.
            opts << opt("공격", 10 + pick(30), {}, 40 + pick(40)) << opt("부상률", 0, {}, 20 + pick(40))
                 << opt("크리티컬", QString("%1%").arg(pick(60)))
                 << opt("밸런스", QString("%1%").arg(30 + pick(50))) << opt("내구력", 10 + pick(10), {}, 20);
            if (i % 9 == 0) opts << opt("공격", 99, {}, 99);  // a second one is shown nowhere
            if (i % 3 == 0) {
                const QString pre = prefixes[pick(prefixes.size())];
                disp = pre + " " + name;
                opts << opt("인챈트", pre + " (랭크 8)", "접두", {}, "최대 공격력 10 증가, 체력 20 증가");
            }
            if (i % 4 == 0) opts << opt("인챈트", "광채의 (랭크 6)", "접미", {}, "방어 2 증가");
            if (i % 5 == 0) opts << opt("일반 개조", 5, {}, 5) << opt("보석 개조", 3);
            if (i % 7 == 0) opts << opt("장인 개조", "최대 공격력 5 증가,크리티컬 3% 증가");
            if (i % 6 == 0) opts << opt("특별 개조", 1 + pick(7), i % 12 == 0 ? "S" : "R");
            // Adds i % 4 lines, numbered from 1 in the sub type: none for i = 4, three for i = 7.
            // pick(5) must match the number of entries in metal_names(). Names are drawn afresh
            // for each line, so one can repeat within a listing.
            for (int m = 1; m <= (i % 4); ++m)
                opts << opt(
                    "세공 옵션",
                    QString("%1(%2레벨:%3 증가)").arg(metal_names()[pick(5)]).arg(1 + pick(8)).arg(pick(30)),
                    QString::number(m));
            if (i % 11 == 0) opts << opt("에르그", 20 + pick(30), i % 22 == 0 ? "A" : "B", 50);
            if (i % 13 == 0) opts << opt("세트 효과", "힘 증가", {}, 3 + pick(5));
            if (i % 8 == 0) opts << opt("피어싱 레벨", 1 + pick(3));
            if (i % 10 == 0)
                opts << opt("남은 전용 해제 가능 횟수", pick(3)) << opt("아이템 보호", "수리 실패 시");
            // The limit is drawn again at each test, which gives at least three colours and at
            // most six, and uses up one draw per test besides the three per colour.
            for (int c = 0; c < 3 + pick(4); ++c)
                opts << opt("아이템 색상", QString("%1,%2,%3").arg(pick(256)).arg(pick(256)).arg(pick(256)));
        } else if (name.startsWith("인챈트")) {
            const QString pre = prefixes[pick(prefixes.size())];
            opts << opt("인챈트 종류", pre, "접두");
            disp = pre + " 인챈트 스크롤";
        }
        const int piece = b.gear ? 1 : 1 + pick(50);
        // Gear costs 20000 to 3000019999, too much for a 32-bit int, hence qint64. It goes into
        // JSON as a double, which holds whole numbers of this size exactly.
        const qint64 price = b.gear ? 20000 + qint64(rng() % 3000000000u) : 100 + qint64(rng() % 200000u);
        // 5 to 4324 minutes, so the longest listing ends a little over three days after the
        // catalogue was built.
        const int mins = 5 + pick(60 * 24 * 3);
        QJsonObject it{{"name", name},
                       {"disp", disp},
                       {"price", double(price)},
                       {"count", piece},
                       {"expire", now.addSecs(qint64(mins) * 60).toString(Qt::ISODate)},
                       {"cat", QString::fromUtf8(b.cat)},
                       {"opts", opts},
                       {"img", name + ".png"}};
        if (b.gear && i % 10 == 3 && ctx.peer)
            it["dye"] = ctx.peer->web_base() + "/dye/" + QString::number(i) + ".jpg";
        // Identical listings share their key.
        it["k"] = QString("k%1").arg(b.gear ? i : i % 40);
        all << it;
    }
    return all;
}

// Reads the first run of digits and dots and stops at the next other character: "45%" gives 45,
// and a text with "5" and later "3%" gives 5. A text without digits gives 0. A leading sign is
// dropped.
double number_in(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c.isDigit() || c == '.')
            digits += c;
        else if (!digits.isEmpty())
            break;
    return digits.toDouble();
}

// True when one single option of the listing meets the whole filter. Type, sub type, name, grade
// and range must hold for the same option; matches spread over several options don't add up.
bool filter_holds(const QJsonObject& it, const QJsonObject& f) {
    const QString o = f.value("opt").toString();
    // Both bounds are inclusive, and a bound the filter leaves out passes, so a filter without min
    // and max only asks that the option exists.
    auto in_range = [&](double v) {
        return (!f.contains("min") || v >= f.value("min").toDouble()) &&
               (!f.contains("max") || v <= f.value("max").toDouble());
    };
    // The price is a field of the listing itself, so it is settled before the options are
    // searched.
    if (o == "가격") return in_range(it.value("price").toDouble());
    QString type = o, sub;
    // "인챈트(" is four characters and the closing bracket one, so "인챈트(접두)" of size 7 keeps two
    // characters, "접두", which must then equal the option's sub type.
    if (o.startsWith("인챈트(")) {
        type = "인챈트";
        sub = o.mid(4, o.size() - 5);
    }
    for (const QJsonValue& v : it.value("opts").toArray()) {
        const QJsonObject x = v.toObject();
        if (x.value("option_type").toString() != type) continue;
        if (!sub.isEmpty() && x.value("option_sub_type").toString() != sub) continue;
        // Going through QVariant gives text for numeric values and strings alike, so 20 becomes
        // "20" and can serve both the name test and number_in.
        const QString value = x.value("option_value").toVariant().toString();
        if (f.contains("name") && !value.contains(f.value("name").toString())) continue;
        if (f.contains("grade") && x.value("option_sub_type").toString() != f.value("grade").toString())
            continue;
        const QJsonValue top = x.value("option_value2");
        // These three types hold a low and a high value and are compared by the high one: an
        // attack of 12 to 55 passes a min of 50. Other types use the first number in their value.
        const double n = top.isDouble() && (type == "공격" || type == "부상률" || type == "내구력")
                             ? top.toDouble()
                             : number_in(value);
        if (in_range(n)) return true;
    }
    return false;
}

}  // namespace

// Hands other demo files the same kept listings that the search reads, so names and keys agree
// between them.
QJsonArray dorzan::peer::demo_catalogue(const DemoCtx& ctx) {
    return catalogue(ctx);
}

DORZAN_DEMO_FILE(auction) {
    demo_on("auction", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        // Time of the last answer or refusal for each connection index; it lives for the whole
        // run.
        static QHash<int, qint64> last;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (last.contains(c.index()) && now - last[c.index()] < 1000) {
            // A refusal moves the mark too, so the client has to pause for a full second. After an
            // answer at 0 ms, a request at 900 is refused, one at 1500 is refused again, and one
            // at 2500 passes.
            last[c.index()] = now;
            c.send({{"ev", "auction"}, {"why", "too_fast"}, {"list", QJsonArray{}}});
            return;
        }
        const QString q = f.obj.value("q").toString().trimmed(), cat = f.obj.value("cat").toString();
        const bool exact = f.obj.value("exact").toBool();
        QList<QJsonObject> hits;
        QJsonObject cats;
        for (const QJsonValue& v : catalogue(ctx)) {
            const QJsonObject it = v.toObject();
            const QString name = it.value("name").toString(), disp = it.value("disp").toString();
            // An exact search compares the plain name alone. A loose one also looks in the display
            // name, so it finds an enchant prefix such as "여신의".
            if (!q.isEmpty() && (exact ? name != q : !(name.contains(q) || disp.contains(q)))) continue;
            bool ok = true;
            for (const QJsonValue& fl : f.obj.value("filters").toArray())
                ok = ok && filter_holds(it, fl.toObject());
            if (!ok) continue;
            const QString ic = it.value("cat").toString();
            // Counted before the category test, so `cats` covers each sub-category that matches
            // the text and filters, even when the list is narrowed to one of them.
            cats[ic] = cats.value(ic).toInt() + 1;
            if (cat.isEmpty() || ic == cat) hits << it;
        }
        const QString sort = f.obj.value("sort").toString();
        const bool desc = f.obj.value("desc").toBool();
        // An empty or unknown `sort` falls back to price. Expiries can be compared as text because
        // they are all UTC in the same ISO format. Equal entries keep catalogue order, which the
        // reverse for `desc` turns round as well.
        std::stable_sort(hits.begin(), hits.end(), [&](const QJsonObject& a, const QJsonObject& b) {
            if (sort == "time") return a.value("expire").toString() < b.value("expire").toString();
            if (sort == "name") return a.value("disp").toString() < b.value("disp").toString();
            return a.value("price").toDouble() < b.value("price").toDouble();
        });
        if (desc) std::reverse(hits.begin(), hits.end());
        QJsonArray out;
        // Only the list is cut: 350 hits give 200 entries, with `total` 350 and `shown` 200.
        for (int i = 0; i < std::min<int>(200, int(hits.size())); ++i) out << hits[i];
        last[c.index()] = QDateTime::currentMSecsSinceEpoch();  // counted from the answer
        c.send({{"ev", "auction"},
                {"list", out},
                {"total", int(hits.size())},
                {"cats", cats},
                {"shown", int(out.size())},
                {"why", ""}});
    });
    demo_on("metal", [](Conn& c, const Frame&, DemoCtx&) {
        c.send({{"ev", "metal"},
                {"max", QJsonObject{{"솜씨", 6}, {"체력", 6}, {"행운", 5}, {"지력", 6}, {"마법 공격력", 4}}},
                {"cat", QJsonObject{{"검", QJsonObject{{"솜씨", 7}}}}}});
    });
    demo_on("auc_names", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QString ver = "v1";
        // A client that already holds this version gets `same` and no list, so `ver` has to change
        // whenever the names in bases() do, or that client keeps its old names.
        if (f.obj.value("ver").toString() == ver) {
            c.send({{"ev", "auc_names"}, {"same", true}, {"ver", ver}});
            return;
        }
        QStringList seen;
        for (const QJsonValue& v : catalogue(ctx)) {
            const QString n = v.toObject().value("name").toString();
            if (!seen.contains(n)) seen << n;
        }
        c.send({{"ev", "auc_names"}, {"list", QJsonArray::fromStringList(seen)}, {"ver", ver}});
    });
}
