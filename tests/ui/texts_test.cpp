// Runs under TZ=America/New_York, so UTC, local and Korean readings of one moment all differ.
#include "ui/texts.h"

#include <gtest/gtest.h>

#include <QJsonValue>
#include <QTimeZone>
#include <climits>
#include <cmath>
#include <limits>

#include "support/qt_test_util.h"
#include "ui/json_util.h"
#include "ui/text_cut.h"

using namespace dorzan;

namespace {

// The Korean date at this moment is already 25 October while UTC and New York are still on the
// 24th, so code that reads the wrong zone shows a wrong day as well as a wrong hour.
const QDateTime NOW =
    QDateTime(QDate(2026, 10, 24), QTime(15, 30), QTimeZone::utc());  // 11:30 local, 00:30 in Korea

// Fixes the time the text functions take as now. The destructor clears the clock and does not
// bring back an outer scope's, so checks that rely on the outer time must come before a nested
// scope.
struct ClockScope {
    explicit ClockScope(QDateTime at) {
        // The lambda holds its own copy of the time, because it is called long after the
        // constructor's parameter is gone.
        set_text_clock([at] { return at; });
    }
    ~ClockScope() { set_text_clock(nullptr); }
};

// NOW is in UTC, so the text ends in Z. Negative values lie in the past: iso(-3600) is
// 2026-10-24T14:30:00Z.
QString iso(qint64 secs_from_now) {
    return NOW.addSecs(secs_from_now).toString(Qt::ISODate);
}

struct Case {
    QString in;
    QString want;
};

// EXPECT lets the remaining rows run after a mismatch, and the message names the function and the
// input.
void check(const char* what, QString (*fn)(const QString&), const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(fn(c.in), c.want) << what << "(" << c.in.toStdString() << ")";
}

}  // namespace

TEST(Texts, ZoneIsNeitherUtcNorKorea) {
    // New York is four hours behind UTC on this date, so 15 becomes 11. UTC would give 15 and
    // Korea 0, and the local expectations below would then fail for no fault of the functions.
    ASSERT_EQ(NOW.toLocalTime().time().hour(), 11) << "tests must run with TZ=America/New_York";
}

TEST(Texts, Nicknames) {
    const auto s = [](const char* t) { return QString::fromUtf8(t); };
    // The first two letters choose the world, in either case. An unknown pair or a text shorter
    // than two letters gives an empty string.
    check("world_of", world_of,
          {{s("LT하늘"), s("류트")},
           {s("LT"), s("류트")},
           {s("lt하늘"), s("류트")},
           {s("tW x"), s("해외")},
           {s("ZZ하늘"), ""},
           {"", ""},
           {"L", ""}});
    // A prefix comes off only when it is a known world and a name follows it, so a bare "LT" and
    // the unknown "XY" stay whole.
    check("bare", bare,
          {{s("LT하늘"), s("하늘")},
           {s("lt하늘"), s("하늘")},
           {s("LT"), s("LT")},
           {s("하늘"), s("하늘")},
           {s("XY하늘"), s("XY하늘")}});
    check("show_nick", show_nick,
          {{s("LT하늘"), s("하늘 (류트)")}, {s("LT"), s("LT (류트)")}, {s("하늘"), s("하늘")}, {"", ""}});
    // The second name lends its world only when the typed one has none. A typed prefix wins and is
    // put in capitals, outer spaces go, an unknown "zz" is not lent, and an empty name stays
    // empty.
    const struct {
        const char *typed, *like, *want;
    } fulls[] = {
        {"mdsky", "", "MDsky"},         {"  wf하늘 ", "LT달빛", "WF하늘"},
        {"하늘", "LT달빛", "LT하늘"},   {"", "LT달빛", ""},
        {"하늘", "", "하늘"},           {" 하늘 ", "zz달빛", "하늘"},
        {"hp하늘", "LT달빛", "HP하늘"},
    };
    for (const auto& c : fulls)
        EXPECT_EQ(full_nick(s(c.typed), s(c.like)), s(c.want)) << c.typed << " / " << c.like;
}

TEST(Texts, ReadingIsoTimes) {
    ClockScope at(NOW);
    const auto z = to_local("2026-10-24T15:00:00Z");
    // ASSERT, since z is dereferenced further down.
    ASSERT_TRUE(z);
    EXPECT_EQ(to_local("2026-10-24T15:00:00+00:00"), z);
    EXPECT_EQ(to_local("2026-10-24T15:00:00"), z);  // no offset: UTC
    EXPECT_EQ(to_local("2026-10-24 15:00:00Z"), z);
    EXPECT_EQ(z->time().hour(), 11);
    // A date alone means midnight UTC, which is still 20:00 of the day before in New York.
    EXPECT_EQ(to_local("2026-10-24")->toUTC(), QDateTime(QDate(2026, 10, 24), QTime(0, 0), QTimeZone::utc()));
    // 15:00 at +09:00 is 06:00 UTC, and the microseconds are cut to 123 ms.
    EXPECT_EQ(to_local("2026-10-24T15:00:00.123456+09:00")->toUTC(),
              QDateTime(QDate(2026, 10, 24), QTime(6, 0, 0, 123), QTimeZone::utc()));
    // Trailing junk spoils the whole text, even after a valid time.
    for (const char* bad : {"", "garbage", "2026-13-01T00:00:00Z", "24.10.2026", "2026-10-24T15:00:00Zjunk"})
        EXPECT_FALSE(to_local(bad)) << bad;

    // Shown in local time on a 12-hour dial: 04:05 UTC is 00:05 here, written as 12:05 in the
    // morning, and 16:00 UTC is noon, 12:00 in the afternoon.
    check("clock", clock,
          {{"2026-10-24T04:05:00Z", QString::fromUtf8("오전 12:05")},
           {"2026-10-25T01:12:00Z", QString::fromUtf8("오후 9:12")},
           {"2026-10-24T16:00:00Z", QString::fromUtf8("오후 12:00")},
           {"nonsense", QString::fromUtf8("오전 11:30")}});  // unreadable: the current time
    EXPECT_EQ(ymd(QDateTime(QDate(2026, 9, 23), QTime(1, 0))), "2026. 9. 23.");
}

TEST(Texts, RelativeIsoTexts) {
    ClockScope at(NOW);
    const auto u = [](const char* t) { return QString::fromUtf8(t); };
    // Ages round down to the largest unit that fits: 3599 s is 59 minutes, 86399 s is 23 hours.
    // Future times count as just now, and days go on counting without turning into a date.
    check("since_text", since_text,
          {{iso(-30), u("방금")},
           {iso(600), u("방금")},
           {iso(-59), u("방금")},
           {iso(-60), u("1분 전")},
           {iso(-3599), u("59분 전")},
           {iso(-3600), u("1시간 전")},
           {iso(-86399), u("23시간 전")},
           {iso(-86400), u("1일 전")},
           {iso(-100 * 86400), u("100일 전")},
           {"x", ""}});
    // Unlike to_local, this reads a time without an offset as local, so 11:29 is one minute before
    // NOW. From 30 days on it gives the date instead of an age.
    check("seen_text", seen_text,
          {{"2026-10-24T11:29:00", u("1분 전")},  // no offset: local time here
           {iso(-29 * 86400), u("29일 전")},
           {iso(-30 * 86400), "2026-09-24"},
           {iso(5), u("방금")},
           {"", u("—")},
           {"bad", u("—")}});
    // The choice goes by local calendar day, not by hours passed: 02:00 UTC on the 24th is 22:00
    // on the 23rd here. Today and later days show a clock time, days before yesterday a date.
    check("when_short", when_short,
          {{"2026-10-24T20:00:00Z", u("오후 4:00")},  // later today
           {"2026-10-25T20:00:00Z", u("오후 4:00")},  // tomorrow
           {"2026-10-24T02:00:00Z", u("어제")},       // the same UTC day, but yesterday here
           {"2026-10-23T12:00:00Z", u("어제")},
           {"2026-09-20T12:00:00Z", u("9월 20일")},
           {"", ""}});
    // Below an hour the minutes are the whole ones plus one, so 60 s reads as 2 and 3599 s as 60.
    // Above an hour they are not raised (3720 s is 1 hour 2 minutes), and from a day on they are
    // left out.
    check("left_text", left_text,
          {{"9999-12-31T23:59:59Z", u("영구")},
           {iso(-10), u("곧 풀림")},
           {iso(0), u("곧 풀림")},
           {iso(59), u("1분 남음")},
           {iso(60), u("2분 남음")},
           {iso(3599), u("60분 남음")},
           {iso(3600 + 120), u("1시간 2분 남음")},
           {iso(2 * 86400 + 3 * 3600 + 59), u("2일 3시간 남음")},
           {"?", ""}});
}

TEST(Texts, EpochTexts) {
    ClockScope at(NOW);
    const double now = static_cast<double>(NOW.toSecsSinceEpoch());
    const auto u = [](const char* t) { return QString::fromUtf8(t); };
    // Hours are not folded into days here, so 50 hours stays 50, unlike in since_text. A number
    // written as a string is accepted, while other text and booleans give an empty string.
    const std::pair<QJsonValue, QString> agos[] = {
        {now - 50 * 3600, u("50시간 전")},
        {now + 100, u("방금")},
        {now - 120, u("2분 전")},
        {QString::number(now - 120, 'f', 0), u("2분 전")},
        {"abc", ""},
        {true, ""},
        {now - 59.5, u("방금")},
    };
    for (const auto& [v, want] : agos) EXPECT_EQ(ago(v), want) << v.toVariant().toString().toStdString();
    EXPECT_TRUE(ago(QJsonValue()).endsWith(u("시간 전")));  // a missing stamp counts as the epoch

    const auto at_utc = [](int mo, int d, int h, int mi) {
        return QJsonValue(static_cast<double>(
            QDateTime(QDate(2026, mo, d), QTime(h, mi), QTimeZone::utc()).toSecsSinceEpoch()));
    };
    // 13:05 UTC is 09:05 here, and 02:00 UTC falls on the evening before. A missing value gives an
    // empty string, where ago counts it as the epoch.
    EXPECT_EQ(when_text(at_utc(10, 24, 13, 5)), u("오늘 09:05"));
    EXPECT_EQ(when_text(at_utc(10, 24, 2, 0)), u("어제 22:00"));
    EXPECT_EQ(when_text(at_utc(9, 27, 12, 5)), u("9월 27일 08:05"));
    EXPECT_EQ(when_text(QJsonValue("x")), "");
    EXPECT_EQ(when_text(QJsonValue()), "");
    {
        // Now is noon on 1 January here, with the winter offset of five hours. The stamp is
        // exactly 24 hours older, but lies in the previous year and so gets its date, not the word
        // for yesterday.
        ClockScope new_year(QDateTime(QDate(2027, 1, 1), QTime(17, 0), QTimeZone::utc()));
        EXPECT_EQ(when_text(at_utc(12, 31, 17, 0)), u("12월 31일 12:00"));
    }

    // The value is rounded to hundredths before it is split, so 59.999 carries into the minute.
    // The split rounds down: -0.5 s is -50 hundredths, which is minute -1 plus 59.50. The huge
    // values stop at the 64-bit limits in hundredths, where 9223372036854775807 leaves 18.07 s
    // over.
    const std::pair<QJsonValue, const char*> secs[] = {
        {75.5, "1:15.50"},
        {5, "0:05.00"},
        {59.999, "1:00.00"},
        {59.994, "0:59.99"},
        {0, "0:00.00"},
        {QJsonValue(), "0:00.00"},
        {3600, "60:00.00"},
        {"12.5", "0:12.50"},
        // Service times out of every range saturate instead of overflowing.
        {9223372036854775808.0, "1537228672809129:18.07"},
        {1e308, "1537228672809129:18.07"},
        {-1e308, "-1537228672809130:41.92"},
        {-0.5, "-1:59.50"},
    };
    for (const auto& [v, want] : secs) EXPECT_EQ(fmt_secs(v), want) << v.toVariant().toString().toStdString();
    // The results are ignored: the calls just have to return for values far outside the date
    // range.
    for (const double huge : {1e308, -1e308, 9223372036854775808.0}) when_text(QJsonValue(huge));
}

TEST(JsonNumbers, ServiceNumbersSaturateToTheTypesRange) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    // Each row holds the input, the 64-bit result and the int result. Fractions are cut toward
    // zero. 9223372036854775808.0 is one past INT64_MAX, yet INT64_MAX itself rounds to that same
    // double, so a plain "greater than" test would let it through.
    const std::tuple<double, qint64, int> cases[] = {
        {42.9, 42, 42},
        {-42.9, -42, -42},
        {9223372036854775808.0, INT64_MAX, INT_MAX},
        {-9223372036854775808.0, INT64_MIN, INT_MIN},
        {1e308, INT64_MAX, INT_MAX},
        {-1e308, INT64_MIN, INT_MIN},
        {inf, INT64_MAX, INT_MAX},
        {-inf, INT64_MIN, INT_MIN},
        {2147483648.0, 2147483648LL, INT_MAX},
        {-2147483649.0, -2147483649LL, INT_MIN},
        {nan, 7, 7},  // the fallback
    };
    for (const auto& [d, wide, narrow] : cases) {
        EXPECT_EQ(sat_int(d, 7), wide) << d;
        EXPECT_EQ(sat_int<int>(d, 7), narrow) << d;
        // JSON has no infinity or NaN, so those rows skip the trip through an object.
        if (std::isfinite(d)) EXPECT_EQ(inum<int>(QJsonObject{{"n", d}}, "n", 7), narrow) << d;
    }
    // Clamped to zero, not wrapped round to a huge number.
    EXPECT_EQ(sat_int<unsigned>(-5.0), 0u);
    EXPECT_EQ(inum(QJsonObject{{"n", "12"}}, "n", -1), -1);  // not a number: the fallback
}

TEST(Texts, DaysInKoreanTime) {
    ClockScope at(NOW);  // already 2026-10-25 in Korea
    const auto u = [](const char* t) { return QString::fromUtf8(t); };
    // Today is 25 October, as in Korea, though it is still the 24th here. Text that is no valid
    // date comes back unchanged.
    check("day_label", day_label,
          {{"2026-10-25", u("10월 25일 (오늘)")},
           {"2026-10-24", u("10월 24일 (어제)")},
           {"2026-10-23", u("10월 23일 (금)")},
           {"2026-09-27", u("9월 27일 (일)")},
           {"2026-9-7", u("9월 7일 (월)")},
           {"", ""},
           {"hello", "hello"},
           {"2026-13-01", "2026-13-01"}});
    {
        // Noon on 7 September in Korea, but 23:00 on the 6th in New York.
        ClockScope early(QDateTime(QDate(2026, 9, 7), QTime(3, 0), QTimeZone::utc()));
        EXPECT_EQ(day_label("2026-9-7"), u("9월 7일 (월)"));  // never today without its leading zeros
        EXPECT_EQ(day_label("2026-09-07"), u("9월 7일 (오늘)"));
    }
    check("short_day", short_day, {{"2026-09-27", "9/27"}, {"2026-10-05", "10/5"}, {"x", "x"}, {"", ""}});
}

// Cuts count code points: a character outside the basic plane is one, never split in half.
TEST(Texts, CutsByCodePoints) {
    const QString smile = QString::fromUtf8("😀");
    // The dots count toward the limit: 41 letters cut to 40 become 39 and the ellipsis. Text that
    // fits gets none.
    struct Case {
        QString text;
        int n;
        QString cut, dots;
    } cases[] = {
        {QString(40, 'x'), 40, QString(40, 'x'), QString(40, 'x')},
        {QString(41, 'x'), 40, QString(40, 'x'), QString(39, 'x') + "…"},
        {smile.repeated(3), 3, smile.repeated(3), smile.repeated(3)},
        {smile.repeated(4), 3, smile.repeated(3), smile.repeated(2) + "…"},
        {"", 0, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cut_code_points(c.text, c.n), c.cut) << c.text.toStdString();
        EXPECT_EQ(cut_with_dots(c.text, c.n), c.dots) << c.text.toStdString();
    }
    // Each smile takes two UTF-16 units, so size() would say 8.
    EXPECT_EQ(code_points(smile.repeated(4)), 4);
}
