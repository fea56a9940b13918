/*
 * Builds the auction search page from the state in app.auc_state() and carries out what its
 * controls ask for. A click or key changes that state, then either auc_search sends a request to
 * the hub or auc_redraw rebuilds the page from what is already held. The answer comes back through
 * got_auction, which replaces the held listings and redraws. A redraw replaces only the holder
 * named auc_body; the name box sits outside it and keeps its text, focus and half-composed
 * syllable. Rows carry their index in the whole result list, not in the page, so a selection keeps
 * its meaning across pages.
 */
#include "market/auction_page.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "hub/app.h"
#include "hub/hooks.h"
#include "market/auc_state.h"
#include "market/auc_texts.h"
#include "market/auc_windows.h"
#include "market/icon_slots.h"
#include "market/icons.h"
#include "market/item_card.h"
#include "market/item_texts.h"
#include "market/market_widgets.h"
#include "market/suggest_box.h"
#include "market/wish_page.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/compose.h"
#include "ui/json_util.h"
#include "ui/layout.h"

namespace dorzan {

namespace {
// Shared by the view's fill, the unselected rows and auc_pick's deselect step, so a row that loses
// its selection blends back in.
QString row_normal() {
    return T("#0e1018");
}
}  // namespace

// ---- the name box

AucNameBox::AucNameBox(App& app, QWidget* parent) : HintEntry(parent, "아이템 이름", {}, 34), app_(app) {
    setObjectName("auc_box");
    // textEdited reports the user's edits and not setText calls, so auc_typing marks a draft that
    // has not been searched yet.
    connect(this, &QLineEdit::textEdited, this, [this] { app_.auc_state().auc_typing = value(); });
}

// While the hint is showing, the box holds no text of the user's, so only the syllable being
// composed counts.
QString AucNameBox::typed() const {
    return hint_showing() ? composing(this).trimmed() : text_with_compose(this).trimmed();
}

// The arrows, Return and Escape go to the suggestion list and do not reach the line edit, so
// Return here emits no returnPressed. Other keys edit the text as usual.
void AucNameBox::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Down:
            return suggest_move(app_, +1);
        case Qt::Key_Up:
            return suggest_move(app_, -1);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return suggest_enter(app_);
        case Qt::Key_Escape:
            return suggest_close(app_);
        default:
            HintEntry::keyPressEvent(e);
    }
}

// Keys already handled on press are skipped here; otherwise releasing Escape would run suggest_key
// right after the press had closed the list. Tab is skipped because its release can arrive here
// after its press moved the focus in.
void AucNameBox::keyReleaseEvent(QKeyEvent* e) {
    HintEntry::keyReleaseEvent(e);
    switch (e->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
            return;
        default:
            suggest_key(app_);
    }
}

void AucNameBox::focusInEvent(QFocusEvent* e) {
    HintEntry::focusInEvent(e);
    // build_auction reads this flag to give the focus back to a newly built box; leaving for
    // another page clears it.
    app_.auc_state().auc_focus = true;
}

void AucNameBox::focusOutEvent(QFocusEvent* e) {
    HintEntry::focusOutEvent(e);
    suggest_focus_out(app_);
}

// A syllable still in composition is not yet part of the line edit's text and emits no textEdited,
// so the draft and the suggestions are brought up to date here. The list gets typed(), which
// includes that syllable.
void AucNameBox::inputMethodEvent(QInputMethodEvent* e) {
    HintEntry::inputMethodEvent(e);
    app_.auc_state().auc_typing = value();
    suggest_show(app_, typed());
}

// ---- the rows

AucRows::AucRows(App& app, QWidget* parent, int first, const QList<QJsonObject>& rows)
    : ListRows(parent, rows), app_(app), first_(first) {
    setObjectName("auc_rows");
    // auc_sel counts over the whole list. With first_ 10 and auc_sel 12, the row with i = 2 starts
    // highlighted.
    for (int i = 0; i < rows_.size(); ++i)
        bg_ << (app_.auc_state().auc_sel && *app_.auc_state().auc_sel == first_ + i ? HOV : row_normal());
    follow_icons(item_icons(app_));
}

QString AucRows::icon_file(int i) const {
    return item_icon(rows_[i]);
}

// The frame is a real child widget above the painted row, so its position must agree with
// row_rect: rows repeat every ROW_H + 1 pixels, the extra one being the separator. The 34-px slot
// sits 2 px inside the 38-px frame (2 + 34 + 2), and the frame ends before x = 52, where auc_row
// starts the name.
void AucRows::make_icon(int i) {
    auto* frame = new QFrame(this);
    frame->setObjectName("auc_icon");
    frame->setGeometry(6, i * (ROW_H + 1) + 3, 38, 38);
    frame->setStyleSheet(
        QString("QFrame#auc_icon{background:%1;border:1px solid %2;}").arg(T("#1e2234"), T("#464e64")));
    auto* slot = new QWidget(frame);
    slot->setGeometry(2, 2, 34, 34);
    icon_slot(app_, slot, item_icon(rows_[i]), 34, "미리보기\n없음", T("#555d78"), 6);
    item_hover_on(app_, frame, rows_[i]);
    // A child created under a widget that is already visible stays hidden until it is shown.
    frame->setVisible(true);
}

// Called through the auc_rowpaint callbacks with an index within this page. An index outside it is
// ignored, and just the one row is repainted.
void AucRows::set_bg(int i, const QString& colour) {
    if (i < 0 || i >= bg_.size()) return;
    bg_[i] = colour;
    update(row_rect(i));
}

// Works from the rectangle and the listing alone and keeps no state. The separator is drawn at
// r.bottom() + 1, one pixel below r, so the caller has to leave that pixel free between rows.
void auc_row(QPainter& p, const QRect& r, const QJsonObject& it, const QString& bg) {
    const QFont f9 = FONT(9), f8 = FONT(8), f8b = FONT(8, true);
    const QFontMetrics m9(f9), m8(f8), m8b(f8b);
    p.fillRect(r, QColor(bg));
    p.fillRect(QRect(r.left(), r.bottom() + 1, r.width(), 1), QColor(LINE));
    // Prices: two right-aligned lines 12 px from the right edge.
    const int right = r.right() - 12;
    // Draws from right to left: the unit, then the amount, then the heading, moving x back by each
    // width. If right is 588, the unit 30 wide and the amount 50 wide, the unit starts at 558 and
    // the amount at 508. Each width must be measured in the font the piece is drawn with, or the
    // pieces overlap or drift apart.
    auto price_line = [&](int y, const QString& head, qint64 amount) {
        const Money money = money_text(amount);
        const QString tail = " Gold";
        int x = right - m8.horizontalAdvance(tail);
        p.setFont(f8);
        p.setPen(QColor(DIM));
        p.drawText(QPoint(x, y), tail);
        x -= m8b.horizontalAdvance(money.text);
        p.setFont(f8b);
        p.setPen(QColor(money.colour));
        p.drawText(QPoint(x, y), money.text);
        x -= m8.horizontalAdvance(head);
        p.setFont(f8);
        p.setPen(QColor(DIM));
        p.drawText(QPoint(x, y), head);
    };
    price_line(r.top() + 18, "개당 : ", item_price(it));
    price_line(r.top() + 34, "전체 : ", item_total(it));
    // Time left in a 78-px column left of the 150-px price column.
    const QRect time(r.right() - 150 - 78, r.top(), 78, r.height());
    p.setFont(f9);
    p.setPen(QColor(DIM));
    p.drawText(time, Qt::AlignLeft | Qt::AlignVCenter, left_hours(str(it, "expire")));
    // The name: the words of `disp`, enchant words coloured, then the count.
    int x = r.left() + 52;
    const int name_end = time.left() - 6;
    // drawText with a point takes the baseline, so the text is centred by its ascent and descent.
    // For a row 44 high, ascent 12 and descent 4, the baseline is 26 px down and the text spans 14
    // to 30.
    const int base = r.top() + (r.height() + m9.ascent() - m9.descent()) / 2;
    for (const auto& [word, enchant] : auc_name_words(it)) {
        const QString w = word + " ";
        // The word is measured with its trailing space. With x at 280, a width of 25 and name_end
        // at 300, the word would reach 305, so an ellipsis is drawn at 280 instead.
        if (x + m9.horizontalAdvance(w) > name_end) {
            p.setPen(QColor(SILVER));
            p.drawText(QPoint(x, base), "…");
            // Moving x to the end also makes the test below fail, so a cut name shows no count.
            x = name_end;
            break;
        }
        p.setPen(QColor(enchant ? T("#6ee0f0") : SILVER));
        p.drawText(QPoint(x, base), w);
        x += m9.horizontalAdvance(w);
    }
    const qint64 count = money_of(it.value("count"));
    // A single item gets no count, and the count is left out when the name has used up its column.
    if (count > 1 && x < name_end) {
        p.setPen(QColor(DIM));
        p.drawText(QPoint(x, base), "×" + QString::number(count));
    }
}

void AucRows::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.fillRect(e->rect(), QColor(row_normal()));
    for (int i = 0; i < rows_.size(); ++i) {
        const QRect r = row_rect(i);
        // Hover wins over the stored background without changing it, so the selection colour
        // returns when the pointer moves on. Rows outside the exposed area are not painted.
        if (r.intersects(e->rect())) auc_row(p, r, rows_[i], i == hover_ ? HOV : bg_[i]);
    }
}

void AucRows::mouseMoveEvent(QMouseEvent* e) {
    const int i = row_at(e->position().toPoint());
    // The hand appears over the name column only: right of the icon (48) and left of the last 228
    // px, which are the 78-px time and 150-px price columns of auc_row. Change these numbers
    // together.
    setCursor(i >= 0 && e->position().x() > 48 && e->position().x() < width() - 228 ? Qt::PointingHandCursor
                                                                                    : Qt::ArrowCursor);
    hover_to(i);
}

void AucRows::mousePressEvent(QMouseEvent* e) {
    const int i = row_at(e->position().toPoint());
    // The row index is turned into a list index: row 3 of a page starting at 20 selects listing
    // 23.
    if (e->button() == Qt::LeftButton && i >= 0) auc_pick(app_, first_ + i);
}

// Qt delivers an ordinary press before the double click, so the row is already selected when its
// window opens.
void AucRows::mouseDoubleClickEvent(QMouseEvent* e) {
    const int i = row_at(e->position().toPoint());
    if (e->button() == Qt::LeftButton && i >= 0) item_open(app_, rows_[i], QString::number(first_ + i));
}

// ---- the page

namespace {

// The exact-match box: a 16-px square, ticked while on.
class ExactBox : public QWidget {
  public:
    ExactBox(App& app, QWidget* parent) : QWidget(parent), app_(app) {
        setObjectName("auc_exact");
        setFixedSize(16, 16);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    // The tick is read from the state at paint time and no copy is kept here, so whoever changes
    // auc_exact has to cause a repaint; refill does that.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(T("#7880a0")));
        p.setBrush(QColor(app_.auc_state().auc_exact ? BTN_ON : MAIN_BG));
        // The half-pixel offsets put the 1-px antialiased outline on whole pixels: the left edge
        // covers x 1 to 2 and the right edge 14 to 15, inside the 16-px widget.
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        if (!app_.auc_state().auc_exact) return;
        QPen pen{QColor(BTN_ON_FG.value_or(SILVER))};  // a strong button's text colour, for the accent fill
        pen.setWidthF(2);
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 12), QPointF(13, 4)}));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Acts on release and needs the pointer still inside, so dragging off the box cancels the
        // click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) auc_toggle_exact(app_);
    }

  private:
    App& app_;
};

// Gives null while another page is shown. Steps may then change the state freely, and auc_redraw
// does nothing.
QWidget* page_root(App& app) {
    return shown_page(app) == "auction" ? app.auc_state().auc_view.data() : nullptr;
}

// The counts come from the last answer. Before one arrives the map is empty, so the categories are
// drawn faint and without a number.
void fill_tree(App& app, Scroller* tree) {
    const QJsonObject cats =
        app.auc_state().auc_data ? obj(*app.auc_state().auc_data, "cats") : QJsonObject();
    const QString bg = T("#10121c");
    for (const AucGroup& g : AUC_TREE()) {
        const bool open = app.auc_state().auc_open.contains(g.name);
        QLabel* head = label(tree->inner(), QString(open ? "－ " : "＋ ") + g.name, SILVER, 9, false, bg);
        head->setObjectName("auc_group");
        head->setContentsMargins(8, 3, 4, 3);
        // The click handler runs long after this loop, so it captures its own copy of the name.
        const QString name = g.name;
        hoverable({head}, bg, HOV, [&app, name](QMouseEvent*) { auc_fold(app, name); });
        tree->box()->addWidget(head);
        // A folded group adds only its heading. A category chosen inside it stays in auc_cat and
        // still takes part in the next search.
        if (!open) continue;
        for (const QString& sub : g.subs) {
            const qint64 n = money_of(cats.value(sub));
            // Being chosen takes precedence over the count, so the chosen category stays blue even
            // with no listings.
            const bool chosen = sub == app.auc_state().auc_cat;
            const QString rbg = chosen ? HOV : bg;
            QLabel* row = label(tree->inner(), "    " + sub + (n > 0 ? QString(" (%1)").arg(n) : QString()),
                                chosen  ? BLUE
                                : n > 0 ? SILVER
                                        : FAINT,
                                9, false, rbg);
            row->setObjectName("auc_sub");
            row->setContentsMargins(8, 2, 4, 2);
            hoverable({row}, rbg, HOV, [&app, sub](QMouseEvent*) { auc_pick_cat(app, sub); });
            tree->box()->addWidget(row);
        }
    }
    tree->box()->addStretch(1);
}

// The widths mirror the columns of auc_row: 52 on the left is where the name starts, and 138 + 12
// on the right makes the 150-px price column with the 78-px time column beside it. A change on one
// side has to be made on the other.
QWidget* result_head(App& app, QWidget* parent) {
    auto* head = new QWidget(parent);
    head->setFixedHeight(24);
    dorzan::set_bg(head, T("#1c2030"));
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(52, 0, 12, 0);
    hl->setSpacing(0);
    // The key serves three ends: it is compared with auc_sort for the arrow, becomes part of the
    // object name, and is what auc_sort_by sends to the hub.
    auto col = [&](const QString& key, const QString& word) {
        QString t = word;
        if (app.auc_state().auc_sort == key) t += app.auc_state().auc_desc ? " ▼" : " ▲";
        QLabel* l = label(head, t, SILVER, 9, true);
        l->setObjectName("auc_sort_" + key);
        hoverable({l}, T("#1c2030"), T("#1c2030"), [&app, key](QMouseEvent*) { auc_sort_by(app, key); });
        return l;
    };
    hl->addWidget(col("name", "아이템"));
    hl->addStretch(1);
    QLabel* time = col("time", "남은 시간");
    time->setFixedWidth(78);
    hl->addWidget(time);
    QLabel* price = col("price", "가격");
    price->setFixedWidth(138);
    price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hl->addWidget(price);
    return head;
}

// Reads auc_page, so fill_body must have clamped it first. The buttons may aim outside the range,
// and auc_go_page absorbs that: on the first page the back button asks for -1, which clamps to 0
// and changes nothing.
QWidget* pager(App& app, QWidget* parent, int pages) {
    auto* bar = new QWidget(parent);
    bar->setObjectName("auc_pager");
    bar->setFixedHeight(34);
    auto* l = new QHBoxLayout(bar);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    l->addStretch(1);
    const int p = app.auc_state().auc_page;
    auto btn = [&](const QString& t, int target) {
        auto* b = new Btn(
            bar, t, [&app, target] { auc_go_page(app, target); }, false, 8, 0, 22);
        b->setObjectName("auc_go");
        l->addWidget(b);
    };
    btn("|‹", 0);
    btn("‹", p - 1);
    // Pages count from 0 in the state and from 1 on screen.
    QLabel* at = label(bar, QString("%1 / %2").arg(p + 1).arg(pages), SILVER, 9);
    at->setObjectName("auc_at");
    at->setContentsMargins(8, 0, 8, 0);
    l->addWidget(at);
    btn("›", p + 1);
    btn("›|", pages - 1);
    l->addStretch(1);
    return bar;
}

// Fills an empty holder whose layout must be a QVBoxLayout. Both the first build and each refill
// come through here, so the two give the same page.
void fill_body(App& app, QWidget* holder) {
    auto* col = qobject_cast<QVBoxLayout*>(holder->layout());
    // Second line: the condition at the left, the three buttons at the right.
    auto* line = new QWidget(holder);
    auto* ll = new QHBoxLayout(line);
    ll->setContentsMargins(24, 2, 20, 6);
    ll->setSpacing(6);
    QLabel* note = label(line, auc_note(app.auc_state()), GOLD, 9);
    note->setObjectName("auc_note");
    note->setMinimumWidth(40);
    // With its width hint ignored, a long condition cannot widen the page; it gets the space the
    // buttons leave, down to 40 px.
    note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ll->addWidget(note, 1);
    auto* wish = new Btn(
        line, QString("장바구니 %1").arg(wish_count(app)), [&app] { app.show_page("wish"); }, false, 9, 0, 24,
        {}, GOLD);
    wish->setObjectName("wish_btn");
    // Kept so that auc_wish_show can change the count without a redraw; each rebuild replaces the
    // pointer.
    app.auc_state().wish_btn = wish;
    ll->addWidget(wish);
    // This only dims the button's text when there are no listings; the button still calls
    // auc_options.
    const bool have = !auc_list(app.auc_state()).isEmpty();
    auto* opts = new Btn(
        line, "세부 옵션 검색", [&app] { auc_options(app); }, false, 9, 0, 24, {},
        have ? SILVER : T("#606880"));
    opts->setObjectName("auc_opts");
    ll->addWidget(opts);
    auto* favs = new Btn(
        line, "즐겨찾기 ★", [&app] { auc_favors(app); }, false, 9, 0, 24);
    favs->setObjectName("auc_favs");
    ll->addWidget(favs);
    col->addWidget(line);

    auto* body = new QWidget(holder);
    auto* bl = new QHBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    auto* tree = new Scroller(body, T("#10121c"));
    tree->setObjectName("auc_tree");
    tree->setFixedWidth(150);
    fill_tree(app, tree);
    bl->addWidget(tree);
    auto* rule = new QWidget(body);
    rule->setFixedWidth(1);
    dorzan::set_bg(rule, LINE);
    bl->addWidget(rule);

    auto* results = new QWidget(body);
    auto* rl = new QVBoxLayout(results);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    rl->addWidget(result_head(app, results));
    auto* area = new Scroller(results, row_normal());
    area->setObjectName("auc_area");
    // The old callbacks belong to the view being replaced and are keyed by its indexes, so they go
    // before new ones are added.
    app.auc_state().auc_rowpaint.clear();
    const QJsonArray all = auc_list(app.auc_state());
    const int pages = auc_pages(int(all.size()));
    // A new answer may have fewer pages than the one before: page 4 of a list that now has 3 pages
    // becomes page 2. This relies on auc_pages giving at least 1 for an empty list, since
    // std::clamp needs its upper bound not below the lower. The pager and the row slice below use
    // the corrected value.
    app.auc_state().auc_page = std::clamp(app.auc_state().auc_page, 0, pages - 1);
    if (all.isEmpty()) {
        QLabel* empty = label(area->inner(), auc_empty(app.auc_state()), FAINT, 9, false, row_normal());
        empty->setObjectName("auc_empty");
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 40, 0, 40);
        area->box()->addWidget(empty);
    } else {
        // With ten rows to a page, page 2 of 23 listings starts at 20 and takes 20, 21 and 22.
        const int first = app.auc_state().auc_page * AUC_PER;
        QList<QJsonObject> rows;
        for (int i = first; i < std::min<int>(int(all.size()), first + AUC_PER); ++i)
            rows << all[i].toObject();
        auto* view = new AucRows(app, area->inner(), first, rows);
        view->setFixedHeight(view->sizeHint().height());
        area->box()->addWidget(view);
        // The callbacks live in the application state and can outlast this view, so they hold a
        // guarded pointer and do nothing once it is gone.
        QPointer<AucRows> vp(view);
        for (int i = 0; i < rows.size(); ++i)
            app.auc_state().auc_rowpaint.insert(first + i, [vp, i](const QString& colour, bool) {
                if (vp) vp->set_bg(i, colour);
            });
    }
    area->box()->addStretch(1);
    rl->addWidget(area, 1);
    rl->addWidget(pager(app, results, pages));
    bl->addWidget(results, 1);
    col->addWidget(body, 1);
}

// Looks the holder up by its object name, so that name must match the one given in build_auction.
void refill(App& app, QWidget* root) {
    auto* holder = root->findChild<QWidget*>("auc_body");
    if (!holder) return;
    park_children(holder);
    fill_body(app, holder);
    // Widgets added under a visible parent stay hidden until shown, so this has to follow
    // fill_body.
    show_children(holder);
    // The tick box is outside the holder and is not rebuilt; without this repaint a toggle would
    // not show.
    if (auto* exact = root->findChild<QWidget*>("auc_exact")) exact->update();
    suggest_follow(app);
}

}  // namespace

void build_auction(App& app, QWidget* parent) {
    QVBoxLayout* col = column_of(parent);
    auto* root = new QWidget(parent);
    root->setObjectName("auction_page");
    // Set before the page is filled, so page_root can find this page as soon as it is the one
    // shown.
    app.auc_state().auc_view = root;
    auto* rc = new QVBoxLayout(root);
    rc->setContentsMargins(0, 0, 0, 0);
    rc->setSpacing(0);
    QLabel* title = label(root, "경매장", SILVER, 13, true);
    title->setContentsMargins(24, 16, 0, 8);
    rc->addWidget(title);

    auto* bar = new QWidget(root);
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(24, 0, 20, 6);
    bl->setSpacing(6);
    auto* box = new AucNameBox(app, bar);
    // An unsearched draft takes precedence over the last searched query, so leaving and returning
    // does not lose what was being typed.
    if (app.auc_state().auc_typing)
        box->set_value(*app.auc_state().auc_typing);
    else if (!app.auc_state().auc_q.isEmpty())
        box->set_value(app.auc_state().auc_q);
    app.auc_state().auc_box = box;
    bl->addWidget(box);
    bl->addWidget(new Btn(
        bar, "찾기", [&app] { auc_search(app); }, true));
    bl->addWidget(new Btn(bar, "검색 초기화", [&app] { auc_reset(app); }));
    bl->addSpacing(14);
    bl->addWidget(new ExactBox(app, bar));
    QLabel* exact = label(bar, "아이템명 정확히 일치", SILVER, 9);
    // The caption toggles the same state as the box, which gives a larger target.
    hoverable({exact}, bg_of(bar), bg_of(bar), [&app](QMouseEvent*) { auc_toggle_exact(app); });
    bl->addWidget(exact);
    bl->addStretch(1);
    rc->addWidget(bar);

    auto* holder = new QWidget(root);
    holder->setObjectName("auc_body");
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    fill_body(app, holder);
    rc->addWidget(holder, 1);

    QLabel* source = label(root, "이미지 출처 : 케르노아 웹 드레스룸", FAINT, 8);
    source->setAlignment(Qt::AlignRight);
    source->setContentsMargins(0, 4, 20, 6);
    rc->addWidget(source);
    col->addWidget(root, 1);
    root->show();  // the page frame may be on screen already

    if (app.auc_state().auc_focus) {
        QPointer<AucNameBox> bp(box);
        // Focus is set on the next turn of the event loop, after this build has returned. The box
        // is the timer's context object, so destroying it first cancels the call.
        QTimer::singleShot(0, box, [&app, bp] {
            if (!bp) return;
            bp->setFocus(Qt::OtherFocusReason);
            bp->setCursorPosition(int(bp->text().size()));
            suggest_follow(app);
        });
    }
}

void auc_redraw(App& app) {
    if (QWidget* root = page_root(app)) refill(app, root);
}

// Writes the draft if there is one, else the query. A caller that wants the query shown must reset
// auc_typing first, as auc_reset does.
void auc_mirror_box(App& app) {
    auto* box = qobject_cast<AucNameBox*>(app.auc_state().auc_box.data());
    if (box) box->set_value(app.auc_state().auc_typing.value_or(app.auc_state().auc_q));
}

void auc_search(App& app) {
    // The order matters: the composing syllable is committed first so that it reaches auc_typing,
    // which then becomes the query. With no draft, the previous query is used again.
    commit_compose(app.auc_state().auc_box);
    if (app.auc_state().auc_typing) app.auc_state().auc_q = app.auc_state().auc_typing->trimmed();
    app.auc_state().auc_typing.reset();
    suggest_close(app);
    // A name or a category is required; option filters alone do not start a search.
    if (app.auc_state().auc_q.isEmpty() && app.auc_state().auc_cat.isEmpty())
        return app.notice(AUC_WHY("no_query"), false);
    app.auc_state().auc_busy = true;
    app.auc_state().auc_page = 0;
    const QJsonObject req{{"do", "auction"},
                          {"q", app.auc_state().auc_q},
                          {"exact", app.auc_state().auc_exact},
                          {"cat", app.auc_state().auc_cat},
                          {"sort", app.auc_state().auc_sort},
                          {"desc", app.auc_state().auc_desc},
                          {"filters", app.auc_state().auc_filters}};
    // The busy flag is set before sending and taken back if the send fails, since no answer would
    // come to clear it.
    if (!app.send(req)) {
        app.auc_state().auc_busy = false;
        return app.notice("연결이 끊겨 있습니다.", false);
    }
    // The old listings are still held at this point; they are replaced when the answer arrives.
    auc_redraw(app);
}

// Clears the query, category, filters and results without asking the hub. The sort order and the
// exact-match choice are kept. The state is emptied before the box is mirrored, so the box ends up
// empty.
void auc_reset(App& app) {
    app.auc_state().auc_q.clear();
    app.auc_state().auc_typing.reset();
    app.auc_state().auc_cat.clear();
    app.auc_state().auc_filters = QJsonArray();
    app.auc_state().auc_data.reset();
    app.auc_state().auc_sel.reset();
    app.auc_state().auc_page = 0;
    app.auc_state().auc_open.clear();
    suggest_close(app);
    auc_mirror_box(app);
    auc_redraw(app);
}

// Sends nothing; the new setting takes effect with the next search.
void auc_toggle_exact(App& app) {
    app.auc_state().auc_exact = !app.auc_state().auc_exact;
    auc_redraw(app);
}

void auc_fold(App& app, const QString& group) {
    // remove reports whether the group was open, so one call both tests and closes it.
    if (!app.auc_state().auc_open.remove(group)) app.auc_state().auc_open.insert(group);
    auc_redraw(app);
}

// Choosing the current category again clears it, after which auc_search needs a name to go on.
void auc_pick_cat(App& app, const QString& sub) {
    app.auc_state().auc_cat = app.auc_state().auc_cat == sub ? QString() : sub;
    auc_search(app);
}

// The same column flips its direction, and another column starts ascending. Sorting is part of the
// request, so this searches again and returns to the first page.
void auc_sort_by(App& app, const QString& key) {
    if (app.auc_state().auc_sort == key) {
        app.auc_state().auc_desc = !app.auc_state().auc_desc;
    } else {
        app.auc_state().auc_sort = key;
        app.auc_state().auc_desc = false;
    }
    auc_search(app);
}

// Recolours two rows in place instead of redrawing. Only rows on the current page have a callback:
// with 3 selected and rows 10 to 19 shown, picking 12 finds nothing for 3 and just highlights 12.
void auc_pick(App& app, int index) {
    const std::optional<int> old = app.auc_state().auc_sel;
    app.auc_state().auc_sel = index;
    if (old && *old == index) return;
    if (old)
        if (auto it = app.auc_state().auc_rowpaint.constFind(*old);
            it != app.auc_state().auc_rowpaint.constEnd())
            (*it)(row_normal(), true);
    if (auto it = app.auc_state().auc_rowpaint.constFind(index);
        it != app.auc_state().auc_rowpaint.constEnd())
        (*it)(HOV, true);
}

// Paging needs no request because the whole answer is already held. The selection is left as it
// is.
void auc_go_page(App& app, int page) {
    const int pages = auc_pages(int(auc_list(app.auc_state()).size()));
    page = std::clamp(page, 0, pages - 1);
    if (page == app.auc_state().auc_page) return;
    app.auc_state().auc_page = page;
    auc_redraw(app);
}

void got_auction(App& app, const QJsonObject& ev) {
    app.auc_state().auc_busy = false;
    const QString why = str(ev, "why");
    if (!why.isEmpty()) {
        app.notice(AUC_WHY(why), false);
        // This refusal keeps the previous results. Other reasons carry on and replace them with
        // the answer's list, which may be empty.
        if (why == "too_fast") return;
    }
    const QJsonArray rows = list(ev, "list");
    // A total or shown value that is not a number is stored as 0, so readers find a number there.
    app.auc_state().auc_data =
        QJsonObject{{"list", rows},
                    {"total", ev.value("total").isDouble() ? ev.value("total") : QJsonValue(0)},
                    {"cats", obj(ev, "cats")},
                    {"shown", ev.value("shown").isDouble() ? ev.value("shown") : QJsonValue(0)}};
    // A non-empty answer selects its first listing, and an empty one leaves no selection.
    if (rows.isEmpty())
        app.auc_state().auc_sel.reset();
    else
        app.auc_state().auc_sel = 0;
    if (const std::shared_ptr<Icons> icons = item_icons(app)) {
        // The rows after the shown page; the page asks for its own when it is drawn.
        const int from =
            std::clamp(app.auc_state().auc_page, 0, auc_pages(int(rows.size())) - 1) * AUC_PER + AUC_PER;
        QStringList files;
        for (int i = from; i < std::min<int>(from + ICON_AHEAD_ROWS, int(rows.size())); ++i)
            files << item_icon(rows[i].toObject());
        icons->want(files);
    }
    auc_redraw(app);
}

// The page's ask step tests metal_max for emptiness, so an answer with no maxima leaves the
// request to be repeated.
void got_metal(App& app, const QJsonObject& ev) {
    app.auc_state().metal_max = obj(ev, "max");
    app.auc_state().metal_cat = obj(ev, "cat");
}

void got_auc_names(App& app, const QJsonObject& ev) {
    // Stored in seconds, the unit the ask step uses for the list's age. It is refreshed even when
    // the answer says the list is unchanged.
    app.auc_state().auc_names_at = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    // An answer marked same keeps the names and the index already built, which saves rebuilding
    // the index.
    if (!truthy(ev, "same")) {
        const QJsonArray names = list(ev, "list");
        app.auc_state().auc_names = names;
        QStringList texts;
        texts.reserve(names.size());
        // Entries that are not strings stay in auc_names but are left out of the index, so
        // positions in the two can differ.
        for (const QJsonValue& n : names)
            if (n.isString()) texts << n.toString();
        app.auc_state().auc_index = suggest_index(texts);
    }
    app.auc_state().auc_names_ver = str(ev, "ver");
}

// Returns a reference into the state, whose contents change with the next got_metal; copy it to
// keep a value.
const QJsonObject& auc_metal_max(const App& app) {
    return app.auc_state().metal_max;
}

const QJsonObject& auc_metal_cat(const App& app) {
    return app.auc_state().metal_cat;
}

QJsonArray auc_listings(const App& app) {
    return auc_list(app.auc_state());
}

// The button may have gone with its page, in which case the stale pointer is dropped. The wording
// must match the one in fill_body, which draws the same button.
void auc_wish_show(App& app, qsizetype n) {
    auto* b = qobject_cast<Btn*>(app.auc_state().wish_btn.data());
    if (!b) {
        app.auc_state().wish_btn.clear();
        return;
    }
    b->set_text(QString("장바구니 %1").arg(n));
}

}  // namespace dorzan
