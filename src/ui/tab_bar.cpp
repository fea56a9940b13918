/*
 * Draws a row of text tabs and an underline that slides to the current one. Tab positions are not
 * stored: spots() measures them from the texts, font and badges on demand, and painting, hit
 * testing and the underline build on it, so they stay in step when a text or badge changes. A
 * click goes through key_at to pick, which starts the slide, and then to the callback. line_x_
 * holds where the underline is at the moment, which lets a new slide begin midway.
 */
#include "ui/tab_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "ui/anim.h"
#include "ui/widgets.h"

namespace dorzan {

TabBar::TabBar(QWidget* parent, Items items, const QString& current, std::function<void(const QString&)> on_pick,
               std::optional<QString> start, const QString& bg, int size, QMap<QString, int> badges)
    : QWidget(parent),
      items_(std::move(items)),
      current_(current),
      on_pick_(std::move(on_pick)),
      badges_(std::move(badges)),
      slider_(new Stepper(this)) {
    // The font comes before total() and place_of(), which measure the texts with it.
    setFont(FONT(size));
    set_bg(this, bg);
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // show.
    setMouseTracking(true);
    setFixedSize(total(), H);
    const bool start_known = start && std::any_of(items_.begin(), items_.end(), [&](const auto& it) {
                                 return it.first == *start;
                             });
    line_x_ = place_of(start_known ? *start : current_);
    update();
    // The slide is put off, and its target is looked up when it runs, so a pick made in between is
    // honoured. The QPointer covers a bar destroyed in the meantime.
    if (start && *start != current_) {
        QPointer<TabBar> self(this);
        after(this, 30, [self] {
            if (self) self->slide(self->place_of(self->current_));
        });
    }
}

QList<TabBar::Span> TabBar::spots() const {
    QList<Span> out;
    const QFontMetrics fm(font());
    double x = 2;
    for (const auto& [key, text] : items_) {
        // A text 40 wide takes 40 + 28 = 68, or 84 with a badge; a badge of 0 counts as none.
        const double w = fm.horizontalAdvance(text) + 28 + (badges_.value(key) ? 16 : 0);
        out.append({x, w});
        x += w;
    }
    return out;
}

int TabBar::total() const {
    double sum = 0;
    for (const Span& s : spots()) sum += s.width;
    return static_cast<int>(sum) + 4;
}

TabBar::Span TabBar::spot(const QString& key) const {
    const QList<Span> s = spots();
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].first == key) return s[i];
    return {};
}

TabBar::Span TabBar::place_of(const QString& key) const {
    const QList<Span> s = spots();
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].first == key) return {s[i].x + 8, s[i].width - 16};
    return {};
}

// An edge shared by two tabs belongs to the right one; the margins at both ends belong to none.
std::optional<QString> TabBar::key_at(double x) const {
    const QList<Span> s = spots();
    for (int i = 0; i < items_.size(); ++i)
        if (x >= s[i].x && x < s[i].x + s[i].width) return items_[i].first;
    return std::nullopt;
}

void TabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QList<Span> s = spots();
    const QFontMetricsF fm(font());
    for (int i = 0; i < items_.size(); ++i) {
        const auto& [key, text] = items_[i];
        const int badge = badges_.value(key);
        QString colour = DIM;
        if (key == current_)
            colour = SILVER;
        else if (hover_key_ && *hover_key_ == key)
            colour = T("#aab2cc");
        // The text moves left by half of the 16 a badge adds. For a tab at 2 of width 84 with a
        // text 40 wide, cx is 2 + 42 - 8 = 36, the text ends at 56 and the badge circle spans 60
        // to 76.
        const double cx = s[i].x + s[i].width / 2 - (badge ? 8 : 0);
        const double tw = fm.horizontalAdvance(text);
        // Set again for each tab, because drawing a badge leaves its small font in the painter.
        p.setFont(font());
        p.setPen(QColor(colour));
        p.drawText(QRectF(cx - tw / 2 - 1, H / 2.0 - 1 - fm.height() / 2, tw + 2, fm.height()), Qt::AlignCenter, text);
        if (badge) {
            const QPointF c(cx + tw / 2 + 12, H / 2.0 - 4);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(BADGE));
            p.drawEllipse(c, 8, 8);
            p.setPen(QColor("#ffffff"));
            p.setFont(FONT(7, true));
            p.drawText(QRectF(c.x() - 8, c.y() - 8, 16, 16), Qt::AlignCenter, QString::number(std::min(badge, 99)));
        }
    }
    if (line_x_ && line_x_->width != 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(BLUE));
        p.drawRect(QRectF(line_x_->x, H - 2, line_x_->width, 2));
    }
}

void TabBar::slide(Span target, int steps) {
    slider_->stop();
    // Starting from the drawn position keeps an interrupted slide from jumping. Both ends are
    // captured by value, so writing line_x_ at each step doesn't disturb the interpolation.
    const Span from = line_x_ ? *line_x_ : target;
    QPointer<TabBar> self(this);
    slider_->start(steps, 18, 0, [self, from, target](int i, int n) {
        if (!self) return;
        const double e = ease(double(i) / n);
        self->line_x_ = Span{from.x + (target.x - from.x) * e, from.width + (target.width - from.width) * e};
        self->update();
    });
}

void TabBar::pick(const QString& key) {
    if (key == current_) return;
    current_ = key;
    slide(place_of(key));
}

void TabBar::set_text(const QString& key, const QString& text) {
    for (auto& it : items_)
        if (it.first == key) it.second = text;
    relayout();
}

void TabBar::set_badge(const QString& key, int n) {
    badges_[key] = n;
    relayout();
}

// New widths move the tabs, so a running slide is aimed at the new place; at rest the underline
// jumps there without animation.
void TabBar::relayout() {
    setFixedSize(total(), H);
    if (slider_->running()) {
        slide(place_of(current_));
    } else {
        line_x_ = place_of(current_);
        update();
    }
}

void TabBar::set_hover(std::optional<QString> key) {
    if (key == hover_key_) return;
    hover_key_ = std::move(key);
    update();
}

void TabBar::mouseMoveEvent(QMouseEvent* e) { set_hover(key_at(e->position().x())); }
void TabBar::leaveEvent(QEvent*) { set_hover(std::nullopt); }

void TabBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) click(e->position().x());
}

void TabBar::click(double x) {
    const std::optional<QString> key = key_at(x);
    if (!key) return;
    // current_ is updated before the callback runs. The callback is also called for a click on the
    // tab that is already current, where pick does nothing.
    pick(*key);
    if (on_pick_) {
        auto cb = on_pick_;  // the callback may rebuild the page and this bar with it
        cb(*key);
    }
}

}  // namespace dorzan
