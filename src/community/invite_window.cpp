/*
 * Shows the window in which a user searches for people and picks those to invite. Each search
 * sends a `who` request tagged "invite", and its reply comes back through invite_who to
 * show_people, which filters the names and calls render. Clicking a row toggles its name in
 * picked_ and draws the list anew. Picks are kept apart from the search results, so they last from
 * one search to the next until invite sends them and closes the window.
 */
#include "community/invite_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QVBoxLayout>

#include "community/friends.h"
#include "community/room_state.h"
#include "community/rooms.h"
#include "hub/app.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/pill.h"
#include "ui/texts.h"
#include "ui/tips.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// Only a picture of the state given at construction: it handles no clicks and cannot change. A
// toggle shows because render builds new rows with new boxes.
class CheckBox : public QWidget {
  public:
    CheckBox(QWidget* parent, bool on, const QString& bg) : QWidget(parent), on_(on), bg_(bg) {
        setFixedSize(16, 16);
        setObjectName(on ? QStringLiteral("check_on") : QStringLiteral("check_off"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(T(QStringLiteral("#7880a0"))));
        p.setBrush(QColor(on_ ? BTN_ON : bg_));
        // The frame is inset by 1 px in the 16 px widget so that its outline is not cut off at the
        // edge.
        p.drawRect(QRectF(1, 1, 14, 14));
        if (!on_) return;
        QPen tick{QColor(BTN_ON_FG.value_or(SILVER))};  // a strong button's text colour, for the accent fill
        tick.setWidth(2);
        p.setPen(tick);
        p.setBrush(Qt::NoBrush);
        const QPointF pts[] = {{4, 8}, {7, 12}, {13, 4}};
        p.drawPolyline(pts, 3);
    }

  private:
    bool on_;
    QString bg_;
};

// Scales a delay and cuts off the fraction: 300 ms at a factor of 0.1 gives 30. A negative factor
// gives 0, not a negative interval.
int invite_scaled(int ms) {
    return std::max(0, int(ms * InviteWindow::time_scale));
}

}  // namespace

InviteWindow::InviteWindow(App& app, const QString& target, bool room)
    : ChildWindow(&app.kit(), QStringLiteral("상대 추가"), 300, 500),
      app_(app),
      target_(target),
      room_(room) {
    setObjectName(QStringLiteral("invite_window"));
    search_timer_.setSingleShot(true);
    connect(&search_timer_, &QTimer::timeout, this, &InviteWindow::ask);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QLabel* head = label(this, QStringLiteral("대화에 초대할 사람을 고르세요"), SILVER, 10, true);
    head->setAlignment(Qt::AlignLeft);
    head->setContentsMargins(16, 12, 16, 0);
    col->addWidget(head);
    QLabel* sub = label(this, QStringLiteral("지금 접속 중인 사람만 초대할 수 있습니다"), FAINT, 8);
    sub->setAlignment(Qt::AlignLeft);
    sub->setContentsMargins(16, 0, 16, 0);
    col->addWidget(sub);
    auto* find = new QHBoxLayout;
    find->setContentsMargins(16, 8, 16, 8);
    search_ = hint_entry(this, QStringLiteral("닉네임 찾기"), [this] { typed(); });
    find->addWidget(search_);
    col->addLayout(find);
    auto* mid = new QHBoxLayout;
    mid->setContentsMargins(4, 0, 4, 0);
    list_ = new Scroller(this, MAIN_BG);
    mid->addWidget(list_);
    col->addLayout(mid, 1);
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(16, 12, 16, 12);
    count_ = label(this, QStringLiteral("0명 선택"), DIM, 9);
    foot->addWidget(count_);
    foot->addStretch(1);
    foot->addWidget(new Btn(
        this, QStringLiteral("초대하기"), [this] { invite(); }, true));
    col->addLayout(foot);

    // render and ask use the list, the counter and the search field, so they may run only once all
    // three exist. The first render shows the empty text until the reply to ask arrives.
    render();
    show();
    ask();
}

InviteWindow::~InviteWindow() = default;

void InviteWindow::typed() {
    // Starting a running timer restarts it, so quick typing leads to one request, 300 ms after the
    // last change.
    search_timer_.start(invite_scaled(300));
}

void InviteWindow::ask() {
    // A direct call also cancels a waiting search, which would otherwise send the same query
    // again.
    search_timer_.stop();
    app_.send({{"do", "who"}, {"srv", ""}, {"q", search_->value()}, {"tag", "invite"}});
}

// Collects the names that must not be offered: the user's own, the blocked ones, and either the
// members of the room or the one-to-one partner. It is worked out afresh for each reply, so
// changes in the room or the block list count.
QSet<QString> InviteWindow::skip() const {
    QSet<QString> out{app_.me.nick, app_.me.main};
    if (room_)
        for (const QString& m : room_members(app_, target_)) out.insert(m);
    else
        out.insert(target_);
    out.unite(blocked_names(app_));
    return out;
}

void InviteWindow::show_people(const QJsonObject& reply) {
    const QSet<QString> never = skip();
    // Only the results are replaced. picked_ is left alone, so someone picked in an earlier search
    // stays picked even when not listed now.
    people_.clear();
    for (const QJsonValue& v : list(reply, "list")) {
        if (!v.isObject()) continue;
        const QString n = str(v.toObject(), "nick");
        if (n.isEmpty() || never.contains(n) || app_.is_me(n) || people_.contains(n)) continue;
        people_ << n;
    }
    render();
}

void InviteWindow::render() {
    list_->clear();
    const QSet<QString> friends = friend_names(app_);
    QStringList mine, rest;
    // Splits the names into friends and others, and each group keeps the order of the reply.
    for (const QString& n : people_) (friends.contains(n) ? mine : rest) << n;
    QWidget* in = list_->inner();
    QVBoxLayout* box = list_->box();
    QList<QWidget*> friend_rows, other_rows;
    for (const QString& n : mine) friend_rows << row(in, n, true);
    for (const QString& n : rest) other_rows << row(in, n, false);
    friends_first(in, box, MAIN_BG, 12, friend_rows, other_rows,
                  QStringLiteral("  초대할 수 있는 사람이 없습니다"));
    box->addStretch(1);
    // Counts all picks, including those the current search does not show.
    count_->setText(QStringLiteral("%1명 선택").arg(picked_.size()));
}

QWidget* InviteWindow::row(QWidget* parent, const QString& nick, bool is_friend) {
    const bool on = picked_.contains(nick);
    const QString bg = on ? HOV : MAIN_BG;
    auto* r = new QWidget(parent);
    r->setObjectName(QStringLiteral("invite_row"));
    r->setProperty("nick", nick);
    set_bg(r, bg);
    auto* h = new QHBoxLayout(r);
    h->setContentsMargins(4, 0, 4, 0);
    h->setSpacing(0);
    h->addSpacing(12);
    auto* boxcol = new QVBoxLayout;
    boxcol->setContentsMargins(0, 6, 0, 6);
    boxcol->addWidget(new CheckBox(r, on, bg));
    h->addLayout(boxcol);
    h->addSpacing(8);
    QLabel* name = label(r, bare(nick), SILVER, 9, is_friend, bg);
    nick_tip(name, nick);
    h->addWidget(name, 0, Qt::AlignVCenter);
    h->addSpacing(6);
    h->addWidget(srv_tag(r, nick), 0, Qt::AlignVCenter);
    h->addStretch(1);
    // The click handler holds a guarded pointer, so a click handled after the window is gone does
    // nothing.
    QPointer<InviteWindow> self(this);
    hoverable({r}, bg, HOV, [self, nick](QMouseEvent*) {
        if (self) self->toggle(nick);
    });
    return r;
}

// Removing a pick works at any time, but adding one at ROOM_PICK_MAX is ignored without a message.
// render clears the list that holds the clicked row, so it comes last and nick is not used after
// it.
void InviteWindow::toggle(const QString& nick) {
    if (picked_.contains(nick))
        picked_.removeAll(nick);
    else if (picked_.size() < ROOM_PICK_MAX)
        picked_ << nick;
    render();
}

void InviteWindow::invite() {
    if (picked_.isEmpty()) return;
    QJsonObject req;
    if (room_)
        req = {{"do", "room_invite"}, {"rid", target_}, {"nicks", QJsonArray::fromStringList(picked_)}};
    else
        req = {{"do", "room_make"}, {"nicks", QJsonArray::fromStringList(QStringList{target_} + picked_)}};
    // On failure the window stays open with its picks, and the user can try again.
    if (!app_.send(req)) {
        app_.notice(QStringLiteral("연결이 끊겨 있습니다."), false);
        return;
    }
    close();
}

void InviteWindow::closeEvent(QCloseEvent* e) {
    // The pointer is cleared only if it still means this window, so closing an old one cannot drop
    // a newer one.
    if (app_.room_state().invite_win == this) app_.room_state().invite_win.clear();
    ChildWindow::closeEvent(e);
}

void invite_who(App& app, const QJsonObject& ev) {
    if (str(ev, "tag") != QLatin1String("invite")) return;
    // The cast gives null for a cleared pointer, so a reply that arrives after closing is dropped.
    if (auto* w = qobject_cast<InviteWindow*>(app.room_state().invite_win.data())) w->show_people(ev);
}

}  // namespace dorzan
