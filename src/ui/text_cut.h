#pragma once
// Cutting a text to what a row or window shows.
#include <QString>

namespace dorzan {

// Counts and cuts by code points, not UTF-16 units: a character outside the basic plane is one.
int code_points(const QString& s);
// The first n code points (none for n below 1).
QString cut_code_points(const QString& s, int n);
// A text of more than n code points: its first n - 1 and "…"; else the text itself.
QString cut_with_dots(const QString& text, int n);

}  // namespace dorzan
