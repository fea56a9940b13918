/*
 * Runs the window for writing a trade post in two steps: a choice between the auction house and
 * typing by hand, then the form; an item handed in skips the choice. Each step calls fresh() and
 * builds a new body, while kind, server and picked item live in the window and carry over. Typing
 * in the name box leads to suggest_key, which refreshes the icon and the suggestion list from item
 * names kept in the shared board state. save() sends the post and leaves the window open; the
 * hub's reply closes it or puts a note into it.
 */
#include "market/trade_window.h"

#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "hub/app.h"
#include "hub/servers.h"
#include "market/icon_slots.h"
#include "market/item_suggest.h"
#include "market/item_texts.h"
#include "market/market_widgets.h"
#include "market/trade_state.h"
#include "market/trade_texts.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/click.h"
#include "ui/compose.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/platform_services.h"
#include "ui/texts.h"

namespace dorzan {

namespace {

QLabel* heading(QWidget* parent, const QString& text) {
    QLabel* l = label(parent, text, DIM, 9);
    l->setContentsMargins(0, 8, 0, 3);
    return l;
}

}  // namespace

TradePick trade_pick_of(const QJsonObject& listing) {
    TradePick p;
    p.name = str(listing, "name");
    if (p.name.isEmpty()) p.name = str(listing, "disp");
    if (listing.value("price").isDouble()) p.price = money_of(listing.value("price"));
    return p;
}

// ---- the name box

TradeNameBox::TradeNameBox(TradeWindow* win, QWidget* parent) : Entry(parent, {}, 30, 12), win_(win) {
    setObjectName("trade_name");
}

// Counts the syllable still being composed, which text() alone leaves out, so suggestions follow a
// Hangul word before it is finished.
QString TradeNameBox::typed() const {
    return text_with_compose(this).trimmed();
}

// The list is steered from here, so the box can keep the focus. Its five keys end here even with
// the list closed: they are not passed to Entry, and being accepted by default they do not go on
// to the window.
void TradeNameBox::keyPressEvent(QKeyEvent* e) {
    const bool open = win_->pop() && win_->pop()->isVisible();
    switch (e->key()) {
        case Qt::Key_Down:
            if (open) win_->pop_move(+1);
            return;
        case Qt::Key_Up:
            if (open) win_->pop_move(-1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (open) win_->pop_take();
            return;
        case Qt::Key_Escape:
            if (open) win_->pop_close();
            return;
        default:
            Entry::keyPressEvent(e);
    }
}

void TradeNameBox::keyReleaseEvent(QKeyEvent* e) {
    Entry::keyReleaseEvent(e);
    // Suggestions follow the release, when the text has already changed. The list's own keys are
    // left out, or letting go of Escape would reopen the list its press had closed.
    switch (e->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return;
        default:
            win_->suggest_key();
    }
}

void TradeNameBox::inputMethodEvent(QInputMethodEvent* e) {
    // The base goes first so that suggest_key reads the new composition. This path is needed
    // because input method steps may come without a key release.
    Entry::inputMethodEvent(e);
    win_->suggest_key();
}

// ---- the suggestion list

TradePop::TradePop(QWidget* parent, std::function<void(int)> take)
    : NameRows(parent, ROWS, "#3c4260"), take_(std::move(take)) {
    setObjectName("trade_pop");
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TradePop::fill(const QStringList& names) {
    set_names(names, 0);
    setFixedHeight(2 + ROW_H * std::min<int>(ROWS, int(names_.size())));
}

void TradePop::move_by(int step) {
    select(sel_ + step);
}

// With no row selected the first one counts, so Return takes the top name; an empty list gives
// none.
std::optional<QString> TradePop::chosen() const {
    if (names_.isEmpty()) return std::nullopt;
    return names_.value(sel_ < 0 ? 0 : sel_);
}

void TradePop::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int i = row_at(int(e->position().y()));
    if (i < 0) return;
    // Set before the call, since the window's callback ignores the row it is given and asks
    // chosen().
    sel_ = i;
    update();
    auto take = take_;  // taking closes the list
    take(i);
}

// ---- the window

TradeWindow::TradeWindow(App& app, std::optional<TradePick> picked)
    : ChildWindow(&app.kit(), "거래 글 쓰기", W, H),
      app_(app),
      picked_(std::move(picked)),
      srv_(trade_home_srv(app.me.nick)) {
    setObjectName("trade_window");
    setFixedSize(W, H);
    move(centred(app.root, W, H));
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    col_->setSpacing(0);
    if (picked_)
        form();
    else
        choose();
    ChildWindow::show();
}

void TradeWindow::fresh() {
    // The list belongs to the window and not to the body, so it is hidden and used again. The
    // pointers into the old body are cleared by hand: its deletion is deferred, so they would not
    // become null by themselves yet.
    if (pop_) pop_->hide();
    name_.clear();
    note_.clear();
    kind_btns_.clear();
    srv_btns_.clear();
    if (body_) {
        body_->hide();
        body_->deleteLater();  // the click that asked for this may still be running in it
        col_->removeWidget(body_);
    }
    body_ = new QWidget(this);
    body_->setObjectName("trade_body");
    col_->addWidget(body_, 1);  // shown when filled: children added to a shown parent stay hidden
}

QWidget* TradeWindow::card(QWidget* parent, const QString& title, const QString& text,
                           std::function<void()> go) {
    auto* c = new Boxed(parent, T("#12151f"), T("#46608c"));
    c->setFixedSize(230, 150);
    auto* l = new QVBoxLayout(c);
    l->setContentsMargins(12, 12, 12, 12);
    l->addStretch(1);
    QLabel* t = label(c, title, SILVER, 12, true);
    t->setAlignment(Qt::AlignCenter);
    l->addWidget(t);
    l->addSpacing(10);
    QLabel* x = label(c, text, DIM, 9);
    x->setAlignment(Qt::AlignCenter);
    l->addWidget(x);
    l->addStretch(1);
    on_click(c, std::move(go));
    return c;
}

void TradeWindow::choose() {
    fresh();
    auto* l = new QVBoxLayout(body_);
    l->setContentsMargins(24, 40, 24, 24);
    l->setSpacing(0);
    QLabel* t = label(body_, "거래 글 쓰기", SILVER, 14, true);
    t->setAlignment(Qt::AlignCenter);
    l->addWidget(t);
    l->addSpacing(6);
    QLabel* s = label(body_, "거래할 아이템을 어떻게 넣을까요?", DIM, 10);
    s->setAlignment(Qt::AlignCenter);
    l->addWidget(s);
    l->addSpacing(30);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QWidget* a =
        card(body_, "경매장에서 고르기",
             "경매장에서 아이템을 고른 뒤\n상세 창의 [이 아이템으로 거래 글 쓰기]", [this] { go_auction(); });
    a->setObjectName("trade_choose_auction");
    row->addWidget(a);
    row->addSpacing(20);
    QWidget* b =
        card(body_, "직접 적기", "경매장에 없는 아이템도\n이름을 적으면 추천해 드립니다", [this] { form(); });
    b->setObjectName("trade_choose_direct");
    row->addWidget(b);
    row->addStretch(1);
    l->addLayout(row);
    l->addStretch(1);
    body_->show();
}

void TradeWindow::go_auction() {
    // Taken before close(), so that the steps after it read no member of a window that may be
    // going away.
    App& app = app_;
    close();
    app.show_page("auction");
    app.notice("아이템을 두 번 눌러 상세 창을 연 뒤 [이 아이템으로 거래 글 쓰기] 를 눌러 주세요.", true);
}

void TradeWindow::form() {
    fresh();
    auto* outer = new QVBoxLayout(body_);
    outer->setContentsMargins(24, 14, 24, 0);
    outer->setSpacing(0);

    outer->addWidget(heading(body_, "종류"));
    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(6);
    for (const auto& [k, text] : {std::pair{"sell", "팝니다"}, std::pair{"buy", "삽니다"}}) {
        const QString key = QString::fromLatin1(k);
        auto* b = new Btn(
            body_, QString::fromUtf8(text), [this, key] { set_kind(key); }, key == kind_, 10, 96, 30);
        b->setObjectName("trade_kind_" + key);
        kind_btns_ << b;
        kinds->addWidget(b);
    }
    kinds->addStretch(1);
    outer->addLayout(kinds);

    auto icon_box = [&](QWidget* parent) {
        auto* box = new Boxed(parent, T("#1e2234"), T("#464e64"));
        box->setFixedSize(44, 44);
        auto* slot = new QWidget(box);
        slot->setObjectName("trade_icon");
        slot->setGeometry(3, 3, 38, 38);
        icon_ = slot;
        return box;
    };
    // A picked item has a fixed name and no description box, so name_ stays null in this form and
    // suggest_key returns at once.
    if (picked_) {
        outer->addWidget(heading(body_, "아이템"));
        auto* box = new Boxed(body_, T("#12151f"), LINE);
        auto* bl = new QHBoxLayout(box);
        bl->setContentsMargins(8, 8, 8, 8);
        bl->setSpacing(10);
        bl->addWidget(icon_box(box));
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        QLabel* n = label(box, picked_->name, SILVER, 11, true);
        n->setObjectName("trade_picked");
        names->addWidget(n);
        names->addWidget(label(box, "경매장에서 고름", DIM, 8));
        bl->addLayout(names, 1);
        auto* direct = new Btn(
            box, "직접 적기로", [this] { to_direct(); }, false, 8, 0, 24);
        direct->setObjectName("trade_direct");
        bl->addWidget(direct);
        outer->addWidget(box);
    } else {
        outer->addWidget(heading(body_, "아이템 이름 (직접 적기 · 적다 보면 이름이 추천됩니다)"));
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(icon_box(body_));
        name_ = new TradeNameBox(this, body_);
        row->addWidget(name_);
        row->addWidget(new Btn(
            body_, "경매장에서 고르기", [this] { go_auction(); }, false, 8, 0, 24));
        row->addStretch(1);
        outer->addLayout(row);
        outer->addWidget(heading(body_, "설명 (옵션 · 개수 · 상태 등, 안 써도 됨)"));
        opts_ = entry(body_, {}, 50, 10);
        opts_->setObjectName("trade_opts");
        outer->addWidget(opts_, 0, Qt::AlignLeft);
    }

    outer->addWidget(heading(body_, "희망 가격 (골드)"));
    auto* price = new QHBoxLayout;
    price->setSpacing(0);
    price_ = entry(body_, {}, 14, 12);
    price_->setObjectName("trade_price");
    price->addWidget(price_);
    price->addWidget(label(body_, " G", GOLD, 11, true));
    if (picked_ && picked_->price)
        price->addWidget(label(body_, "   경매장 지금 " + gold(*picked_->price), FAINT, 9));
    price->addStretch(1);
    outer->addLayout(price);

    outer->addWidget(heading(body_, "서버"));
    auto* srvs = new QHBoxLayout;
    srvs->setSpacing(6);
    for (const QString& s : HORN_SERVERS) {
        auto* b = new Btn(
            body_, s, [this, s] { set_srv(s); }, s == srv_, 9, 0, 26);
        b->setObjectName("trade_srv_" + s);
        srv_btns_ << b;
        srvs->addWidget(b);
    }
    srvs->addStretch(1);
    outer->addLayout(srvs);

    outer->addWidget(heading(body_, "한마디 (안 써도 됨)"));
    memo_ = entry(body_, {}, 50, 10);
    memo_->setObjectName("trade_memo");
    outer->addWidget(memo_, 0, Qt::AlignLeft);
    outer->addSpacing(10);
    QLabel* rule = label(body_,
                         "· 게임 안에서 골드 · 아이템으로 하는 거래만 올릴 수 있습니다. 현금 거래 글은 "
                         "올라가지 않습니다.",
                         FAINT, 8);
    rule->setWordWrap(true);
    rule->setFixedWidth(500);
    outer->addWidget(rule);
    outer->addSpacing(6);
    note_ = label(body_, {}, RED, 9);
    note_->setObjectName("trade_note");
    note_->setWordWrap(true);
    outer->addWidget(note_);
    outer->addStretch(1);

    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(0, 10, 0, 14);
    foot->addStretch(1);
    foot->addWidget(new Btn(body_, "취소", [this] { close(); }));
    auto* go = new Btn(
        body_, "올리기", [this] { save(); }, true, 9, 96);
    go->setObjectName("trade_save");
    foot->addWidget(go);
    outer->addLayout(foot);

    body_->show();
    // Without a picked item the empty name gives the pencil, until a known name is typed.
    icon_for(picked_ ? picked_->name : QString());
    if (name_) name_->setFocus(Qt::OtherFocusReason);
    // The size is measured a moment later, from the event loop. With the window as context, the
    // call is dropped if the window is destroyed first.
    QTimer::singleShot(30, this, [this] { fit(); });
}

int TradeWindow::content_need() const {
    return body_ && body_->layout() ? body_->layout()->totalSizeHint().height() : 0;
}

void TradeWindow::fit() {
    try {
        if (!body_ || !body_->layout()) return;
        body_->layout()->activate();
        const int need = std::max(H, content_need());
        // The window only grows, and only when more than 2 pixels are lacking: at height 600 a
        // need of 602 changes nothing, 603 resizes.
        if (need <= height() + 2) return;
        const WorkArea a = work_area(app_.root);
        // Leaves 40 pixels of the work area free: with an area from 0 to 1040 the height is at
        // most 1000. The move below keeps the top edge at least 10 pixels under the area's top.
        const int h = std::min(need, a.bottom - a.top - 40);
        const int w = std::max(W, body_->layout()->totalSizeHint().width());
        setFixedSize(w, h);
        const QPoint at = centred(app_.root, w, h);
        move(at.x(), std::max(a.top + 10, at.y()));
    } catch (...) {
    }
}

void TradeWindow::to_direct() {
    // Must come before form(), which branches on it. The boxes are made anew, so a price or memo
    // already typed is not carried over.
    picked_.reset();
    form();
}

void TradeWindow::icon_for(const QString& name) {
    if (!icon_) return;
    // This runs as the user types, so the last icon is hidden at once; deleteLater alone would
    // leave it visible beside the new one until the event loop deletes it.
    for (QWidget* w : icon_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        w->hide();
        w->deleteLater();
    }
    // A typed name must equal a stored item name in full; a half-typed one gets the pencil and no
    // icon lookup.
    const bool known = picked_ || (!name.isEmpty() && app_.trade_state().item_name_set &&
                                   app_.trade_state().item_name_set->contains(name));
    QLabel* l = nullptr;
    if (known) {
        l = icon_slot(app_, icon_, icon_file(name), 38, "✎", {}, 11);
    } else {
        l = label(icon_, "✎", T("#7880a0"), 11);
        l->setObjectName("trade_pencil");
        l->setAlignment(Qt::AlignCenter);
        // The layout outlives its labels, and a widget takes just one, so one already there is
        // used again.
        auto* bl = qobject_cast<QBoxLayout*>(icon_->layout());
        if (!bl) {
            bl = new QVBoxLayout(icon_);
            bl->setContentsMargins(0, 0, 0, 0);
        }
        bl->addWidget(l, 0, Qt::AlignCenter);
    }
    l->show();
}

void TradeWindow::set_kind(const QString& kind) {
    kind_ = kind;
    // The buttons are told apart by object name, so the prefix must match the one given in form().
    for (const auto& b : kind_btns_)
        if (b) b->set_strong(b->objectName() == "trade_kind_" + kind);
}

void TradeWindow::set_srv(const QString& srv) {
    srv_ = srv;
    for (const auto& b : srv_btns_)
        if (b) b->set_strong(b->objectName() == "trade_srv_" + srv);
}

void TradeWindow::suggest_key() {
    if (!name_) return;
    // Has to come before icon_for, which looks the name up in this set. While item_names is still
    // the empty array put there by trade_write, nothing is built and a later key tries again.
    if ((!app_.trade_state().item_name_set || app_.trade_state().item_name_set->isEmpty()) &&
        app_.trade_state().item_names && !app_.trade_state().item_names->isEmpty()) {
        QSet<QString> set;
        for (const QJsonValue& v : *app_.trade_state().item_names)
            if (v.isString()) set.insert(v.toString());
        app_.trade_state().item_name_set = set;
    }
    const QString text = name_->typed();
    icon_for(text);
    const QStringList names =
        text.isEmpty() ? QStringList() : suggest_find(app_.trade_state().item_index, text, 40);
    if (names.isEmpty()) return pop_close();
    if (!pop_) pop_ = new TradePop(this, [this](int) { pop_take(); });
    pop_->fill(names);
    // The box is measured in window coordinates, as the list is a child of the window.
    // QRect::bottom() is the last row inside: top 100 and height 30 give 129, so the list starts
    // at 130. fill() has to run before this, as it sets the height used here.
    const QRect box(name_->mapTo(this, QPoint(0, 0)), name_->size());
    pop_->setGeometry(box.left(), box.bottom() + 1, std::max(300, box.width()), pop_->height());
    pop_->show();
    pop_->raise();
}

void TradeWindow::pop_move(int step) {
    if (pop_ && pop_->isVisible()) pop_->move_by(step);
}

void TradeWindow::pop_take() {
    if (!pop_ || !name_) return;
    const std::optional<QString> name = pop_->chosen();
    pop_close();
    if (!name) return;
    name_->setText(*name);
    name_->setCursorPosition(int(name->size()));
    // Called by hand, as setText comes without the key release that would refresh the icon.
    icon_for(name->trimmed());
}

void TradeWindow::pop_close() {
    if (pop_) pop_->hide();
}

void TradeWindow::set_note(const QString& text) {
    if (note_) note_->setText(text);
}

QString TradeWindow::note() const {
    return note_ ? note_->text() : QString();
}

void TradeWindow::save() {
    if (!price_) return;
    // Compositions are ended before the texts are read, or the last syllable could be missing from
    // text().
    for (QWidget* box : {static_cast<QWidget*>(name_), static_cast<QWidget*>(opts_),
                         static_cast<QWidget*>(price_), static_cast<QWidget*>(memo_)})
        commit_compose(box);
    const std::optional<QString> price = trade_price(price_->text());
    // Only the price is checked here. An empty name is sent as it is, and TRADE_WHY has a text for
    // that refusal.
    if (!price) return set_note(TRADE_WHY("bad_price"));
    const QString name = picked_ ? picked_->name.trimmed() : name_ ? name_->text().trimmed() : QString();
    const QJsonObject req{{"do", "trade_save"},
                          {"kind", kind_},
                          {"name", name},
                          {"opts", picked_ || !opts_ ? QString() : opts_->text().trimmed()},
                          {"memo", memo_ ? memo_->text().trimmed() : QString()},
                          {"srv", srv_},
                          {"price", *price},
                          {"picked", picked_.has_value()}};
    // A false from send() is shown as a lost connection; the form stays open either way, so the
    // typed text is kept.
    if (!app_.send(req)) set_note("연결이 끊겨 있습니다.");
}

// ---- hub steps

void trade_write(App& app, std::optional<TradePick> picked) {
    if (app.trade_state().trade_win) app.trade_state().trade_win->close();
    if (!app.trade_state().item_names) {
        // Stored before the answer comes, this marks the names as asked for, so later windows do
        // not ask again. A picked item asks too, as its form can switch to typing.
        app.trade_state().item_names = QJsonArray();
        app.send({{"do", "item_names"}});
    }
    app.trade_state().trade_win = new TradeWindow(app, std::move(picked));
}

// Names, index and set have to describe the same list, so the index is rebuilt here and the set
// dropped for suggest_key to build again. Entries that are not strings are left out of both.
void got_item_names(App& app, const QJsonObject& ev) {
    const QJsonArray names = list(ev, "list");
    app.trade_state().item_names = names;
    QStringList texts;
    texts.reserve(names.size());
    for (const QJsonValue& v : names)
        if (v.isString()) texts << v.toString();
    app.trade_state().item_index = suggest_index(texts);
    app.trade_state().item_name_set.reset();
}

}  // namespace dorzan
