#pragma once
// Easing, colour blending and the one step runner that every fade, slide and ripple uses.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace dorzan {

// t clamped to 0..1, then 1 - (1 - t)^3.
double ease(double t);
// a moved toward b by t, "#rrggbb" in lower case (halves to even); b when either does not read.
QString hex_mix(const QString& a, const QString& b, double t);

// Tests switch animations to instant: every step then runs at once, in order.
void set_anim_instant(bool on);
bool anim_instant();

// Runs numbered steps on a timer it owns. Parent it to the widget it animates: when the widget
// goes, the steps go with it, so no step ever touches a destroyed widget.
class Stepper : public QObject {
    Q_OBJECT
public:
    explicit Stepper(QObject* owner);
    // step(i) for i = 1..steps; the first after `first` ms (0 runs it at once), the rest `gap` ms apart.
    // A running sequence is cancelled first.
    void start(int steps, int gap, int first, std::function<void(int i, int steps)> step);
    void stop();
    bool running() const { return running_; }

private:
    void fire();
    QTimer timer_;
    std::function<void(int, int)> step_;
    int i_ = 0, steps_ = 0, gap_ = 0;
    bool running_ = false;
    unsigned run_ = 0;  // sequence number, so a step that restarts the runner ends the old loop
};

// Calls fn after ms on the main loop unless ctx is gone first (after 0 ms when animations are instant).
void after(QObject* ctx, int ms, std::function<void()> fn);

}  // namespace dorzan
