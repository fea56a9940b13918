#pragma once
// The layout kit every page and window builds with: rows and columns, rules, the left-aligned
// label and widths counted in characters.
#include <QString>

#include "ui/theme.h"

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace dorzan {

// A column or row layout on w with margins left, top, right, bottom and the spacing; none unless given.
QVBoxLayout* vcol(QWidget* w, int l = 0, int t = 0, int r = 0, int b = 0, int spacing = 0);
QHBoxLayout* hrow(QWidget* w, int l = 0, int t = 0, int r = 0, int b = 0, int spacing = 0);
// Without margins, only the spacing.
QHBoxLayout* bare_row(QWidget* w, int spacing = 0);
QVBoxLayout* bare_col(QWidget* w, int spacing = 0);
// w's own column layout, or a new one without margins and with that spacing (-1: the style's).
QVBoxLayout* column_of(QWidget* w, int spacing = 0);
// A row layout added inside into, after nothing; its margins and spacing as for hrow.
QHBoxLayout* inner_row(QBoxLayout* into, int l = 0, int t = 0, int r = 0, int b = 0, int spacing = 0);

// A widget laid out as a row without margins; row_of gives back its layout.
QWidget* row_widget(QWidget* parent, int spacing = 6);
QHBoxLayout* row_of(QWidget* row);
// A row widget added to into.
QWidget* row_in(QWidget* parent, QBoxLayout* into, int spacing = 6);

// A one-pixel rule down a row (hline, in widgets.h, is the rule across a column).
QFrame* vline(QWidget* parent, const QString& colour = LINE);

// A label set left and centred in its height.
QLabel* left_label(QWidget* parent, const QString& text, const QString& fg, int size, bool bold = false);

// Fixes w's width at n characters: the width of "0" in its font, n times, and 4 pixels.
void width_chars(QWidget* w, int n);

}  // namespace dorzan
