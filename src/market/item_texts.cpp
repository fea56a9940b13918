/*
 * Turns a listing's JSON into the texts, colours and sections that the item views show, without
 * creating a widget. Values are read leniently: what is missing or of the wrong type becomes empty
 * text or zero, so the later steps needn't check again. item_sections sorts the options into
 * titled groups, calling metal_line for the levelled ones, and item_deal then spreads those groups
 * over one or two columns. Nothing is kept between calls apart from constant tables and a compiled
 * pattern.
 */
#include "market/item_texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>

#include "ui/json_util.h"
#include "ui/texts.h"
#include "ui/theme.h"

namespace dorzan {

QString PRICE_WHITE() {
    return T("#e9eefa");
}
QString PRICE_CYAN() {
    return T("#6ee0f0");
}
QString PRICE_RED() {
    return T("#ff7b8a");
}

// Captures name, level and effect from text such as "이름(12레벨:효과)". With Unicode properties on, \d
// also accepts digits of other scripts, which digits_value can read.
const QRegularExpression& METAL_ONE() {
    static const QRegularExpression re(QStringLiteral(R"(^(.*?)\((\d+)레벨\s*:\s*(.*?)\)\s*$)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QString value_text(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Double: {
            const double d = v.toDouble();
            // Whole numbers are written in full, since 15 significant digits would turn 1e15 into
            // exponent form. The bound lies just under 2^53, up to which a double holds every
            // whole number exactly.
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
                return QString::number(qint64(d));
            return QString::number(d, 'g', 15);
        }
        case QJsonValue::Bool:
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        default:
            return {};
    }
}

// An absent field becomes an empty string, so callers can compare and join the fields directly.
ItemOption read_option(const QJsonValue& v) {
    const QJsonObject o = v.toObject();
    return {value_text(o.value("option_type")), value_text(o.value("option_sub_type")),
            value_text(o.value("option_value")), value_text(o.value("option_value2")),
            value_text(o.value("option_desc"))};
}

QList<ItemOption> item_opts(const QJsonObject& listing) {
    QList<ItemOption> out;
    // Entries that aren't objects are skipped; the rest keep the listing's order, on which the
    // "first match" rules below depend.
    for (const QJsonValue& v : list(listing, "opts"))
        if (v.isObject()) out << read_option(v);
    return out;
}

// Accepts JSON numbers only, so a number written as a string counts as 0. Fractions are cut toward
// zero: 12.9 becomes 12.
qint64 money_of(const QJsonValue& v) {
    if (!v.isDouble()) return 0;
    const double d = std::trunc(v.toDouble());
    // 2^63 itself is out of range; the largest double below it is fine.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return 0;
    return qint64(d);
}

qint64 item_price(const QJsonObject& listing) {
    return money_of(listing.value("price"));
}

// A missing, zero or negative count is taken as one piece, so the total is then simply the price.
qint64 item_count(const QJsonObject& listing) {
    const qint64 n = money_of(listing.value("count"));
    return n > 0 ? n : 1;
}

// A product too large for 64 bits stops at the nearest limit instead of wrapping. The count is at
// least 1, so the sign of the price alone tells which limit.
qint64 item_total(const QJsonObject& listing) {
    qint64 out = 0;
    if (__builtin_mul_overflow(item_price(listing), item_count(listing), &out))
        return item_price(listing) < 0 ? std::numeric_limits<qint64>::min()
                                       : std::numeric_limits<qint64>::max();
    return out;
}

// The dyed picture takes precedence; the plain one is used when there is none.
QString item_icon(const QJsonObject& listing) {
    const QString dye = str(listing, "dye");
    return !dye.isEmpty() ? dye : str(listing, "img");
}

QString grouped(qint64 n) {
    const bool neg = n < 0;
    // The magnitude as unsigned, so the smallest value has one too.
    quint64 m = neg ? quint64(0) - quint64(n) : quint64(n);
    QString digits = QString::number(m);
    // Works from the right, so an insertion doesn't shift the places still to come: 1234567 gets
    // commas at 4 and then 1, giving 1,234,567. Stopping above 0 avoids a leading comma.
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, ',');
    return neg ? "-" + digits : digits;
}

// The colour goes with the size of the amount. From 100,000,000 up the part below 10,000 is
// dropped: 123456789 gives "1억 2,345만". Below that it is kept, so 12345 gives "1만2345". Negative
// amounts fall through to the plain grouped form.
Money money_text(qint64 n) {
    if (n >= 100000000) {
        const qint64 a = n / 100000000, m = (n % 100000000) / 10000;
        QString t = QString::number(a) + "억";
        if (m > 0) t += " " + grouped(m) + "만";
        return {t, PRICE_RED()};
    }
    if (n >= 10000) {
        const qint64 m = n / 10000, r = n % 10000;
        QString t = QString::number(m) + "만";
        if (r > 0) t += QString::number(r);
        return {t, PRICE_CYAN()};
    }
    return {grouped(n), PRICE_WHITE()};
}

QString gold(qint64 n) {
    return grouped(n) + " G";
}

// Empty when the time can't be read. Units are rounded down, so 5400 seconds left shows "1 시간".
QString left_hours(const QString& expire) {
    const auto at = to_local(expire);
    if (!at) return {};
    const qint64 g = text_now().secsTo(*at);
    if (g <= 0) return QStringLiteral("곧 끝남");
    if (g < 3600) return QString::number(g / 60) + "분";
    return QString::number(g / 3600) + " 시간";
}

namespace {
// A positive whole cap from a JSON value; zero, negative or unreadable is none.
std::optional<qint64> cap_of(const QJsonValue& v) {
    const qint64 c = money_of(v);
    if (c <= 0) return std::nullopt;
    return c;
}

qint64 digits_value(const QString& s) {
    qint64 n = 0;
    for (const QChar ch : s) {
        const int d = ch.digitValue();
        if (d < 0) continue;
        // Tests before multiplying, so a very long run of digits ends at the largest value rather
        // than overflowing.
        if (n > (std::numeric_limits<qint64>::max() - d) / 10) return std::numeric_limits<qint64>::max();
        n = n * 10 + d;
    }
    return n;
}
}  // namespace

// Text that doesn't fit the pattern is shown as it came and never counts as over the cap. With sub
// "1", value "힘(21레벨:효과)" and a cap of 20, the line reads "1. 힘 (21/20 레벨) · 효과" and is marked as
// over.
MetalLine metal_line(const QJsonObject& metal_max, const QJsonObject& metal_cat, const QString& sub,
                     const QString& value, const QString& cat) {
    const QRegularExpressionMatch m = METAL_ONE().match(value);
    if (!m.hasMatch()) return {sub + ". " + value, false};
    const QString name = m.captured(1).trimmed();
    const qint64 level = digits_value(m.captured(2));
    const QString effect = m.captured(3).trimmed();
    std::optional<qint64> cap;
    const QJsonValue in_cat = metal_cat.value(cat);
    // The cap for the item's category comes first. If it is absent or not positive, the general
    // cap for that name applies.
    if (in_cat.isObject()) cap = cap_of(in_cat.toObject().value(name));
    if (!cap) cap = cap_of(metal_max.value(name));
    MetalLine out;
    // A level equal to the cap isn't over it, and without a cap nothing is.
    out.over = cap && level > *cap;
    out.text = cap ? QString("%1. %2 (%3/%4 레벨)").arg(sub, name).arg(level).arg(*cap)
                   : QString("%1. %2 (%3레벨)").arg(sub, name).arg(level);
    if (!effect.isEmpty()) out.text += " · " + effect;
    return out;
}

// The first enchant option in listing order decides; an item without one gives an empty string.
QString item_kind(const QJsonObject& listing) {
    for (const ItemOption& o : item_opts(listing))
        if (o.type == "인챈트 종류" || o.type == "인챈트") return o.sub + ":" + o.value;
    return {};
}

// Joins the name shown and the enchant, so the same item with different enchants has separate
// price histories. Without an enchant the key still ends in "|".
QString hist_key(const QJsonObject& listing) {
    QString shown = str(listing, "disp");
    if (shown.isEmpty()) shown = str(listing, "name");
    return shown + "|" + item_kind(listing);
}

namespace {
// The order here is the order of the lines on the card.
const QStringList& attr_types() {
    static const QStringList t = {"공격",       "부상률", "크리티컬",    "밸런스",
                                  "숙련",       "방어력", "보호",        "마법 방어력",
                                  "마법 보호",  "내구력", "피어싱 레벨", "남은 전용 해제 가능 횟수",
                                  "아이템 보호"};
    return t;
}

// The types item_sections handles by name. A type that gets its own section must be added here as
// well, or its options would appear a second time in the last section.
const QStringList& named_types() {
    static const QStringList t =
        attr_types() + QStringList{"인챈트",    "일반 개조", "보석 개조", "장인 개조",  "특별 개조",
                                   "세공 옵션", "에르그",    "세트 효과", "아이템 색상"};
    return t;
}

// The parts of a comma list, trimmed, empty ones skipped.
QStringList pieces(const QString& s) {
    QStringList out;
    for (const QString& p : s.split(',')) {
        const QString t = p.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

// Attack and wound rate are ranges and durability is current over maximum, so these use both
// values; the other types show the first one only.
QString attr_line(const ItemOption& o) {
    if (o.type == "공격" || o.type == "부상률") return o.type + " " + o.value + "~" + o.value2;
    if (o.type == "내구력") return "내구력 " + o.value + "/" + o.value2;
    if (o.type == "피어싱 레벨") return "피어싱 레벨 " + o.value;
    if (o.type == "남은 전용 해제 가능 횟수") return "전용 아이템 · 남은 전용 해제 가능 횟수 " + o.value;
    if (o.type == "아이템 보호") return "아이템 보호 : " + o.value;
    return o.type + " " + o.value;
}

QString attr_colour(const QString& type) {
    if (type == "피어싱 레벨") return T("#6ee0f0");
    if (type == "남은 전용 해제 가능 횟수" || type == "아이템 보호") return DIM;
    return SILVER;
}
}  // namespace

// The order of the add calls fixes the order of the sections, whatever order the options arrive
// in.
ItemSections item_sections(const QJsonObject& metal_max, const QJsonObject& metal_cat,
                           const QJsonObject& listing) {
    const QList<ItemOption> opts = item_opts(listing);
    ItemSections out;
    // Colours are returned apart from the sections because the card draws them as swatches, not as
    // lines.
    for (const ItemOption& o : opts)
        if (o.type == "아이템 색상") out.colours << o.value;
    // A group without lines gets no section, so no title stands alone. The lines are taken by
    // value, which lets the shared list be cleared and reused after each call.
    auto add = [&out](const QString& title, QList<QPair<QString, QString>> lines) {
        if (!lines.isEmpty()) out.sections.append({title, std::move(lines)});
    };

    QList<QPair<QString, QString>> lines;
    for (const QString& t : attr_types())
        for (const ItemOption& o : opts)
            if (o.type == t) {
                lines.append({attr_line(o), attr_colour(t)});
                // Only the first option of each attribute type is shown.
                break;
            }
    add("아이템 속성", lines);

    lines.clear();
    for (const ItemOption& o : opts) {
        if (o.type != "인챈트") continue;
        lines.append({"[" + o.sub + "] " + o.value, T("#6ee0f0")});
        for (const QString& p : pieces(o.desc)) lines.append({"  ㄴ " + p, T("#78aaff")});
    }
    add("인챈트", lines);

    lines.clear();
    // Looping over the types on the outside keeps their order fixed; with no break, repeated
    // options of one type all appear.
    for (const QString& t : {QStringLiteral("일반 개조"), QStringLiteral("보석 개조"),
                             QStringLiteral("장인 개조"), QStringLiteral("특별 개조")})
        for (const ItemOption& o : opts) {
            if (o.type != t) continue;
            if (t == "장인 개조") {
                lines.append({"장인 개조", T("#82dca0")});
                for (const QString& p : pieces(o.value)) lines.append({"  ㄴ " + p, T("#78aaff")});
            } else if (t == "특별 개조") {
                lines.append({"특별 개조 " + o.sub + " (" + o.value + "단계)", T("#82dca0")});
            } else {
                lines.append(
                    {t + " " + o.value + (o.value2.isEmpty() ? QString() : "/" + o.value2), T("#82dca0")});
            }
        }
    add("개조", lines);

    lines.clear();
    const QString cat = str(listing, "cat");
    for (const ItemOption& o : opts) {
        if (o.type != "세공 옵션") continue;
        const MetalLine m = metal_line(metal_max, metal_cat, o.sub, o.value, cat);
        lines.append({m.text, m.over ? GOLD : T("#c8aaff")});
    }
    add("세공", lines);

    lines.clear();
    for (const ItemOption& o : opts)
        if (o.type == "에르그")
            lines.append({"등급 " + o.sub + " (" + o.value + "/" + o.value2 + " 레벨)", T("#e6aa78")});
    add("에르그", lines);

    lines.clear();
    for (const ItemOption& o : opts)
        if (o.type == "세트 효과") lines.append({o.value + " +" + o.value2, T("#e6aa78")});
    add("세트 효과", lines);

    lines.clear();
    // Options of a type not named above still reach the card here, with their empty parts left
    // out.
    for (const ItemOption& o : opts) {
        if (named_types().contains(o.type)) continue;
        QString t = o.type;
        if (!o.sub.isEmpty()) t += " " + o.sub;
        if (!o.value.isEmpty()) t += " " + o.value;
        lines.append({t, SILVER});
    }
    add("그 밖에", lines);
    return out;
}

// Sections keep their order, and each goes to the lighter column, the left one on a tie. Sections
// of 10, 8 and 5 lines weigh 12, 10 and 7; the sum 29 exceeds 22, so there are two columns. The
// first goes left, the second right, and the third right as well, since 12 is more than 10.
ItemDeal item_deal(const QList<ItemSection>& sections) {
    ItemDeal d;
    int total = 0;
    for (const ItemSection& s : sections) total += int(s.lines.size()) + 2;
    d.columns = total > 22 ? 2 : 1;
    for (const ItemSection& s : sections) {
        const int c = d.columns == 1 || d.weight[0] <= d.weight[1] ? 0 : 1;
        d.column << c;
        d.weight[c] += int(s.lines.size()) + 2;
    }
    return d;
}

// Needs exactly three parts, blanks around them allowed: "255, 0,12" gives 255, 0 and 12. Anything
// else gives no colour, and the card leaves that swatch out.
std::optional<std::array<int, 3>> swatch_rgb(const QString& value) {
    const QStringList parts = value.split(',');
    if (parts.size() != 3) return std::nullopt;
    std::array<int, 3> rgb{};
    for (int i = 0; i < 3; ++i) {
        const QString p = parts[i].trimmed();
        bool ok = false;
        const int n = p.toInt(&ok);
        // toInt accepts a leading plus sign, so that form has to be refused separately.
        if (!ok || p.startsWith('+') || n < 0 || n > 255) return std::nullopt;
        rgb[std::size_t(i)] = n;
    }
    return rgb;
}

}  // namespace dorzan
