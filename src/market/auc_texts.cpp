/*
 * Turns the auction search state and saved searches into the tables, lines and values the windows
 * show. Option kinds have a sent name, used in filters and results, and a shown name for the user;
 * AUC_OPTS ties the two together, and both the condition line and the option choices go through
 * it. The favor_ readers take a saved search field by field and put a default in place of a wrong
 * type, so callers need no checks of their own. Nothing here changes the state it is given.
 */
#include "market/auc_texts.h"

#include <cmath>

#include "market/auc_state.h"
#include "market/item_texts.h"
#include "ui/json_util.h"

namespace dorzan {

// Built on the first call and kept for the whole run, so the returned reference stays valid.
const QList<AucGroup>& AUC_TREE() {
    static const QList<AucGroup> tree = {
        {"근거리 장비",
         {"한손 장비", "양손 장비", "검", "도끼", "둔기", "랜스", "핸들", "너클", "체인 블레이드"}},
        {"원거리 장비", {"활", "석궁", "듀얼건", "수리검", "아틀라틀", "원거리 소모품"}},
        {"마법 장비", {"원드", "스태프", "실린더", "마도서"}},
        {"점성술 장비", {"대형 낫", "오브"}},
        {"갑옷 장비", {"중갑옷", "경갑옷", "천옷"}},
        {"방어 장비", {"장갑", "신발", "모자/가발", "방패", "로브"}},
        {"액세서리", {"얼굴 장식", "액세서리", "날개", "꼬리"}},
        {"특수 장비",
         {"악기", "생활 도구", "마리오네트", "에코스톤", "에이도스", "기타 장비", "팔리아스 유물"}},
        {"설치물", {"의자/사물", "낭만농장/달빛섬"}},
        {"인챈트 용품", {"인챈트 스크롤", "마법가루"}},
        {"스크롤", {"도면", "옷본", "마족 스크롤", "기타 스크롤"}},
        {"마기그래피 용품", {"마기그래프", "마기그래프 도안", "기타 재료"}},
        {"서적", {"책", "케르노벨", "페이지"}},
        {"소모품",
         {"포션", "음식", "허브", "던전 통행증", "알반 훈련석", "개조석", "보석", "변신 메달", "염색 앰플",
          "스케치", "핀즈비즈", "기타 소모품"}},
        {"토템", {"토템"}},
        {"생활 재료", {"주머니", "천옷/방직", "제련/블랙스미스", "힐웬 공학", "매직 크래프트"}},
        {"기타", {"제스처", "말풍선 스티커", "피니 펫", "불타래", "퍼퓸", "분양 메달", "뷰티 쿠폰", "기타"}},
    };
    return tree;
}

// A reason that is not listed, an empty one included, gets the general "not found" text.
QString AUC_WHY(const QString& why) {
    if (why == "no_key") return "서버에 투르벤 키가 없습니다. 제작자에게 알려 주세요.";
    if (why == "no_query") return "찾을 말을 넣거나 카테고리를 골라 주세요.";
    if (why == "too_fast") return "조금 천천히 눌러 주세요.";
    if (why == "busy") return "투르벤에서 매물을 받지 못했습니다. 잠시 뒤 다시 해 주세요.";
    return "찾지 못했습니다.";
}

// Each row gives the sent name, the shown name, then whether the kind takes a name, a grade and a
// min/max range. The row order is also the order in which auc_have_opts offers the kinds.
const QList<AucOpt>& AUC_OPTS() {
    static const QList<AucOpt> opts = {
        {"가격", "가격", false, false, true},
        {"공격", "최대 공격력", false, false, true},
        {"부상률", "최대 부상률", false, false, true},
        {"크리티컬", "크리티컬", false, false, true},
        {"밸런스", "밸런스", false, false, true},
        {"내구력", "최대 내구력", false, false, true},
        {"방어력", "방어력", false, false, true},
        {"보호", "보호", false, false, true},
        {"마법 방어력", "마법 방어력", false, false, true},
        {"마법 보호", "마법 보호", false, false, true},
        {"피어싱 레벨", "피어싱 레벨", false, false, true},
        {"남은 전용 해제 가능 횟수", "전용 해제 가능 횟수", false, false, true},
        {"세공 옵션", "세공 옵션", true, false, true},
        {"일반 개조", "일반 개조", false, false, true},
        {"보석 개조", "보석 개조", false, false, true},
        {"특별 개조", "특별 개조", false, true, true},
        {"장인 개조", "장인 개조", true, false, false},
        {"에르그", "에르그", false, true, true},
        {"인챈트(접두)", "인챈트(접두)", true, false, true},
        {"인챈트(접미)", "인챈트(접미)", true, false, true},
        {"세트 효과", "세트 효과", true, false, true},
    };
    return opts;
}

// The pointer leads into the static table, so it may be kept. An empty or unlisted name gives
// null, which callers must check.
const AucOpt* auc_opt(const QString& sent) {
    for (const AucOpt& o : AUC_OPTS())
        if (o.sent == sent) return &o;
    return nullptr;
}

QString AUC_SHOW_NAME(const QString& sent) {
    const AucOpt* o = auc_opt(sent);
    return o ? o->shown : sent;
}

// The reverse of AUC_SHOW_NAME: "최대 공격력" gives "공격". A name outside the table comes back
// unchanged, so both directions accept unlisted kinds.
QString AUC_REAL_NAME(const QString& shown) {
    for (const AucOpt& o : AUC_OPTS())
        if (o.shown == shown) return o.sent;
    return shown;
}

// Rounds up by adding AUC_PER - 1 before dividing: 10 listings give 19 / 10 = 1 page, 11 give 20 /
// 10 = 2. No listings give 9 / 10 = 0, which max raises to 1.
int auc_pages(int listings) {
    return std::max(1, (listings + AUC_PER - 1) / AUC_PER);
}

QJsonArray auc_list(const AucState& s) {
    return s.auc_data ? list(*s.auc_data, "list") : QJsonArray();
}

namespace {
QString bound_text(const QString& opt, double v) {
    const double cut = std::trunc(v);
    // Converting a double outside the range of qint64 is undefined, so the size is tested first;
    // the limit sits just below 2^63. Larger values and NaN, for which the comparison is false,
    // become 0. A bound of 12.7 is shown as 12.
    const qint64 n = std::fabs(cut) < 9.2e18 ? qint64(cut) : 0;
    return opt == "가격" ? gold(n) : QString::number(n);
}
}  // namespace

QString auc_note(const AucState& s) {
    QStringList parts;
    if (!s.auc_q.isEmpty()) parts << "\"" + s.auc_q + "\"" + (s.auc_exact ? " (정확히 일치)" : "");
    if (!s.auc_cat.isEmpty()) parts << s.auc_cat;
    for (const QJsonValue& v : s.auc_filters) {
        const QJsonObject f = v.toObject();
        const QString opt = str(f, "opt");
        QString p = AUC_SHOW_NAME(opt);
        if (!str(f, "name").isEmpty()) p += " \"" + str(f, "name") + "\"";
        if (!str(f, "grade").isEmpty()) p += " " + str(f, "grade");
        // Tested by type, not by value, so a bound of 0 is still shown.
        if (f.value("min").isDouble()) p += " " + bound_text(opt, f.value("min").toDouble()) + " 이상";
        if (f.value("max").isDouble()) p += " " + bound_text(opt, f.value("max").toDouble()) + " 이하";
        parts << p;
    }
    QString line = parts.isEmpty() ? QStringLiteral("조건 없음") : "조건 : " + parts.join(" · ");
    if (s.auc_data) {
        const qint64 total = inum(*s.auc_data, "total"), shown = inum(*s.auc_data, "shown");
        // With total 250 and shown 100 the line gains "250개 (앞의 100개만 보임)"; when the two are equal
        // the bracket is left out.
        if (total > 0) {
            line += " · " + QString::number(total) + "개";
            if (shown < total) line += " (앞의 " + QString::number(shown) + "개만 보임)";
        }
    }
    const QString word = s.auc_sort == "time" ? "남은 시간" : s.auc_sort == "name" ? "이름" : "가격";
    return line + " · " + word + " " + (s.auc_desc ? "내림차순" : "오름차순");
}

// A running search comes first, so its text appears even when no condition is set.
QString auc_empty(const AucState& s) {
    if (s.auc_busy) return "찾는 중…";
    if (s.auc_q.isEmpty() && s.auc_cat.isEmpty())
        return "아이템 이름을 넣거나 왼쪽에서 카테고리를 골라 주세요";
    return "조건에 맞는 매물이 없습니다";
}

QStringList auc_have_opts(const AucState& s) {
    const QJsonArray rows = auc_list(s);
    if (rows.isEmpty()) return {};
    QSet<QString> found;
    for (const QJsonValue& r : rows)
        for (const ItemOption& o : item_opts(r.toObject())) {
            if (o.type.isEmpty() || o.type == "아이템 색상") continue;
            // The table lists enchants as two kinds, so the sub is joined to the type: "접미" gives
            // "인챈트(접미)". An enchant without a sub counts as "접두".
            if (o.type == "인챈트")
                found.insert("인챈트(" + (o.sub.isEmpty() ? QStringLiteral("접두") : o.sub) + ")");
            else
                found.insert(o.type);
        }
    QStringList out{"가격"};
    // Walking the table, not the set, gives a fixed order and leaves out kinds the table lacks.
    // The price is already in the list, so it is skipped here.
    for (const AucOpt& o : AUC_OPTS())
        if (o.sent != "가격" && found.contains(o.sent)) out << o.sent;
    return out;
}

QList<QPair<QString, bool>> auc_name_words(const QJsonObject& listing) {
    QStringList enchants;
    for (const ItemOption& o : item_opts(listing))
        if (o.type == "인챈트") {
            // Only the part before " (" is taken as the enchant's name, so words inside the
            // bracket cannot match.
            const int cut = o.value.indexOf(" (");
            enchants << (cut >= 0 ? o.value.left(cut) : o.value);
        }
    QList<QPair<QString, bool>> out;
    for (const QString& w : str(listing, "disp").split(' ')) {
        bool in = false;
        // Every string contains the empty string, so the empty pieces that split() yields for
        // doubled spaces are ruled out. They stay in the result as unmarked words, and joining
        // with single spaces gives the name back.
        for (const QString& e : enchants) in = in || (!w.isEmpty() && e.contains(w));
        out.append({w, in});
    }
    return out;
}

std::optional<double> auc_bound(const QString& typed) {
    QString t = typed;
    t.remove(',');
    t = t.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString favor_str(const QJsonObject& saved, const char* key) {
    return str(saved, key);
}

bool favor_bool(const QJsonObject& saved, const char* key) {
    const QJsonValue v = saved.value(QLatin1String(key));
    // Only a real JSON true counts; 1 or "true" reads as false.
    return v.isBool() && v.toBool();
}

QString favor_sort(const QJsonObject& saved) {
    const QString s = str(saved, "sort");
    return s == "time" || s == "name" ? s : QStringLiteral("price");
}

QJsonArray favor_filters(const QJsonObject& saved) {
    QJsonArray out;
    for (const QJsonValue& f : list(saved, "filters"))
        if (f.isObject()) out << f;
    return out;
}

QString favor_text(const QJsonObject& saved) {
    QStringList parts;
    if (!favor_str(saved, "q").isEmpty()) parts << favor_str(saved, "q");
    if (!favor_str(saved, "cat").isEmpty()) parts << favor_str(saved, "cat");
    // Counted after favor_filters has dropped entries that are not objects, so the number matches
    // what using the search would restore.
    const int n = int(favor_filters(saved).size());
    if (n > 0) parts << QString("조건 %1개").arg(n);
    return parts.isEmpty() ? QStringLiteral("조건 없음") : parts.join(" · ");
}

}  // namespace dorzan
