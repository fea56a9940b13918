#pragma once
// Cutting a text to what a row or window shows.
#include <QString>

namespace dorzan {

// A text of more than n code points: its first n - 1 and "…"; else the text itself.
QString cut_with_dots(const QString& text, int n);

}  // namespace dorzan
