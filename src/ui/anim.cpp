/*
 * Blends hex colours, eases progress and drives numbered animation steps from a single-shot timer.
 * start() cancels the old run, records the new one and hands over to fire(), which calls the step
 * and re-arms the timer until the last number. A process-wide instant flag removes the waits:
 * start() then loops through the steps before it returns, and after() posts with 0 ms.
 */
#include "ui/anim.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace dorzan {

namespace {
bool g_instant = false;

bool read_hex(const QString& c, int rgb[3]) {
    const QString s = c.startsWith('#') ? c.mid(1) : c;
    if (s.size() != 6) return false;
    for (QChar ch : s)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) return false;
    for (int i = 0; i < 3; ++i) rgb[i] = s.mid(i * 2, 2).toInt(nullptr, 16);
    return true;
}
}  // namespace

double ease(double t) {
    t = std::clamp(t, 0.0, 1.0);
    const double u = 1.0 - t;
    return 1.0 - u * u * u;
}

QString hex_mix(const QString& a, const QString& b, double t) {
    int x[3], y[3];
    if (!read_hex(a, x) || !read_hex(b, y)) return "#" + (b.startsWith('#') ? b.mid(1) : b);
    QString out = "#";
    for (int i = 0; i < 3; ++i) {
        // From 00 to ff at t = 0.5 this gives 127.5, which rounds to 128, written 80.
        const int v = static_cast<int>(std::nearbyint(x[i] + (y[i] - x[i]) * t));
        out += QString::number(std::clamp(v, 0, 255), 16).rightJustified(2, '0');
    }
    return out;
}

void set_anim_instant(bool on) { g_instant = on; }
bool anim_instant() { return g_instant; }

Stepper::Stepper(QObject* owner) : QObject(owner) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Stepper::fire);
}

void Stepper::start(int steps, int gap, int first, std::function<void(int, int)> step) {
    stop();
    if (steps <= 0) return;
    step_ = std::move(step);
    steps_ = steps;
    gap_ = gap;
    i_ = 0;
    running_ = true;
    ++run_;
    if (g_instant) {
        // A step may call start() itself; the nested call runs its own loop and changes run_,
        // which ends this one.
        const unsigned run = run_;
        while (running_ && run_ == run) fire();
        return;
    }
    if (first <= 0)
        fire();
    else
        timer_.start(first);
}

void Stepper::stop() {
    timer_.stop();
    running_ = false;
}

void Stepper::fire() {
    if (!running_) return;
    const unsigned run = run_;
    ++i_;
    const int i = i_;
    // Cleared before the last step runs, so that step already sees running() as false.
    if (i >= steps_) running_ = false;
    auto fn = step_;  // the step may restart this runner
    if (fn) fn(i, steps_);
    // A step that called start() or stop() has already settled the timer, so it must not be armed
    // again here.
    if (run_ != run || !running_) return;
    if (!g_instant) timer_.start(gap_);
}

void after(QObject* ctx, int ms, std::function<void()> fn) {
    if (!ctx) return;
    QTimer::singleShot(g_instant ? 0 : ms, ctx, std::move(fn));
}

}  // namespace dorzan
