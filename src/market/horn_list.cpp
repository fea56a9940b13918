/*
 * Paints the megaphone rows itself and scrolls them with its own bar, instead of giving each row a
 * widget. Row heights come from make, restack turns them into the positions in top_, and sync_bar
 * fits the bar's range to the total, so a change of the rows runs these in that order. paintEvent
 * then draws just the rows that cross the exposed area. Names become clickable through small
 * widgets made on demand, tied to a row by its key and not its index, since trimming from the top
 * shifts the indexes.
 */
#include "market/horn_list.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <utility>

#include "ui/btn.h"
#include "ui/fonts.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

constexpr int BAR_W = 8;    // the scroll bar
constexpr int X_MARK = 18;  // the keyword mark
constexpr int X_TIME = 28;
constexpr int PAD_Y = 5;
constexpr int PILL_H = 17;
constexpr int CNT_IN = 24;  // the head count's distance from the right edge

int time_w() {
    static const int w = QFontMetrics(FONT(8)).horizontalAdvance(QStringLiteral("00:00:00")) + 10;
    return w;
}
int sender_x() {
    return X_TIME + time_w();
}
int sender_w() {
    static const int w = QFontMetrics(FONT(10, true)).horizontalAdvance(QLatin1Char('0')) * 10 + 8;
    return w;
}
int pill_w(const QString& text) {
    return text.isEmpty() ? 0 : QFontMetrics(FONT(8)).horizontalAdvance(text) + 12;
}

void paint_pill(QPainter& p, const QRect& r, const QString& text, const QString& fg, const QString& bg) {
    QPainterPath path;
    path.addRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
    p.fillPath(path, QColor(bg));
    p.setPen(QColor(fg));
    p.setFont(FONT(8));
    p.drawText(r, Qt::AlignCenter, text);
}

// A name's clickable place, over the painted name.
class NameHot : public QWidget {
  public:
    NameHot(HornList* list, QString name) : QWidget(list), list_(list), name_(std::move(name)) {
        setObjectName("horn_name");
        setCursor(Qt::PointingHandCursor);
        setMouseTracking(true);
    }
    const QString& name() const { return name_; }

  protected:
    // Taken here, so the list behind never sees the press as one outside the popup's anchor.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
        if (list_ && list_->on_sender) list_->on_sender(this, name_);
    }
    void mouseMoveEvent(QMouseEvent* e) override { e->ignore(); }

  private:
    QPointer<HornList> list_;
    QString name_;
};

}  // namespace

HornList::HornList(QWidget* parent) : QWidget(parent) {
    setObjectName("horn_list");
    // Needed for moves without a pressed button, which is how mouseMoveEvent finds a name under
    // the pointer.
    setMouseTracking(true);
    // With this set Qt does not clear the background, so paintEvent has to fill the whole exposed
    // area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setObjectName("horn_bar");
    bar_->setStyleSheet(
        QString("QScrollBar:vertical{background:%1;width:%2px;margin:0;}"
                "QScrollBar::handle:vertical{background:%3;min-height:24px;border-radius:3px;}"
                "QScrollBar::add-line,QScrollBar::sub-line{height:0;}"
                "QScrollBar::add-page,QScrollBar::sub-page{background:none;}")
            .arg(MAIN_BG)
            .arg(BAR_W)
            .arg(LINE));
    connect(bar_, &QScrollBar::valueChanged, this, [this] {
        stick_end_ = at_end();
        place_children();
        update();
    });
    more_row_ = new QFrame(this);
    more_row_->setObjectName("horn_more_row");
    auto* ml = new QHBoxLayout(more_row_);
    ml->setContentsMargins(0, 4, 0, 4);
    ml->addStretch();
    ml->addWidget(new Btn(
        more_row_, QStringLiteral("↑ 이전 거뿔 더 보기"),
        [this] {
            if (on_more) on_more();
        },
        false, 9, 0, 26, MAIN_BG, T("#96beff")));
    ml->addStretch();
    more_row_->hide();
}

HornList::~HornList() = default;

QWidget* HornList::more_row() const {
    return more_ ? more_row_ : nullptr;
}

int HornList::wrap_width() const {
    return std::max(120, width() - BAR_W);
}

// The message starts after the sender column and any channel pill, and stops short of the head
// count. A list 600 wide has 592 beside the bar; with msg_x 200 and no head count the text gets
// 382, if WRAP allows it. The layout is kept until that width or the theme changes, so calling
// this for unchanged rows costs little.
void HornList::make(HornRow& r) {
    const int cw = wrap_width();
    if (!r.lay) {
        int x = sender_x() + sender_w();
        if (!r.ch.isEmpty()) x += pill_w(r.ch) + 6;
        r.msg_x = x;
    }
    const int right = r.cnt.isEmpty() ? 10 : pill_w(r.cnt) + CNT_IN + 8;
    const int w = std::clamp(cw - r.msg_x - right, 80, WRAP);
    if (r.lay && r.made_w == w && r.made_theme == theme_now()) return;
    ++made_;
    r.made_w = w;
    r.made_theme = theme_now();
    r.lay = std::make_shared<QTextLayout>(r.hit ? QStringLiteral("🔔 ") + r.msg : r.msg, FONT(10));
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    r.lay->setTextOption(opt);
    r.lay->setCacheEnabled(true);
    r.lay->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = r.lay->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(w);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    r.lay->endLayout();
    r.h = std::max(int(std::ceil(y)), PILL_H + 2) + 2 * PAD_Y;
}

// Tops before from are not touched, so they must be right already. Heights 29, 58, 29 without the
// more row give tops 0, 29, 87 and a total of 116.
void HornList::restack(size_t from) {
    top_.resize(rows_.size());
    const int base = more_ ? MORE_H : 0;
    for (size_t i = from; i < rows_.size(); ++i) {
        make(rows_[i]);
        top_[i] = i == 0 ? base : top_[i - 1] + rows_[i - 1].h;
    }
    total_ = rows_.empty() ? base : top_.back() + rows_.back().h;
}

void HornList::sync_bar() {
    // A new range can force a new value. With signals on, the handler would then recompute
    // stick_end_ in the middle of a change, so callers see to the name widgets and the repaint
    // themselves.
    const QSignalBlocker quiet(bar_);
    bar_->setRange(0, std::max(0, total_ - height()));
    bar_->setPageStep(std::max(1, height()));
    bar_->setSingleStep(std::max(1, height() * 3 / 10));
}

void HornList::set_rows(std::vector<HornRow> rows, bool more) {
    // Deleted later and not at once, because this may run from a click on one of these very
    // widgets.
    for (auto& [k, a] : anchors_)
        if (a) a->deleteLater();
    anchors_.clear();
    rows_ = std::move(rows);
    // Keys go up and do not start over when rows are replaced; trim and place_children rely on
    // rows_ being in key order.
    for (auto& r : rows_) r.key = next_key_++;
    more_ = more;
    more_row_->setVisible(more);
    restack(0);
    sync_bar();
    place_children();
    update();
}

void HornList::append(std::vector<HornRow> rows) {
    const size_t from = rows_.size();
    for (auto& r : rows) {
        r.key = next_key_++;
        rows_.push_back(std::move(r));
    }
    restack(from);
    sync_bar();
    update();
}

void HornList::trim(int keep) {
    if (count() <= keep) return;
    const size_t drop = rows_.size() - size_t(std::max(0, keep));
    // Measured before the rows go. Dropping 3 rows of 29 each makes this 87, and a bar at 500 then
    // moves to 413, so the same rows stay in view.
    const int gone = top_[drop] - top_[0];
    const quint64 first_kept = rows_[drop].key;
    for (auto it = anchors_.begin(); it != anchors_.end();) {
        if (it->first < first_kept) {
            if (it->second) it->second->deleteLater();
            it = anchors_.erase(it);
        } else {
            ++it;
        }
    }
    rows_.erase(rows_.begin(), rows_.begin() + long(drop));
    // Read before sync_bar, whose smaller range could already lower it.
    const int was = bar_->value();
    restack(0);
    sync_bar();
    // Rows left from above: the rows in view stay where they were.
    const QSignalBlocker quiet(bar_);
    bar_->setValue(std::max(0, was - gone));
    place_children();
    update();
}

int HornList::offset() const {
    return bar_->value();
}
int HornList::content_height() const {
    return total_;
}
int HornList::view_height() const {
    return height();
}

bool HornList::at_end() const {
    if (total_ <= 0) return true;
    // The last 2 percent count as the end: content 10000 high in a view of 400 ends at offset 9600
    // and counts from 9400 on.
    return offset() + height() >= 0.98 * total_;
}

void HornList::scroll_to(int y) {
    bar_->setValue(std::clamp(y, 0, bar_->maximum()));
    stick_end_ = at_end();
    // The bar's handler runs only when the value changes, so its work is repeated here for a call
    // that leaves the value as it was.
    place_children();
    update();
}

void HornList::to_bottom() {
    sync_bar();
    scroll_to(bar_->maximum());
    stick_end_ = true;
}

void HornList::to_top() {
    sync_bar();
    scroll_to(0);
    // At the top the list follows its end only if everything fits; at_end would also say yes for
    // content slightly taller than the view.
    stick_end_ = total_ <= height();
}

void HornList::wheel(int delta) {
    // One wheel notch is 120 and moves 30 percent of the view, which is 120 pixels in a view 400
    // high. Dividing last keeps more of a small touchpad step.
    scroll_to(offset() - delta * height() * 3 / 10 / 120);
}

// Gives the last row whose top is at or above y: with tops 0, 29, 87, a y of 30 gives row 1.
// Outside the rows it gives the first or the last one, so callers check the place themselves.
int HornList::first_at(int y) const {
    auto it = std::upper_bound(top_.begin(), top_.end(), y);
    return std::max(0, int(it - top_.begin()) - 1);
}

QRect HornList::name_rect(int i) const {
    const HornRow& r = rows_[size_t(i)];
    const int w = std::min(sender_w(), QFontMetrics(FONT(10, true)).horizontalAdvance(r.sender) + 2);
    return {sender_x(), top_of(i) - offset() + PAD_Y, w, QFontMetrics(FONT(10, true)).height()};
}

QWidget* HornList::name_anchor(int i) {
    if (i < 0 || i >= count() || rows_[size_t(i)].sender.isEmpty()) return nullptr;
    const quint64 key = rows_[size_t(i)].key;
    QPointer<QWidget>& a = anchors_[key];
    if (!a) a = new NameHot(this, rows_[size_t(i)].sender);
    a->setGeometry(name_rect(i));
    a->show();
    return a;
}

// Entries whose widget is gone are dropped. The others find their row by binary search on the key,
// as its index may have changed.
void HornList::place_children() {
    more_row_->setGeometry(0, -offset(), width() - BAR_W, MORE_H);
    for (auto it = anchors_.begin(); it != anchors_.end();) {
        if (!it->second) {
            it = anchors_.erase(it);
            continue;
        }
        auto pos = std::lower_bound(rows_.begin(), rows_.end(), it->first,
                                    [](const HornRow& r, quint64 k) { return r.key < k; });
        if (pos != rows_.end() && pos->key == it->first)
            it->second->setGeometry(name_rect(int(pos - rows_.begin())));
        ++it;
    }
}

void HornList::resizeEvent(QResizeEvent*) {
    bar_->setGeometry(width() - BAR_W, 0, BAR_W, height());
    restack(0);
    sync_bar();
    // stick_end_ still holds the state from before the resize, since sync_bar kept the handler
    // quiet, so a list at its end stays there.
    if (stick_end_) bar_->setValue(bar_->maximum());
    place_children();
}

void HornList::wheelEvent(QWheelEvent* e) {
    wheel(e->angleDelta().y());
    e->accept();
}

int HornList::name_at(QPoint p) const {
    if (rows_.empty()) return -1;
    const int i = first_at(p.y() + offset());
    return i < count() && name_rect(i).contains(p) ? i : -1;
}

void HornList::mouseMoveEvent(QMouseEvent* e) {
    if (const int i = name_at(e->position().toPoint()); i >= 0) name_anchor(i);
}

// A name clicked before the pointer moved over it has no anchor yet: the list takes that click.
void HornList::mousePressEvent(QMouseEvent* e) {
    // Qt sends the release to the widget that took the press, so the list handles the whole click
    // even though name_anchor now covers the name.
    const int i = e->button() == Qt::LeftButton ? name_at(e->position().toPoint()) : -1;
    if (i < 0) return QWidget::mousePressEvent(e);
    pressed_name_ = rows_[size_t(i)].key;
    name_anchor(i);
    e->accept();
}

void HornList::mouseReleaseEvent(QMouseEvent* e) {
    // Taken and cleared at once, so a press counts for one release at most. The key is compared
    // and not the index, because live lines can shift the rows in between.
    const quint64 pressed = std::exchange(pressed_name_, 0);
    const int i = e->button() == Qt::LeftButton ? name_at(e->position().toPoint()) : -1;
    if (!pressed || i < 0 || rows_[size_t(i)].key != pressed) return QWidget::mouseReleaseEvent(e);
    QWidget* anchor = name_anchor(i);
    if (anchor && on_sender) on_sender(anchor, rows_[size_t(i)].sender);
}

void HornList::paintEvent(QPaintEvent* e) {
    // restack goes through all the rows, so the first row's theme stands for the whole list.
    if (!rows_.empty() && rows_.front().made_theme != theme_now()) {
        restack(0);
        sync_bar();
    }
    QPainter p(this);
    p.fillRect(e->rect(), QColor(MAIN_BG));
    p.setRenderHint(QPainter::Antialiasing);
    const int off = offset(), w = width() - BAR_W;
    if (rows_.empty()) {
        painted_ = {0, 0};
        return;
    }
    const int first = first_at(off + e->rect().top());
    const QFont f_time = FONT(8), f_name = FONT(10, true);
    const QFontMetrics fm_name(f_name);
    const QString blue = T("#96beff"), ch_bg = T("#222c4a"), cnt_bg = T("#284637"), hit_fg = T("#fff2b0");
    int i = first;
    for (; i < count(); ++i) {
        const HornRow& r = rows_[size_t(i)];
        const int y = top_of(i) - off;
        // Tops go up with the index, so the first row below the exposed area ends the drawing.
        if (y > e->rect().bottom()) break;
        if (r.hit) p.fillRect(X_MARK, y + 3, 3, r.h - 6, QColor(GOLD));
        p.setFont(f_time);
        p.setPen(QColor(FAINT));
        p.drawText(QRect(X_TIME, y + PAD_Y + 2, time_w(), PILL_H), Qt::AlignLeft | Qt::AlignTop, r.time);
        p.setFont(f_name);
        p.setPen(QColor(SILVER));
        p.drawText(QRect(sender_x(), y + PAD_Y, sender_w(), fm_name.height()), Qt::AlignLeft | Qt::AlignTop,
                   fm_name.elidedText(r.sender, Qt::ElideRight, sender_w() - 4));
        if (!r.ch.isEmpty())
            paint_pill(p, QRect(sender_x() + sender_w(), y + PAD_Y + 1, pill_w(r.ch), PILL_H), r.ch, blue,
                       ch_bg);
        if (!r.cnt.isEmpty())
            paint_pill(p, QRect(w - CNT_IN - pill_w(r.cnt), y + PAD_Y + 1, pill_w(r.cnt), PILL_H), r.cnt,
                       GREEN, cnt_bg);
        p.setPen(QColor(r.hit ? hit_fg : SILVER));
        r.lay->draw(&p, QPointF(r.msg_x, y + PAD_Y));
    }
    painted_ = {first, i};
}

}  // namespace dorzan
