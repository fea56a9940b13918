/*
 * Shows one listing in a window of its own, with prices, item text and shared comments, and keeps
 * the open windows registered in app.item_state(). A window first draws whatever price history and
 * social data are cached, then asks the hub for both. Social answers are stored under the
 * listing's k and reach the windows with that k through social_refresh and social_update. User
 * actions such as commenting or wishing only send requests; what the window shows changes when the
 * hub's answer is stored.
 */
#include "market/detail_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <stdexcept>

#include "community/name_menu.h"
#include "hub/app.h"
#include "hub/hooks.h"
#include "hub/show_error.h"
#include "market/icon_slots.h"
#include "market/item_card.h"
#include "market/item_state.h"
#include "market/item_texts.h"
#include "market/market_widgets.h"
#include "market/price_windows.h"
#include "ui/btn.h"
#include "ui/click.h"
#include "ui/compose.h"
#include "ui/dialogs.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/layout.h"
#include "ui/tab_bar.h"
#include "ui/text_cut.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// Empties a layout's widgets without scrolling its view back to the top.
void empty_box(QWidget* inner, QVBoxLayout* box) {
    while (QLayoutItem* item = box->takeAt(0)) delete item;
    // Deleting a layout item does not delete its widget, so the widgets are still children of
    // inner and are cleared here.
    park_children(inner);
}

// The comment box: Return sends.
class CmtBox : public HintEntry {
  public:
    CmtBox(QWidget* parent, std::function<void()> send)
        : HintEntry(parent, "코멘트 남기기 (100자까지)", {}, 40), send_(std::move(send)) {
        setObjectName("cmt_box");
    }

  protected:
    // Return is not passed on to the line edit, so a comment is sent once and no returnPressed
    // follows.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return send_();
        HintEntry::keyPressEvent(e);
    }

  private:
    std::function<void()> send_;
};

}  // namespace

// A reason that is not in the table, including an empty one, gets the general failure text.
QString SOCIAL_WHY(const QString& why) {
    static const QHash<QString, QString> texts = {
        {"gone", "팔렸거나 기간이 끝난 매물입니다."},
        {"full", "장바구니는 100개까지 담을 수 있습니다."},
        {"muted", "채팅 금지 중에는 코멘트를 남길 수 없습니다."},
        {"empty", "코멘트를 적어 주세요."},
        {"too_fast", "코멘트는 3초에 한 번 남길 수 있습니다."},
        {"not_mine", "내 코멘트만 지울 수 있습니다."},
        {"no_cmt", "이미 지워진 코멘트입니다."},
        {"busy", "잠시 뒤 다시 해 주세요."},
    };
    return texts.value(why, QStringLiteral("처리하지 못했습니다."));
}

// Identifies a listing by its position, name, price and expiry. Pinning the same row again finds
// the open window, while the same item at another position gets a second one.
QString pin_key(const QJsonObject& it, const QJsonValue& i) {
    return value_text(i) + ":" + value_text(it.value("disp")) + ":" + value_text(it.value("price")) + ":" +
           value_text(it.value("expire"));
}

DetailWindow::DetailWindow(App& app, const QJsonObject& listing, const QString& key)
    : ChildWindow(&app.kit(), "아이템 상세 정보", 780, 700), app_(app), it_(listing), key_(key) {
    setObjectName("detail_window");
    // An empty k means there is nothing to share: the tabs, comment area and wish button are not
    // built. Code that touches them has to test k_ or the pointer first.
    k_ = str(listing, "k");
    // 1-2. Registered last; the oldest go while more than MAX are open.
    app.item_state().pins.insert(key_, this);
    app.item_state().pin_order.removeAll(key_);
    app.item_state().pin_order << key_;
    // With MAX windows already open, this one makes MAX + 1 and the oldest is closed. The loop
    // stops at its own key, so a window cannot close itself here.
    while (app.item_state().pins.size() > MAX && !app.item_state().pin_order.isEmpty()) {
        const QString first = app.item_state().pin_order.first();
        if (first == key_) break;
        QPointer<QWidget> w = app.item_state().pins.value(first);
        // The entry is removed before the window closes, so its closeEvent no longer finds itself
        // registered and leaves the lists alone.
        app.item_state().pins.remove(first);
        app.item_state().pin_order.removeFirst();
        if (w) w->close();
    }

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // 3. Head.
    auto* head = new QVBoxLayout;
    head->setContentsMargins(20, 14, 20, 8);
    head->setSpacing(2);
    const QString disp = str(listing, "disp");
    QLabel* name = label(this, disp.isEmpty() ? QStringLiteral("아이템 정보") : disp, T("#6ee0f0"), 13, true);
    name->setAlignment(Qt::AlignCenter);
    head->addWidget(name);
    QLabel* sub =
        label(this, str(listing, "cat") + " · 남은 시간 " + left_hours(str(listing, "expire")), FAINT, 8);
    sub->setAlignment(Qt::AlignCenter);
    head->addWidget(sub);
    shared_ = label(this, {}, GOLD, 8);
    shared_->setObjectName("shared_note");
    shared_->setStyleSheet(QString("QLabel{background:%1;border:1px solid %2;padding:3px 10px;}")
                               .arg(T("#1e1a10"), T("#6e5e32")));
    // Stays hidden until social_update learns of at least two identical listings.
    shared_->hide();
    head->addWidget(shared_, 0, Qt::AlignHCenter);
    col->addLayout(head);

    // 4. Picture and price box.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(20, 6, 20, 12);
    top->setSpacing(18);
    auto* pic = new Boxed(this, T("#1e2234"), T("#464e64"));
    pic->setFixedSize(150, 150);
    auto* slot = new QWidget(pic);
    slot->setGeometry(5, 5, 140, 140);
    icon_slot(app, slot, item_icon(listing), 140, "미리보기가\n없습니다");
    top->addWidget(pic, 0, Qt::AlignTop);
    // The box itself stays for the window's life, while fill_money replaces the rows inside it.
    money_ = new QWidget(this);
    money_->setObjectName("money_box");
    money_col_ = new QVBoxLayout(money_);
    money_col_->setContentsMargins(0, 0, 0, 0);
    money_col_->setSpacing(0);
    top->addWidget(money_, 1, Qt::AlignTop);
    col->addLayout(top);
    col->addWidget(hline(this));

    // 6. Tabs.
    if (!k_.isEmpty()) {
        tabs_ = new TabBar(
            this, {{"info", "아이템 정보"}, {"cmt", "코멘트"}}, "info",
            [this](const QString& t) { set_tab(t); }, {}, {}, 9);
        tabs_->setObjectName("detail_tabs");
        col->addWidget(tabs_);
        col->addWidget(hline(this));
    }
    // 7. The item body.
    body_ = new Scroller(this, MAIN_BG);
    body_->setObjectName("detail_body");
    body_->box()->setContentsMargins(20, 10, 20, 10);
    col->addWidget(body_, 1);
    // 8. The comment tab.
    if (!k_.isEmpty()) {
        // Shares the space of the item body; set_tab keeps one of the two visible.
        cmt_tab_ = new QWidget(this);
        cmt_tab_->setObjectName("cmt_tab");
        auto* cl = new QVBoxLayout(cmt_tab_);
        cl->setContentsMargins(20, 10, 20, 10);
        cl->setSpacing(8);
        auto* frame = new Boxed(cmt_tab_, CMT_BG, FIELD_LINE);
        auto* fl = new QVBoxLayout(frame);
        fl->setContentsMargins(1, 1, 1, 1);
        cmts_ = new Scroller(frame, CMT_BG);
        cmts_->setObjectName("cmt_list");
        cmts_->box()->setContentsMargins(12, 6, 12, 6);
        fl->addWidget(cmts_);
        cl->addWidget(frame, 1);
        auto* in = new QHBoxLayout;
        in->setSpacing(8);
        cmt_box_ = new CmtBox(cmt_tab_, [this] { cmt_send(); });
        in->addWidget(cmt_box_);
        auto* go = new Btn(
            cmt_tab_, "남기기", [this] { cmt_send(); }, true);
        go->setObjectName("cmt_send");
        in->addWidget(go);
        in->addStretch(1);
        cl->addLayout(in);
        cmt_tab_->hide();
        col->addWidget(cmt_tab_, 1);
    }

    // 5. The foot.
    col->addWidget(hline(this));
    auto* foot = new QWidget(this);
    foot->setFixedHeight(56);
    auto* fl = new QHBoxLayout(foot);
    fl->setContentsMargins(12, 0, 12, 0);
    fl->setSpacing(2);
    // The handler captures the listing by value and does nothing when no trade hook is set.
    auto* write = new Btn(
        foot, "이 아이템으로 거래 글 쓰기",
        [&app, listing] {
            if (app.hooks.trade_write) app.hooks.trade_write(app, listing);
        },
        true, 9, 200);
    write->setObjectName("detail_trade_write");
    fl->addWidget(write);
    // Trade posts are looked up by the plain name, with the displayed one as the fallback.
    const QString pick = str(listing, "name").isEmpty() ? disp : str(listing, "name");
    auto* board = new Btn(
        foot, "이 아이템 거래 글",
        [&app, pick] {
            if (app.hooks.trade_show_name) app.hooks.trade_show_name(app, pick);
        },
        false, 9, 130);
    board->setObjectName("detail_trade_board");
    fl->addWidget(board);
    fl->addStretch(1);
    if (!k_.isEmpty()) {
        wish_ = new Btn(
            foot, "장바구니 담기", [this] { wish_toggle(); }, false, 9, 120, 28, {}, GOLD);
        wish_->setObjectName("detail_wish");
        fl->addWidget(wish_);
    }
    fl->addWidget(new Btn(
        foot, "미리보기", [this] { not_yet(); }, false, 9, 120, 28, {}, T("#606880")));
    auto* shut = new Btn(
        foot, "닫기", [this] { close(); }, true, 9, 120);
    shut->setObjectName("detail_close");
    fl->addWidget(shut);
    col->addWidget(foot);

    // 9.
    fill_money();
    // Cached data is drawn before the window appears, and the hub is asked only afterwards. At
    // this point the window is registered, so social_refresh can find it when the answer comes.
    fill_body();
    social_update();
    ChildWindow::show();
    ask_hist(app, listing);
    if (!k_.isEmpty()) app.send({{"do", "social"}, {"k", k_}});
}

void DetailWindow::closeEvent(QCloseEvent* e) {
    // Unregisters only if the entry still points to this window. One pushed out by a newer window,
    // or replaced under the same key, must not remove what is there now.
    if (app_.item_state().pins.value(key_) == this) {
        app_.item_state().pins.remove(key_);
        app_.item_state().pin_order.removeAll(key_);
    }
    ChildWindow::closeEvent(e);
}

// Waiting takes precedence over the value. With neither, the row shows only its title, as for the
// lowest price when nothing comparable is listed. A title colour also turns the unit gold, and the
// value too unless it is money, which takes its colour from money_text.
void DetailWindow::money_row(const QString& title, const QString& sub, std::optional<qint64> value,
                             const QString& unit, std::function<void()> more, bool waiting,
                             const QString& title_fg) {
    auto* row = new QWidget(money_);
    row->setObjectName("money_row");
    row->setFixedHeight(36);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    const bool gold_row = !title_fg.isEmpty();
    QLabel* t = label(row, title, gold_row ? title_fg : SILVER, 10);
    t->setObjectName("money_title");
    l->addWidget(t);
    if (!sub.isEmpty()) {
        QLabel* s = label(row, sub, FAINT, 8);
        s->setObjectName("money_sub");
        l->addWidget(s, 0, Qt::AlignVCenter);
    }
    l->addStretch(1);
    if (more) {
        auto* b = new Btn(row, "더보기", std::move(more), false, 8, 0, 22);
        b->setObjectName("money_more");
        l->addWidget(b);
    }
    if (waiting) {
        QLabel* w = label(row, "불러오는 중…", FAINT, 9);
        w->setObjectName("money_wait");
        l->addWidget(w);
    } else if (value) {
        QString text = QString::number(*value), fg = PRICE_WHITE();
        if (unit == " Gold") {
            const Money m = money_text(*value);
            text = m.text;
            fg = m.colour;
        } else if (gold_row) {
            fg = GOLD;
        }
        QLabel* v = label(row, text, fg, 11, true);
        v->setObjectName("money_value");
        l->addWidget(v);
        QLabel* u = label(row, unit, gold_row ? GOLD : DIM, 8);
        l->addWidget(u, 0, Qt::AlignVCenter);
    }
    money_col_->addWidget(row);
    money_col_->addWidget(hline(money_, T("#2e344a")));
}

void DetailWindow::fill_money() {
    empty_box(money_, money_col_);
    const QString hk = hist_key(it_);
    // Three cases: no stored history shows the loading text, a history with count 0 says there
    // were no recent sales, and otherwise the average appears with a button for the price steps.
    if (auto h = app_.item_state().hist.constFind(hk); h != app_.item_state().hist.constEnd()) {
        const qint64 count = money_of(h->value("count"));
        if (count != 0)
            money_row(
                "평균 판매가", QString("(최근 %1건)").arg(count), money_of(h->value("avg")), " Gold",
                [this] { show_steps(); }, false);
        else
            money_row("평균 판매가", "(최근 거래 없음)", 0, " Gold", {}, false);
    } else {
        money_row("평균 판매가", "(최근)", std::nullopt, " Gold", {}, true);
    }
    // The first entry is shown as the lowest price, so this relies on the list being in ascending
    // order.
    const auto lows = same_name_prices(app_, it_);
    if (lows.isEmpty())
        money_row("등록 최저가", "(개당)", std::nullopt, " Gold", {}, false);
    else
        money_row(
            "등록 최저가", "(개당)", lows.first().first, " Gold", [this] { show_lows(); }, false);
    money_row("판매 수량", {}, item_count(it_), " 개", {}, false);
    money_row("판매가", {}, item_total(it_), " Gold", {}, false);
    money_row("(개당)", {}, item_price(it_), " Gold", {}, false);
    if (!k_.isEmpty()) {
        const auto s = app_.item_state().social.constFind(k_);
        // Still waiting while no record is stored for k_, or while the record has no numeric n.
        const bool waiting = s == app_.item_state().social.constEnd() || !s->value("n").isDouble();
        money_row("장바구니에 담은 사람", {},
                  waiting ? std::nullopt : std::optional<qint64>(money_of(s->value("n"))), " 명", {}, waiting,
                  GOLD);
    }
    show_children(money_);
}

// Also called by pins_refill when item pictures arrive, so it must be repeatable: the old panel is
// removed before a new one is added.
void DetailWindow::fill_body() {
    // The view keeps its offset: the options must not move under the reader on a refill.
    empty_box(body_->inner(), body_->box());
    auto* panel = new QWidget(body_->inner());
    panel->setObjectName("detail_info");
    fill_item_info(app_, panel, it_, false);
    body_->box()->addWidget(panel);
    body_->box()->addStretch(1);
    panel->show();
}

void DetailWindow::set_tab(const QString& tab) {
    if (k_.isEmpty()) return;
    // A name other than "cmt" falls back to the item tab.
    tab_ = tab == "cmt" ? QStringLiteral("cmt") : QStringLiteral("info");
    if (tabs_) tabs_->pick(tab_);
    body_->setVisible(tab_ == "info");
    cmt_tab_->setVisible(tab_ == "cmt");
    // The comments are drawn on opening the tab, because social_update skips them while it is
    // closed.
    if (tab_ == "cmt") fill_comments();
}

// The button is not changed here; its text follows the hub's next social answer. Until a first
// answer is stored, the listing counts as not wished and wish_add is sent.
void DetailWindow::wish_toggle() {
    if (k_.isEmpty()) return;
    const bool on = truthy(app_.item_state().social.value(k_), "on");
    app_.send({{"do", on ? "wish_del" : "wish_add"}, {"k", k_}});
}

void DetailWindow::social_update() {
    const QJsonObject s = app_.item_state().social.value(k_);
    // A missing count is taken as 1, which hides the shared note; 2 or more shows it.
    const qint64 same = s.value("same").isDouble() ? money_of(s.value("same")) : 1;
    if (same >= 2) {
        shared_->setText(QString("똑같은 매물 %1개 · 코멘트와 장바구니를 함께 씁니다").arg(same));
        shared_->show();
    } else {
        shared_->hide();
    }
    // Done before the k_ test, so a window without shared data still gets its price rows.
    fill_money();
    if (k_.isEmpty()) return;
    const QJsonValue cl = s.value("list");
    tabs_->set_text("cmt", QString("코멘트 %1").arg(cl.isArray() ? cl.toArray().size() : 0));
    wish_->set_text(truthy(s, "on") ? "장바구니 빼기" : "장바구니 담기");
    if (tab_ == "cmt") fill_comments();
}

void DetailWindow::fill_comments() {
    if (!cmts_) return;
    empty_box(cmts_->inner(), cmts_->box());
    const QJsonValue lv = app_.item_state().social.value(k_).value("list");
    auto centred = [&](const QString& text) {
        QLabel* l = label(cmts_->inner(), text, FAINT, 9);
        l->setObjectName("cmt_empty");
        l->setAlignment(Qt::AlignCenter);
        l->setContentsMargins(0, 24, 0, 24);
        cmts_->box()->addWidget(l);
    };
    // A list that is not there yet differs from an empty one: the first shows the loading text,
    // the second says there are no comments.
    if (!lv.isArray()) {
        centred("불러오는 중…");
    } else if (lv.toArray().isEmpty()) {
        centred("아직 코멘트가 없습니다");
    } else {
        const QString me = app_.main_nick();
        const bool admin = app_.me.role == "admin";
        for (const QJsonValue& v : lv.toArray()) {
            if (!v.isObject()) continue;
            const QJsonObject c = v.toObject();
            const QString nick = str(c, "nick");
            // The name must not be empty, or a comment without one would pass as the user's own
            // while their nickname is empty.
            const bool own = !nick.isEmpty() && nick == me;
            auto* card = new QWidget(cmts_->inner());
            card->setObjectName("cmt_block");
            auto* bl = new QVBoxLayout(card);
            bl->setContentsMargins(0, 8, 0, 0);
            bl->setSpacing(4);
            auto* top = new QHBoxLayout;
            top->setSpacing(6);
            QLabel* who = label(card, bare(nick), own ? T("#96beff") : GOLD, 9, true);
            who->setObjectName("cmt_name");
            if (!own) {
                // The menu actions capture the application and the nickname, not this window, so
                // they still work if it closes while the menu is open.
                App* a = &app_;
                on_click(who, [a, nick] {
                    const QPoint at = QCursor::pos();
                    new NameMenu(*a, nick, at.x() + 4, at.y() - 10,
                                 {{"친구 추가", SILVER, [a, nick] { a->hooks.friend_add(*a, nick); }},
                                  {"메시지 보내기", SILVER, [a, nick] { open_msg(*a, nick); }},
                                  {"쪽지 보내기", SILVER, [a, nick] { open_note(*a, nick); }},
                                  {"차단하기", RED, [a, nick] { a->hooks.block(*a, nick); }}});
                });
            }
            top->addWidget(who);
            top->addWidget(srv_tag(card, nick), 0, Qt::AlignVCenter);
            top->addWidget(label(card, since_text(str(c, "at")), FAINT, 8));
            top->addStretch(1);
            // The author and an admin may delete, and anyone but the author may report, so an
            // admin sees both on another person's comment.
            if (own || admin) {
                QLabel* del = label(card, "지우기", RED, 8);
                del->setObjectName("cmt_del");
                // The handler keeps its own copy of the comment, independent of the list it was
                // read from.
                on_click(del, [this, c] { cmt_del(c); });
                top->addWidget(del);
            }
            if (!own) {
                QLabel* rep = label(card, "신고", DIM, 8);
                rep->setObjectName("cmt_report");
                on_click(rep, [this, c] { cmt_report(c); });
                top->addWidget(rep);
            }
            bl->addLayout(top);
            QLabel* text = label(card, str(c, "text"), SILVER, 9);
            text->setObjectName("cmt_text");
            text->setWordWrap(true);
            text->setMaximumWidth(660);
            bl->addWidget(text);
            bl->addSpacing(4);
            bl->addWidget(hline(card));
            cmts_->box()->addWidget(card);
        }
    }
    cmts_->box()->addStretch(1);
    show_children(cmts_->inner());
}

void DetailWindow::cmt_send() {
    if (!cmt_box_) return;
    // Commits the syllable still being composed, so that the last letter typed is part of the
    // text.
    commit_compose(cmt_box_);
    const QString text = cmt_box_->value();
    if (text.isEmpty()) return;
    // Counts code points rather than UTF-16 units, so an emoji stored as a surrogate pair counts
    // once. Exactly 100 is accepted; 101 is refused and the text stays in the box.
    const int n = code_points(text);
    if (n > 100) return app_.notice(QString("코멘트는 100자까지 쓸 수 있습니다 (지금 %1자)").arg(n), false);
    // The box is emptied only after a successful send, so a lost connection does not cost the user
    // the text.
    if (app_.send({{"do", "cmt_add"}, {"k", k_}, {"text", text}}))
        cmt_box_->set_value({});
    else
        app_.notice("연결이 끊겨 있습니다.", false);
}

void DetailWindow::cmt_del(const QJsonObject& c) {
    const QString nick = str(c, "nick");
    const QJsonObject req{{"do", "cmt_del"}, {"k", k_}, {"id", c.value("id")}};
    // The user's own comment goes without a question; another person's needs a confirmation.
    if (app_.is_me(nick)) {
        app_.send(req);
        return;
    }
    // The dialog can run its own event loop, during which this window may be destroyed. The
    // request, the application reference and this guarded pointer are therefore taken beforehand,
    // and no member is read afterwards.
    QPointer<DetailWindow> self(this);
    App& app = app_;
    const QString title = "코멘트 지우기", text = QString("%1님의 코멘트를 지울까요?").arg(nick);
    // detail_ask stands in for the usual dialog when it is set.
    const bool yes = detail_ask ? detail_ask(this, title, text) : ask(this, title, text);
    if (yes && self) app.send(req);
}

void DetailWindow::cmt_report(const QJsonObject& c) {
    const QJsonValue id = c.value("id");
    // An id that is not a number becomes 0. The report carries the id negated, so comment 57 goes
    // out as -57, and ch names the listing as "cmt:" followed by its k.
    const qint64 n = id.isDouble() ? sat_int(id.toDouble()) : 0;
    open_report(app_, QJsonObject{{"from", str(c, "nick")},
                                  {"text", str(c, "text")},
                                  {"at", c.value("at")},
                                  {"id", -n},
                                  {"ch", "cmt:" + k_}});
}

void DetailWindow::refresh() {
    // A failed redraw is swallowed, so it does not interrupt whoever refreshes the windows.
    try {
        fill_money();
    } catch (...) {
    }
}

void DetailWindow::show_steps() {
    open_price_steps(app_, it_);
}

void DetailWindow::show_lows() {
    open_lowest(app_, it_);
}

void DetailWindow::not_yet() {
    app_.notice("미리보기는 아직 준비 중입니다.", false);
}

// ---- hub steps

void item_pin(App& app, const QJsonObject& it, const QJsonValue& i) {
    item_away(app);
    const QString key = pin_key(it, i);
    // An open window is restored if minimised and brought to the front instead of being built
    // twice. If the entry's window is already gone, the entry is dropped and a new window is made.
    if (auto found = app.item_state().pins.constFind(key); found != app.item_state().pins.constEnd()) {
        if (QWidget* w = found->data()) {
            if (w->isMinimized()) w->showNormal();
            w->raise();
            w->activateWindow();
            return;
        }
        app.item_state().pins.remove(key);
        app.item_state().pin_order.removeAll(key);
    }
    try {
        // The constructor registers and shows the window itself, so the result is not kept here.
        new DetailWindow(app, it, key);
    } catch (const std::exception& e) {
        show_error(e);
    }
}

void social_refresh(App& app, const QString& k) {
    if (k.isEmpty()) return;
    // Walks a copy of the order, so a change to the list during an update cannot disturb the loop.
    // Several windows can share one k, and each of them is updated.
    for (const QString& key : QStringList(app.item_state().pin_order))
        if (auto* w = qobject_cast<DetailWindow*>(app.item_state().pins.value(key).data());
            w && w->listing_key() == k)
            w->social_update();
}

// Redraws only the windows whose item picture is among the given files. Each has its own try
// block, so a failure in one does not stop the rest.
void pins_refill(App& app, const QSet<QString>& files) {
    for (const QString& key : QStringList(app.item_state().pin_order))
        if (auto* w = qobject_cast<DetailWindow*>(app.item_state().pins.value(key).data());
            w && files.contains(item_icon(w->listing()))) {
            try {
                w->fill_body();
            } catch (...) {
            }
        }
}

void got_social(App& app, const QJsonObject& ev) {
    const QString k = str(ev, "k");
    // The new record replaces the old one whole and is stored first, because the windows read it
    // from there.
    app.item_state().social.insert(k, ev);
    social_refresh(app, k);
}

void got_social_fail(App& app, const QJsonObject& ev) {
    // The stored record is left untouched, so the wish button and comments keep showing the last
    // known state.
    app.notice(SOCIAL_WHY(str(ev, "why")), false);
}

}  // namespace dorzan
