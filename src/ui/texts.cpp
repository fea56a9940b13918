/*
 * Builds the Korean texts for nicknames, times and days, and cuts strings by code points. ISO
 * texts go through read_iso, epoch stamps through epoch_of and day texts through read_day; each
 * gives nullopt for unusable input, and the public function then picks its own fallback, such as
 * an empty text, a dash or the input itself. Anything relative to the present asks text_now(), so
 * a clock set with set_text_clock governs all of it.
 */
#include "ui/texts.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "ui/json_util.h"
#include "ui/text_cut.h"

namespace dorzan {

namespace {

// A function-local static is built on first use, so the clock can be set or read even during
// static initialisation.
std::function<QDateTime()>& clock_slot() {
    static std::function<QDateTime()> c;
    return c;
}

// Upper-casing here makes the server lookup case-blind: "lt" and "LT" give the same code.
QString code_of(const QString& nick) {
    return nick.left(2).toUpper();
}

QString server_of_code(const QString& code) {
    for (const auto& [c, name] : server_names())
        if (c == code) return name;
    return {};
}

// Code points, not UTF-16 units.
qsizetype length_cp(const QString& s) {
    return s.toUcs4().size();
}

// Reads ISO 8601 text; an offset-less time counts as UTC, or as local time when local_default.
std::optional<QDateTime> read_iso(QString t, bool local_default, bool* year_9999 = nullptr) {
    t = t.trimmed();
    // Qt then reads the time as one with an offset, which keeps it out of the offset-less case
    // below.
    t.replace('Z', "+00:00");
    if (t.size() > 10 && t[10] == ' ') t[10] = 'T';
    QDateTime dt;
    static const QRegularExpression date_only(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (date_only.match(t).hasMatch()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid()) return std::nullopt;
        dt = QDateTime(d, QTime(0, 0));
    } else {
        static const QRegularExpression shape(QStringLiteral(
            "^\\d{4}-\\d{2}-\\d{2}T\\d{2}(:\\d{2}(:\\d{2}(\\.\\d+)?)?)?([+-]\\d{2}(:?\\d{2})?)?$"));
        if (!shape.match(t).hasMatch()) return std::nullopt;
        dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!dt.isValid()) return std::nullopt;
    }
    // Taken from the year as written, before a zone conversion could move a time near New Year
    // into another year.
    if (year_9999) *year_9999 = dt.date().year() >= 9999;
    // setTimeZone keeps the clock reading and changes the instant: 09:00 without an offset becomes
    // 09:00 UTC, not the local 09:00 converted.
    if (dt.timeSpec() == Qt::LocalTime && !local_default) dt.setTimeZone(QTimeZone::utc());
    return dt;
}

// Seconds from a to b.
double gap_s(const QDateTime& a, const QDateTime& b) {
    return static_cast<double>(a.msecsTo(b)) / 1000.0;
}

long long floor_div(double v, double unit) {
    return sat_int<long long>(std::floor(v / unit));
}

// A negative gap, from a stamp ahead of the clock, lands in the first branch and reads as just
// now. Units are floored, so 119 seconds is 1 minute. Without with_days the hours keep growing:
// 90000 seconds gives 25 hours instead of 1 day.
QString relative(double gap, bool with_days) {
    if (gap < 60) return QString::fromUtf8("방금");
    if (gap < 3600) return QString::number(floor_div(gap, 60)) + QString::fromUtf8("분 전");
    if (gap < 86400 || !with_days)
        return QString::number(floor_div(gap, 3600)) + QString::fromUtf8("시간 전");
    return QString::number(floor_div(gap, 86400)) + QString::fromUtf8("일 전");
}

// missing_is_zero covers an absent or null value and nothing else; a boolean, an object or text
// that isn't a number gives nullopt either way. Text such as "inf" is refused because it has no
// finite value to compute with.
std::optional<double> epoch_of(const QJsonValue& v, bool missing_is_zero) {
    if (v.isUndefined() || v.isNull()) return missing_is_zero ? std::optional<double>(0.0) : std::nullopt;
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) return d;
    }
    return std::nullopt;
}

QDateTime from_epoch(double s) {
    return QDateTime::fromMSecsSinceEpoch(sat_int(std::round(s * 1000.0))).toLocalTime();
}

std::optional<QDate> read_day(const QString& day) {
    static const QRegularExpression rx(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const auto m = rx.match(day);
    if (!m.hasMatch()) return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString month_day(const QDate& d) {
    return QString::number(d.month()) + QString::fromUtf8("월 ") + QString::number(d.day()) +
           QString::fromUtf8("일");
}

}  // namespace

const std::vector<std::pair<QString, QString>>& server_names() {
    static const std::vector<std::pair<QString, QString>> s = {
        {"LT", QString::fromUtf8("류트")},   {"WF", QString::fromUtf8("울프")},
        {"MD", QString::fromUtf8("만돌린")}, {"HP", QString::fromUtf8("하프")},
        {"TW", QString::fromUtf8("해외")},
    };
    return s;
}

QString world_of(const QString& nick) {
    return server_of_code(code_of(nick));
}

// A nickname of just two characters is kept whole even when it spells a server code, since
// stripping it would leave nothing.
QString bare(const QString& nick) {
    if (length_cp(nick) > 2 && !server_of_code(code_of(nick)).isEmpty()) return nick.mid(2);
    return nick;
}

QString show_nick(const QString& nick) {
    const QString w = world_of(nick);
    if (w.isEmpty()) return nick;
    return bare(nick) + " (" + w + ")";
}

// A known code in typed wins and is upper-cased: "lt길동" becomes "LT길동". Otherwise the code of like
// is put in front, so "길동" typed beside an "LT..." nickname also gives "LT길동". If like has no
// known code, or nothing was typed, the trimmed text is returned.
QString full_nick(const QString& typed, const QString& like) {
    const QString t = typed.trimmed();
    if (length_cp(t) > 2 && !server_of_code(code_of(t)).isEmpty()) return code_of(t) + t.mid(2);
    if (!server_of_code(code_of(like)).isEmpty() && !t.isEmpty()) return code_of(like) + t;
    return t;
}

QDateTime text_now() {
    const auto& c = clock_slot();
    return c ? c() : QDateTime::currentDateTime();
}

void set_text_clock(std::function<QDateTime()> clock) {
    clock_slot() = std::move(clock);
}

std::optional<QDateTime> to_local(const QString& iso) {
    const auto dt = read_iso(iso, false);
    if (!dt) return std::nullopt;
    return dt->toLocalTime();
}

QString clock(const QString& iso) {
    // Unreadable text shows the present time, unlike the functions below that return an empty
    // text.
    const QDateTime t = to_local(iso).value_or(text_now().toLocalTime());
    const int h = t.time().hour();
    // Hours 0 and 12 both read 12 on the dial: 00:05 is 오전 12:05 and 13:05 is 오후 1:05.
    const int dial = h % 12 == 0 ? 12 : h % 12;
    return QString::fromUtf8(h < 12 ? "오전 " : "오후 ") + QString::number(dial) + ":" +
           QStringLiteral("%1").arg(t.time().minute(), 2, 10, QChar('0'));
}

QString ymd(const QDateTime& local) {
    const QDate d = local.date();
    return QStringLiteral("%1. %2. %3.").arg(d.year()).arg(d.month()).arg(d.day());
}

QString since_text(const QString& iso) {
    const auto t = to_local(iso);
    if (!t) return {};
    return relative(gap_s(*t, text_now()), true);
}

QString when_short(const QString& iso) {
    const auto t = to_local(iso);
    if (!t) return {};
    // Counts calendar days, not spans of 24 hours: 23:50 seen at 00:10 is already yesterday. Later
    // dates give a negative count and are shown as a clock time.
    const qint64 days = t->date().daysTo(text_now().toLocalTime().date());
    if (days <= 0) return clock(iso);
    if (days == 1) return QString::fromUtf8("어제");
    return month_day(t->date());
}

QString seen_text(const QString& iso) {
    // Here a time without an offset is local, not UTC as in to_local.
    const auto read = read_iso(iso, true);
    if (!read) return QString::fromUtf8("—");
    const QDateTime t = read->toLocalTime();
    const double gap = gap_s(t, text_now());
    // 2592000 seconds are 30 days; from there on the date is shown.
    if (gap < 2592000) return relative(gap, true);
    return t.date().toString("yyyy-MM-dd");
}

int code_points(const QString& s) {
    return static_cast<int>(s.toUcs4().size());
}

QString cut_code_points(const QString& s, int n) {
    const QList<uint> u = s.toUcs4();
    if (u.size() <= n) return s;
    // The clamp matters: fromUcs4 takes a size of -1 as "read up to a terminating zero", and
    // cut_with_dots passes -1 when its n is 0.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(u.constData()), std::max(0, n));
}

// The dots count towards n: "abcdefg" cut to 5 gives "abcd…".
QString cut_with_dots(const QString& text, int n) {
    if (code_points(text) <= n) return text;
    return cut_code_points(text, n - 1) + QStringLiteral("…");
}

QString left_text(const QString& iso) {
    bool permanent = false;
    const auto end = read_iso(iso, false, &permanent);
    if (!end) return {};
    // A year of 9999 or later stands for no end, so it is answered before any gap is computed.
    if (permanent) return QString::fromUtf8("영구");
    const double gap = gap_s(text_now(), *end);
    if (gap <= 0) return QString::fromUtf8("곧 풀림");
    // One is added so that the last minute reads 1 rather than 0: 30 seconds gives 1 minute and 61
    // seconds gives 2. The longer forms below round down: 5400 seconds is 1 hour 30 minutes.
    if (gap < 3600) return QString::number(floor_div(gap, 60) + 1) + QString::fromUtf8("분 남음");
    if (gap < 86400) {
        const long long h = floor_div(gap, 3600), m = floor_div(gap - h * 3600.0, 60);
        return QString::fromUtf8("%1시간 %2분 남음").arg(h).arg(m);
    }
    const long long d = floor_div(gap, 86400), h = floor_div(gap - d * 86400.0, 3600);
    return QString::fromUtf8("%1일 %2시간 남음").arg(d).arg(h);
}

// An absent or null stamp counts as the epoch itself, whereas when_text returns an empty text for
// it.
QString ago(const QJsonValue& stamp) {
    const auto s = epoch_of(stamp, true);
    if (!s) return {};
    const double gap = static_cast<double>(text_now().toMSecsSinceEpoch()) / 1000.0 - *s;
    return relative(gap, false);
}

QString when_text(const QJsonValue& stamp) {
    const auto s = epoch_of(stamp, false);
    if (!s) return {};
    const QDateTime t = from_epoch(*s), now = text_now().toLocalTime();
    const QString hm = t.time().toString("HH:mm");
    const QDate d = t.date(), today = now.date();
    if (d.year() == today.year() && d.dayOfYear() == today.dayOfYear())
        return QString::fromUtf8("오늘 ") + hm;
    if (d.year() == today.year() && d.dayOfYear() == today.dayOfYear() - 1)
        return QString::fromUtf8("어제 ") + hm;
    return QString::number(d.month()) + QString::fromUtf8("월 ") + QString::number(d.day()) +
           QString::fromUtf8("일 ") + hm;
}

QString fmt_secs(double secs) {
    if (!std::isfinite(secs)) secs = 0;
    // Hundredths first, so 59.999 carries into the minutes instead of reading 0:60.00; a huge time
    // saturates. Floor division without negating, which would overflow at the smallest value.
    const long long cs = sat_int<long long>(std::round(secs * 100.0));
    // 83.456 becomes 8346 hundredths, so m is 1 and rest 2346: "1:23.46". For -0.5 the remainder
    // is -50; borrowing a minute gives m = -1 and rest = 5950, "-1:59.50".
    long long m = cs / 6000, rest = cs % 6000;
    if (rest < 0) --m, rest += 6000;
    return QStringLiteral("%1:%2.%3")
        .arg(m)
        .arg(rest / 100, 2, 10, QChar('0'))
        .arg(rest % 100, 2, 10, QChar('0'));
}

QString fmt_secs(const QJsonValue& secs) {
    return fmt_secs(epoch_of(secs, true).value_or(0.0));
}

QString day_label(const QString& day) {
    const auto d = read_day(day);
    if (!d) return day;
    // 32400 seconds are the nine hours Korean time is ahead of UTC, so the day turns at 15:00 UTC
    // whatever the machine's own zone is.
    const QDateTime kst = text_now().toUTC().addSecs(32400);
    const QString today = kst.date().toString("yyyy-MM-dd"),
                  yesterday = kst.addSecs(-86400).date().toString("yyyy-MM-dd");
    QString out = month_day(*d);
    if (day == today) return out + QString::fromUtf8(" (오늘)");
    if (day == yesterday) return out + QString::fromUtf8(" (어제)");
    static const QString letters = QString::fromUtf8("월화수목금토일");
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the - 1: 2026-09-27 is a Sunday and
    // takes the last letter.
    return out + " (" + letters.mid(d->dayOfWeek() - 1, 1) + ")";
}

QString short_day(const QString& day) {
    const auto d = read_day(day);
    if (!d) return day;
    return QStringLiteral("%1/%2").arg(d->month()).arg(d->day());
}

}  // namespace dorzan
