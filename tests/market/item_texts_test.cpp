// Item texts: prices, gold, time left, 세공 lines, price-history keys, sections and their deal.
#include "market/item_texts.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <cmath>
#include <limits>

#include "support/qt_test_util.h"
#include "ui/texts.h"
#include "ui/theme.h"

using namespace dorzan;

namespace {
// Builds one option in the form item_sections() reads. An empty sub type or description leaves its
// key out altogether.
QJsonObject opt(const QString& type, const QJsonValue& value, const QString& sub = {},
                const QJsonValue& v2 = {}, const QString& desc = {}) {
    QJsonObject o{{"option_type", type}, {"option_value", value}};
    if (!sub.isEmpty()) o["option_sub_type"] = sub;
    if (!v2.isUndefined()) o["option_value2"] = v2;
    if (!desc.isEmpty()) o["option_desc"] = desc;
    return o;
}
}  // namespace

TEST(ItemTexts, MoneyTextAsTheGameWritesIt) {
    // The cases sit on both sides of the two limits, 만 (10,000) and 억 (100,000,000), where the
    // form and the colour change. Below 억 the rest is written without commas, so 12345 is
    // "1만2345". From 억 on, what is left under 만 is dropped: 1350000000 is 13억 with 50,000,000
    // over, hence "13억 5,000만", while 100009999 is just "1억".
    struct Case {
        qint64 n;
        const char* text;
        QString colour;
    } cases[] = {
        {0, "0", PRICE_WHITE()},
        {9999, "9,999", PRICE_WHITE()},
        {10000, "1만", PRICE_CYAN()},
        {10005, "1만5", PRICE_CYAN()},
        {12345, "1만2345", PRICE_CYAN()},
        {99990000, "9999만", PRICE_CYAN()},
        {100000000, "1억", PRICE_RED()},
        {100009999, "1억", PRICE_RED()},
        {1350000000, "13억 5,000만", PRICE_RED()},
        {std::numeric_limits<qint64>::max(), "92233720368억 5,477만", PRICE_RED()},
    };
    for (const Case& c : cases) {
        const Money m = money_text(c.n);
        EXPECT_EQ(m.text, QString::fromUtf8(c.text)) << c.n;
        EXPECT_EQ(m.colour, c.colour) << c.n;
    }
    EXPECT_EQ(gold(0), "0 G");
    // The fraction is cut off, not rounded: 1234567.9 gives 1,234,567.
    EXPECT_EQ(gold(money_of(QJsonValue(1234567.9))), "1,234,567 G");
}

TEST(ItemTexts, MoneyReadsOnlyFiniteSixtyFourBitNumbersAndTotalsSaturate) {
    // Casting such a double to a 64-bit integer would be undefined, so a number out of range
    // counts as 0, as do infinity and a number written as text.
    EXPECT_EQ(money_of(QJsonValue(1e30)), 0);
    EXPECT_EQ(money_of(QJsonValue(-1e30)), 0);
    EXPECT_EQ(money_of(QJsonValue(std::numeric_limits<double>::infinity())), 0);
    EXPECT_EQ(money_of(QJsonValue("5000")), 0);
    // Cutting goes towards zero, so -12.7 gives -12 and not -13.
    EXPECT_EQ(money_of(QJsonValue(-12.7)), -12);
    EXPECT_EQ(item_total(QJsonObject{{"price", 1000}}), 1000);  // missing count is one piece
    // A count of 0 is read like a missing one, so the total does not fall to nothing.
    EXPECT_EQ(item_total(QJsonObject{{"price", 1000}, {"count", 0}}), 1000);
    EXPECT_EQ(item_total(QJsonObject{{"price", 1000}, {"count", 7}}), 7000);
    // The price alone fits, but three times 9.0e18 is 2.7e19, above the 64-bit limit of about
    // 9.22e18. The total stops at the limit instead of wrapping to a wrong or negative sum.
    EXPECT_EQ(item_total(QJsonObject{{"price", 9.0e18}, {"count", 3}}), std::numeric_limits<qint64>::max());
}

TEST(ItemTexts, LeftHoursCountsDownFromTheClock) {
    const QDateTime now = QDateTime::fromString("2026-12-15T10:00:00Z", Qt::ISODate);
    // A fixed clock makes the remaining seconds exact. It is global, so the last line of the test
    // puts the default back.
    set_text_clock([now] { return now; });
    struct Case {
        qint64 secs;
        // Parts of a unit are cut off: 3599 seconds are 59 minutes and 30 seconds are 0. Hours are
        // not turned into days, so 25 stays 25, and a time that is now or past counts as ending.
        const char* text;
    } cases[] = {{30, "0분"},    {3599, "59분"},  {3600, "1 시간"}, {25 * 3600, "25 시간"},
                 {0, "곧 끝남"}, {-90, "곧 끝남"}};
    for (const Case& c : cases)
        EXPECT_EQ(left_hours(now.addSecs(c.secs).toUTC().toString(Qt::ISODate)), QString::fromUtf8(c.text))
            << c.secs;
    // Text that is not a date gives an empty result, so a caller can tell it from an ended
    // listing.
    EXPECT_EQ(left_hours("언젠가"), "");
    EXPECT_EQ(left_hours(""), "");
    set_text_clock(nullptr);
}

TEST(ItemTexts, MetalLineAgainstTheCaps) {
    // General caps come first, then caps by category. A cap of 0 means no cap in either table, so
    // the line shows the level alone.
    const QJsonObject max{{"솜씨", 6}, {"체력", 0}};
    const QJsonObject cat{{"검", QJsonObject{{"솜씨", 9}, {"행운", 0}}}};
    // The level is over only when it is greater than its cap: 8 against 6 is, 6 against 6 is not.
    // For 검 the cap is 9, so the same 8 is within it. Stray spaces in the value still parse, and
    // an empty effect after the colon leaves out the dot and what follows.
    struct Case {
        const char* value;
        const char* cat;
        const char* text;
        bool over;
    } cases[] = {
        {"솜씨(8레벨:12 증가)", "", "2. 솜씨 (8/6 레벨) · 12 증가", true},
        {"솜씨 (8레벨 : 12 증가) ", "검", "2. 솜씨 (8/9 레벨) · 12 증가",
         false},  // the category's own cap wins
        {"솜씨(6레벨:5 증가)", "", "2. 솜씨 (6/6 레벨) · 5 증가", false},
        {"체력(30레벨:30 증가)", "", "2. 체력 (30레벨) · 30 증가", false},  // a zero cap is none
        {"행운(3레벨:)", "검", "2. 행운 (3레벨)", false},
        {"솜씨 8레벨 12 증가", "", "2. 솜씨 8레벨 12 증가", false},  // no match is shown as it is, never over
        {"모름(99레벨:1)", "", "2. 모름 (99레벨) · 1", false},
    };
    for (const Case& c : cases) {
        const MetalLine m = metal_line(max, cat, "2", QString::fromUtf8(c.value), QString::fromUtf8(c.cat));
        EXPECT_EQ(m.text, QString::fromUtf8(c.text)) << c.value;
        EXPECT_EQ(m.over, c.over) << c.value;
    }
}

TEST(ItemTexts, HistoryKeyForms) {
    // The bar is there even when both halves are empty, so the key keeps one shape. The shown name
    // wins over the plain name when both are given.
    EXPECT_EQ(hist_key(QJsonObject{}), "|");
    EXPECT_EQ(hist_key(QJsonObject{{"name", "롱 소드"}}), "롱 소드|");
    EXPECT_EQ(hist_key(QJsonObject{{"name", "롱 소드"}, {"disp", "축복받은 롱 소드"}}), "축복받은 롱 소드|");
    // A scroll is told apart by its enchant as well, taken from the 인챈트 종류 option as sub type and
    // value. The 인챈트 option after it must not replace it.
    const QJsonObject scroll{
        {"name", "인챈트 스크롤"},
        {"opts", QJsonArray{opt("공격", 3, {}, 5), opt("인챈트 종류", "자이언트", "접미"),
                            opt("인챈트", "다른 것", "접두")}}};
    EXPECT_EQ(item_kind(scroll), "접미:자이언트");
    EXPECT_EQ(hist_key(scroll), "인챈트 스크롤|접미:자이언트");
}

TEST(ItemTexts, SectionsTakeTheFirstAttributeAndListTheRestInOrder) {
    // The list is out of display order on purpose, and 공격 comes twice, the second time with values
    // that must not show up.
    const QJsonObject it{
        {"cat", "검"},
        {"opts",
         QJsonArray{opt("공격", 10, {}, 20), opt("공격", 99, {}, 99), opt("내구력", 15, {}, 17),
                    opt("아이템 보호", "수리 실패 시"), opt("인챈트 종류", "축복받은", "접두"),
                    opt("인챈트", "축복받은 (랭크 9)", "접두", {}, "체력 10 증가, , 방어 2 증가"),
                    opt("장인 개조", "최대 공격력 5 증가,크리티컬 2% 증가"), opt("일반 개조", 5, {}, 5),
                    opt("특별 개조", 7, "R"), opt("세공 옵션", "솜씨(8레벨:12 증가)", "1"),
                    opt("에르그", 25, "B", 50), opt("세트 효과", "힘", {}, 3), opt("아이템 색상", "10,20,30"),
                    opt("피어싱 레벨", 2.5), opt("숙련", true)}}};
    const ItemSections s = item_sections(QJsonObject{{"솜씨", 6}}, {}, it);
    QStringList titles;
    for (const auto& sec : s.sections) titles << sec.title;
    EXPECT_EQ(titles.join(","), "아이템 속성,인챈트,개조,세공,에르그,세트 효과,그 밖에");
    // Each line is a pair of text and colour; only the text is joined here.
    auto lines = [&](int i) {
        QStringList out;
        for (const auto& l : s.sections[i].lines) out << l.first;
        return out.join("|");
    };
    // Attributes follow a fixed order, not that of the input: 숙련 is the last option given and the
    // second one shown.
    EXPECT_EQ(lines(0), "공격 10~20|숙련 true|내구력 15/17|피어싱 레벨 2.5|아이템 보호 : 수리 실패 시");
    // The description is cut at its commas, and the blank piece between two of them makes no line.
    EXPECT_EQ(lines(1), "[접두] 축복받은 (랭크 9)|  ㄴ 체력 10 증가|  ㄴ 방어 2 증가");
    // 일반 개조 leads although 장인 개조 came before it in the input.
    EXPECT_EQ(lines(2),
              "일반 개조 5/5|장인 개조|  ㄴ 최대 공격력 5 증가|  ㄴ 크리티컬 2% 증가|특별 개조 R (7단계)");
    EXPECT_EQ(lines(3), "1. 솜씨 (8/6 레벨) · 12 증가");
    // Level 8 is above the cap of 6, so the line takes the GOLD colour.
    EXPECT_EQ(s.sections[3].lines[0].second, GOLD);
    EXPECT_EQ(lines(4), "등급 B (25/50 레벨)");
    EXPECT_EQ(lines(5), "힘 +3");
    // On an item that is not a scroll, 인챈트 종류 has no section of its own and lands in the last one.
    EXPECT_EQ(lines(6), "인챈트 종류 접두 축복받은");
    // Colours are kept aside for the swatches and make no section.
    EXPECT_EQ(s.colours, QStringList{"10,20,30"});
}

TEST(ItemTexts, DealFillsTheLighterColumn) {
    // Makes sections with the given numbers of lines; what the lines say does not matter to the
    // deal.
    auto secs = [](std::initializer_list<int> sizes) {
        QList<ItemSection> out;
        for (int n : sizes) {
            ItemSection s;
            for (int i = 0; i < n; ++i) s.lines.append(qMakePair(QString("x"), QString("y")));
            out << s;
        }
        return out;
    };
    // A section weighs its lines plus 2, here 12, 8 and 10. The first goes left, the second to the
    // empty right column, and the third joins it because 8 is less than 12, giving 12 and 18.
    const ItemDeal d = item_deal(secs({10, 6, 8}));
    EXPECT_EQ(d.columns, 2);
    EXPECT_EQ(d.column, (QList<int>{0, 1, 1}));
    EXPECT_EQ(d.weight[0], 12);
    EXPECT_EQ(d.weight[1], 18);
    const ItemDeal one = item_deal(secs({10, 8}));  // 12 + 10 = 22 stays in one column
    EXPECT_EQ(one.columns, 1);
    EXPECT_EQ(one.column, (QList<int>{0, 0}));
}

TEST(ItemTexts, SwatchValues) {
    // A colour reads only as exactly three whole numbers from 0 to 255; spaces around them are
    // allowed. Each failing case breaks one of these rules.
    struct Case {
        const char* value;
        bool reads;
    } cases[] = {{"10,20,30", true}, {" 0 , 255 ,7 ", true}, {"256,0,0", false},
                 {"-1,0,0", false},  {"1,2", false},         {"1,2,3,4", false},
                 {"a,b,c", false},   {"1.5,2,3", false},     {"", false}};
    for (const Case& c : cases) EXPECT_EQ(swatch_rgb(c.value).has_value(), c.reads) << c.value;
    EXPECT_EQ(*swatch_rgb(" 0 , 255 ,7 "), (std::array<int, 3>{0, 255, 7}));
}
