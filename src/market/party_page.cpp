/*
 * Draws the party finder's page from the App's party state and sends clicks back through the
 * functions of party.h. build_party constructs a PartyPage once and then calls redraw, which fills
 * in what changes: switch text, check box, banner, empty line and list. PartyList holds the
 * filtered parties and works out positions from heights alone, so party_row runs just for cards
 * that come into view. Scrolling, resizing and new data all end in place(), which drops, makes and
 * moves cards. Click handlers hold the App through a QPointer and do nothing once it is gone.
 */
#include "market/party_page.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "community/discord.h"
#include "community/name_menu.h"
#include "hub/app.h"
#include "market/party.h"
#include "market/party_state.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/click.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/medals.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// Width of the scroll bar, also taken off each card's width in place() so that cards end where the
// bar begins.
constexpr int BAR_W = 8;

// The filter's check box: a 16 px square, filled and checked while on.
class CheckBox : public QWidget {
  public:
    CheckBox(QWidget* parent, bool on) : QWidget(parent), on_(on) { setFixedSize(16, 16); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset in the rectangle below centres a one-pixel pen on pixel centres:
        // the outline covers 0 to 16 exactly, so it stays sharp and is not cut off at the widget's
        // edge.
        p.setPen(QColor(on_ ? BTN_ON : FIELD_LINE));
        // Both sides as brushes: a bare Qt::NoBrush would turn into an opaque black colour here.
        p.setBrush(on_ ? QBrush(QColor(BTN_ON)) : QBrush(Qt::NoBrush));
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
        if (on_) {
            p.setPen(QPen(QColor(BTN_ON_FG.value_or(QStringLiteral("#ffffff"))), 2));
            p.drawPolyline(QPolygonF({QPointF(3.5, 8), QPointF(6.5, 11), QPointF(12.5, 4.5)}));
        }
    }

  private:
    bool on_;
};

// Makes the pill of one member. The medal stays a null pixmap unless the nick has a crown record
// and an icon is found for it. The text shows the shortened name, while the tooltip and the click
// use the full nick.
QWidget* member_pill(App& app, QWidget* parent, const QString& nick, bool recruiter) {
    QPixmap medal;
    if (const auto c = crown_of(app.medal_state(), nick)) {
        if (const auto pic = rank_icon(app.medal_state(), inum<int>(*c, "size"), str(*c, "boss"),
                                       inum<int>(*c, "rank"), 14, medal_style(*c)))
            medal = *pic;
    }
    const QString text = bare(nick) + (recruiter ? QStringLiteral(" · 모집자") : QString());
    auto* p = recruiter
                  ? new Pill(parent, text, T("#96beff"), T("#1e2640"), T("#3c4a70"), 8, false, 8, 2, medal)
                  : new Pill(parent, text, SILVER, T("#1a1f2e"), T("#2e344a"), 8, false, 8, 2, medal);
    p->setObjectName("party_member");
    p->setToolTip(nick);
    QPointer<App> ap(&app);
    // My own name opens the profile at once; another member's name opens a menu beside the cursor.
    // The nick is captured by value because the handler runs long after this function has
    // returned.
    on_click(p, [ap, nick] {
        if (!ap) return;
        if (ap->is_me(nick))
            profile_open(*ap, nick);
        else
            new NameMenu(*ap, nick, QCursor::pos().x() + 4, QCursor::pos().y() - 10);
    });
    return p;
}

}  // namespace

// Builds one card from a snapshot of the post. Nothing in it updates later: a changed count or
// state appears when set_parties throws the cards away and place() builds new ones.
QWidget* party_row(App& app, QWidget* parent, const QJsonObject& p) {
    const bool mine = party_mine(app, p), joined = party_joined(app, p), asked = party_asked(app, p);
    const bool full = party_is_full(p), horn = truthy(p, "horn"), closed = truthy(p, "closed");
    const QString bg = mine ? T("#161d2c") : full ? T("#0e1017") : MAIN_BG;
    auto* card = new QFrame(parent);
    card->setObjectName("party_card");
    card->setProperty("kind", mine ? "mine" : joined ? "joined" : asked ? "asked" : full ? "full" : "open");
    // PartyList computes positions from these two heights by the same test on `horn`, before any
    // card exists. A change to one side alone makes cards overlap or leaves gaps.
    card->setFixedHeight(horn ? PartyList::HORN_H : PartyList::PLAIN_H);
    set_bg(card, bg);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(24, 10, 20, 8);
    row->setSpacing(8);
    auto* left = new QVBoxLayout;
    left->setSpacing(3);
    row->addLayout(left, 1);
    QPointer<App> ap(&app);

    // Destination, NEW, the megaphone mark.
    QWidget* top = row_widget(card, 0);
    auto* where = label(top, str(p, "where"), full ? T("#6e7490") : SILVER, 13, true, bg);
    where->setObjectName("party_where");
    row_of(top)->addWidget(where);
    row_of(top)->addSpacing(8);
    // The slot keeps its 46 px with or without the pill, so the megaphone mark stands at the same
    // distance from the destination on either kind of card.
    auto* new_slot = new QWidget(top);
    new_slot->setFixedWidth(46);
    auto* ns = new QHBoxLayout(new_slot);
    ns->setContentsMargins(0, 0, 0, 0);
    // `at` counts in epoch seconds. A post of 599 seconds is still new, one of 600 is not, and a
    // time ahead of the local clock gives a negative age, which also counts as new. The test runs
    // when the card is made, so the pill stays until the card is rebuilt.
    const double age = double(text_now().toSecsSinceEpoch()) - num(p, "at");
    if (age < 600) {
        auto* pill = new Pill(new_slot, QStringLiteral("NEW"), T("#ff8c96"), T("#3a2028"), {}, 7);
        pill->setObjectName("party_new");
        ns->addWidget(pill);
    }
    ns->addStretch();
    row_of(top)->addWidget(new_slot);
    if (horn)
        row_of(top)->addWidget(
            chip(top, QStringLiteral("거뿔에서 만듦"), T("#3a3016"), T("#f0d68a"), T("#6e5e32"), 7));
    row_of(top)->addStretch();
    left->addWidget(top);

    // Recruiter, server, guild, age.
    QWidget* who = row_widget(card, 5);
    const QString by = str(p, "by");
    row_of(who)->addWidget(label(who, bare(by), mine ? T("#96beff") : SILVER, 10, true, bg));
    row_of(who)->addWidget(srv_tag(who, by));
    if (!str(p, "guild").isEmpty())
        row_of(who)->addWidget(chip(who, str(p, "guild"), T("#1c3128"), GUILD_GREEN, T("#2f5744")));
    row_of(who)->addWidget(label(who, QStringLiteral("· ") + ago(p.value("at")), FAINT, 8, false, bg));
    row_of(who)->addStretch();
    left->addWidget(who);

    // Text lines.
    if (horn) {
        if (!str(p, "roles").isEmpty())
            left->addWidget(
                label(card, QStringLiteral("구해요 : ") + str(p, "roles"), T("#9fe0bc"), 9, false, bg));
        left->addWidget(
            label(card, str(p, "word").isEmpty() ? QString() : QStringLiteral("코멘트 : ") + str(p, "word"),
                  DIM, 9, false, bg));
        left->addWidget(
            label(card, QStringLiteral("원문 거뿔 : ") + str(p, "horn_text"), FAINT, 8, false, bg));
    } else {
        left->addWidget(label(card, str(p, "word"), DIM, 9, false, bg));
    }
    // Takes up the spare height, which keeps the rule and the member row at the bottom however
    // many text lines there are.
    left->addStretch();
    auto* rule = new QWidget(card);
    rule->setFixedHeight(1);
    set_bg(rule, T("#232a3c"));
    left->addWidget(rule);

    // Members.
    QWidget* mates = row_widget(card, 4);
    row_of(mates)->addWidget(label(mates, QStringLiteral("파티원"), FAINT, 8, false, bg));
    row_of(mates)->addWidget(srv_tag(mates, by));
    row_of(mates)->addWidget(member_pill(app, mates, by, true));
    for (const QJsonValue& m : list(p, "mates")) {
        const QString nick = m.isString() ? m.toString() : QString();
        // The recruiter already has the first pill, so an entry for the same nick in `mates` would
        // show that person twice.
        if (nick == by) continue;
        row_of(mates)->addWidget(member_pill(app, mates, nick, false));
    }
    if (const qint64 g = inum(p, "guests"))
        row_of(mates)->addWidget(
            chip(mates, QStringLiteral("게임 참가자 %1").arg(g), T("#1a1f2e"), SILVER, T("#2e344a")));
    // With a need of 8 and 5 present this shows 3 free seats. A result of zero or less, as when
    // more have joined than were asked for, shows no chip, and neither does a closed party.
    const int free = party_need(p) - party_now(p);
    if (free > 0 && !closed) {
        auto* seat = chip(mates, QStringLiteral("빈자리 %1").arg(free), T("#1a1f2e"), FAINT, T("#2e344a"));
        seat->setObjectName("party_free");
        row_of(mates)->addWidget(seat);
    }
    if (const qint64 v = inum(p, "voice"))
        row_of(mates)->addWidget(label(mates, QStringLiteral("   음성 %1명").arg(v), GREEN, 8, false, bg));
    row_of(mates)->addStretch();
    left->addWidget(mates);

    // The right column: count and Discord on top, 186 px from the right edge, actions below. The
    // actions may be wider than the top: the column grows to the left for them.
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    auto* rw = new QWidget(card);
    // 186 less the card's right margin of 20 leaves 166 px. It is a minimum here but a fixed width
    // for the head, so a wide row of buttons stretches the column without moving the count.
    rw->setMinimumWidth(186 - 20);
    rw->setLayout(right);
    right->setContentsMargins(0, 0, 0, 0);
    row->addWidget(rw);
    QWidget* head = row_widget(rw, 4);
    head->setFixedWidth(186 - 20);
    auto* count = label(head, QStringLiteral("%1 / %2 명").arg(party_now(p)).arg(party_need(p)),
                        full ? T("#e6aa78") : T("#6ee0f0"), 13, true, bg);
    count->setObjectName("party_count");
    row_of(head)->addWidget(count);
    row_of(head)->addStretch();
    const QJsonObject* dc = discord_record(app);
    // Only the recruiter and those who joined get the Discord entry. A record without `ready`
    // passes; one where it is present and false hides the entry.
    if ((mine || joined) && dc && !(dc->contains("ready") && !truthy(*dc, "ready"))) {
        // The handler needs its own copy, since p is a reference that may not outlive this call.
        const QJsonObject copy = p;
        if (truthy(*dc, "linked")) {
            auto* b = new Btn(
                head, QStringLiteral("디스코드 참여"),
                [ap, copy] {
                    if (ap) party_voice(*ap, copy);
                },
                false, 9, 0, 24, T("#4752c4"), QStringLiteral("#ffffff"), 10, T("#4752c4"));
            b->setObjectName("party_discord");
            row_of(head)->addWidget(b);
        } else {
            auto* l = label(head, QStringLiteral("디스코드 연결 필요"), T("#96beff"), 8, false, bg);
            l->setObjectName("party_discord_link");
            // Without a linked account the text leads to the home page instead of joining the
            // voice channel.
            on_click(l, [ap] {
                if (ap) ap->show_page(QStringLiteral("home"));
            });
            row_of(head)->addWidget(l);
        }
    }
    right->addWidget(head, 0, Qt::AlignRight);
    right->addStretch();
    QWidget* acts = row_widget(rw, 4);
    row_of(acts)->addStretch();
    // Shared by the action buttons below, each of which captures it by value. They act on the post
    // as it was when the card was made.
    const QJsonObject copy = p;
    if (mine) {
        auto* asks = new Btn(
            acts, QStringLiteral("신청 보기"),
            [ap, copy] {
                if (ap) party_asks_open(*ap, copy);
            },
            true, 9, 0, 26, bg);
        asks->set_badge(int(list(p, "asks").size()));
        asks->setObjectName("party_asks");
        row_of(acts)->addWidget(asks);
        auto* shut = new Btn(
            acts, closed ? QStringLiteral("마감 풀기") : QStringLiteral("마감"),
            [ap, copy] {
                if (ap) party_do(*ap, QStringLiteral("party_close"), copy);
            },
            false, 9, 0, 26, bg);
        shut->setObjectName("party_close");
        row_of(acts)->addWidget(shut);
        auto* del = new Btn(
            acts, QStringLiteral("지우기"),
            [ap, copy] {
                if (ap) party_delete(*ap, copy);
            },
            false, 9, 0, 26, bg);
        del->setObjectName("party_delete");
        row_of(acts)->addWidget(del);
    } else if (joined) {
        auto* l = label(acts, QStringLiteral("참가 중"), GREEN, 10, false, bg);
        l->setObjectName("party_state");
        row_of(acts)->addWidget(l);
    } else if (full) {
        auto* l = label(acts, QStringLiteral("마감"), T("#6e7490"), 10, false, bg);
        l->setObjectName("party_state");
        row_of(acts)->addWidget(l);
    } else {
        auto* b = new Btn(
            acts, asked ? QStringLiteral("신청 취소") : QStringLiteral("신청"),
            [ap, copy] {
                if (ap) party_ask(*ap, copy);
            },
            !asked, 9, 0, 26, bg);
        b->setObjectName("party_join");
        row_of(acts)->addWidget(b);
    }
    right->addWidget(acts);
    return card;
}

// ---- the list

PartyList::PartyList(App& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName("party_list");
    set_bg(this, MAIN_BG);
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setStyleSheet(
        QString("QScrollBar:vertical{background:%1;width:%2px;margin:0;}"
                "QScrollBar::handle:vertical{background:%3;min-height:24px;border-radius:3px;}"
                "QScrollBar::add-line,QScrollBar::sub-line{height:0;}"
                "QScrollBar::add-page,QScrollBar::sub-page{background:none;}")
            .arg(MAIN_BG)
            .arg(BAR_W)
            .arg(LINE));
    // Scrolling goes through the bar's value alone: scroll_to and wheel just set it, and this
    // signal moves the cards. When the value does not change, nothing is placed again.
    connect(bar_, &QScrollBar::valueChanged, this, [this] { place(); });
}

// Replaces all parties and rebuilds the visible cards, even for posts that did not change. The
// bar's value is not reset, so the scroll position survives unless the new content is too short
// for it.
void PartyList::set_parties(const QJsonArray& parties) {
    for (auto& [i, c] : cards_)
        if (c) {
            // Deletion waits for the event loop because a card's own button may have led to this
            // call. Hiding first keeps the old card from showing beside its replacement until
            // then.
            c->hide();
            c->deleteLater();
        }
    cards_.clear();
    parties_.clear();
    top_.clear();
    int y = 0;
    // Each entry takes its card height plus 1 px for the dividing line. Plain, horn, plain gives
    // tops of 0, 125 and 282 and a total of 407.
    for (const QJsonValue& v : parties) {
        parties_.push_back(v.toObject());
        top_.push_back(y);
        y += (truthy(parties_.back(), "horn") ? HORN_H : PLAIN_H) + 1;
    }
    total_ = y;
    place();
}

QWidget* PartyList::card(int i) const {
    const auto it = cards_.find(i);
    // Covers both an index without a card and a card destroyed elsewhere, for which the QPointer
    // reads as null.
    return it == cards_.end() ? nullptr : it->second.data();
}

int PartyList::offset() const {
    return bar_->value();
}

void PartyList::scroll_to(int y) {
    bar_->setValue(std::clamp(y, 0, bar_->maximum()));
}

void PartyList::wheel(int delta) {
    // One notch of 120 moves 30% of the visible height: 120 * 600 * 3 / 10 / 120 = 180 px.
    // Multiplying before dividing keeps small touchpad deltas from rounding to zero. A positive
    // delta scrolls up, hence the minus.
    scroll_to(offset() - delta * height() * 3 / 10 / 120);
}

// Brings the cards in line with the current offset and size. It can run at any time and any number
// of times: cards still in view are kept and moved, the others are dropped or made.
void PartyList::place() {
    {
        // A shorter range can pull the value down and emit valueChanged, which would enter place()
        // again from within itself. The offset is read after this block so that it is the
        // corrected one.
        const QSignalBlocker quiet(bar_);
        bar_->setRange(0, std::max(0, total_ - height()));
        bar_->setPageStep(std::max(1, height()));
    }
    const int off = offset(), w = width() - BAR_W;
    // Finds the last card starting at or above the offset. With tops 0, 125, 282 and an offset of
    // 130, upper_bound gives index 2, so the first card is 1. An empty list gives first and last
    // 0, and every card is dropped.
    const auto first_it = std::upper_bound(top_.begin(), top_.end(), off);
    const int first = std::max(0, int(first_it - top_.begin()) - 1);
    int last = first;
    while (last < count() && top_[size_t(last)] < off + std::max(height(), 1)) ++last;
    // erase returns the next valid iterator, so the loop advances only when it keeps an entry.
    // Entries whose widget is gone are removed too and made again below if in view.
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (it->first < first || it->first >= last || !it->second) {
            if (it->second) {
                it->second->hide();
                it->second->deleteLater();
            }
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = first; i < last; ++i) {
        // The index operator adds an empty entry for a card not made yet, and the branch below
        // fills it at once.
        QPointer<QWidget>& c = cards_[i];
        if (!c) {
            // The holder stacks the card and its dividing line, which accounts for the extra pixel
            // in every height.
            auto* holder = new QWidget(this);
            auto* l = new QVBoxLayout(holder);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(0);
            l->addWidget(party_row(app_, holder, parties_[size_t(i)]));
            auto* line = new QWidget(holder);
            line->setFixedHeight(1);
            set_bg(line, LINE);
            l->addWidget(line);
            c = holder;
            // Qt does not show a child by itself when it is added to a parent that is already
            // visible.
            c->show();
        }
        const int h = (truthy(parties_[size_t(i)], "horn") ? HORN_H : PLAIN_H) + 1;
        // Runs for kept cards as well, since the offset or width may have changed. A card at 125
        // with an offset of 130 lands at -5 and is cut off by the list's top edge.
        c->setGeometry(0, top_[size_t(i)] - off, w, h);
    }
    bar_->raise();
}

// The range, the page step and the set of visible cards all depend on the height, so a new size
// needs a full placement.
void PartyList::resizeEvent(QResizeEvent*) {
    bar_->setGeometry(width() - BAR_W, 0, BAR_W, height());
    place();
}

void PartyList::wheelEvent(QWheelEvent* e) {
    wheel(e->angleDelta().y());
    // Accepting the event keeps it from passing on to the parent widget.
    e->accept();
}

// ---- the page

PartyPage::PartyPage(App& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName("party_page");
    set_bg(this, MAIN_BG);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QPointer<App> ap(&app);

    QWidget* head = row_widget(this, 8);
    row_of(head)->setContentsMargins(24, 16, 24, 8);
    row_of(head)->addWidget(label(head, QStringLiteral("파티모집"), SILVER, 13, true));
    row_of(head)->addWidget(srv_tag(head, app.me.nick));
    row_of(head)->addStretch();
    auto_ = new Btn(head, {}, [ap] {
        if (ap) party_auto_toggle(*ap);
    });
    auto_->setObjectName("party_auto");
    row_of(head)->addWidget(auto_);
    auto* post = new Btn(
        head, QStringLiteral("파티 올리기"),
        [ap] {
            if (ap) party_new_open(*ap);
        },
        true);
    post->setObjectName("party_post");
    row_of(head)->addWidget(post);
    col->addWidget(head);

    QWidget* filt = row_widget(this, 8);
    row_of(filt)->setContentsMargins(24, 0, 24, 8);
    // Every key release filters in place: the box, its focus and its composition stay.
    search_ = hint_entry(
        filt, QStringLiteral("던전 이름으로 찾기"),
        [this, ap] {
            if (ap) party_find(*ap, search_->value());
        },
        24);
    search_->setObjectName("party_search");
    if (!app.party_state().party_q.isEmpty()) search_->set_value(app.party_state().party_q);
    row_of(filt)->addWidget(search_);
    // A lasting slot that owns the click handler, while redraw() swaps the box inside it.
    check_ = new QWidget(filt);
    new QHBoxLayout(check_);
    check_->layout()->setContentsMargins(0, 0, 0, 0);
    check_->setObjectName("party_open_only");
    row_of(filt)->addWidget(check_);
    auto* ck_label = label(filt, QStringLiteral("모집 중만 보기"), SILVER, 9);
    on_click(ck_label, [ap] {
        if (ap) party_toggle_open(*ap);
    });
    on_click(check_, [ap] {
        if (ap) party_toggle_open(*ap);
    });
    row_of(filt)->addWidget(ck_label);
    row_of(filt)->addStretch();
    row_of(filt)->addWidget(label(filt, QStringLiteral("2시간이 지나면 저절로 사라집니다"), FAINT, 8));
    col->addWidget(filt);

    banner_slot_ = new QWidget(this);
    new QVBoxLayout(banner_slot_);
    banner_slot_->layout()->setContentsMargins(24, 0, 24, 8);
    col->addWidget(banner_slot_);
    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    set_bg(line, LINE);
    col->addWidget(line);
    empty_ = label(this, {}, FAINT, 9);
    empty_->setObjectName("party_empty");
    empty_->setContentsMargins(24, 16, 0, 0);
    col->addWidget(empty_);
    list_ = new PartyList(app, this);
    col->addWidget(list_, 1);
}

// Brings the page up to date with the party state and can be called repeatedly. The box and the
// banner are made anew each time; the search box is left alone.
void PartyPage::redraw() {
    App& app = app_;
    auto_->set_text(app.party_state().hp_on ? QStringLiteral("거뿔 자동 파티 켜짐")
                                            : QStringLiteral("거뿔 자동 파티 꺼짐"));
    auto_->set_fg(app.party_state().hp_on ? GREEN : DIM);
    auto* l = check_->layout();
    // takeAt hands over the layout item but not its widget, which remains a child of the slot, so
    // the two are released separately.
    while (QLayoutItem* it = l->takeAt(0)) {
        if (QWidget* w = it->widget()) w->deleteLater();
        delete it;
    }
    auto* box = new CheckBox(check_, app.party_state().party_open_only);
    // Lets the click fall through the box to the slot, where the handler is.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->addWidget(box);

    if (banner_) {
        banner_->hide();
        banner_->deleteLater();
        banner_ = nullptr;
    }
    if (app.party_state().party_gone) {
        auto* b = new QFrame(banner_slot_);
        b->setObjectName("party_banner");
        // The selector names this one frame because QLabel derives from QFrame: a plain QFrame
        // rule would draw the border around the texts inside as well.
        b->setStyleSheet(QString("QFrame#party_banner{background:%1;border:1px solid %2;}")
                             .arg(T("#2a1c22"), T("#5a3040")));
        auto* bl = new QHBoxLayout(b);
        bl->setContentsMargins(12, 6, 12, 6);
        // Both values go into a single arg call, so a "%2" inside the first text is not mistaken
        // for the second placeholder.
        auto* t = label(b,
                        QStringLiteral("참가했던 %1 파티가 없어졌습니다 · %2")
                            .arg(app.party_state().party_gone->first,
                                 party_gone_why(app.party_state().party_gone->second)),
                        T("#f0b4b4"), 9, false, T("#2a1c22"));
        t->setObjectName("party_banner_text");
        bl->addWidget(t);
        bl->addStretch();
        auto* x = label(b, QStringLiteral("✕"), T("#f0b4b4"), 10, false, T("#2a1c22"));
        QPointer<App> ap(&app);
        on_click(x, [ap] {
            if (ap) party_gone_clear(*ap);
        });
        bl->addWidget(x);
        banner_slot_->layout()->addWidget(b);
        banner_ = b;
    }
    const QJsonArray shown = party_shown(app);
    empty_->setVisible(shown.isEmpty());
    empty_->setText(app.party_state().party_q.isEmpty() ? QStringLiteral("올라온 파티가 없습니다")
                                                        : QStringLiteral("찾는 파티가 없습니다"));
    list_->set_parties(shown);
}

// Expects a page with no layout or with a vertical one, which is reused. Qt does not install a
// second layout on a widget that already has one of another kind.
void build_party(App& app, QWidget* page) {
    auto* col = qobject_cast<QVBoxLayout*>(page->layout());
    if (!col) {
        col = new QVBoxLayout(page);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
    }
    auto* p = new PartyPage(app, page);
    col->addWidget(p);
    p->redraw();
}

// Updates the existing page in place and builds one only if none is found, so typed text survives.
// Focus is given back only if the search box had it before.
void redraw_party(App& app, QWidget* page) {
    auto* p = page->findChild<PartyPage*>("party_page");
    if (!p) return build_party(app, page);
    const bool had_focus = p->search()->hasFocus();
    p->redraw();
    if (had_focus) p->search()->setFocus();
}

// Returns null when another page is shown, when there is no main view or no page in it, and when
// the page has not been built yet, so callers must check.
PartyPage* party_page(const App& app) {
    if (shown_page(app) != QLatin1String("party")) return nullptr;
    MainView* mv = main_view(app);
    return mv && mv->page() ? mv->page()->findChild<PartyPage*>("party_page") : nullptr;
}

}  // namespace dorzan
