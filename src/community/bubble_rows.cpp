/*
 * Measures and paints speech bubbles and centred notices as rows of a list view. layout() wraps
 * the text, stores its size and returns the row's full height; paint() only reads those stored
 * values, so layout() has to run first. Both use the same gaps, and a change to one must be
 * repeated in the other or the drawing leaves its row.
 */
#include "community/bubble_rows.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/fonts.h"
#include "ui/theme.h"

namespace dorzan {

namespace {
constexpr int SIDE = 12, PAD_X = 10, PAD_Y = 5, TIME_GAP = 6, NAME_GAP = 2;

// Returns the widest line and the summed line heights, both rounded up so that the callers' int()
// casts cut nothing off.
QSizeF wrap_text(QTextLayout& l, const QString& text, const QFont& f, int width) {
    l.clearLayout();
    l.setText(text);
    l.setFont(f);
    QTextOption o;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    l.setTextOption(o);
    l.beginLayout();
    double y = 0, w = 0;
    for (;;) {
        QTextLine line = l.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        w = std::max(w, line.naturalTextWidth());
    }
    l.endLayout();
    return {std::ceil(w), std::ceil(y)};
}
}  // namespace

// An own bubble drops the sender here, so layout() and paint() need only test who_ for being
// empty.
BubbleRow::BubbleRow(QString text, bool mine, QString time, QString who, int wrap, int below)
    : text_(std::move(text)),
      time_(std::move(time)),
      who_(mine ? QString() : std::move(who)),
      mine_(mine),
      wrap_(wrap),
      below_(below) {}

int BubbleRow::layout(int) {
    size_ = wrap_text(layout_, text_, FONT(9), wrap_);
    name_h_ = who_.isEmpty() ? 0 : QFontMetrics(FONT(8, true)).height() + NAME_GAP;
    return 4 + name_h_ + int(size_.height()) + 2 * PAD_Y + below_;
}

void BubbleRow::paint(QPainter& p, int width) const {
    p.setRenderHint(QPainter::Antialiasing);
    int y = 4;
    if (!who_.isEmpty()) {
        p.setFont(FONT(8, true));
        p.setPen(QColor(DIM));
        p.drawText(QPointF(SIDE, y + QFontMetrics(p.font()).ascent()), who_);
        y += name_h_;
    }
    const QSizeF body(size_.width() + 2 * PAD_X, size_.height() + 2 * PAD_Y);
    const double bx = mine_ ? width - SIDE - body.width() : SIDE;
    const QRectF bubble(bx, y, body.width(), body.height());
    QPainterPath path;
    path.addRoundedRect(bubble, 8, 8);
    p.fillPath(path, QColor(mine_ ? BTN_ON : BTN));
    // On the strong fill the text takes a strong button's text colour, which light themes need.
    p.setPen(QColor(mine_ && BTN_ON_FG ? *BTN_ON_FG : SILVER));
    layout_.draw(&p, QPointF(bx + PAD_X, y + PAD_Y));
    if (time_.isEmpty()) return;
    p.setFont(FONT(7));
    p.setPen(QColor(FAINT));
    const QFontMetrics fm(p.font());
    const int tw = fm.horizontalAdvance(time_);
    const double tx = mine_ ? bubble.left() - TIME_GAP - tw : bubble.right() + TIME_GAP;
    // drawText takes a baseline; raising it by the descent keeps the letters' tails above the
    // bubble's bottom edge.
    p.drawText(QPointF(tx, bubble.bottom() - fm.descent()), time_);
}

NoticeRow::NoticeRow(QString text, int wrap) : text_(std::move(text)), wrap_(wrap) {}

int NoticeRow::layout(int width) {
    // With wrap_ 320, a view 300 wide wraps at 276 and one 50 wide at the floor of 40.
    size_ = wrap_text(layout_, text_, FONT(8), std::max(40, std::min(wrap_, width - 2 * SIDE)));
    return 4 + int(size_.height()) + 4;
}

void NoticeRow::paint(QPainter& p, int width) const {
    p.setPen(QColor(FAINT));
    layout_.draw(&p, QPointF((width - size_.width()) / 2.0, 4));
}

// A null row or another row type gives an empty text.
QString row_text(const ViewRow* row) {
    if (auto* b = dynamic_cast<const BubbleRow*>(row)) return b->text();
    if (auto* n = dynamic_cast<const NoticeRow*>(row)) return n->text();
    return {};
}
bool row_mine(const ViewRow* row) {
    auto* b = dynamic_cast<const BubbleRow*>(row);
    return b && b->mine();
}
bool row_notice(const ViewRow* row) {
    return dynamic_cast<const NoticeRow*>(row) != nullptr;
}

}  // namespace dorzan
