/*
 * Builds the posting form, the list of join requests and the megaphone popup, and turns their
 * buttons into requests sent through App. Counts and requests on screen come from the party object
 * passed to render, so a click on accept, refuse, plus or minus changes nothing until render runs
 * with newer data. PartyState holds one pointer per window; each window clears its own pointer
 * when it closes and is then deleted from the event loop. A flag set at the first close makes
 * further closes harmless.
 */
#include "market/party_windows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "hub/app.h"
#include "market/party.h"
#include "market/party_places.h"
#include "market/party_state.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// Takes items from the front until the layout is empty. Widgets are hidden at once because
// deleteLater only removes them when the event loop runs, and until then the old ones would show
// beside their replacements.
void empty_layout(QLayout* l) {
    while (QLayoutItem* it = l->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        // A nested layout is emptied before its item is deleted, since deleting a layout does not
        // delete the widgets it arranged.
        if (QLayout* sub = it->layout()) empty_layout(sub);
        delete it;
    }
}

}  // namespace

// ---- posting

PartyNewWindow::PartyNewWindow(App& app)
    : ChildWindow(&app.kit(), QStringLiteral("파티 올리기"), W, H), app_(app) {
    setObjectName("party_new_window");
    set_bg(this, MAIN_BG);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(22, 16, 22, 16);
    col->setSpacing(6);
    col->addWidget(label(this, QStringLiteral("목적지"), DIM, 9));

    QStringList names;
    // The free-text choice goes last and is a button like the others; pick tells it apart by its
    // text.
    for (const auto& [name, top] : PARTY_PLACES) names << name;
    names << QString::fromUtf8(PARTY_FREE);
    QWidget* row = nullptr;
    int used = 0;
    for (const QString& name : names) {
        auto* b = new Btn(
            this, name, [this, name] { pick(name); }, false, 9, 0, 24, {}, {}, 8);
        b->setObjectName("party_place");
        const int w = b->width();  // the body and the badge's margin around it
        // Wraps to a new row when the next button would pass FLOW. Each button adds its width plus
        // the gap of 4, but the test leaves out the gap after the last one: with buttons of 96,
        // three give used = 300, and 300 + 96 = 396 still fits, while a fifth starts a new row.
        if (!row || used + w > FLOW) {
            row = row_widget(this, 4);
            row_of(row)->addStretch();
            col->addWidget(row);
            rows_.append(QStringList{});
            used = 0;
        }
        // The row already ends in a stretch, so the button goes in just before it. That keeps the
        // buttons in list order and pushed to the left.
        row_of(row)->insertWidget(row_of(row)->count() - 1, b);
        rows_.last() << name;
        used += w + 4;
        places_.insert(name, b);
    }
    col->addSpacing(4);
    free_ = hint_entry(this, QStringLiteral("직접 적기 (목록에 없는 곳)"), {}, 30);
    free_->setObjectName("party_free_text");
    col->addWidget(free_);
    QWidget* head = row_widget(this, 6);
    row_of(head)->addWidget(label(head, QStringLiteral("인원"), DIM, 9));
    top_label_ = label(head, {}, FAINT, 8);
    row_of(head)->addWidget(top_label_);
    row_of(head)->addStretch();
    col->addWidget(head);
    // Must be a row with a layout of its own, because draw_need empties and refills that layout
    // for each destination.
    need_row_ = row_widget(this, 4);
    col->addWidget(need_row_);
    col->addSpacing(4);
    col->addWidget(label(this, QStringLiteral("한마디"), DIM, 9));
    word_ = hint_entry(this, QStringLiteral("예 : 딜러 구해요 · 첫 트 아님"), {}, 34);
    word_->setObjectName("party_word");
    col->addWidget(word_);
    room_ = new QCheckBox(QStringLiteral(" 신청을 받으면 다수 대화방 자동으로 만들기"), this);
    room_->setChecked(true);
    room_->setFont(FONT(9));
    room_->setStyleSheet(QString("QCheckBox{color:%1;}").arg(SILVER));
    col->addWidget(room_);
    col->addWidget(label(
        this, QStringLiteral("· 같은 서버(%1) 사람에게만 보입니다").arg(world_of(app.me.nick)), FAINT, 8));
    col->addWidget(label(this, QStringLiteral("· 인원이 다 차거나 2시간이 지나면 닫힙니다"), FAINT, 8));
    col->addStretch();
    QWidget* foot = row_widget(this, 6);
    row_of(foot)->addStretch();
    // Cancel goes straight to close_window, so nothing typed is sent or kept.
    auto* cancel = new Btn(foot, QStringLiteral("취소"), [this] { close_window(); });
    row_of(foot)->addWidget(cancel);
    auto* ok = new Btn(
        foot, QStringLiteral("올리기"), [this] { apply(); }, true);
    ok->setObjectName("party_apply");
    row_of(foot)->addWidget(ok);
    col->addWidget(foot);
    // Comes after the widgets are built, since pick shows or hides the free-text entry and fills
    // the number row. It also gives the form a valid destination and party size before the user
    // touches anything.
    pick(QStringLiteral("글렌 베르나"));
    show();
}

// Selects one destination: marks its button, shows the text entry for the free choice alone, and
// redraws the sizes for that place.
void PartyNewWindow::pick(const QString& where) {
    where_ = where;
    for (auto it = places_.begin(); it != places_.end(); ++it) it.value()->set_strong(it.key() == where);
    const bool free = where == QString::fromUtf8(PARTY_FREE);
    free_->setVisible(free);
    // A name without its own maximum falls back to the free-text maximum. The plain default of the
    // lookup would be 0, which would draw no size buttons at all.
    draw_need(free ? PARTY_FREE_MAX : PARTY_MAX_OF.value(where, PARTY_FREE_MAX));
}

// Rebuilds the size buttons from 1 to top and selects top. A size chosen earlier is not carried
// over: after picking 3, changing to a place with a maximum of 8 selects 8.
void PartyNewWindow::draw_need(int top) {
    empty_layout(need_row_->layout());
    // The old buttons are already due for deletion, so their pointers must leave the map before
    // set_need walks it.
    needs_.clear();
    top_label_->setText(QStringLiteral("(최대 %1명)").arg(top));
    for (int n = 1; n <= top; ++n) {
        auto* b = new Btn(
            need_row_, QString::number(n), [this, n] { set_need(n); }, false, 10, 40, 26);
        b->setObjectName("party_need");
        row_of(need_row_)->addWidget(b);
        needs_.insert(n, b);
    }
    row_of(need_row_)->addStretch();
    set_need(top);
}

// The number is not checked against the buttons, so callers must pass 1 up to the current maximum.
// Another value would be sent as it is, with no button marked.
void PartyNewWindow::set_need(int n) {
    need_ = n;
    for (auto it = needs_.begin(); it != needs_.end(); ++it) it.value()->set_strong(it.key() == n);
}

void PartyNewWindow::apply() {
    // The label of the free choice is only a marker; the text the user typed goes out in its
    // place. An empty entry stops here with a notice and leaves the form open.
    const QString where = where_ == QString::fromUtf8(PARTY_FREE) ? free_->value() : where_;
    if (where.isEmpty()) {
        app_.notice(QStringLiteral("목적지를 골라 주세요."), false);
        return;
    }
    const bool sent = app_.send({{"do", "party_new"},
                                 {"where", where},
                                 {"need", need_},
                                 {"word", word_->value()},
                                 {"room", room_->isChecked()}});
    // When the request did not leave, the form stays open with its contents, so the user can try
    // again without retyping.
    if (!sent) {
        app_.notice(QStringLiteral("연결이 끊겨 있습니다."), false);
        return;
    }
    close_window();
}

// Every way out of the form ends here: cancel, a successful send and the window's own close
// button.
void PartyNewWindow::close_window() {
    if (closing_) return;
    closing_ = true;
    // Clears the shared pointer only when it still points to this window, so that closing an old
    // form cannot make the hub forget a newer one.
    if (app_.party_state().party_win == this) app_.party_state().party_win.clear();
    hide();
    deleteLater();
}

// The event is ignored so Qt does not close the window by itself; close_window does the hiding,
// the pointer clearing and the deletion in one place.
void PartyNewWindow::closeEvent(QCloseEvent* e) {
    e->ignore();
    close_window();
}

// ---- requests

PartyAskWindow::PartyAskWindow(App& app, const QJsonObject& party)
    : ChildWindow(&app.kit(), QStringLiteral("신청한 사람"), W, H), app_(app), pid_(party.value("id")) {
    // The party id was taken from the first party object and stays as a JSON value, so answers
    // send it back in the type it arrived in. A later render does not change it, so it must be
    // given the same party.
    setObjectName("party_ask_window");
    set_bg(this, MAIN_BG);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(18, 14, 18, 12);
    col->setSpacing(8);
    head_ = label(this, {}, SILVER, 12, true);
    head_->setObjectName("party_ask_head");
    col->addWidget(head_);
    list_ = new Scroller(this);
    col->addWidget(list_, 1);
    col->addWidget(label(this, QStringLiteral("받으면 인원이 늘고, 다 차면 저절로 마감됩니다"), FAINT, 8));
    render(party);
    show();
}

// Redraws the heading and all request cards from one party object. The heading counts the entries
// in mates against the size wanted: 3 mates in a party of 8 read "3 / 8".
void PartyAskWindow::render(const QJsonObject& p) {
    head_->setText(QStringLiteral("%1 · %2 / %3 명")
                       .arg(str(p, "where"))
                       .arg(list(p, "mates").size())
                       .arg(party_need(p)));
    // Cards of the previous render go first, otherwise people already answered would stay listed
    // beside the new set.
    list_->clear();
    const QJsonArray asks = list(p, "asks");
    if (asks.isEmpty())
        list_->box()->addWidget(label(list_->inner(), QStringLiteral("아직 신청이 없습니다"), FAINT, 9));
    for (const QJsonValue& v : asks) {
        const QJsonObject a = v.toObject();
        const QString nick = str(a, "nick");
        auto* card = new QFrame(list_->inner());
        card->setObjectName("party_ask_card");
        // The style names the card's object name, which keeps the border off the labels inside it;
        // QLabel is itself a QFrame and would match a plain QFrame rule.
        card->setStyleSheet(
            QString("QFrame#party_ask_card{background:%1;border:1px solid %2;}").arg(T("#141a28"), LINE));
        auto* cl = new QVBoxLayout(card);
        cl->setContentsMargins(10, 6, 10, 6);
        QWidget* top = row_widget(card, 5);
        // Shows the shortened nick, while the buttons below keep the full one, which is what
        // answer sends.
        row_of(top)->addWidget(label(top, bare(nick), SILVER, 10, true, T("#141a28")));
        row_of(top)->addWidget(srv_tag(top, nick));
        if (!str(a, "guild").isEmpty())
            row_of(top)->addWidget(chip(top, str(a, "guild"), T("#1c3128"), GUILD_GREEN, T("#2f5744")));
        row_of(top)->addStretch();
        // The nick is captured by value because the click comes long after this loop's variables
        // are gone.
        auto* yes = new Btn(
            top, QStringLiteral("받기"), [this, nick] { answer(nick, true); }, true, 9, 0, 24, T("#141a28"));
        yes->setObjectName("party_ask_yes");
        row_of(top)->addWidget(yes);
        auto* no = new Btn(
            top, QStringLiteral("거절"), [this, nick] { answer(nick, false); }, false, 9, 0, 24,
            T("#141a28"));
        no->setObjectName("party_ask_no");
        row_of(top)->addWidget(no);
        cl->addWidget(top);
        cl->addWidget(label(card, str(a, "word"), DIM, 9, false, T("#141a28")));
        list_->box()->addWidget(card);
    }
    // The stretch takes the spare height, so a few cards sit at the top instead of spreading out.
    list_->box()->addStretch();
}

// Sends the decision and leaves the card in place. The list changes when render is called with the
// updated party.
void PartyAskWindow::answer(const QString& nick, bool yes) {
    app_.send({{"do", "party_ask_ok"}, {"id", pid_}, {"nick", nick}, {"yes", yes}});
}

void PartyAskWindow::close_window() {
    if (closing_) return;
    closing_ = true;
    // A newer request window may already hold this pointer, so it is cleared only if it is still
    // ours.
    if (app_.party_state().party_ask_win == this) app_.party_state().party_ask_win.clear();
    hide();
    deleteLater();
}

void PartyAskWindow::closeEvent(QCloseEvent* e) {
    e->ignore();
    close_window();
}

// ---- the megaphone party popup

HornPartyPopup::HornPartyPopup(App& app, const QJsonValue& pid, const QJsonObject& party)
    : QWidget(app.root, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), app_(app), pid_(pid) {
    setObjectName("horn_party_popup");
    // Covers a close that comes from outside, such as the system. The popup's own path is
    // hide_popup, which never calls close and deletes it itself.
    setAttribute(Qt::WA_DeleteOnClose);
    set_bg(this, T("#46608c"));
    auto* l = new QVBoxLayout(this);
    // The margin of 1 leaves the popup's own background visible around the content, which makes
    // the thin border.
    l->setContentsMargins(1, 1, 1, 1);
    const WorkArea wa = work_area(app.root);
    // Places the popup 24 from the right edge and 120 below the top of the work area. With a right
    // edge of 1920 and a width of 290, x is 1920 - 24 - 290 = 1606.
    move(wa.right - 24 - W, wa.top + 120);
    render(party);
    // Render may already have dismissed the popup because its party is over. Showing it then would
    // flash a window that is waiting to be deleted.
    if (!gone_) show();
}

// The labels and buttons cover nearly the whole popup, so their mouse events are watched to let
// the user drag it from there.
void HornPartyPopup::watch(QWidget* w) {
    for (QWidget* k : kin(w)) k->installEventFilter(this);
}

// Rebuilds the whole content from one party object. A party that is gone, or closed as "idle" or
// "manual", dismisses the popup; one closed as "full" stays, so that it can be started again.
void HornPartyPopup::render(const QJsonObject& p) {
    if (gone_) return;
    const QString why = str(p, "closed_why");
    if (truthy(p, "gone") || (truthy(p, "closed") && (why == "idle" || why == "manual"))) {
        hide_popup();
        return;
    }
    if (content_) {
        // The old content is hidden before its delayed deletion. Layouts skip hidden widgets, so
        // it takes no room beside the new content in the meantime.
        content_->hide();
        content_->deleteLater();
    }
    const QString bg = T("#141724");
    content_ = new QWidget(this);
    content_->setObjectName("hp_content");
    set_bg(content_, bg);
    auto* col = new QVBoxLayout(content_);
    col->setContentsMargins(12, 8, 12, 10);
    col->setSpacing(6);

    QWidget* top = row_widget(content_, 5);
    row_of(top)->addWidget(label(top, QStringLiteral("⚑"), GOLD, 10, false, bg));
    row_of(top)->addWidget(label(top, str(p, "where"), SILVER, 10, true, bg));
    row_of(top)->addWidget(label(top, QStringLiteral("거뿔 파티"), GOLD, 8, false, bg));
    row_of(top)->addStretch();
    auto* x = label(top, QStringLiteral("×"), FAINT, 12, false, bg);
    x->setObjectName("hp_close");
    x->setCursor(Qt::PointingHandCursor);
    row_of(top)->addWidget(x);
    col->addWidget(top);

    const QJsonValue id = pid_;
    // A full party gets another count colour, the end-of-recruiting note and a restart button in
    // place of minus, plus and close.
    const bool finished = truthy(p, "closed") && why == "full";
    QWidget* cnt = row_widget(content_, 4);
    auto* nums = label(cnt, QStringLiteral("%1 / %2").arg(party_now(p)).arg(party_need(p)),
                       finished ? T("#e6aa78") : T("#6ee0f0"), 13, true, bg);
    nums->setObjectName("hp_count");
    row_of(cnt)->addWidget(nums);
    auto* unit =
        label(cnt, finished ? QStringLiteral(" 명  · 모집 끝") : QStringLiteral(" 명"), DIM, 8, false, bg);
    unit->setObjectName("hp_unit");
    row_of(cnt)->addWidget(unit, 0, Qt::AlignBottom);
    row_of(cnt)->addStretch();
    // The callbacks hold a guarded pointer, so a click after App is destroyed does nothing.
    QPointer<App> ap(&app_);
    // Makes a click handler from a request: each button keeps its own copy of the object and adds
    // the party id when pressed. With d = -1 the minus button sends do, d and id.
    auto req = [ap, id](QJsonObject r) {
        return [ap, id, r]() mutable {
            if (!ap) return;
            r.insert("id", id);
            ap->send(r);
        };
    };
    if (finished) {
        auto* b =
            new Btn(cnt, QStringLiteral("새로 시작"), req({{"do", "party_restart"}}), true, 9, 0, 26, bg);
        b->setObjectName("hp_restart");
        row_of(cnt)->addWidget(b);
    } else {
        auto* minus =
            new Btn(cnt, QStringLiteral("−"), req({{"do", "party_guest"}, {"d", -1}}), false, 11, 28, 26, bg);
        minus->setObjectName("hp_minus");
        row_of(cnt)->addWidget(minus);
        auto* plus =
            new Btn(cnt, QStringLiteral("+"), req({{"do", "party_guest"}, {"d", 1}}), true, 11, 28, 26, bg);
        plus->setObjectName("hp_plus");
        row_of(cnt)->addWidget(plus);
        auto* shut = new Btn(cnt, QStringLiteral("마감"), req({{"do", "party_close"}}), false, 8, 0, 26, bg);
        shut->setObjectName("hp_shut");
        row_of(cnt)->addWidget(shut);
    }
    col->addWidget(cnt);

    // One row per waiting request, each under a thin rule. The quoted message is left out when
    // empty, so the row does not show a bare pair of quotes.
    for (const QJsonValue& v : list(p, "asks")) {
        const QJsonObject a = v.toObject();
        const QString nick = str(a, "nick");
        auto* rule = new QWidget(content_);
        rule->setFixedHeight(1);
        set_bg(rule, T("#2c3248"));
        col->addWidget(rule);
        QWidget* r = row_widget(content_, 6);
        r->setObjectName("hp_ask");
        row_of(r)->addWidget(dot(r, RED, bg, 7), 0, Qt::AlignTop);
        auto* who = new QVBoxLayout;
        who->setSpacing(0);
        who->addWidget(label(r, bare(nick), SILVER, 9, true, bg));
        if (!str(a, "word").isEmpty())
            who->addWidget(label(r, QStringLiteral("\"%1\"").arg(str(a, "word")), DIM, 8, false, bg));
        row_of(r)->addLayout(who);
        row_of(r)->addStretch();
        row_of(r)->addWidget(new Btn(r, QStringLiteral("받기"),
                                     req({{"do", "party_ask_ok"}, {"nick", nick}, {"yes", true}}), true, 9, 0,
                                     24, bg));
        row_of(r)->addWidget(new Btn(r, QStringLiteral("거절"),
                                     req({{"do", "party_ask_ok"}, {"nick", nick}, {"yes", false}}), false, 9,
                                     0, 24, bg, RED));
        col->addWidget(r);
    }
    layout()->addWidget(content_);
    // Filters are installed once the content is complete, because widgets added afterwards would
    // not be watched. Each render makes new widgets, so this has to be repeated every time.
    watch(content_);
    // Marks the × label for eventFilter. A label has no click signal, so its mouse release is
    // recognised by this property.
    x->setProperty("hp_hide", true);
    content_->adjustSize();
    // The height follows the number of requests. The extra 2 is the border above and below:
    // content of 118 gives a popup of 120.
    setFixedSize(W, content_->sizeHint().height() + 2);
}

void HornPartyPopup::hide_popup() {
    if (gone_) return;
    // Set before anything else, so later renders return early and hp_open can see that the popup
    // must not be stored.
    gone_ = true;
    if (app_.party_state().hp_win == this) app_.party_state().hp_win.clear();
    hide();
    deleteLater();
}

// Keeps the distance from the popup's corner to the cursor. With the popup at (1606, 120) and a
// press at (1700, 130) it is (94, 10); moving to (1710, 150) then puts the corner at (1616, 140).
void HornPartyPopup::drag_start(const QPoint& global) {
    grab_ = global - pos();
}

void HornPartyPopup::drag_move(const QPoint& global) {
    move(global - grab_);
}

// Presses and moves are only observed: returning false lets the buttons beneath still receive
// them. A release on the × is consumed; the label is still alive at that point because hide_popup
// delays the deletion.
bool HornPartyPopup::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) drag_start(me->globalPosition().toPoint());
    } else if (e->type() == QEvent::MouseMove) {
        auto* me = static_cast<QMouseEvent*>(e);
        // A move event reports no single button, so the held ones are tested through buttons().
        if (me->buttons() & Qt::LeftButton) drag_move(me->globalPosition().toPoint());
    } else if (e->type() == QEvent::MouseButtonRelease && o->property("hp_hide").toBool()) {
        hide_popup();
        return true;
    }
    return false;
}

// Handles presses on the popup itself, and those a child ignored and Qt passed up. The filter may
// have seen the same press already; doing it twice gives the same offset.
void HornPartyPopup::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) drag_start(e->globalPosition().toPoint());
}

void HornPartyPopup::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) drag_move(e->globalPosition().toPoint());
}

// The event itself serves as the party when its id is not in the list yet. If the list has that
// id, the listed object is used instead.
void hp_open(App& app, const QJsonObject& ev) {
    QJsonObject p = ev;
    p.remove("ev");
    const QJsonValue id = p.value("id");
    for (const QJsonValue& v : app.party_state().parties)
        if (v.toObject().value("id") == id) {
            p = v.toObject();
            break;
        }
    // The old popup goes before the new one is made, so that two never overlap at the same spot.
    // Its pointer is cleared on the way.
    if (auto* old = qobject_cast<HornPartyPopup*>(app.party_state().hp_win.data())) old->hide_popup();
    auto* pop = new HornPartyPopup(app, id, p);
    // A popup dismissed during its construction is already due for deletion and must not become
    // the current one.
    if (!pop->gone()) app.party_state().hp_win = pop;
    play_ding();
}

}  // namespace dorzan
