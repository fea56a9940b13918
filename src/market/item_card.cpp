/*
 * Builds an item's card as widgets and floats it in a window beside the pointer. A pointer
 * entering a bound widget starts a one-shot timer; when that runs out, item_show makes or reuses
 * the one card window, swaps in a new body and places it, while a pointer leaving cancels the wait
 * and hides the card. The pending timer and the window live in the app's item state, so each new
 * hover replaces the wait before it. fill_item_info does the drawing from the listing alone and
 * also works on a panel outside the hover card.
 */
#include "market/item_card.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "hub/app.h"
#include "hub/show_error.h"
#include "market/auction_page.h"
#include "market/icon_slots.h"
#include "market/item_state.h"
#include "market/item_texts.h"
#include "market/market_widgets.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/platform_services.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

QFrame* boxed(QWidget* parent, const QString& bg, const QString& border) {
    auto* b = new Boxed(parent, bg, border);
    b->setObjectName("item_box");
    return b;
}

// A swatch or its letter: pointing at it tells the colour on the notice line.
class SwatchTip : public QObject {
  public:
    SwatchTip(App& app, QObject* parent, QString text) : QObject(parent), app_(app), text_(std::move(text)) {}
    // Returns false for every event, so the swatch or letter still handles it; the filter only
    // listens.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Enter) app_.notice(text_, true);
        return false;
    }

  private:
    App& app_;
    QString text_;
};

// The frame colour fills the whole 30 by 20 area, then the swatch colour covers all but a
// one-pixel rim, leaving a patch of 28 by 18.
class Swatch : public QWidget {
  public:
    Swatch(QWidget* parent, QColor c) : QWidget(parent), c_(c) { setFixedSize(30, 20); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(T("#5a6078")));
        p.fillRect(rect().adjusted(1, 1, -1, -1), c_);
    }

  private:
    QColor c_;
};

// One bordered box with a gold title and a label per line. The box is a child of parent, but the
// caller must still put it into a layout.
QWidget* section_box(QWidget* parent, const ItemSection& s) {
    QFrame* box = boxed(parent, T("#12141f"), T("#3a4058"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(1, 4, 1, 4);
    col->setSpacing(1);
    QLabel* title = label(box, s.title, GOLD, 8, true);
    title->setContentsMargins(8, 0, 0, 2);
    col->addWidget(title);
    for (const auto& [text, colour] : s.lines) {
        QLabel* l = label(box, text, colour, 8);
        l->setContentsMargins(10, 0, 4, 0);
        col->addWidget(l);
    }
    return box;
}

}  // namespace

// With head false the panel starts directly at the option sections. The swatch block is added only
// when the listing names colours.
void fill_item_info(App& app, QWidget* parent, const QJsonObject& listing, bool head) {
    QVBoxLayout* col = column_of(parent);
    const QList<ItemOption> opts = item_opts(listing);
    if (head) {
        col->addSpacing(10);
        QFrame* frame = boxed(parent, T("#1e2234"), T("#464e64"));
        frame->setFixedSize(108, 108);
        auto* slot = new QWidget(frame);
        // The slot leaves 5 pixels on each side of the frame: 5 + 98 + 5 = 108. The 98 given to
        // icon_slot must match this size.
        slot->setGeometry(5, 5, 98, 98);
        set_bg(slot, T("#1e2234"));
        icon_slot(app, slot, item_icon(listing), 98, "미리보기가\n없습니다");
        col->addWidget(frame, 0, Qt::AlignHCenter);
        bool enchanted = false;
        // One enchant option anywhere in the list is enough to turn the name from silver to cyan.
        for (const ItemOption& o : opts) enchanted = enchanted || o.type == "인챈트";
        QLabel* name = label(parent, str(listing, "disp"), enchanted ? T("#6ee0f0") : SILVER, 11, true);
        name->setAlignment(Qt::AlignHCenter);
        col->addWidget(name);
        const QString line = str(listing, "cat") + " · " + grouped(item_price(listing)) +
                             " Gold · 남은 시간 " + left_hours(str(listing, "expire"));
        QLabel* sub = label(parent, line, GOLD, 8);
        sub->setAlignment(Qt::AlignHCenter);
        col->addWidget(sub);
        col->addSpacing(4);
    }

    const ItemSections secs = item_sections(auc_metal_max(app), auc_metal_cat(app), listing);
    const ItemDeal deal = item_deal(secs.sections);
    auto* cols = new QWidget(parent);
    auto* row = new QHBoxLayout(cols);
    row->setContentsMargins(8, 6, 8, 4);
    row->setSpacing(2);
    // With one column the second entry stays null and deal.column holds only zeros, so the null is
    // not reached below. The stretch loop has to test for it.
    QVBoxLayout* stacks[2] = {nullptr, nullptr};
    for (int c = 0; c < deal.columns; ++c) {
        auto* w = new QWidget(cols);
        w->setMinimumWidth(ItemInfo::CW);
        stacks[c] = new QVBoxLayout(w);
        stacks[c]->setContentsMargins(0, 0, 0, 0);
        stacks[c]->setSpacing(3);
        row->addWidget(w, 1, Qt::AlignTop);
    }
    // deal.column runs parallel to secs.sections, so item_deal must have been given this same list
    // in this same order.
    for (int i = 0; i < secs.sections.size(); ++i)
        stacks[deal.column[i]]->addWidget(section_box(cols, secs.sections[i]));
    // The stretch goes in after the last box and takes any spare height, which keeps the boxes
    // together at the top.
    for (auto* s : stacks)
        if (s) s->addStretch(1);
    col->addWidget(cols);

    if (!secs.colours.isEmpty()) {
        auto* wrap = new QWidget(parent);
        auto* wl = new QVBoxLayout(wrap);
        wl->setContentsMargins(10, 0, 10, 8);
        QFrame* box = boxed(wrap, T("#12141f"), T("#3a4058"));
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(1, 4, 1, 4);
        bl->setSpacing(2);
        QLabel* title = label(box, "아이템 색상", GOLD, 8, true);
        title->setContentsMargins(8, 0, 0, 2);
        bl->addWidget(title);
        auto* strip = new QWidget(box);
        auto* sl = new QHBoxLayout(strip);
        sl->setContentsMargins(10, 0, 4, 0);
        sl->setSpacing(6);
        // The letter comes from the position in the list, not from the number of swatches drawn.
        // If the second of three colours can't be read, the strip shows A and C, so a letter keeps
        // naming the same part.
        for (int i = 0; i < std::min<int>(6, int(secs.colours.size())); ++i) {
            const auto rgb = swatch_rgb(secs.colours[i]);
            if (!rgb) continue;
            const QString letter = QString(QChar('A' + i));
            auto* cell = new QWidget(strip);
            cell->setObjectName("swatch");
            auto* cl = new QVBoxLayout(cell);
            cl->setContentsMargins(0, 0, 0, 0);
            cl->setSpacing(1);
            auto* sw = new Swatch(cell, QColor((*rgb)[0], (*rgb)[1], (*rgb)[2]));
            QLabel* let = label(cell, letter, FAINT, 7);
            let->setAlignment(Qt::AlignHCenter);
            cl->addWidget(sw);
            cl->addWidget(let);
            const QString tip =
                QString("파트 %1 · R%2 G%3 B%4").arg(letter).arg((*rgb)[0]).arg((*rgb)[1]).arg((*rgb)[2]);
            // Swatch and letter each get their own filter, owned by the widget it watches, so the
            // two are destroyed together.
            for (QWidget* w : {static_cast<QWidget*>(sw), static_cast<QWidget*>(let)})
                w->installEventFilter(new SwatchTip(app, w, tip));
            sl->addWidget(cell);
        }
        sl->addStretch(1);
        bl->addWidget(strip);
        wl->addWidget(box);
        col->addWidget(wrap);
    }
}

// A frameless tool window that neither activates nor takes focus, so a card popping up doesn't
// interrupt typing in the main window.
ItemInfo::ItemInfo(App& app)
    : QWidget(app.root,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      app_(app) {
    setObjectName("item_info");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // The selector names this one window; without it the child widgets would inherit the border
    // too.
    setStyleSheet(
        QString("QWidget#item_info{background:%1;border:1px solid %2;}").arg(T("#0c0e14"), T("#464e6c")));
    // A QWidget subclass doesn't paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    // Ties the window's size to the layout's hint, so the card grows and shrinks with its content.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    body_ = new QWidget(this);
    set_bg(body_, T("#0c0e14"));
    outer->addWidget(body_);
}

void ItemInfo::show(const QJsonObject& listing, int x, int y) {
    listing_ = listing;
    // Empties the body: a fresh panel in place of the old one.
    QLayout* outer = layout();
    QWidget* fresh = new QWidget(this);
    set_bg(fresh, T("#0c0e14"));
    delete outer->replaceWidget(body_, fresh);  // the layout's item, not the widget
    // Unparenting takes the old body out of the window at once; deleteLater keeps the object alive
    // until control is back in the event loop.
    body_->setParent(nullptr);
    body_->deleteLater();
    body_ = fresh;
    fill_item_info(app_, body_, listing, true);
    place_near(x, y);
}

// Prefers the right side of the pointer, centred on it vertically, and stays within the work area.
// The body must be filled before this is called, since the position depends on its size.
void ItemInfo::place_near(int x, int y) {
    // The body was just replaced, so the layout has to be recalculated before its size is read.
    layout()->activate();
    adjustSize();
    const QSize s = sizeHint().expandedTo(minimumSizeHint());
    const int w = s.width(), h = s.height();
    const WorkArea a = work_area(app_.root);
    int left = x + 24;
    // With x 1700, width 320 and a right edge of 1920, 1724 + 320 is too far, so the card flips to
    // 1700 - 320 - 24 = 1356.
    if (left + w > a.right) left = std::max(a.left, x - w - 24);
    // The inner max covers a card taller than the work area: with top 0, bottom 1080 and height
    // 1200 the limit would be -120, and is raised to 0 so that the head stays visible.
    const int top = std::min(std::max(a.top, y - h / 2), std::max(a.top, a.bottom - h));
    setGeometry(left, top, w, h);
    QWidget::show();
    raise();
}

void ItemInfo::hide() {
    QWidget::hide();
}

// Cancels a pending show. With keep, a card already on screen stays; otherwise it is hidden but
// not destroyed, ready for the next show.
void item_away(App& app, bool keep) {
    if (app.item_state().item_job) {
        app.item_state().item_job->stop();
        app.item_state().item_job->deleteLater();
        app.item_state().item_job.clear();
    }
    if (!keep)
        if (auto* card = qobject_cast<ItemInfo*>(app.item_state().item_win.data())) card->hide();
}

void item_show(App& app, const QJsonObject& listing, int x, int y) {
    // This may run inside the timer's own timeout signal, so the timer is deleted later rather
    // than on the spot.
    if (app.item_state().item_job) app.item_state().item_job->deleteLater();
    app.item_state().item_job.clear();
    try {
        auto* card = qobject_cast<ItemInfo*>(app.item_state().item_win.data());
        // The window pointer is a QPointer: it is null before the first show and again once the
        // window has been destroyed, and a new card is made in both cases.
        if (!card) {
            card = new ItemInfo(app);
            app.item_state().item_win = card;
        }
        card->show(listing, x, y);
    } catch (const std::exception& e) {
        // Called from a timer, so an exception must be caught here and not travel into Qt's event
        // loop.
        show_error(e);
    }
}

void item_hover(App& app, const QJsonObject& listing, QPoint global) {
    item_away(app, true);
    auto* t = new QTimer(&app);
    t->setSingleShot(true);
    // The listing is captured by value because the wait outlasts this call.
    QObject::connect(t, &QTimer::timeout, &app,
                     [&app, listing, global] { item_show(app, listing, global.x(), global.y()); });
    app.item_state().item_job = t;
    t->start(ITEM_HOVER_MS);
}

namespace {
// One filter serves a widget and its inner widgets, and holds its own copy of the listing for as
// long as the widget lives.
class HoverBind : public QObject {
  public:
    HoverBind(App& app, QObject* parent, QJsonObject listing)
        : QObject(parent), app_(app), listing_(std::move(listing)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Enter)
            item_hover(app_, listing_, static_cast<QEnterEvent*>(e)->globalPosition().toPoint());
        else if (e->type() == QEvent::Leave)
            item_away(app_);
        return false;
    }

  private:
    App& app_;
    QJsonObject listing_;
};
}  // namespace

void item_hover_on(App& app, QWidget* w, const QJsonObject& listing) {
    auto* bind = new HoverBind(app, w, listing);
    // Binds the widgets that exist now; a child added later needs its own binding.
    for (QWidget* k : kin(w)) k->installEventFilter(bind);
}

}  // namespace dorzan
