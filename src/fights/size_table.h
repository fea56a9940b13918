#pragma once
// A player's clears per boss and party size as a grid: the own view with counts, best and accepted
// times, the public view (profiles) with counts and accepted times only.
#include <QJsonObject>
#include <QString>

class QWidget;

namespace dorzan {

// Lays the table out in parent's own grid from row 0 and gives the grid row of its footnote.
int size_table(QWidget* parent, const QJsonObject& summary, const QString& bg, bool mine);

// The text of one party-size cell, for the table and its tests.
struct SizeCell {
    QString count;         // "3회", "3", "—"
    QString count_colour;  // SILVER or FAINT
    QString time;          // the best (own view) or accepted time; empty for none
    QString time_colour;   // GOLD or DIM
    QString accepted;      // own view: "인정 …" under a different best; empty otherwise
};
SizeCell size_cell(const QJsonObject& size, bool mine);
// A time as the table shows it: a number as fmt_secs gives it, a text as it came.
QString size_time(const QJsonValue& v);

}  // namespace dorzan
