/*
 * Draws a push button and turns mouse input into a command. Changes of hover or strength first
 * keep the colour on screen in fill_now_, then flip the flag and let the fade stepper blend toward
 * target_fill(); after the last step fill_now_ is empty and the target shows directly. A press
 * adds a ripple, which a separate timer ages until it is dropped, and the release runs the command
 * if it lands within the widget.
 */
#include "ui/btn.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "ui/anim.h"
#include "ui/widgets.h"

namespace dorzan {

Btn::Btn(QWidget* parent, const QString& text, std::function<void()> command, bool strong, int size, int width,
         int height, const QString& bg, const QString& fg, int pad, const QString& color)
    : QWidget(parent),
      text_(text),
      command_(std::move(command)),
      strong_(strong),
      fg_(fg.isEmpty() ? SILVER : fg),
      color_(color),
      h_(height),
      fade_(new Stepper(this)) {
    setFont(FONT(size));
    // Measured with font(), so setFont() has to come first.
    w_ = width > 0 ? width : QFontMetrics(font()).horizontalAdvance(text_) + 2 * pad;
    set_bg(this, bg);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, false);
    ripple_timer_.setSingleShot(true);
    connect(&ripple_timer_, &QTimer::timeout, this, &Btn::ripple_step);
    resize_body();
}

// The extra 8 px hold the badge, a disc of radius 8 centred at (w_ - 1, 8) that reaches w_ + 7.
// click() accepts releases over the same area.
void Btn::resize_body() { setFixedSize(w_ + 8, h_ + 8); }

QString Btn::target_fill() const {
    // A fixed colour wins over the strong look; hovering only lightens it by 12 percent toward
    // white.
    if (!color_.isEmpty()) return hover_ ? hex_mix(color_, "#ffffff", 0.12) : color_;
    if (strong_) return hover_ ? BTN_ON_HOVER : BTN_ON;
    return hover_ ? T("#343a54") : BTN;
}

QString Btn::shown_fill() const { return fill_now_ ? *fill_now_ : target_fill(); }

QString Btn::caption_colour() const {
    // The accent caption applies only while fg_ is SILVER, so a caption colour chosen by the
    // caller is kept.
    if (strong_ && BTN_ON_FG && color_.isEmpty() && fg_ == SILVER) return *BTN_ON_FG;
    return fg_;
}

void Btn::fade_to(const QString& target, int steps) {
    fade_->stop();
    const QString start = fill_now_ ? *fill_now_ : target;
    QPointer<Btn> self(this);
    // The first step runs at once: with 6 steps it lands at ease(1/6), about 0.42 of the way.
    // start is captured by value, so each step blends from the same colour and not from the
    // previous mix.
    fade_->start(steps, 18, 0, [self, start, target](int i, int n) {
        if (!self) return;
        self->fill_now_ = hex_mix(start, target, ease(double(i) / n));
        if (i >= n) self->fill_now_.reset();
        self->update();
    });
}

void Btn::set_hover(bool on) {
    // Read before hover_ changes, because without a fade shown_fill() falls back to target_fill(),
    // which depends on that flag.
    const QString kept = shown_fill();
    hover_ = on;
    if (!on) pressed_ = false;
    fill_now_ = kept;
    fade_to(target_fill());
}

void Btn::set_strong(bool on) {
    if (on == strong_) return;
    const QString kept = shown_fill();
    strong_ = on;
    fill_now_ = kept;
    fade_to(target_fill());
}

void Btn::set_badge(int n) {
    badge_ = n;
    update();
}

void Btn::set_fg(const QString& colour) {
    if (colour == fg_) return;
    fg_ = colour;
    update();
}

void Btn::set_text(const QString& text) {
    text_ = text;
    // The button grows for a longer caption but does not shrink for a shorter one.
    const int want = QFontMetrics(font()).horizontalAdvance(text_) + 28;
    if (want > w_) {
        w_ = want;
        resize_body();
    }
    update();
}

void Btn::enterEvent(QEnterEvent*) { set_hover(true); }
void Btn::leaveEvent(QEvent*) { set_hover(false); }

void Btn::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    press(e->position().x(), e->position().y());
}

void Btn::mouseMoveEvent(QMouseEvent* e) {
    // While the button is held the pointer still crosses the edge; treat that as leave and enter.
    if (!(e->buttons() & Qt::LeftButton)) return;
    const bool inside = rect().contains(e->position().toPoint());
    if (inside != hover_) set_hover(inside);
}

void Btn::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    click(e->position().x(), e->position().y());
}

void Btn::press(double x, double y) {
    pressed_ = true;
    ripples_.push_back({x, y, 0});
    // A press during a running ripple joins its ticks; restarting the timer would delay the older
    // ripple.
    if (!ripple_timer_.isActive()) ripple_timer_.start(anim_instant() ? 0 : 16);
    update();
}

void Btn::ripple_step() {
    for (auto& r : ripples_) ++r.step;
    // Step 14 is the last one painted. Its colour has then fully blended into the body, so
    // dropping the ripple leaves no visible jump.
    ripples_.erase(std::remove_if(ripples_.begin(), ripples_.end(), [](const Ripple& r) { return r.step > RIPPLE_STEPS; }),
                   ripples_.end());
    update();
    if (!ripples_.empty()) ripple_timer_.start(anim_instant() ? 0 : 30);
}

void Btn::click(double x, double y) {
    pressed_ = false;
    update();
    if (x >= 0 && x <= w_ + 8 && y >= 0 && y <= h_ + 8 && command_) {
        auto cmd = command_;  // the command may destroy this button
        cmd();
    }
}

void Btn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int d = pressed_ ? 1 : 0;
    const QString shown = shown_fill();
    const QPainterPath body = round_rect(p, 1 + d, 6 + d, w_ - d, h_ + 5 - d, 7, shown);
    if (!ripples_.empty()) {
        // Ripples stay inside the rounded body.
        p.save();
        p.setClipPath(body);
        p.setPen(Qt::NoPen);
        const QString light = hex_mix(shown, "#ffffff", 0.22);
        const double big = 1.3 * std::max(w_, h_);
        for (const Ripple& r : ripples_) {
            // For a body 100 px wide and 28 high, step 7 gives t = 0.5 and ease 0.875, so the
            // radius is 4 + 130 * 0.875 = 117.75, with the colour halfway back to the body's.
            const double t = double(r.step) / RIPPLE_STEPS;
            const double rad = 4 + big * ease(t);
            p.setBrush(QColor(hex_mix(light, shown, t)));
            p.drawEllipse(QPointF(r.x, r.y), rad, rad);
        }
        p.restore();
    }
    p.setPen(QColor(caption_colour()));
    p.setFont(font());
    const QRectF cap(0, 6 + d / 2.0, w_, h_);
    p.drawText(cap, Qt::AlignCenter, text_);
    if (badge_ != 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(BADGE));
        p.drawEllipse(QPointF(w_ - 1, 8), 8, 8);
        p.setPen(QColor("#ffffff"));
        p.setFont(FONT(7, true));
        p.drawText(QRectF(w_ - 9, 0, 16, 16), Qt::AlignCenter, QString::number(std::min(badge_, 99)));
    }
}

}  // namespace dorzan
