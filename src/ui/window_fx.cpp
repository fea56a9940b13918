/*
 * Animates opacity and position of secondary windows with Stepper objects, each a child of the
 * window it drives. fade_in lowers a visible window by dy and brings it back, and Shade lays a
 * black window over another that lets input through while it darkens.
 */
#include "ui/window_fx.h"

#include <QLayout>
#include <QPointer>
#include <cmath>

#include "platform/platform.h"
#include "ui/anim.h"
#include "ui/platform_services.h"
#include "ui/widgets.h"

namespace dorzan {

void fade_in(QWidget* win, int dy, int steps, int gap) {
    if (!win) return;
    if (win->layout()) win->layout()->activate();
    // A hidden window or no steps means no movement, only full opacity.
    if (!win->isVisible() || steps <= 0) {
        if (win->isWindow() && platform().has_compositor()) win->setWindowOpacity(1.0);
        return;
    }
    const bool alpha = platform().has_compositor();
    const QPoint at = win->pos();
    if (alpha) win->setWindowOpacity(0.0);
    // Starts dy px low; at an eased value of 0.5 a dy of 8 leaves 4 px to rise.
    win->move(at.x(), at.y() + dy);
    auto* runner = new Stepper(win);
    QPointer<QWidget> w(win);
    runner->start(steps, gap, gap, [w, runner, at, dy, alpha](int i, int n) {
        if (!w) return;
        const double e = ease(double(i) / n);
        if (alpha) w->setWindowOpacity(e);
        w->move(at.x(), static_cast<int>(std::lround(at.y() + dy * (1 - e))));
        // The stepper is still inside this callback, so it is deleted later.
        if (i >= n) runner->deleteLater();
    });
}

Shade::Shade(QWidget* top, double dark)
    : QWidget(top, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                       Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    set_bg(this, "#000000");
    if (top) setGeometry(QRect(top->mapToGlobal(QPoint(0, 0)), top->size()));
    // Transparent before show(), so no solid black frame appears.
    setWindowOpacity(0.0);
    show();
    set_owner(this, top);
    auto* runner = new Stepper(this);
    QPointer<Shade> self(this);
    // The first step 10 ms after creation, the rest 16 ms apart.
    runner->start(6, 16, 10, [self, dark](int i, int n) {
        if (self) self->setWindowOpacity(dark * ease(double(i) / n));
    });
}

Shade* Shade::over(QWidget* top, double dark) {
    if (!top || !platform().has_compositor()) return nullptr;
    return new Shade(top->window(), dark);
}

}  // namespace dorzan
