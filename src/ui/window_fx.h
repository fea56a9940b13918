#pragma once
// How secondary windows appear: the rising fade-in and the dimming shade behind modal boxes.
// Opacity needs a compositor; without one the fade only moves the window and no shade is made.
#include <QWidget>

namespace dorzan {

// Makes a shown top-level window rise dy px into place while it turns opaque: steps of gap ms.
void fade_in(QWidget* win, int dy = 8, int steps = 8, int gap = 16);

// A black veil over the top window's client area, rising to `dark` in 6 steps.
class Shade : public QWidget {
    Q_OBJECT
public:
    Shade(QWidget* top, double dark = 0.38);
    // The shade over top, or nothing when there is no top or no compositor to make it see-through.
    static Shade* over(QWidget* top, double dark = 0.38);
};

}  // namespace dorzan
