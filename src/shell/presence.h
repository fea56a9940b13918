#pragma once
// Presence marks beside nicknames, the phone tag, and the relative text of epoch times.
#include <QImage>
#include <QJsonValue>
#include <QString>
#include <optional>

class QWidget;

namespace dorzan {

// The 12 x 17 phone picture, drawn once per run.
const QImage& phone_pic();

// The phone picture when online through the phone application only, else an 8-px dot.
QWidget* presence_mark(QWidget* parent, const QString& bg, bool online, bool mob = false);
// The "모바일" pill.
QWidget* mobile_pill(QWidget* parent);

// "방금", then minutes, hours or days ago; "—" for a time that cannot be read as a number.
// `now` defaults to the current time (epoch seconds).
QString ago_text(const QJsonValue& when, std::optional<double> now = std::nullopt);

}  // namespace dorzan
