#pragma once
// Nickname and time texts: pure functions of their input and the (injectable) clock.
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace dorzan {

// The game's servers by two-letter code, in order.
const std::vector<std::pair<QString, QString>>& server_names();

QString world_of(const QString& nick);
QString bare(const QString& nick);
QString show_nick(const QString& nick);
QString full_nick(const QString& typed, const QString& like);

// The clock every text below reads; tests replace it (nullptr restores the system clock).
QDateTime text_now();
void set_text_clock(std::function<QDateTime()> clock);

// IsoTime: ISO 8601 text; without an offset it counts as UTC.
std::optional<QDateTime> to_local(const QString& iso);
QString clock(const QString& iso);
QString ymd(const QDateTime& local);
QString since_text(const QString& iso);
QString when_short(const QString& iso);
QString seen_text(const QString& iso);
QString left_text(const QString& iso);

// EpochTime: seconds since the epoch as a number or numeric text.
QString ago(const QJsonValue& stamp);
QString when_text(const QJsonValue& stamp);
QString fmt_secs(const QJsonValue& secs);
QString fmt_secs(double secs);

// Day texts ("2026-09-27"), counted in Korean time.
QString day_label(const QString& day);
QString short_day(const QString& day);

}  // namespace dorzan
