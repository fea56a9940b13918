/*
 * Paints the frame's own widgets and turns clicks into the callbacks handed over at construction.
 * Setters and hover handlers store state and ask for a repaint, and the paint events work out the
 * look from that state. Changing a MenuRow through state() does not repaint it, so the caller
 * follows up with paint() or menu_fade(). PageArea and MainBody use no layouts: they place their
 * children by hand whenever they are resized.
 */
#include "shell/main_view_widgets.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/anim.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace dorzan {

// ---- menu row

MenuRow::MenuRow(QWidget* parent, const QString& key, const QString& label, std::function<void()> on_click)
    : QWidget(parent), key_(key), label_(label), on_click_(std::move(on_click)) {
    setObjectName("menu_" + key);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(30);
    setAttribute(Qt::WA_Hover);
    fade_ = new Stepper(this);
}

// A forced colour beats selection and hover, which lets a fade step show exactly the colour it
// mixed.
QString MenuRow::shown_bg() const {
    if (forced_) return *forced_;
    return (state_.on || hover_) ? HOV : PANEL;
}

void MenuRow::paint(std::optional<QString> bg) {
    forced_ = std::move(bg);
    update();
}

bool MenuRow::fading() const {
    return fade_->running();
}

// With the default 8 steps n is 9: i = 1 eases from 1/8, i = 8 reaches `to`, and i = 9 drops the
// forced colour so that state and hover decide again.
void MenuRow::menu_fade(const QString& from, const QString& to, int steps) {
    // Steps 1..n mix the colours; one more step 20 ms later paints the row normally.
    fade_->start(steps + 1, 20, 0, [this, from, to](int i, int n) {
        if (i < n)
            paint(hex_mix(from, to, ease(double(i) / (n - 1))));
        else
            paint();
    });
}

void MenuRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(shown_bg()));
    p.setPen(QColor(SILVER));
    p.setFont(FONT(10, true));
    // The text starts at x 17 and stops 30 px short of the right edge, exactly where the mark's
    // box begins, so a long label cannot run under the badge.
    p.drawText(QRect(3 + 14, 0, width() - 17 - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
    const QRect mark(width() - 8 - 22, (height() - 18) / 2, 22, 18);
    const RowMark m = this->mark();
    p.setPen(Qt::NoPen);
    if (m.kind == RowMark::Count) {
        p.setBrush(QColor(BADGE));
        p.drawEllipse(QRectF(mark.x() + 2, mark.y() + 0, 18, 18));
        p.setPen(Qt::white);
        p.setFont(FONT(7, true));
        p.drawText(QRectF(mark.x() + 2, mark.y(), 18, 18), Qt::AlignCenter, QString::number(m.shown));
    } else if (m.kind == RowMark::Dot) {
        p.setBrush(QColor(BLUE));
        p.drawEllipse(QRectF(mark.x() + 6, mark.y() + 5, 8, 8));
    }
}

void MenuRow::enterEvent(QEnterEvent*) {
    hover_ = true;
    // A plain paint() here would clear the fade's forced colour and make the row jump; the stored
    // hover flag is picked up by the fade's last step instead.
    if (!fading()) paint();
}

void MenuRow::leaveEvent(QEvent*) {
    hover_ = false;
    if (!fading()) paint();
}

void MenuRow::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && on_click_) on_click_();
}

// ---- logo

MainLogo::MainLogo(QWidget* parent, QPixmap badge, QPixmap badge_small, std::function<void()> go_home)
    : QWidget(parent),
      badge_(std::move(badge)),
      badge_small_(std::move(badge_small)),
      go_home_(std::move(go_home)) {
    setObjectName("logo");
    setFixedSize(72, 72);
    setCursor(Qt::PointingHandCursor);
}

// An empty argument leaves that flag as it was, so each mouse handler can change its own part
// without knowing the rest.
void MainLogo::logo_set(std::optional<bool> on, std::optional<bool> hover, std::optional<bool> down) {
    if (on) on_ = *on;
    if (hover) hover_ = *hover;
    if (down) down_ = *down;
    update();
}

void MainLogo::logo_on(bool on) {
    if (on != on_) logo_set(on, std::nullopt, std::nullopt);
}

void MainLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), QColor(PANEL));
    // Selection beats hover; PANEL means no tile, as the background is already filled with it.
    const QString bg = on_ ? HOV : hover_ ? T("#1a1f30") : PANEL;
    if (bg != PANEL) {
        QPainterPath path;
        path.addRoundedRect(QRectF(4, 4, 64, 64), 14, 14);
        p.fillPath(path, QColor(bg));
    }
    const QPixmap& pic = down_ ? badge_small_ : badge_;
    if (!pic.isNull()) {
        // Converts device pixels to logical ones for centring: a 96 px pixmap at ratio 2 counts as
        // 48 and is drawn from 12.
        const QSizeF s = QSizeF(pic.size()) / pic.devicePixelRatio();
        p.drawPixmap(QPointF(36 - s.width() / 2, 36 - s.height() / 2), pic);
    }
}

void MainLogo::enterEvent(QEnterEvent*) {
    logo_set(std::nullopt, true, std::nullopt);
}
void MainLogo::leaveEvent(QEvent*) {
    logo_set(std::nullopt, false, false);
}

void MainLogo::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) logo_set(std::nullopt, std::nullopt, true);
}

// Qt sends the release to the widget that took the press even when the pointer has moved off,
// hence the bounds check: letting go at x = 80 restores the large badge but does not go home. The
// callback runs last, after the logo's own state is settled.
void MainLogo::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    logo_set(std::nullopt, std::nullopt, false);
    const QPointF at = e->position();
    if (at.x() >= 0 && at.x() <= 72 && at.y() >= 0 && at.y() <= 72 && go_home_) go_home_();
}

// ---- state dot

StateDot::StateDot(QWidget* parent, int side, int inset, const QString& colour)
    : QWidget(parent), inset_(inset), colour_(colour) {
    setFixedSize(side, side);
}

void StateDot::set_colour(const QString& c) {
    colour_ = c;
    update();
}

void StateDot::paintEvent(QPaintEvent*) {
    paint_dot(this, colour_, QRectF(inset_, inset_, width() - 2 * inset_, height() - 2 * inset_));
}

// ---- page area and body

PageArea::PageArea(QWidget* parent) : QWidget(parent) {
    setObjectName("center");
    set_bg(this, MAIN_BG);
    renew_page();
}

// The area owns the returned page. Pointers to the previous page, or to widgets inside it, must
// not be kept, because it is deleted when control returns to the event loop.
QWidget* PageArea::renew_page() {
    if (page_) {
        // The old page may be handling the very click that switches pages: it goes once idle.
        page_->hide();
        page_->setParent(nullptr);
        page_->deleteLater();
    }
    page_ = new QWidget(this);
    page_->setObjectName("page");
    set_bg(page_, MAIN_BG);
    page_->setGeometry(rect());
    // A new child is stacked on top of its siblings, so without this the page would cover the
    // floating notice bar.
    page_->lower();
    // A child added to a parent that is already visible stays hidden until shown explicitly.
    page_->show();
    return page_;
}

// The callback comes after the page has its new geometry and may be left unset.
void PageArea::resizeEvent(QResizeEvent*) {
    if (page_) page_->setGeometry(rect());
    if (on_resize) on_resize();
}

MainBody::MainBody(QWidget* parent) : QWidget(parent) {
    set_bg(this, MAIN_BG);
}

void MainBody::resizeEvent(QResizeEvent*) {
    const int h = height();
    if (side) side->setGeometry(0, 0, 150, h);
    // The width is taken from the resting place center_x, not the current x, so a slide does not
    // change it: a body 820 wide gives 669. The max keeps a body narrower than center_x from
    // yielding a negative width.
    if (line) line->setGeometry(150, 0, 1, h);
    // The page area keeps its x, which the slide-in moves.
    if (center) center->setGeometry(center->x(), 0, std::max(0, width() - center_x), h);
}

}  // namespace dorzan
