#pragma once
// Hover tooltips drawn in the kit's colours.
#include <QString>

class QWidget;

namespace dorzan {

// Shows text beside the pointer while it is over widget; the widget's own handlers stay.
void hover_tip(QWidget* widget, const QString& text);
// The full nickname (server prefix included) as a tooltip.
void nick_tip(QWidget* widget, const QString& nick);

}  // namespace dorzan
