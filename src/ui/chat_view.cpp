/*
 * Shows a scrolling column of rows of differing heights and measures a row when its exact height
 * is first needed. The position is the top row's index plus the pixels of it hidden above the
 * view, so painting and scrolling work on nearby rows, while the total height may rest on
 * estimates. A row must be laid out for the current width before it paints or reports its click
 * areas, since both use the places found there. A follow flag keeps the view at the end across
 * resizes, and a hovered row can bring up an action button.
 */
#include "ui/chat_view.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLine>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/btn.h"
#include "ui/fonts.h"
#include "ui/widgets.h"

namespace dorzan {

// ---- FlowRow

FlowRow::FlowRow(QString bg, std::vector<FlowPart> parts, std::optional<RowAction> action,
                 std::function<void(QPoint)> context)
    : bg_(std::move(bg)),
      parts_(std::move(parts)),
      action_(std::move(action)),
      context_(std::move(context)) {}

namespace {

// Sizes the parts that do not depend on the row's width. Bars and gaps report no height, since a
// bar is stretched to the finished row later, and a wrap part is measured in layout().
QSize fixed_size(const FlowPart& part) {
    switch (part.kind) {
        case FlowPart::gap:
        case FlowPart::bar:
            return {part.w, 0};
        case FlowPart::line: {
            const QFontMetrics fm(FONT(part.size, part.bold));
            return {part.w > 0 ? part.w : fm.horizontalAdvance(part.text), fm.height()};
        }
        case FlowPart::pill:
            return pill_size(part.face);
        case FlowPart::image:
            // The logical size is used, so a pixmap of 80 px at a device ratio of 2 takes 40 px in
            // the row.
            return part.picture.isNull() ? QSize(0, 0) : part.picture.deviceIndependentSize().toSize();
        case FlowPart::wrap:
            return {0, 0};
    }
    return {0, 0};
}

}  // namespace

// Works in two passes. The first measures the fixed parts and adds up what stands after the first
// wrap part; the second places everything from left to right and gives the wrap part the width
// that is left.
int FlowRow::layout(int width) {
    const size_t n = parts_.size();
    places_.assign(n, QRect());
    layouts_.clear();
    layouts_.resize(n);
    std::vector<QSize> sizes(n);
    int wrap_i = -1, trailing = 0;
    for (size_t i = 0; i < n; ++i) {
        const FlowPart& part = parts_[i];
        if (part.kind == FlowPart::wrap) {
            if (wrap_i < 0) wrap_i = int(i);
            continue;
        }
        sizes[i] = fixed_size(part);
        if (wrap_i >= 0) trailing += part.margin.left() + sizes[i].width() + part.margin.right();
    }
    int x = 0, h = 0;
    for (size_t i = 0; i < n; ++i) {
        const FlowPart& part = parts_[i];
        const QMargins& m = part.margin;
        QSize sz = sizes[i];
        if (part.kind == FlowPart::wrap) {
            // In a row 300 px wide, with 20 px used before the text, 50 px of trailing parts and
            // no margins, the text gets 230 px. The floor of 40 keeps it wrapping in a very narrow
            // row, where the parts then run past the right edge.
            const int free = std::max(40, width - x - m.left() - m.right() - trailing);
            const int wide = part.wrap_at > 0 ? std::min(part.wrap_at, free) : free;
            auto tl = std::make_unique<QTextLayout>(part.text, FONT(part.size, part.bold));
            QTextOption opt;
            opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            tl->setTextOption(opt);
            const QFontMetrics fm(tl->font());
            int lines = 0;
            double used = 0;
            tl->beginLayout();
            for (QTextLine line = tl->createLine(); line.isValid(); line = tl->createLine()) {
                line.setLineWidth(wide);
                // Lines are spaced by the font's height, the same measure that gives the part its
                // height below, so the two agree.
                line.setPosition(QPointF(0, lines * fm.height()));
                used = std::max(used, line.naturalTextWidth());
                ++lines;
            }
            tl->endLayout();
            // min_lines reserves room for text that may be shorter, and empty text still takes one
            // line.
            lines = std::max({lines, part.min_lines, 1});
            // With wrap_at set the part shrinks to its longest line, so what follows sits close to
            // the text. Without it the part takes all the free width and pushes later parts to the
            // right edge.
            sz = QSize(part.wrap_at > 0 ? int(std::ceil(used)) : wide, lines * fm.height());
            layouts_[i] = std::move(tl);
        }
        places_[i] = QRect(x + m.left(), m.top(), sz.width(), sz.height());
        x += m.left() + sz.width() + m.right();
        if (part.kind != FlowPart::bar && part.kind != FlowPart::gap)
            h = std::max(h, m.top() + sz.height() + m.bottom());
    }
    for (size_t i = 0; i < n; ++i)
        if (parts_[i].kind == FlowPart::bar) places_[i].setHeight(h);
    h_ = h;
    return h;
}

void FlowRow::paint(QPainter& p, int width) const {
    if (!bg_.isEmpty()) p.fillRect(QRect(0, 0, width, h_), QColor(bg_));
    for (size_t i = 0; i < parts_.size() && i < places_.size(); ++i) {
        const FlowPart& part = parts_[i];
        const QRect& r = places_[i];
        switch (part.kind) {
            case FlowPart::gap:
                break;
            case FlowPart::bar:
                p.fillRect(r, QColor(part.fg));
                break;
            case FlowPart::line: {
                const QFont f = FONT(part.size, part.bold);
                p.setFont(f);
                p.setPen(QColor(part.fg.isEmpty() ? SILVER : part.fg));
                const QFontMetrics fm(f);
                // drawText() with a point expects the baseline, so the ascent is added to the top
                // edge.
                p.drawText(QPoint(r.x(), r.y() + fm.ascent()), part.text);
                break;
            }
            case FlowPart::pill:
                paint_pill(p, r.x(), r.y(), part.face);
                break;
            case FlowPart::image:
                p.drawPixmap(r.topLeft(), part.picture);
                break;
            case FlowPart::wrap:
                if (const auto& tl = layouts_[i]) {
                    p.setPen(QColor(part.fg.isEmpty() ? SILVER : part.fg));
                    tl->draw(&p, r.topLeft(), QList<QTextLayout::FormatRange>(part.formats));
                }
                break;
        }
    }
}

QList<RowHit> FlowRow::hits() const {
    QList<RowHit> out;
    for (size_t i = 0; i < parts_.size() && i < places_.size(); ++i)
        if (parts_[i].hit) {
            RowHit h = *parts_[i].hit;
            // The stored hit has no place of its own; the rectangle comes from the last layout and
            // is relative to the row.
            h.rect = places_[i];
            out << h;
        }
    return out;
}

// ---- LinkRow

LinkRow::LinkRow(QString text, QString fg, int size, QMargins margin, std::function<void()> run)
    : text_(std::move(text)), fg_(std::move(fg)), size_(size), margin_(margin), run_(std::move(run)) {}

int LinkRow::layout(int width) {
    const QFontMetrics fm(FONT(size_));
    const int tw = fm.horizontalAdvance(text_) + 16;
    const int th = fm.height() + 8;
    // The added 16 by 8 px also widen the click area, since hits() returns this same rectangle.
    place_ = QRect((width - tw) / 2, margin_.top(), tw, th);
    return margin_.top() + th + margin_.bottom();
}

void LinkRow::paint(QPainter& p, int) const {
    const QFont f = FONT(size_);
    p.setFont(f);
    p.setPen(QColor(fg_));
    p.drawText(place_, Qt::AlignCenter, text_);
}

QList<RowHit> LinkRow::hits() const {
    // The callback is copied into the hit, which may then outlive the row.
    auto run = run_;
    return {RowHit{place_, Qt::PointingHandCursor, {}, [run](QPoint) {
                       if (run) run();
                   }}};
}

// ---- ChatView

ChatView::ChatView(QWidget* parent, const QString& bg) : QWidget(parent) {
    bg_ = bg.isEmpty() ? bg_of(parent) : bg;
    set_bg(this, bg_);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

ChatView::~ChatView() = default;

// Builds a row from its maker on first use and then drops the maker, so each runs at most once. An
// index out of range gives null, which set_hover(-1) and clicks below the last row rely on.
ViewRow* ChatView::row(int i) const {
    if (i < 0 || i >= count()) return nullptr;
    Slot& s = rows_[size_t(i)];
    if (!s.row) {
        if (s.make) s.row = s.make();
        s.make = {};
        ++made_;
        // A maker that gives nothing leaves an empty row.
        if (!s.row) s.row = std::make_unique<FlowRow>(QString(), std::vector<FlowPart>{});
    }
    return s.row.get();
}

// A negative h marks a height that is not known for the current width. Measuring also lays the row
// out, and that is what makes its paint() and hits() valid. The index must be in range, as it is
// not checked here.
int ChatView::height_of(int i) const {
    Slot& s = rows_[size_t(i)];
    if (s.h < 0) {
        s.h = std::max(0, row(i)->layout(std::max(1, width_ < 0 ? width() : width_)));
        // guess outlives h: invalidate() and a change of width clear h, while the old height stays
        // as the estimate until the row is measured again.
        s.guess = s.h;
        ++layouts_;
        laid_sum_ += s.h;
        ++laid_n_;
    }
    return s.h;
}

// Prefers the exact height, then the last known one, then the average of the measured rows, and 28
// before anything is measured. Three rows totalling 120 px make an unseen one count as 40. No row
// is built for this.
int ChatView::guess_of(int i) const {
    const Slot& s = rows_[size_t(i)];
    if (s.h >= 0) return s.h;
    if (s.guess > 0) return s.guess;
    return laid_n_ ? int(laid_sum_ / laid_n_) : 28;
}

int ChatView::content_height() const {
    long long sum = 0;
    for (int i = 0; i < count(); ++i) sum += guess_of(i);
    return int(std::min<long long>(sum, INT_MAX));
}

// Rows above the view may still be estimates, so this value can shift as they are measured, even
// without scrolling.
int ChatView::offset() const {
    long long sum = top_in_;
    for (int i = 0; i < top_row_ && i < count(); ++i) sum += guess_of(i);
    return int(std::min<long long>(sum, INT_MAX));
}

bool ChatView::at_end(double share) const {
    const int total = content_height();
    if (total <= height()) return true;
    // With 1000 px of content, a view of 300 and a share of 0.9, this holds once the offset passes
    // 600.
    return offset() + height() > share * total;
}

void ChatView::set_rows(std::vector<std::unique_ptr<ViewRow>> rows) {
    // Comes before the rows change: a stale hover_ would make set_hover() return early for a new
    // row with the same index and leave the old button up.
    set_hover(-1);
    rows_.clear();
    rows_.reserve(rows.size());
    for (auto& r : rows)
        if (r) rows_.push_back(Slot{std::move(r), {}});
    top_row_ = 0;
    top_in_ = 0;
    follow_ = false;
    update();
}

void ChatView::set_makers(std::vector<RowMaker> makers) {
    std::vector<std::unique_ptr<ViewRow>> none;
    set_rows(std::move(none));
    rows_.reserve(makers.size());
    // Makers are stored without being run, so a long list costs little until its rows come into
    // view.
    for (auto& m : makers)
        if (m) rows_.push_back(Slot{nullptr, std::move(m)});
}

// Leaves the scroll position alone; a caller that wants the new row in view has to scroll to it.
void ChatView::append(std::unique_ptr<ViewRow> row) {
    if (!row) return;
    rows_.push_back(Slot{std::move(row), {}});
    update();
}

void ChatView::clear() {
    set_rows({});
}

void ChatView::to_top() {
    top_row_ = 0;
    top_in_ = 0;
    follow_ = false;
    update();
    set_hover(-1);
}

// Adds up heights from the last row upward until the view is full. For rows of 50, 40 and 30 px in
// a view of 60, the sum reaches 70 at the middle row, so that row is on top with 10 px hidden. If
// all rows together are shorter than the view, the first one stays at the top edge.
void ChatView::to_bottom() {
    if (width_ < 0) width_ = width();
    top_row_ = 0;
    top_in_ = 0;
    const int view = height();
    int acc = 0;
    for (int i = count() - 1; i >= 0; --i) {
        acc += height_of(i);
        if (acc >= view) {
            top_row_ = i;
            top_in_ = acc - view;
            break;
        }
    }
    follow_ = true;
    update();
    set_hover(-1);
}

void ChatView::show_from(int row, int in) {
    if (rows_.empty()) return;
    if (width_ < 0) width_ = width();
    top_row_ = std::clamp(row, 0, count() - 1);
    // At least one pixel of the chosen row stays visible, which keeps top_in_ within its row.
    top_in_ = std::clamp(in, 0, std::max(0, height_of(top_row_) - 1));
    follow_ = false;
    fix_end();
    update();
    set_hover(-1);
}

// Prevents blank space under the last row. If the rows from the top one on reach past the view,
// the position stands and following ends; otherwise the view snaps to the bottom and follows
// again. Ending exactly at the lower edge counts as the bottom.
void ChatView::fix_end() {
    const int view = height();
    int acc = 0;
    for (int i = top_row_; i < count(); ++i) {
        acc += height_of(i);
        if (acc - top_in_ > view) {
            follow_ = false;
            return;
        }
    }
    to_bottom();
}

void ChatView::scroll_by(int dy) {
    if (rows_.empty() || dy == 0) return;
    if (width_ < 0) width_ = width();
    // Moves pos across rows until it falls inside one. With 10 px hidden and dy = -30, pos is -20;
    // stepping to a 50 px row above makes it 30, so that row is on top with 30 px hidden. Going
    // down, the last row may be overshot, which fix_end() then corrects.
    int pos = top_in_ + dy;
    while (pos < 0) {
        if (top_row_ == 0) {
            pos = 0;
            break;
        }
        --top_row_;
        pos += height_of(top_row_);
    }
    while (top_row_ < count() - 1 && pos >= height_of(top_row_)) {
        pos -= height_of(top_row_);
        ++top_row_;
    }
    top_in_ = pos;
    fix_end();
    update();
    set_hover(-1);
    // The rows moved under a resting pointer and no mouse event will tell, so the hover is worked
    // out again.
    if (underMouse()) hover_at(mapFromGlobal(QCursor::pos()));
}

void ChatView::wheel(int delta, qint64 ms) {
    if (content_height() <= height() || delta == 0) return;
    const int notches = carry_.notches(delta, ms);
    if (notches == 0) return;
    // A notch moves three tenths of the view, 120 px at a height of 400. The minus sign turns a
    // positive wheel delta into a move toward the top.
    scroll_by(int(std::lround(-notches * 3 * height() / 10.0)));
}

void ChatView::invalidate() {
    for (Slot& s : rows_) s.h = -1;
    // The sums restart along with the heights; otherwise rows measured again would count twice in
    // the average.
    laid_sum_ = 0;
    laid_n_ = 0;
    update();
    set_hover(-1);
}

int ChatView::row_top(int i) const {
    if (i < top_row_ || i >= count()) return -1;
    int y = -top_in_;
    for (int j = top_row_; j < i; ++j) y += height_of(j);
    return y;
}

// Only the vertical position counts. The walk starts at the top row and stops at the view's lower
// edge, giving -1 for blank space below the rows.
int ChatView::row_at(QPoint pos) const {
    int y = -top_in_;
    for (int i = top_row_; i < count() && y < height(); ++i) {
        const int h = height_of(i);
        if (pos.y() >= y && pos.y() < y + h) return i;
        y += h;
    }
    return -1;
}

std::optional<RowHit> ChatView::hit_at(QPoint pos) const {
    const int i = row_at(pos);
    if (i < 0) return std::nullopt;
    // Hit rectangles are relative to their row, so the row's top is taken off first. Where areas
    // overlap, the first one listed wins.
    const QPoint in(pos.x(), pos.y() - row_top(i));
    for (const RowHit& h : row(i)->hits())
        if (h.rect.contains(in)) return h;
    return std::nullopt;
}

void ChatView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(bg_));
    if (width_ != width()) {
        width_ = width();
        for (Slot& s : rows_) s.h = -1;
    }
    int y = -top_in_;
    for (int i = top_row_; i < count() && y < height(); ++i) {
        const int h = height_of(i);
        p.save();
        p.translate(0, y);
        // The clip keeps a row from drawing over its neighbours.
        p.setClipRect(QRect(0, 0, width(), h));
        row(i)->paint(p, width());
        p.restore();
        y += h;
    }
}

void ChatView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (width_ != width()) {
        width_ = width();
        for (Slot& s : rows_) s.h = -1;
        laid_sum_ = 0;
        laid_n_ = 0;
    }
    // Rewrapped rows or a taller view can leave a gap at the end. A following view goes back to
    // the bottom, while another keeps its top row unless fix_end() finds such a gap.
    if (follow_)
        to_bottom();
    else if (count())
        fix_end();
    place_action();
}

void ChatView::wheelEvent(QWheelEvent* e) {
    wheel(e->angleDelta().y(), e->timestamp() ? qint64(e->timestamp()) : wheel_clock_ms());
    e->accept();
}

void ChatView::hover_at(QPoint pos) {
    set_hover(row_at(pos));
    const std::optional<RowHit> h = hit_at(pos);
    setCursor(h ? h->cursor : Qt::ArrowCursor);
    if (h && !h->tip.isEmpty())
        QToolTip::showText(mapToGlobal(pos), h->tip, this);
    else
        QToolTip::hideText();
}

void ChatView::click_at(QPoint pos, Qt::MouseButton button, QPoint global) {
    // Actions run after the click returns: one may rebuild the page this view sits on.
    if (button == Qt::LeftButton) {
        const std::optional<RowHit> h = hit_at(pos);
        if (!h || !h->on_click) return;
        auto fn = h->on_click;
        // The callback is copied because the row may be gone by the time it runs. With this view
        // as the timer's context, a pending action is dropped if the view is destroyed.
        QTimer::singleShot(0, this, [fn, global] { fn(global); });
    } else if (button == Qt::RightButton) {
        ViewRow* r = row(row_at(pos));
        if (!r) return;
        auto fn = r->on_context();
        if (!fn) return;
        QTimer::singleShot(0, this, [fn, global] { fn(global); });
    }
}

void ChatView::mouseMoveEvent(QMouseEvent* e) {
    hover_at(e->position().toPoint());
}

void ChatView::mousePressEvent(QMouseEvent* e) {
    click_at(e->position().toPoint(), e->button(), e->globalPosition().toPoint());
}

void ChatView::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    // The action button belongs to the hovered row, so while the pointer is on it the hover has to
    // stay or the button would vanish before it could be clicked.
    if (action_btn_ && action_btn_->underMouse()) return;
    set_hover(-1);
}

void ChatView::set_hover(int i) {
    if (i == hover_) return;
    hover_ = i;
    if (action_btn_) {
        action_btn_->hide();
        // Deletion waits for the event loop, so an event the button is still handling can finish.
        // Clearing the pointer keeps place_action() away from the old button meanwhile.
        action_btn_->deleteLater();
        action_btn_.clear();
    }
    ViewRow* r = row(i);
    if (!r) return;
    const std::optional<RowAction> act = r->action();
    if (!act) return;
    auto run = act->run;
    QPointer<ChatView> me(this);
    // A row without a colour of its own shows the view's background, so the button takes that one
    // to blend in.
    const QString bg = r->background().isEmpty() ? bg_ : r->background();
    action_btn_ = new Btn(
        this, act->text,
        [me, run] {
            // Posted so that the button's click handling has returned before the action runs,
            // since the action may remove the row or the view.
            if (me && run) QTimer::singleShot(0, me.data(), run);
        },
        false, 8, 0, 22, bg, act->colour);
    place_action();
    action_btn_->show();
}

void ChatView::place_action() {
    if (!action_btn_) return;
    const int top = row_top(hover_);
    if (top < -height()) {
        action_btn_->hide();
        return;
    }
    // Placed from its right edge, so captions of different lengths end at the same distance from
    // the view's border.
    action_btn_->move(width() - ACTION_RIGHT - action_btn_->width(), top + ACTION_TOP);
    action_btn_->raise();
}

}  // namespace dorzan
