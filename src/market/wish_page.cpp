/*
 * Builds the wish list page from the state in item_state() and handles the two events that update
 * that state. A press on a row's right-hand cell only sends a request. got_wish then stores the
 * new keys and, while the page is up, asks for the whole list; got_wish_list stores that list and
 * shows the page again, so rows are rebuilt instead of patched. Painting and hit testing both take
 * their columns from col_left and WISH_COLS, so they stay aligned when a width changes.
 */
#include "market/wish_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "hub/app.h"
#include "market/auction_page.h"
#include "market/detail_window.h"
#include "market/icon_slots.h"
#include "market/icons.h"
#include "market/item_card.h"
#include "market/item_state.h"
#include "market/item_texts.h"
#include "market/market_widgets.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {
QString row_bg() {
    return T("#0e1018");
}
// The x of a column's left edge, counted from the right edge of r.
int col_left(const QRect& r, int col) {
    // QRect::right() is the last pixel inside the rectangle, hence the 1. For a row 600 wide at x
    // 0, x starts at 600, so column 0 begins at 550, column 1 at 472 and column 4 at 182.
    int x = r.right() + 1;
    for (int i = 0; i <= col; ++i) x -= WISH_COLS[i].width;
    return x;
}
}  // namespace

void wish_row(QPainter& p, const QRect& r, const QJsonObject& it, const QString& bg) {
    p.fillRect(r, QColor(bg));
    p.fillRect(QRect(r.left(), r.bottom() + 1, r.width(), 1), QColor(LINE));
    auto cell = [&](int col) { return QRect(col_left(r, col), r.top(), WISH_COLS[col].width, r.height()); };
    const QFont f9 = FONT(9), f9b = FONT(9, true);
    p.setFont(f9);
    p.setPen(QColor(RED));
    p.drawText(cell(0), Qt::AlignCenter, "빼기");
    p.setPen(QColor(DIM));
    p.drawText(cell(1), Qt::AlignCenter, left_hours(str(it, "expire")));
    const Money m = money_text(item_total(it));
    p.setFont(f9b);
    p.setPen(QColor(m.colour));
    p.drawText(cell(2), Qt::AlignCenter, m.text);
    // Back to the regular font, which the name is drawn in too: its width is measured with f9
    // below, and bold text would overrun that measure.
    p.setFont(f9);
    p.setPen(QColor(DIM));
    p.drawText(cell(3), Qt::AlignCenter, QString::number(money_of(it.value("c"))));
    p.setPen(QColor(GOLD));
    p.drawText(cell(4), Qt::AlignCenter, QString("%1명").arg(money_of(it.value("n"))));
    // The name between the icon and the cells.
    const int left = r.left() + 52, right = col_left(r, 4) - 6;
    const QFontMetrics m9(f9);
    const qint64 count = money_of(it.value("count"));
    const QString tail = count > 1 ? QString(" ×%1").arg(count) : QString();
    // The count's width is taken off first, so a long name is cut while the count stays whole. In
    // a row 600 wide the text runs from 52 to 176; a tail of 20 pixels leaves 104 for the name.
    // The floor of 10 keeps the width positive in a very narrow row.
    const QString name = m9.elidedText(str(it, "disp"), Qt::ElideRight,
                                       std::max(10, right - left - m9.horizontalAdvance(tail)));
    // drawText with a point takes the baseline, so the text is centred by hand: height 44, ascent
    // 12 and descent 4 give 26, which leaves 14 pixels above and below.
    const int base = r.top() + (r.height() + m9.ascent() - m9.descent()) / 2;
    p.setPen(QColor(SILVER));
    p.drawText(QPoint(left, base), name);
    if (!tail.isEmpty()) {
        p.setPen(QColor(DIM));
        p.drawText(QPoint(left + m9.horizontalAdvance(name), base), tail);
    }
}

WishRows::WishRows(App& app, QWidget* parent, const QList<QJsonObject>& rows)
    : ListRows(parent, rows), app_(app) {
    setObjectName("wish_rows");
    follow_icons(app_.item_state().icons);
}

QString WishRows::icon_file(int i) const {
    return item_icon(rows_[i]);
}

// The slot sits one pixel inside the frame, so the frame's background shows as a border. The frame
// must be shown explicitly, since Qt keeps a child hidden when it is added to a parent already on
// screen.
void WishRows::make_icon(int i) {
    auto* frame = new QFrame(this);
    frame->setObjectName("wish_icon");
    frame->setGeometry(6, i * (ROW_H + 1) + 3, 38, 38);
    set_bg(frame, T("#464e64"));
    auto* slot = new QWidget(frame);
    slot->setGeometry(1, 1, 36, 36);
    set_bg(slot, T("#1e2234"));
    icon_slot(app_, slot, item_icon(rows_[i]), 34, "미리보기\n없음", T("#555d78"), 6);
    item_hover_on(app_, frame, rows_[i]);
    frame->setVisible(true);
}

QRect WishRows::drop_rect(int i) const {
    const QRect r = row_rect(i);
    return {col_left(r, 0), r.top(), WISH_COLS[0].width, r.height()};
}

void WishRows::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.fillRect(e->rect(), QColor(row_bg()));
    for (int i = 0; i < rows_.size(); ++i) {
        const QRect r = row_rect(i);
        if (r.intersects(e->rect())) wish_row(p, r, rows_[i], i == hover_ ? HOV : row_bg());
    }
}

void WishRows::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    const int i = row_at(at);
    // The hand appears over the drop cell and the name area, which ends where column 4 begins;
    // row_at gives a negative index off the rows.
    setCursor(i >= 0 && (drop_rect(i).contains(at) || (at.x() > 48 && at.x() < col_left(rect(), 4)))
                  ? Qt::PointingHandCursor
                  : Qt::ArrowCursor);
    hover_to(i);
}

void WishRows::mousePressEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    const int i = row_at(at);
    if (e->button() == Qt::LeftButton && i >= 0 && drop_rect(i).contains(at)) drop(i);
}

// Qt delivers the second press of a quick pair here and not to mousePressEvent, so two quick
// clicks on the drop cell send one wish_del. Leaving that cell out here also keeps them from
// opening the item.
void WishRows::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    const int i = row_at(at);
    if (e->button() == Qt::LeftButton && i >= 0 && !drop_rect(i).contains(at)) open(i);
}

// Nothing is removed locally: the row stays until the hub's answer leads to a new list.
void WishRows::drop(int i) {
    if (i >= 0 && i < rows_.size()) app_.send({{"do", "wish_del"}, {"k", str(rows_[i], "k")}});
}

void WishRows::open(int i) {
    if (i >= 0 && i < rows_.size()) item_pin(app_, rows_[i], QString("w%1").arg(i));
}

void build_wish(App& app, QWidget* parent) {
    QVBoxLayout* col = column_of(parent);
    auto* root = new QWidget(parent);
    root->setObjectName("wish_page");
    auto* rc = new QVBoxLayout(root);
    rc->setContentsMargins(0, 0, 0, 0);
    rc->setSpacing(0);
    auto* head = new QWidget(root);
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(24, 16, 20, 10);
    hl->setSpacing(8);
    hl->addWidget(label(head, "장바구니", SILVER, 13, true));
    if (app.item_state().wish_data) {
        QLabel* n = label(head, QString("%1개").arg(app.item_state().wish_data->size()), DIM, 9);
        n->setObjectName("wish_count");
        hl->addWidget(n, 0, Qt::AlignBottom);
    }
    hl->addStretch(1);
    hl->addWidget(new Btn(head, "경매장으로", [&app] { app.show_page("auction"); }));
    rc->addWidget(head);

    auto* bar = new QWidget(root);
    bar->setFixedHeight(24);
    set_bg(bar, T("#1c2030"));
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(52, 0, 0, 0);
    bl->setSpacing(0);
    bl->addWidget(label(bar, "아이템", SILVER, 9, true));
    bl->addStretch(1);
    // The layout fills from left to right while WISH_COLS counts from the right edge, so the loop
    // runs from index 4 down to 0. Zero spacing and no right margin keep the headings on the
    // offsets col_left uses.
    for (int i = int(std::size(WISH_COLS)) - 1; i >= 0; --i) {
        QLabel* h = label(bar, QString::fromUtf8(WISH_COLS[i].head), SILVER, 9, true);
        h->setFixedWidth(WISH_COLS[i].width);
        h->setAlignment(Qt::AlignCenter);
        bl->addWidget(h);
    }
    rc->addWidget(bar);

    auto* area = new Scroller(root, row_bg());
    area->setObjectName("wish_area");
    auto faint = [&](const QString& text) {
        QLabel* l = label(area->inner(), text, FAINT, 9, false, row_bg());
        l->setObjectName("wish_empty");
        l->setAlignment(Qt::AlignCenter);
        l->setContentsMargins(0, 40, 0, 40);
        area->box()->addWidget(l);
    };
    // An unset wish_data means not loaded yet, which is kept apart from a loaded list with no
    // entries.
    if (!app.item_state().wish_data) {
        faint("불러오는 중…");
    } else if (app.item_state().wish_data->isEmpty()) {
        faint(
            "장바구니가 비어 있습니다 · 경매장에서 아이템을 두 번 눌러 [장바구니 담기] 로 담을 수 있습니다");
    } else {
        QList<QJsonObject> rows;
        for (const QJsonValue& v : *app.item_state().wish_data) rows << v.toObject();
        auto* view = new WishRows(app, area->inner(), rows);
        view->setFixedHeight(view->sizeHint().height());
        area->box()->addWidget(view);
    }
    area->box()->addStretch(1);
    rc->addWidget(area, 1);
    QLabel* foot =
        label(root, "팔리거나 기간이 끝난 매물은 저절로 빠집니다 · 이름을 두 번 누르면 상세 창", FAINT, 8);
    foot->setContentsMargins(24, 6, 20, 8);
    rc->addWidget(foot);
    col->addWidget(root, 1);
    root->show();
}

void wish_count_show(App& app) {
    auc_wish_show(app, wish_count(app));
}

// Counts the keys, which both events replace, while the page heading counts wish_data, which only
// got_wish_list replaces. The two can differ until the list arrives.
qsizetype wish_count(const App& app) {
    return app.item_state().wish_keys.size();
}

bool wish_loaded(const App& app) {
    return app.item_state().wish_data.has_value();
}

namespace {
QSet<QString> key_set(const QJsonObject& ev) {
    QSet<QString> keys;
    for (const QJsonValue& v : list(ev, "keys"))
        if (v.isString()) keys.insert(v.toString());
    return keys;
}
}  // namespace

// The social record is copied, changed and put back, so its other fields survive. The state is
// stored before social_refresh and wish_count_show run, because the count is read from the new
// keys.
void got_wish(App& app, const QJsonObject& ev) {
    const QString k = str(ev, "k");
    QJsonObject s = app.item_state().social.value(k);
    const bool on = truthy(ev, "on");
    s.insert("n", double(money_of(ev.value("n"))));
    s.insert("on", on);
    app.item_state().social.insert(k, s);
    app.item_state().wish_keys = key_set(ev);
    social_refresh(app, k);
    wish_count_show(app);
    app.notice(on ? "장바구니에 담았습니다." : "장바구니에서 뺐습니다.", true);
    if (shown_page(app) == "wish") app.send({{"do", "wish_list"}});
}

void got_wish_list(App& app, const QJsonObject& ev) {
    app.item_state().wish_data = list(ev, "list");
    app.item_state().wish_keys = key_set(ev);
    if (app.item_state().icons) {
        // The top of the list, which the page shows first; the page asks for the rest as they come into view.
        QStringList files;
        // The limit stops at the list's size, so a list of three rows asks for three icons at
        // most.
        for (int i = 0; i < std::min<int>(ListRows::UNSEEN_ROWS + ICON_AHEAD_ROWS,
                                          int(app.item_state().wish_data->size()));
             ++i)
            files << item_icon((*app.item_state().wish_data)[i].toObject());
        app.item_state().icons->want(files);
    }
    wish_count_show(app);
    // The page reads wish_data while it is built, so this comes after the list is stored.
    if (shown_page(app) == "wish") app.show_page("wish", true);
}

}  // namespace dorzan
