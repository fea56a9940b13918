/*
 * Shows a one-to-one conversation with a single partner and sends typed lines to that partner
 * through the hub. The constructor builds the head and the talk area, then replays the logged
 * entries as bubbles. Later entries come in through add(), which can log them, while system()
 * shows a line without logging it. The log lives in the hub's message state, so it outlasts the
 * window.
 */
#include "community/message_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QVBoxLayout>

#include "community/bubble_rows.h"
#include "community/conversations.h"
#include "community/msg_state.h"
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

MessageWindow::MessageWindow(App& app, const QString& nick)
    : TalkWindow(&app.kit(), show_nick(nick) + QStringLiteral(" · 메시지"), 380, 470),
      app_(app),
      nick_(nick) {
    setObjectName(QStringLiteral("msg_window"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* head = new QWidget(this);
    set_bg(head, TOPBAR);
    head->setFixedHeight(40);
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(14, 0, 8, 0);
    hl->setSpacing(0);
    hl->addWidget(dot(head, GREEN, TOPBAR, 8), 0, Qt::AlignVCenter);
    hl->addSpacing(6);
    hl->addWidget(label(head, bare(nick), SILVER, 10, true, TOPBAR), 0, Qt::AlignVCenter);
    hl->addSpacing(6);
    hl->addWidget(srv_tag(head, nick), 0, Qt::AlignVCenter);
    hl->addStretch(1);
    // The click handler runs long after the constructor has returned, so it captures a pointer to
    // the hub and its own copy of the nick.
    App* a = &app;
    const QString partner = nick;
    invite_ = new Btn(
        head, QStringLiteral("상대 추가"),
        [a, partner] {
            if (a->hooks.msg_invite) a->hooks.msg_invite(*a, partner);
        },
        false, 8, 0, 24, TOPBAR);
    hl->addWidget(invite_, 0, Qt::AlignVCenter);
    col->addWidget(head);
    add_talk(col, QStringLiteral("msg_input"), [this] { send(); });

    // Replayed entries pass keep = false. With true, each reopening of the window would append the
    // whole conversation to the log again.
    replay_and_show([this, &app, &nick] {
        for (const QJsonValue& v : app.msg_state().msg_log.value(nick)) {
            const QJsonObject e = v.toObject();
            add(str(e, "text"), truthy(e, "mine"), e.value("at"), false);
        }
    });
}

MessageWindow::~MessageWindow() = default;

void MessageWindow::send() {
    // Blanks at the ends go first, so they don't count against MSG_LIMIT, and a line of blanks
    // only is not sent.
    const QString text = cut_code_points(input_->text().trimmed(), MSG_LIMIT);
    if (text.isEmpty()) return;
    // The input is cleared only when the hub took the message, so after a failure the text is
    // still there to send again. No bubble is added here.
    if (app_.send({{"do", "msg"}, {"to", nick_}, {"text", text}}))
        input_->clear();
    else
        system(QStringLiteral("연결이 끊겨 보내지 못했습니다."));
}

void MessageWindow::add(const QString& text, bool mine, const QJsonValue& at, bool keep) {
    // A time that is not a string is logged as null. On replay it reads as an empty string, the
    // same as now.
    if (keep)
        app_.msg_state().msg_log[nick_].append(
            QJsonObject{{"text", text}, {"mine", mine}, {"at", at.isString() ? at : QJsonValue()}});
    show_row(std::make_unique<BubbleRow>(text, mine, clock(at.toString()), QString(), 230, 4));
}

void MessageWindow::system(const QString& text) {
    show_row(std::make_unique<NoticeRow>(text, 320));
}

void MessageWindow::closeEvent(QCloseEvent* e) {
    auto it = app_.msg_state().msg_windows.find(nick_);
    // Only a dead entry or this window's own is removed. If another window has taken the partner's
    // place in the map, it stays registered.
    if (it != app_.msg_state().msg_windows.end() && (it->isNull() || it->data() == this))
        app_.msg_state().msg_windows.erase(it);
    ChildWindow::closeEvent(e);
}

}  // namespace dorzan
