/*
 * Shows one group room and lets the user write in it, add people or leave. The constructor builds
 * the head, fills it through refresh() and replays the stored log; after that entries arrive
 * through put(), which logs and draws them. The log lives in RoomState and not in the window, so
 * closing and reopening the room brings the earlier lines back. disable() is final for a window:
 * sending and inviting then do nothing, and leaving just closes it.
 */
#include "community/room_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QVBoxLayout>

#include "community/bubble_rows.h"
#include "community/chats_page.h"
#include "community/conversations.h"
#include "community/room_state.h"
#include "community/rooms.h"
#include "hub/app.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/pill.h"
#include "ui/text_cut.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

RoomWindow::RoomWindow(App& app, const QString& rid)
    : TalkWindow(&app.kit(), room_title(app, rid) + QStringLiteral(" · 메시지"), 400, 500),
      app_(app),
      rid_(rid) {
    setObjectName(QStringLiteral("room_window"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* head = new QWidget(this);
    set_bg(head, TOPBAR);
    head->setFixedHeight(64);
    title_ = label(head, {}, SILVER, 10, true, TOPBAR);
    title_->move(14, 6);
    count_ = label(head, {}, DIM, 8, false, TOPBAR);
    members_ = new QWidget(head);
    set_bg(members_, TOPBAR);
    auto* ml = new QHBoxLayout(members_);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(0);
    members_->move(12, 36);
    auto* bar = new QHBoxLayout(head);
    bar->setContentsMargins(0, 26, 8, 0);
    bar->setSpacing(2);
    bar->addStretch(1);
    App* a = &app;
    QPointer<RoomWindow> self(this);
    invite_ = new Btn(
        head, QStringLiteral("상대 추가"),
        [a, self] {
            // A disabled window stays open with its button, so the room's state is checked at the
            // click.
            if (self && self->alive_) open_invite(*a, self->rid_, true);
        },
        true, 8, 0, 24, TOPBAR);
    bar->addWidget(invite_, 0, Qt::AlignTop);
    bar->addWidget(new Btn(
                       head, QStringLiteral("나가기"),
                       [self] {
                           if (self) self->leave();
                       },
                       false, 8, 0, 24, TOPBAR),
                   0, Qt::AlignTop);
    col->addWidget(head);
    add_talk(col, QStringLiteral("room_input"), [this] { send(); });

    refresh();
    replay_and_show([this, &app, &rid] {
        // These entries come from room_log, so keep is false; logging them again would double each
        // line.
        for (const QJsonValue& v : app.room_state().room_log.value(rid)) put(v.toObject(), false);
    });
}

RoomWindow::~RoomWindow() = default;

// Can be called at any time after the head is built; got_room calls it after storing a new member
// list. The title label is cut, while the window title keeps the full text.
void RoomWindow::refresh() {
    const QStringList members = room_members(app_, rid_);
    const QString title = room_title(app_, rid_, members);
    setWindowTitle(title + QStringLiteral(" · 메시지"));
    title_->setText(cut_with_dots(title, ROOM_TITLE_MAX));
    title_->adjustSize();
    count_->setText(QStringLiteral("나 포함 %1명").arg(members.size()));
    count_->adjustSize();
    // The labels in the head are placed by hand, so this must follow title_->adjustSize() or the
    // count would stand at the old title's end.
    count_->move(title_->x() + title_->width() + 6, 6 + 9);

    auto* ml = static_cast<QHBoxLayout*>(members_->layout());
    // takeAt gives up the layout item but not its widget, so both have to be freed. deleteLater
    // keeps the widget valid until control is back in the event loop.
    while (QLayoutItem* it = ml->takeAt(0)) {
        if (QWidget* w = it->widget()) w->deleteLater();
        delete it;
    }
    // At most six members are shown by name. With eight, six are drawn and the label after them
    // reads "외 2명".
    for (int i = 0; i < std::min<int>(6, int(members.size())); ++i) {
        ml->addWidget(dot(members_, GREEN, TOPBAR, 7), 0, Qt::AlignVCenter);
        ml->addSpacing(3);
        ml->addWidget(label(members_, bare(members[i]), DIM, 8, false, TOPBAR), 0, Qt::AlignVCenter);
        ml->addSpacing(3);
        ml->addWidget(srv_tag(members_, members[i]), 0, Qt::AlignVCenter);
        ml->addSpacing(10);
    }
    if (members.size() > 6) {
        QLabel* more =
            label(members_, QStringLiteral("외 %1명").arg(members.size() - 6), DIM, 8, false, TOPBAR);
        more->setObjectName(QStringLiteral("members_more"));
        ml->addWidget(more, 0, Qt::AlignVCenter);
    }
    // members_ is not in the head's layout, so nothing else fits its size to the new row.
    members_->adjustSize();
}

void RoomWindow::put(const QJsonObject& entry, bool keep) {
    if (keep) app_.room_state().room_log[rid_].append(entry);
    const QString who = str(entry, "who");
    const QString text = str(entry, "text");
    if (who.isEmpty()) {
        show_row(std::make_unique<NoticeRow>(text, 340));
        return;
    }
    const bool mine = app_.is_me(who);
    // Own bubbles carry no name; the others show the writer above the text.
    show_row(std::make_unique<BubbleRow>(text, mine, clock(str(entry, "at")),
                                         mine ? QString() : show_nick(who), 240, 2));
}

// A sent message is not drawn here: got_room_msg also handles the user's own messages and puts
// them in the window. On failure the text stays in the input and a notice line is logged instead.
void RoomWindow::send() {
    if (!alive_) return;
    const QString text = cut_code_points(input_->text().trimmed(), MSG_LIMIT);
    if (text.isEmpty()) return;
    if (app_.send({{"do", "room_msg"}, {"rid", rid_}, {"text", text}}))
        input_->clear();
    else
        put({{"who", ""}, {"text", QStringLiteral("연결이 끊겨 보내지 못했습니다.")}, {"at", QJsonValue()}});
}

void RoomWindow::leave() {
    // A disabled room has already been dropped, so there is nothing to leave and the window just
    // closes.
    if (alive_) app_.send({{"do", "room_leave"}, {"rid", rid_}});
    close();
}

void RoomWindow::disable(const QString& text) {
    alive_ = false;
    // The notice is drawn but not logged, so it does not come back when the log is replayed.
    put({{"who", ""}, {"text", text}, {"at", QJsonValue()}}, false);
    input_->setEnabled(false);
}

void RoomWindow::closeEvent(QCloseEvent* e) {
    auto it = app_.room_state().room_windows.find(rid_);
    // The entry goes only if it is empty or this window's own; a different window under the same
    // id stays registered.
    if (it != app_.room_state().room_windows.end() && (it->isNull() || it->data() == this))
        app_.room_state().room_windows.erase(it);
    ChildWindow::closeEvent(e);
}

}  // namespace dorzan
