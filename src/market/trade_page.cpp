/*
 * Builds the trade board, carries its filters to the hub and brings the hub's answers to the
 * screen. A filter change goes through trade_set, which writes the shared state, drops the stored
 * answer and forces a redraw; with no answer stored, that also leads to trade_ask. got_trade
 * stores the answer and redraws again, this time without a new request. build_trade makes the page
 * once, and later redraws replace just what is under trade_holder, so the filter bar and its query
 * box live on and have to be updated by hand.
 */
#include "market/trade_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <climits>

#include "hub/app.h"
#include "hub/hooks.h"
#include "hub/servers.h"
#include "market/icon_slots.h"
#include "market/market_widgets.h"
#include "market/trade_state.h"
#include "market/trade_texts.h"
#include "market/trade_window.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/click.h"
#include "ui/compose.h"
#include "ui/json_util.h"
#include "ui/later_rows.h"
#include "ui/layout.h"
#include "ui/texts.h"

namespace dorzan {

namespace {

const QList<std::pair<QString, QString>>& kinds() {
    static const QList<std::pair<QString, QString>> k = {
        {"all", "전체"}, {"sell", "팝니다"}, {"buy", "삽니다"}, {"done", "거래 완료"}};
    return k;
}

// Null unless the trade page is the one shown and its root still exists, so callers need no check
// of their own for the page.
QWidget* page_root(App& app) {
    return shown_page(app) == "trade" ? app.trade_state().trade_view.data() : nullptr;
}

// The bar outlives redraws, so its buttons are matched to the state by object name: "trade_kind_"
// has 11 characters, so mid(11) of "trade_kind_sell" gives "sell"; "trade_srv_" has 10. A changed
// prefix needs its number changed too.
void mark_bar(App& app, QWidget* root) {
    for (Btn* b : root->findChildren<Btn*>()) {
        const QString n = b->objectName();
        if (n.startsWith("trade_kind_"))
            b->set_strong(n.mid(11) == app.trade_state().trade.kind);
        else if (n.startsWith("trade_srv_"))
            b->set_strong(n.mid(10) == app.trade_state().trade.srv);
        else if (n == "trade_mine")
            b->set_strong(app.trade_state().trade.mine);
    }
}

// Cards made at once; those after them are made when the board is scrolled near them, so an answer
// of many posts builds what shows.
constexpr int CARDS_AT_ONCE = 16;

// Fills an emptied holder from the stored state. The holder must already have the QVBoxLayout that
// build_trade gives it, since every row is added to that.
void fill_body(App& app, QWidget* holder) {
    auto* col = qobject_cast<QVBoxLayout*>(holder->layout());
    if (!app.trade_state().trade.name.isEmpty()) {
        auto* line = new QWidget(holder);
        line->setObjectName("trade_name_line");
        auto* ll = new QHBoxLayout(line);
        ll->setContentsMargins(24, 0, 20, 6);
        ll->setSpacing(8);
        QLabel* t = label(line, "'" + app.trade_state().trade.name + "' 거래 글만 보는 중", GOLD, 9);
        t->setObjectName("trade_name_text");
        ll->addWidget(t);
        auto* all = new Btn(
            line, "모두 보기", [&app] { trade_set(app, {.name = QString()}); }, false, 8, 0, 22);
        all->setObjectName("trade_all");
        ll->addWidget(all);
        ll->addStretch(1);
        col->addWidget(line);
    }
    auto* rule = new QWidget(holder);
    rule->setFixedHeight(1);
    set_bg(rule, LINE);
    col->addWidget(rule);
    auto* area = new Scroller(holder, MAIN_BG);
    area->setObjectName("trade_area");
    QVBoxLayout* box = area->box();
    box->setContentsMargins(24, 10, 20, 10);
    box->setSpacing(6);
    auto faint = [&](const QString& text, int size, const char* name) {
        QLabel* l = label(area->inner(), text, FAINT, size);
        l->setObjectName(name);
        return l;
    };
    // No stored answer means one is awaited and shows the waiting line. An answer with an empty
    // list is a different case and shows the invitation to write.
    if (!app.trade_state().trade.data) {
        QLabel* l = faint("불러오는 중…", 9, "trade_wait");
        l->setContentsMargins(0, 20, 0, 20);
        box->addWidget(l, 0, Qt::AlignHCenter);
    } else {
        const QJsonArray posts = list(*app.trade_state().trade.data, "list");
        int shown = 0, card_h = 0;
        LaterRows* later = nullptr;
        for (const QJsonValue& v : posts) {
            if (!v.isObject()) continue;
            if (++shown <= CARDS_AT_ONCE) {
                QWidget* card = trade_card(app, area->inner(), v.toObject());
                if (shown == 1) card_h = card->sizeHint().height();
                box->addWidget(card);
                continue;
            }
            if (!later) later = new LaterRows(area);
            // Copied into the callback, which may run after a newer answer has replaced the stored
            // one.
            const QJsonObject post = v.toObject();
            box->addWidget(
                later->stand_in(card_h, QStringLiteral("trade_later"),
                                [&app, post](QWidget* inner) { return trade_card(app, inner, post); }));
        }
        if (shown == 0) {
            QLabel* l =
                faint("올라온 거래 글이 없습니다 · [+ 거래 글 쓰기] 로 올려 보세요", 9, "trade_empty");
            l->setContentsMargins(0, 20, 0, 20);
            box->addWidget(l, 0, Qt::AlignHCenter);
        }
        if (truthy(*app.trade_state().trade.data, "more")) {
            // The cap comes before the addition, so a page of INT_MAX stays INT_MAX and does not
            // overflow; page 0 gives 1.
            const int next = std::min(inum<int>(*app.trade_state().trade.data, "page"), INT_MAX - 1) + 1;
            auto* more = new Btn(
                area->inner(), "더 보기", [&app, next] { trade_ask(app, next); }, false, 9, 0, 26);
            more->setObjectName("trade_more");
            box->addWidget(more, 0, Qt::AlignHCenter);
        }
    }
    QLabel* foot =
        faint("· 현금 거래 글은 올라가지 않습니다 · 보이면 이름을 눌러 [신고 → 현금 거래]", 8, "trade_foot");
    foot->setContentsMargins(0, 8, 0, 0);
    box->addWidget(foot);
    box->addStretch(1);
    col->addWidget(area, 1);
}

// Old children are parked before new ones are added, and the new ones are shown explicitly because
// Qt keeps children added to a visible parent hidden. mark_bar is needed as well, since the bar's
// buttons were not rebuilt.
void refill(App& app, QWidget* root) {
    auto* holder = root->findChild<QWidget*>("trade_holder");
    if (!holder) return;
    park_children(holder);
    fill_body(app, holder);
    show_children(holder);
    mark_bar(app, root);
}

}  // namespace

// ---- the query box

TradeQueryBox::TradeQueryBox(App& app, QWidget* parent)
    : HintEntry(parent, "아이템 이름으로 찾기", {}, 22), app_(app) {
    setObjectName("trade_box");
    setFocusPolicy(Qt::ClickFocus);  // the hint shows until the user comes to the box
}

void TradeQueryBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Ends the composition first, so that a syllable still being composed is part of value().
        commit_compose(this);
        return trade_set(app_, {.q = value(), .name = QString()});
    }
    HintEntry::keyPressEvent(e);
}

// ---- the card

QWidget* trade_card(App& app, QWidget* parent, const QJsonObject& post) {
    const TradeFace f = trade_face(post);
    const QString bg = T("#12151f");
    auto* card = new Boxed(parent, bg, LINE);
    card->setObjectName("trade_card");
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    auto* tag = new Pill(card, f.tag, f.tag_fg, f.tag_fill, f.tag_fill, 9);
    tag->setObjectName("trade_tag");
    row->addWidget(tag, 0, Qt::AlignVCenter);

    auto* icon = new Boxed(card, T("#1e2234"), T("#464e64"));
    icon->setFixedSize(44, 44);
    auto* slot = new QWidget(icon);
    slot->setGeometry(3, 3, 38, 38);
    icon_slot(app, slot, trade_icon(post), 38, "✎", {}, 11);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* mid = new QVBoxLayout;
    mid->setSpacing(3);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    QLabel* name = label(card, str(post, "name"), f.name_fg, 11, true);
    name->setObjectName("trade_post_name");
    top->addWidget(name);
    top->addWidget(srv_tag(card, str(post, "nick")), 0, Qt::AlignVCenter);
    top->addStretch(1);
    mid->addLayout(top);
    QLabel* sub = label(card, f.sub, f.sub_fg, 8);
    sub->setObjectName("trade_sub");
    // The text's own width is ignored, so a long memo takes the width that is left and does not
    // widen the card.
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sub->setMinimumWidth(60);
    const QString nick = str(post, "nick");
    on_click(sub, [&app, nick] { profile_open(app, nick); });
    mid->addWidget(sub);
    row->addLayout(mid, 1);

    auto* price = new QVBoxLayout;
    price->setSpacing(2);
    QLabel* p = label(card, f.price, f.price_fg, 11, true);
    p->setObjectName("trade_price");
    p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    price->addWidget(p);
    QLabel* now = label(card, f.now_line, FAINT, 8);
    now->setObjectName("trade_now");
    now->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    price->addWidget(now);
    row->addLayout(price);

    const QJsonValue id = post.value("id");
    // f.buttons runs from the right edge while the row is filled from the left, so it is walked
    // backwards: for "거래 완료", "지우기" the delete button is added first and "거래 완료" ends up
    // outermost.
    for (int i = int(f.buttons.size()) - 1; i >= 0; --i) {
        const QString t = f.buttons[i];
        std::function<void()> go;
        bool strong = false;
        QString fg;
        // The text itself picks the action, so these words must stay equal to those trade_face
        // writes; a text not listed falls to the message action.
        if (t == "거래 완료") {
            go = [&app, id] { app.send({{"do", "trade_done"}, {"id", id}}); };
        } else if (t == "지우기") {
            fg = RED;
            go = [&app, id] {
                // Deleting needs a yes: without an ask hook, or on a refusal, nothing is sent.
                const auto& ask = app.hooks.ask;
                if (ask && ask(app, "거래 글 지우기", "이 거래 글을 지울까요?", {}))
                    app.send({{"do", "trade_del"}, {"id", id}});
            };
        } else if (t == "쪽지") {
            go = [&app, nick] { open_note(app, nick); };
        } else {
            strong = true;
            go = [&app, nick] { open_msg(app, nick); };
        }
        auto* b = new Btn(card, t, go, strong, 8, 0, 22, {}, fg);
        b->setObjectName("trade_btn");
        row->addWidget(b, 0, Qt::AlignVCenter);
    }
    return card;
}

// ---- the page

void build_trade(App& app, QWidget* parent) {
    // Reads the state as it is now, so a page made anew shows the filters and query last used. The
    // object names given here are how later redraws find their widgets.
    QVBoxLayout* col = column_of(parent);
    auto* root = new QWidget(parent);
    root->setObjectName("trade_page");
    app.trade_state().trade_view = root;
    auto* rc = new QVBoxLayout(root);
    rc->setContentsMargins(0, 0, 0, 0);
    rc->setSpacing(0);

    auto* head = new QWidget(root);
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(24, 16, 20, 8);
    hl->setSpacing(10);
    hl->addWidget(label(head, "거래 글", SILVER, 13, true));
    hl->addWidget(label(head, "게임 안에서 골드 · 아이템으로 거래하는 글 · 7일 뒤 저절로 내려감", DIM, 8), 0,
                  Qt::AlignBottom);
    hl->addStretch(1);
    auto* write = new Btn(
        head, "+ 거래 글 쓰기", [&app] { trade_write(app); }, true);
    write->setObjectName("trade_write");
    hl->addWidget(write);
    rc->addWidget(head);

    auto* bar = new QWidget(root);
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(24, 0, 20, 8);
    bl->setSpacing(4);
    for (const auto& [k, text] : kinds()) {
        const QString key = k;
        auto* b = new Btn(
            bar, text, [&app, key] { trade_set(app, {.kind = key}); }, key == app.trade_state().trade.kind, 9,
            0, 26);
        b->setObjectName("trade_kind_" + key);
        bl->addWidget(b);
    }
    bl->addSpacing(12);
    for (const QString& s : HORN_SERVERS) {
        auto* b = new Btn(
            bar, s, [&app, s] { trade_set(app, {.srv = s}); }, s == app.trade_state().trade.srv, 9, 0, 26);
        b->setObjectName("trade_srv_" + s);
        bl->addWidget(b);
    }
    bl->addStretch(1);
    auto* mine = new Btn(
        bar, "내 글", [&app] { trade_set(app, {.mine = !app.trade_state().trade.mine}); },
        app.trade_state().trade.mine, 9, 0, 26);
    mine->setObjectName("trade_mine");
    bl->addWidget(mine);
    auto* box = new TradeQueryBox(app, bar);
    box->set_value(app.trade_state().trade.q);
    app.trade_state().trade_box = box;
    bl->addWidget(box);
    rc->addWidget(bar);

    auto* holder = new QWidget(root);
    holder->setObjectName("trade_holder");
    auto* hv = new QVBoxLayout(holder);
    hv->setContentsMargins(0, 0, 0, 0);
    hv->setSpacing(0);
    fill_body(app, holder);
    rc->addWidget(holder, 1);
    col->addWidget(root, 1);
    root->show();
}

// Redraws in place if the page already holds a board, else builds one. trade_view is pointed at
// the root found in this very page.
void trade_redraw(App& app, QWidget* page) {
    QWidget* root = page ? page->findChild<QWidget*>("trade_page") : nullptr;
    if (!root) return build_trade(app, page);
    app.trade_state().trade_view = root;
    refill(app, root);
}

// ---- the hub's steps

void trade_ask(App& app, int page) {
    // srv starts empty and is settled at the first request from the user's own character; after
    // that it stays as chosen.
    if (app.trade_state().trade.srv.isEmpty()) app.trade_state().trade.srv = trade_home_srv(app.me.nick);
    app.send({{"do", "trade_list"},
              {"kind", app.trade_state().trade.kind},
              {"srv", app.trade_state().trade.srv},
              {"q", app.trade_state().trade.q},
              {"mine", app.trade_state().trade.mine},
              {"name", app.trade_state().trade.name},
              {"page", page}});
}

// Only engaged fields are written: {.kind = "buy"} leaves the rest alone, while an engaged but
// empty name clears the name filter.
void trade_set(App& app, const TradeFilter& c) {
    if (c.kind) app.trade_state().trade.kind = *c.kind;
    if (c.srv) app.trade_state().trade.srv = *c.srv;
    if (c.q) app.trade_state().trade.q = *c.q;
    if (c.name) app.trade_state().trade.name = *c.name;
    if (c.mine) app.trade_state().trade.mine = *c.mine;
    // Has to go before show_page: a forced show of this page asks the hub only if no list is
    // stored. It also makes the redraw show the waiting line instead of posts of the old filter.
    app.trade_state().trade.data.reset();
    app.show_page("trade", true);
}

// Kind, query and the own-posts filter go back to their defaults so they cannot hide posts of this
// item; the server stays as it was.
void trade_show_name(App& app, const QString& name) {
    app.trade_state().trade.kind = "all";
    app.trade_state().trade.name = name;
    app.trade_state().trade.q.clear();
    app.trade_state().trade.mine = false;
    app.trade_state().trade.data.reset();
    // An in-place redraw does not touch the query box, so its old text has to be cleared here.
    if (auto* box =
            qobject_cast<TradeQueryBox*>(page_root(app) ? app.trade_state().trade_box.data() : nullptr))
        box->set_value({});
    app.show_page("trade", true);
}

// The answer is stored even if another page is shown. With it stored, the forced show redraws
// without asking again, which would otherwise repeat without end.
void got_trade(App& app, const QJsonObject& ev) {
    app.trade_state().trade.data = ev;
    if (shown_page(app) == "trade") app.show_page("trade", true);
}

// The old list stays on screen until the answer comes. With another page shown nothing is asked,
// since opening the board asks for page 0 itself.
void got_trade_changed(App& app, const QJsonObject&) {
    if (shown_page(app) == "trade") trade_ask(app, 0);
}

void trade_result(App& app, const QJsonObject& reply) {
    const QString what = str(reply, "what");
    if (!truthy(reply, "ok")) {
        const QString text = TRADE_WHY(str(reply, "why"));
        // A refusal goes into the form if one is open, where the typed text can still be
        // corrected; otherwise it becomes a notice.
        auto* win = qobject_cast<TradeWindow*>(app.trade_state().trade_win.data());
        if (win && win->has_form()) return win->set_note(text);
        return app.notice(text, false);
    }
    if (what == "trade_save") {
        app.notice("거래 글을 올렸습니다.", true);
        if (app.trade_state().trade_win) app.trade_state().trade_win->close();
        if (shown_page(app) != "trade") app.show_page("trade");
        return;
    }
    app.notice(what == "trade_done" ? "거래 완료로 바꿨습니다." : "거래 글을 지웠습니다.", true);
}

}  // namespace dorzan
