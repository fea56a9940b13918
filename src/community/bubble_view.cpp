/*
 * Keeps a chat log in one scrolling widget and paints the rows that meet the viewport. An added
 * row is measured, placed at the running total_ and scrolled into view; inside a batch it is only
 * stored, and end_batch() measures and places everything in one pass. Outside a batch rows_ and
 * tops_ must match index by index, because painting searches tops_ to find its first row. offset_
 * counts the content pixels hidden above the view.
 */
#include "community/bubble_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QWheelEvent>
#include <algorithm>

#include "ui/fonts.h"
#include "ui/theme.h"

namespace dorzan {

// width_at is the view's width at the last layout, and -1 until the first one; that is how
// relayout_all() recognises rows queued in a batch.
struct BubbleView::Row {
    QString text, time, who;
    bool mine = false, notice = false;
    QTextLayout layout;
    QSizeF text_size;
    int height = 0;
    int width_at = -1;
};

namespace {
constexpr int SIDE = 12, PAD_X = 10, PAD_Y = 5, TIME_GAP = 6, NAME_GAP = 2;

// Returns the widest line actually used, not the wrap width, so a short text gets a narrow bubble.
QSizeF wrap_text(QTextLayout& l, const QString& text, const QFont& f, int width) {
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

BubbleView::BubbleView(QWidget* parent, BubbleStyle style) : QWidget(parent), style_(style) {
    // Promises Qt that paintEvent() covers the whole widget, so the background fill there must
    // stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(40);
}

// Defined here because destroying rows_ needs the complete Row, which the header only declares.
BubbleView::~BubbleView() = default;

void BubbleView::lay(Row& r) {
    ++layouts_;
    r.width_at = width();
    if (r.notice) {
        const int w = std::max(40, std::min(style_.notice_wrap, width() - 2 * SIDE));
        r.text_size = wrap_text(r.layout, r.text, FONT(8), w);
        r.height = 4 + int(r.text_size.height()) + 4;
        return;
    }
    r.text_size = wrap_text(r.layout, r.text, FONT(9), style_.wrap);
    const int name_h = r.who.isEmpty() ? 0 : QFontMetrics(FONT(8, true)).height() + NAME_GAP;
    r.height = 4 + name_h + int(r.text_size.height()) + 2 * PAD_Y + style_.below;
}

// Tops are rebuilt for all rows even if few are measured again, since one notice changing height
// moves everything below it.
void BubbleView::relayout_all() {
    tops_.resize(rows_.size());
    int y = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        Row& r = *rows_[i];
        // Bubbles wrap at a fixed width: only notices follow the view's width.
        if (r.width_at < 0 || (r.notice && r.width_at != width())) lay(r);
        tops_[i] = y;
        y += r.height;
    }
    total_ = y;
    laid_width_ = width();
}

int BubbleView::content_height() const {
    return total_;
}

void BubbleView::add_bubble(const QString& text, bool mine, const QString& time, const QString& who) {
    auto r = std::make_unique<Row>();
    r->text = text;
    r->mine = mine;
    r->time = time;
    r->who = mine ? QString() : who;
    rows_.push_back(std::move(r));
    // From here until end_batch(), tops_ and total_ lag behind rows_.
    if (batch_) return;
    lay(*rows_.back());
    // The old total is the new row's top: at total_ 100 a row 33 high starts at 100 and leaves
    // 133.
    tops_.push_back(total_);
    total_ += rows_.back()->height;
    to_end();
}

void BubbleView::add_notice(const QString& text) {
    auto r = std::make_unique<Row>();
    r->text = text;
    r->notice = true;
    rows_.push_back(std::move(r));
    if (batch_) return;
    lay(*rows_.back());
    tops_.push_back(total_);
    total_ += rows_.back()->height;
    to_end();
}

void BubbleView::begin_batch() {
    batch_ = true;
}

void BubbleView::end_batch() {
    batch_ = false;
    relayout_all();
    to_end();
}

void BubbleView::to_end() {
    // Content shorter than the view gives 0, not a negative offset.
    offset_ = std::max(0, total_ - height());
    update();
}

void BubbleView::clamp() {
    offset_ = std::clamp(offset_, 0, std::max(0, total_ - height()));
}

QString BubbleView::text_at(int i) const {
    return i >= 0 && i < rows() ? rows_[size_t(i)]->text : QString();
}
bool BubbleView::mine_at(int i) const {
    return i >= 0 && i < rows() && rows_[size_t(i)]->mine;
}
bool BubbleView::notice_at(int i) const {
    return i >= 0 && i < rows() && rows_[size_t(i)]->notice;
}

void BubbleView::resizeEvent(QResizeEvent*) {
    if (batch_) return;
    // Read before relayout_all() can change total_. The 2 pixels of slack count a view almost at
    // the end as being there.
    const bool at_end = offset_ >= total_ - height() - 2;
    if (laid_width_ != width()) relayout_all();
    if (at_end)
        to_end();
    else
        clamp();
}

void BubbleView::wheelEvent(QWheelEvent* e) {
    carry_ += e->angleDelta().y();
    // Fine wheels and touchpads send parts of a notch, which is 120 units. Three deltas of 50 make
    // one notch and leave 30 in carry_; division truncates toward zero, so both directions behave
    // alike.
    const int notches = carry_ / 120;
    if (notches == 0) return;
    carry_ -= notches * 120;
    // One notch scrolls three tenths of the view: 120 pixels at a height of 400.
    offset_ -= notches * height() * 3 / 10;
    clamp();
    update();
}

void BubbleView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(MAIN_BG));
    // The batch test matters: tops_ may then be shorter than rows_, and the loop below would read
    // past its end.
    if (rows_.empty() || batch_) return;
    p.setRenderHint(QPainter::Antialiasing);
    // A short body keeps its rows at the top.
    const int shift = -offset_;
    // Finds the first top beyond the offset; the row before it is the one crossing the upper edge.
    // With tops 0, 33, 66 and offset 40 it finds 66, so painting starts at row 1.
    auto first = std::upper_bound(tops_.begin(), tops_.end(), offset_);
    size_t i = first == tops_.begin() ? 0 : size_t(first - tops_.begin() - 1);
    const QColor silver(SILVER), faint(FAINT), dim(DIM), mine_bg(BTN_ON), their_bg(BTN);
    for (; i < rows_.size() && tops_[i] + shift < height(); ++i) {
        const Row& r = *rows_[i];
        const int top = tops_[i] + shift;
        if (r.notice) {
            p.setPen(faint);
            const double x = (width() - r.text_size.width()) / 2.0;
            r.layout.draw(&p, QPointF(x, top + 4));
            continue;
        }
        int y = top + 4;
        if (!r.who.isEmpty()) {
            p.setFont(FONT(8, true));
            p.setPen(dim);
            const QFontMetrics fm(p.font());
            p.drawText(QPointF(SIDE, y + fm.ascent()), r.who);
            y += fm.height() + NAME_GAP;
        }
        const QSizeF body(r.text_size.width() + 2 * PAD_X, r.text_size.height() + 2 * PAD_Y);
        const double bx = r.mine ? width() - SIDE - body.width() : SIDE;
        const QRectF bubble(bx, y, body.width(), body.height());
        QPainterPath path;
        path.addRoundedRect(bubble, 8, 8);
        p.fillPath(path, r.mine ? mine_bg : their_bg);
        p.setPen(silver);
        r.layout.draw(&p, QPointF(bx + PAD_X, y + PAD_Y));
        if (!r.time.isEmpty()) {
            p.setFont(FONT(7));
            p.setPen(faint);
            const QFontMetrics fm(p.font());
            const int tw = fm.horizontalAdvance(r.time);
            const double tx = r.mine ? bubble.left() - TIME_GAP - tw : bubble.right() + TIME_GAP;
            p.drawText(QPointF(tx, bubble.bottom() - fm.descent()), r.time);
        }
    }
}

}  // namespace dorzan
