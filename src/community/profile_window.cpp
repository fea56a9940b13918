/*
 * Builds the window showing one player's profile and rebuilds it from each profile handed to it.
 * The constructor puts up a scroll area with a loading line and shows the window at once; fill
 * then throws that content away, lays out the profile from top to bottom and ends with a button
 * row that footer makes below the scroll area. Closing takes the window out of the hub's map of
 * open profile windows. The buttons and the alternate chip reach the hub through guarded pointers,
 * because their callbacks run long after fill has returned.
 */
#include "community/profile_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "community/awards.h"
#include "community/friends.h"
#include "community/profile_state.h"
#include "community/profiles.h"
#include "hub/app.h"
#include "shell/home_page.h"
#include "ui/btn.h"
#include "ui/click.h"
#include "ui/glow.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/layout.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {}  // namespace

// Makes only the frame: scroll_ and body_ are set here once and reused by every fill, with body_
// as the parent of the content widgets. The window has no button row until a profile arrives, so
// foot_ stays null while the loading line is up.
ProfileWindow::ProfileWindow(App& app, const QString& nick)
    : ChildWindow(&app.kit(), show_nick(nick) + QStringLiteral(" · 프로필"), 400, 560),
      app_(app),
      nick_(nick) {
    setObjectName(QStringLiteral("profile_window"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* scroll = scroll_ = new Scroller(this, MAIN_BG);
    col->addWidget(scroll, 1);
    body_ = scroll->inner();
    auto* wait = label(body_, QStringLiteral("불러오는 중…"), FAINT, 9);
    wait->setObjectName(QStringLiteral("profile_loading"));
    wait->setAlignment(Qt::AlignCenter);
    wait->setContentsMargins(0, 40, 0, 40);
    scroll->box()->addWidget(wait);
    scroll->box()->addStretch(1);
    show();
}

// Erases the map entry only if it is dead (the QPointer has gone null) or points to this very
// window. If another live window has since been stored under the same nickname, its entry stays,
// otherwise open_profile_window would no longer find it and would create a second one.
void ProfileWindow::closeEvent(QCloseEvent* e) {
    auto it = app_.profile_state().profile_wins.find(nick_);
    if (it != app_.profile_state().profile_wins.end() && (it->isNull() || it->data() == this))
        app_.profile_state().profile_wins.erase(it);
    ChildWindow::closeEvent(e);
}

// Can run many times on the same window, since each call starts from an emptied scroll area and
// keeps nothing of the former profile. A profile marked "none" ends early with a single line and
// no button row, so there is no way to message or befriend a nickname that does not exist.
void ProfileWindow::fill(const QJsonObject& info) {
    Scroller* scroll = scroll_;
    if (!scroll) return;
    scroll->clear();
    // The button row sits in the window's outer layout, outside the scroll area, so clearing the
    // scroller does not remove it. deleteLater acts only once control is back in the event loop;
    // hiding it first keeps the old row from showing beside the new one until then.
    if (foot_) {
        foot_->hide();
        foot_->deleteLater();
        foot_ = nullptr;
    }
    QVBoxLayout* box = scroll->box();
    if (truthy(info, "none")) {
        auto* none = label(body_, QStringLiteral("없는 사람입니다"), FAINT, 9);
        none->setObjectName(QStringLiteral("profile_none"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 40, 0, 40);
        box->addWidget(none);
        box->addStretch(1);
        return;
    }
    const bool mine = nick_ == app_.me.nick;
    const QString alt_of = str(info, "alt_of");
    // Callbacks below capture this guarded pointer instead of `this` or app_, so a click that
    // comes after the hub has been destroyed does nothing.
    QPointer<App> ap(&app_);

    // Head: avatar, name line, second line.
    auto* head = new QWidget(body_);
    QHBoxLayout* hl = bare_row(head);
    hl->setContentsMargins(18, 16, 18, 8);
    hl->addWidget(profile_parts::avatar(head, nick_, 46, 15), 0, Qt::AlignTop);
    hl->addSpacing(10);
    auto* side = new QWidget(head);
    auto* sl = new QVBoxLayout(side);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(4);
    const auto line = profile_parts::name_line(app_, side, nick_, 13, MAIN_BG,
                                               truthy(info, "online") ? GREEN : T("#4a5068"));
    QWidget* name = line.first;
    QHBoxLayout* nl = line.second;
    nl->addStretch(1);
    sl->addWidget(name);
    auto* second = new QWidget(side);
    QHBoxLayout* l2 = bare_row(second, 4);
    if (!alt_of.isEmpty()) {
        auto* c = new Pill(second, bare(alt_of) + QStringLiteral(" 의 부계정"), T("#c8aaff"), T("#2a2238"),
                           T("#5a4a80"), 8, false, 8, 2, {}, Qt::PointingHandCursor);
        c->setObjectName(QStringLiteral("alt_chip"));
        // alt_of is the full nickname of the main character. The chip shows its bare form, but the
        // lookup needs the full one.
        on_click(c, [ap, alt_of] {
            if (ap) profile_open(*ap, alt_of);
        });
        l2->addWidget(c);
    }
    profile_parts::arcana_chips(second, l2, info);
    if (!str(info, "guild").isEmpty()) l2->addWidget(label(second, str(info, "guild"), GUILD_GREEN, 8));
    l2->addStretch(1);
    sl->addWidget(second);
    hl->addWidget(side, 1);
    box->addWidget(head);

    // The word.
    const QString word = str(info, "word");
    auto* wbox = new QWidget(body_);
    auto* wl = new QVBoxLayout(wbox);
    wl->setContentsMargins(18, 0, 18, 0);
    // Three cases: the player's own word, a hint on how to edit when the own profile has none, and
    // a plain placeholder for anyone else. Both substitutes are drawn faint so they don't read as
    // something the player wrote.
    auto* w = label(wbox,
                    !word.isEmpty() ? word
                    : mine ? QStringLiteral("위쪽 내 닉네임을 누르면 프로필을 고칠 수 있습니다")
                           : QStringLiteral("한마디가 없습니다"),
                    word.isEmpty() ? FAINT : SILVER, 9, false, T("#161a28"));
    w->setObjectName(QStringLiteral("profile_word"));
    w->setWordWrap(true);
    // The maximum counts the label's own margins: 340 for the text plus 10 on the left and 10 on
    // the right gives 360.
    w->setMaximumWidth(340 + 20);
    w->setContentsMargins(10, 7, 10, 7);
    wl->addWidget(w);
    box->addWidget(wbox);
    box->addSpacing(8);
    auto* rows = new QWidget(body_);
    auto* rl = new QVBoxLayout(rows);
    rl->setContentsMargins(18, 0, 18, 0);
    rl->setSpacing(0);
    profile_parts::info_rows(rl, rows, info);
    box->addWidget(rows);

    // Awards, or this month's crowns.
    if (QWidget* awards = awards_block(app_, body_, info, MAIN_BG, mine, 18)) {
        if (mine) {
            // The picker's button sits at the right of the block's head.
            auto* b = new Btn(
                awards, QStringLiteral("대표 훈장 바꾸기"),
                [ap, info] {
                    // The lambda holds its own copy of info, because the reference given to fill
                    // need not live until the click.
                    if (ap) new MedalPicker(*ap, info);
                },
                false, 8, 0, 24);
            b->setObjectName(QStringLiteral("medal_picker_open"));
            // Adding the button to the head's layout also moves it from awards to the head widget.
            // The gap is a spacer item because the generic QLayout interface has no addSpacing.
            if (auto* bh = awards->findChild<QWidget*>(QStringLiteral("awards_head"))) {
                bh->layout()->addItem(new QSpacerItem(8, 0));
                bh->layout()->addWidget(b);
            }
        }
        box->addWidget(awards);
    } else if (QWidget* crowns = crown_lines(app_, body_, info, MAIN_BG)) {
        crowns->setContentsMargins(18, 8, 18, 0);
        box->addWidget(crowns);
    }

    // The clear record.
    auto* fh = new QWidget(body_);
    QHBoxLayout* fhl = bare_row(fh);
    fhl->setContentsMargins(18, 12, 18, 4);
    // An alternate's records are its main's: one heading says so.
    QString heading = QStringLiteral("전투기록");
    if (!alt_of.isEmpty()) heading += QStringLiteral("  · 본캐 ") + bare(alt_of) + QStringLiteral(" 의 기록");
    QLabel* clear_head = label(fh, heading, T("#e8c870"), 9);
    clear_head->setObjectName(QStringLiteral("clear_head"));
    fhl->addWidget(clear_head);
    fhl->addStretch(1);
    box->addWidget(fh);
    if (has_clear(info)) {
        auto* holder = new QWidget(body_);
        auto* hl3 = new QVBoxLayout(holder);
        hl3->setContentsMargins(18, 0, 18, 0);
        hl3->addWidget(clear_box(holder, info));
        box->addWidget(holder);
    } else {
        auto* none =
            label(body_,
                  QStringLiteral("아직 기록이 없습니다 · 클리어는 저절로 세고, 1~4인 기록은 제작자가 "
                                 "검증한 것만 나옵니다"),
                  FAINT, 8);
        none->setObjectName(QStringLiteral("clear_none"));
        none->setWordWrap(true);
        none->setMaximumWidth(360 + 36);
        none->setContentsMargins(18, 0, 18, 0);
        box->addWidget(none);
    }
    box->addStretch(1);
    // layout() is the column made in the constructor. The scroller there has stretch 1, so the row
    // appended after it stays at the bottom at its own height.
    footer(qobject_cast<QVBoxLayout*>(layout()), info, mine);
}

// Overwrites foot_ without looking at it, so fill has to dispose of the previous row before
// calling this.
void ProfileWindow::footer(QVBoxLayout* col, const QJsonObject& info, bool mine) {
    (void)info;
    foot_ = new QWidget(this);
    foot_->setObjectName(QStringLiteral("profile_foot"));
    QHBoxLayout* fl = bare_row(foot_, 6);
    fl->setContentsMargins(16, 12, 16, 12);
    QPointer<App> ap(&app_);
    QPointer<ProfileWindow> self(this);
    const QString nick = nick_;
    if (mine) {
        fl->addWidget(new Btn(
            foot_, QStringLiteral("내 프로필 고치기"),
            [ap, self] {
                // The window closes first, then the editor opens. The second step uses the
                // captured ap and nothing of the window, so it still works if closing has already
                // destroyed it.
                if (self) self->close();
                if (ap) profile_edit_open(*ap);
            },
            true));
    } else {
        fl->addWidget(new Btn(
            foot_, QStringLiteral("메시지"),
            [ap, nick] {
                if (ap) open_msg(*ap, nick);
            },
            true));
        fl->addWidget(new Btn(foot_, QStringLiteral("쪽지"), [ap, nick] {
            if (ap) open_note(*ap, nick);
        }));
        // Checked only while the row is being built: after a friend is added, the button stays
        // until the next fill.
        if (!friend_names(app_).contains(nick)) {
            auto* add = new Btn(foot_, QStringLiteral("친구 추가"), [ap, nick] {
                if (ap) friend_add(*ap, nick);
            });
            add->setObjectName(QStringLiteral("friend_add"));
            fl->addWidget(add);
        }
    }
    fl->addStretch(1);
    col->addWidget(foot_);
}

}  // namespace dorzan
