/*
 * Asks the hub who is online, narrowed by a server tab and a nickname search, and draws the answer
 * as a popup list under an anchor widget. Tab picks, the typing timer and the repeating tick end
 * in ask(), which sends `who`; the answer comes back through online_who() to show(), which stores
 * it, and render() rebuilds the rows from that stored answer. The timers' steps, show() and
 * render() return early once closed_ is set, because close() leaves the object alive until the
 * event loop deletes it.
 */
#include "community/online_list.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "community/friends.h"
#include "community/name_menu.h"
#include "hub/app.h"
#include "shell/floating_menus.h"
#include "shell/presence.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/glow.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/later_rows.h"
#include "ui/medals.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/tips.h"
#include "ui/widgets.h"

namespace dorzan {

// Built at the first call and kept, so the reference stays valid. The order matters: the
// constructor and pick() treat the first entry as the tab without a server filter.
const QStringList& SERVER_TABS() {
    static const QStringList tabs{"전체", "류트", "울프", "만돌린", "하프", "해외"};
    return tabs;
}

namespace {
// Rows made at once: more than the list shows.
constexpr int ROWS_AT_ONCE = 24;

// The product is cut to a whole number and never goes below 0: 300 ms at a factor of 0.5 gives
// 150, and a negative factor gives 0.
int popup_scaled(int ms) {
    return std::max(0, int(ms * OnlinePopup::time_scale));
}
}  // namespace

// An anchor at (1000, 50), 120 wide and 30 high, gives x = 1000 + 120 - 404 = 716 and y = 50 + 30
// + 2 = 82. Without an anchor the result is (0, 0).
QPoint OnlinePopup::spot(QWidget* anchor) {
    if (!anchor) return {0, 0};
    const QPoint tl = anchor->mapToGlobal(QPoint(0, 0));
    return {tl.x() + anchor->width() - ONLINE_W, tl.y() + anchor->height() + 2};
}

OnlinePopup::OnlinePopup(App& app, QWidget* anchor)
    : Floating(&app.kit(), ONLINE_W, ONLINE_H, spot(anchor).x(), spot(anchor).y()),
      app_(app),
      anchor_(anchor) {
    setObjectName(QStringLiteral("online_list"));
    // Both timers fire once per start: typed() pushes the search back with each key, and tick()
    // starts its own timer again.
    search_timer_.setSingleShot(true);
    tick_timer_.setSingleShot(true);
    connect(&search_timer_, &QTimer::timeout, this, &OnlinePopup::ask);
    connect(&tick_timer_, &QTimer::timeout, this, &OnlinePopup::tick);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    title_ = label(this, QStringLiteral("지금 접속한 사람"), SILVER, 10, true, POP);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title_->setContentsMargins(14, 10, 14, 6);
    col->addWidget(title_);

    auto* tabs = new QHBoxLayout;
    tabs->setContentsMargins(10, 0, 10, 0);
    tabs->setSpacing(4);
    for (const QString& name : SERVER_TABS()) {
        Btn* b = new Btn(
            this, name, [this, name] { pick(name); }, name == SERVER_TABS().first(), 8, 0, 22, POP, {}, 8);
        b->setObjectName(name);
        tabs_ << b;
        tabs->addWidget(b);
    }
    tabs->addStretch(1);
    col->addLayout(tabs);

    auto* find = new QHBoxLayout;
    find->setContentsMargins(14, 6, 14, 6);
    search_ = hint_entry(this, QStringLiteral("닉네임 찾기"), [this] { typed(); });
    find->addWidget(search_);
    col->addLayout(find);

    auto* rows = new QHBoxLayout;
    rows->setContentsMargins(4, 0, 4, 6);
    list_ = new Scroller(this, POP);
    rows->addWidget(list_);
    col->addLayout(rows, 1);

    // Presses land on the child widgets, so the filter sits on the whole application. close() and
    // the destructor take it off again.
    qApp->installEventFilter(this);
    // Comes after the widgets are made, because ask() reads search_.
    tick();
    // Takes the keyboard, so Escape reaches it at once.
    QPointer<OnlinePopup> self(this);
    // Both checks are needed: the list may be deleted within the 30 ms, or closed and still
    // waiting for its deletion.
    after(this, 30, [self] {
        if (!self || self->closed_) return;
        self->activateWindow();
        self->setFocus(Qt::OtherFocusReason);
    });
}

// Destroyed with the main window without a close: the log still says so.
OnlinePopup::~OnlinePopup() {
    // After close() the flag is already set, so the closing is logged once.
    if (closed_) return;
    closed_ = true;
    diag(QStringLiteral("목록 창 닫음 · 부른 곳 : ~OnlinePopup"));
    qApp->removeEventFilter(this);
}

Btn* OnlinePopup::tab(const QString& name) const {
    for (Btn* b : tabs_)
        if (b->text() == name) return b;
    return nullptr;
}

// anchor_ turns null when its widget is destroyed; the list then stays where it is.
void OnlinePopup::follow() {
    if (!anchor_) return;
    const QPoint at = spot(anchor_);
    move(at);
}

void OnlinePopup::tick() {
    if (closed_) return;
    ask();
    tick_timer_.start(popup_scaled(ONLINE_TICK_MS));
}

// The first tab is stored as an empty srv_. It is set before ask(), which sends it, and show()
// compares later answers with it.
void OnlinePopup::pick(const QString& tab) {
    if (closed_) return;
    srv_ = tab == SERVER_TABS().first() ? QString() : tab;
    for (Btn* b : tabs_) b->set_strong(b->text() == tab);
    ask();
}

void OnlinePopup::typed() {
    if (closed_) return;
    // Starting a running timer begins its wait again, so the question goes out 300 ms after the
    // last key at the normal time scale.
    search_timer_.start(popup_scaled(ONLINE_TYPED_MS));
}

void OnlinePopup::ask() {
    // This question already carries the present search text, so a waiting search would only repeat
    // it.
    search_timer_.stop();
    if (closed_) return;
    app_.send({{"do", "who"}, {"srv", srv_}, {"q", search_->value()}});
}

void OnlinePopup::show(const QJsonObject& reply) {
    // An answer for a tab the user has since left is dropped: after a change from 류트 to 울프, a late
    // 류트 list is not drawn.
    if (closed_ || str(reply, "srv") != srv_) return;
    data_ = reply;
    render_soon(app_);
}

// The open list is looked up when the drawing runs, not when it is ordered, since it may have been
// closed or replaced in between.
void OnlinePopup::render_soon(App& app) {
    // A burst of lists in one poll pass draws the last of them once.
    auto now = [](App& a) {
        if (auto* l = qobject_cast<OnlinePopup*>(online_panel(a))) l->render();
    };
    if (!app.once_after_pass(QStringLiteral("online_list"), now)) now(app);
}

void OnlinePopup::render() {
    if (closed_) return;
    list_->clear();
    // later_ is a QPointer: if clear() has already destroyed the object it is null here, and
    // deleting null does nothing.
    delete later_;
    const QJsonArray people = list(data_, "list");
    const qint64 total = inum(data_, "total");
    QString head = QStringLiteral("지금 접속한 사람 %1명").arg(total);
    if (!srv_.isEmpty()) head += QStringLiteral("  ·  ") + srv_;
    title_->setText(head);

    const QSet<QString> friends = friend_names(app_);
    QList<QJsonObject> mine, rest;
    int shown = 0;
    for (const QJsonValue& v : people) {
        if (!v.isObject()) continue;
        const QJsonObject p = v.toObject();
        // Entries that are not objects are not counted, so they end up in the number of the "more"
        // line below.
        ++shown;
        (friends.contains(str(p, "nick")) ? mine : rest) << p;
    }
    QWidget* in = list_->inner();
    QVBoxLayout* box = list_->box();
    // Rows added to a shown list are each shown on their own, every one laying out the whole list
    // again; added to a hidden one they are shown with it, in one layout.
    const bool was_shown = !in->isHidden();
    in->hide();
    // The first rows are made now, the rest when the list is scrolled near them.
    LaterRows* later = nullptr;
    int made = 0, row_h = 0;
    const auto make = [&](const QJsonObject& p, bool is_friend) -> QWidget* {
        if (made++ < ROWS_AT_ONCE) {
            QWidget* r = row(in, p, is_friend);
            if (!row_h) row_h = r->sizeHint().height();
            return r;
        }
        if (!later) later_ = later = new LaterRows(list_);
        // The person is captured by value, because `mine` and `rest` are gone by the time the row
        // is made.
        return later->stand_in(row_h, QStringLiteral("online_later"),
                               [this, p, is_friend](QWidget* inner) { return row(inner, p, is_friend); });
    };
    QList<QWidget*> friend_rows, other_rows;
    for (const QJsonObject& p : mine) friend_rows << make(p, true);
    for (const QJsonObject& p : rest) other_rows << make(p, false);
    friends_first(in, box, POP, 10, friend_rows, other_rows, QStringLiteral("  아무도 없습니다"));
    // The answer may hold fewer people than its total: 120 in total with 100 listed gives a line
    // for the other 20.
    if (total > shown) {
        QLabel* more =
            label(in, QStringLiteral("  그 밖에 %1명 · 닉네임 찾기로 찾아 주세요").arg(total - shown), FAINT,
                  8, false, POP);
        more->setObjectName(QStringLiteral("online_more"));
        box->addWidget(more);
    }
    box->addStretch(1);
    if (was_shown) in->show();
}

// Keeps the full nickname for the tip, the server tag and the menu; bare() shortens just the text
// shown as the name. A nickname without a crown leaves no gap.
QWidget* OnlinePopup::row(QWidget* parent, const QJsonObject& person, bool is_friend) {
    const QString nick = str(person, "nick");
    const bool mob = truthy(person, "mob");
    auto* r = new QWidget(parent);
    r->setObjectName(is_friend ? QStringLiteral("friend_row") : QStringLiteral("online_row"));
    set_bg(r, POP);
    auto* h = new QHBoxLayout(r);
    h->setContentsMargins(4, 3, 4, 3);
    h->setSpacing(0);
    h->addSpacing(10);
    h->addWidget(presence_mark(r, POP, true, mob), 0, Qt::AlignVCenter);
    h->addSpacing(6);
    if (QLabel* crown = crown_label(app_.medal_state(), r, nick, POP, 14)) {
        h->addWidget(crown, 0, Qt::AlignVCenter);
        h->addSpacing(3);
    }
    QLabel* name = name_label(app_.medal_state(), r, nick, bare(nick), 9, is_friend, POP);
    name->setObjectName(QStringLiteral("name"));
    nick_tip(name, nick);
    h->addWidget(name, 0, Qt::AlignVCenter);
    h->addSpacing(6);
    h->addWidget(srv_tag(r, nick), 0, Qt::AlignVCenter);
    if (mob) {
        h->addSpacing(6);
        h->addWidget(mobile_pill(r), 0, Qt::AlignVCenter);
    }
    h->addStretch(1);
    if (is_friend) {
        QLabel* star = label(r, QStringLiteral("★"), STAR, 9, false, POP);
        star->setObjectName(QStringLiteral("star"));
        h->addWidget(star, 0, Qt::AlignVCenter);
        h->addSpacing(10);
    }
    App* a = &app_;
    hoverable({r}, POP, HOV, [a, nick](QMouseEvent* e) {
        const QPoint at = e->globalPosition().toPoint();
        new NameMenu(*a, nick, at.x() - 170, at.y() - 12);
    });
    return r;
}

void OnlinePopup::close(const QString& from) {
    if (closed_) return;
    // Set before anything else, so a step below that leads back here returns at once. The deletion
    // is put off because close() also runs inside the list's own key and close events, and
    // floating_gone() still gets a live object.
    closed_ = true;
    diag(QStringLiteral("목록 창 닫음 · 부른 곳 : ") + from);
    search_timer_.stop();
    tick_timer_.stop();
    qApp->removeEventFilter(this);
    hide();
    deleteLater();
    floating_gone(app_, this);
    close_menu(app_, true);
}

void OnlinePopup::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return close(QStringLiteral("keyPressEvent"));
    QWidget::keyPressEvent(e);
}

void OnlinePopup::closeEvent(QCloseEvent* e) {
    close(QStringLiteral("closeEvent"));
    e->accept();
}

bool OnlinePopup::eventFilter(QObject* o, QEvent* e) {
    // A press inside the list closes a menu that is not brand new (a row's press opens one).
    if (e->type() == QEvent::MouseButtonPress && o->isWidgetType() && !closed_) {
        auto* w = static_cast<QWidget*>(o);
        // isAncestorOf() does not count the widget itself, so the list is compared separately. The
        // filter returns false in each case, so the press still reaches its target.
        if (w == this || isAncestorOf(w)) close_menu(app_, false);
    }
    return false;
}

// Without an open list the answer is dropped.
void online_who(App& app, const QJsonObject& ev) {
    const QString tag = str(ev, "tag");
    if (tag == QLatin1String("invite") || tag == QLatin1String("ginvite")) return;
    if (auto* list = qobject_cast<OnlinePopup*>(online_panel(app))) list->show(ev);
}

}  // namespace dorzan
