/*
 * Builds the form that makes the user type a nickname before the account is deleted, sends the
 * request and shows the answer. The constructor puts the window in chars_state().del_win, and
 * account_delete_done looks there when the reply arrives, so a refusal lands in the open form or,
 * with none open, in a notice. Sending does not close the window; it waits with a pending note.
 */
#include "shell/account_delete.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>

#include "hub/app.h"
#include "shell/chars_state.h"
#include "shell/own_chars.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace dorzan {

AccountDeleteWindow::AccountDeleteWindow(App& app)
    : ChildWindow(&app.kit(), QStringLiteral("계정 삭제 (탈퇴)"), W, H), app_(app) {
    setFixedSize(W, H);
    move(centred(parentWidget(), W, H));
    app.chars_state().del_win = this;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 18, 18, 14);
    col->setSpacing(0);
    col->addWidget(label(this, QStringLiteral("계정 삭제 (탈퇴)"), SILVER, 14, true), 0, Qt::AlignHCenter);
    col->addSpacing(6);
    col->addWidget(label(this, QStringLiteral("도르잔 계정을 지웁니다. 되돌릴 수 없습니다."), SILVER, 9));
    col->addSpacing(6);
    for (const QString& line :
         {QStringLiteral("· 지워짐 : 친구 · 차단 · 쪽지 · 대화방 · 길드 가입 · 프로필 · 부계정 · 달력 · "
                         "전투기록 · 알림 등록"),
          QStringLiteral("· 순위 기록 : 순위표에는 남지만 이름이 '확인 불가 사용자' 로 바뀝니다. 다시 "
                         "가입해도 돌아오지 않습니다"),
          QStringLiteral("· 길드장이면 먼저 길드를 넘기거나 지워야 합니다"),
          QStringLiteral("· 채팅 금지 중에 탈퇴하면, 다시 가입할 때 남은 기간이 다시 적용됩니다")}) {
        QLabel* l = label(this, line, DIM, 8);
        l->setWordWrap(true);
        // The margins leave 500 - 24 - 18 = 458 pixels, so a fixed 450 fits and the longer
        // warnings wrap onto more lines.
        l->setFixedWidth(450);
        col->addWidget(l);
    }
    col->addSpacing(10);
    // An alternate's name never stands for the main's: unknown, the service checks what is typed.
    const QString main = known_main(app);
    col->addWidget(label(this,
                         QStringLiteral("확인하려면 내 닉네임 ") +
                             (main.isEmpty() ? QStringLiteral("(본캐)") : bare(main)) +
                             QStringLiteral(" 을 적어 주세요"),
                         SILVER, 9));
    field_ = entry(this, QString(), 30, 11);
    field_->setFixedHeight(field_->sizeHint().height() + 4);
    connect(field_, &QLineEdit::returnPressed, this, [this] { go(); });
    col->addWidget(field_, 0, Qt::AlignLeft);
    col->addSpacing(6);
    col->addWidget(note_.attach(label(this, QString(), RED, 9)));
    col->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(new Btn(
        this, QStringLiteral("취소"), [this] { QWidget::close(); }, false, 9));
    row->addSpacing(6);
    row->addWidget(new Btn(
        this, QStringLiteral("계정 지우기"), [this] { go(); }, false, 9, 0, 28, {}, RED));
    col->addLayout(row);
    show();
    field_->setFocus();
}

void AccountDeleteWindow::go() {
    QString typed;
    // Looked up again at each press, so a main learned after the window opened counts here, though
    // the prompt keeps its first wording.
    const QString main = known_main(app_);
    const bool ok = delete_confirm_ok(field_ ? field_->text() : QString(), main, &typed);
    // With a known main the verdict in ok decides. With none, ok is ignored and only an empty
    // typed stops the request.
    if (main.isEmpty() ? typed.isEmpty() : !ok)
        return note_.set(QStringLiteral("닉네임이 맞지 않습니다."), RED);
    if (!app_.send({{"do", "account_delete"}, {"confirm", typed}}))
        return note_.set(QStringLiteral("연결이 끊겨 있습니다."), RED);
    // Stays until refuse() replaces it or another press of go() does.
    note_.set(QStringLiteral("지우는 중…"), DIM);
}

void AccountDeleteWindow::refuse(const QString& text) {
    note_.set(text, RED);
}

void account_delete_done(App& app, const QJsonObject& reply) {
    if (truthy(reply, "ok")) return;  // the service ends the connection with "deleted"
    const QString text = account_delete_why(str(reply, "why"));
    // The cast gives null for an empty slot as well as for another type, so both fall through to
    // the notice.
    if (auto* w = qobject_cast<AccountDeleteWindow*>(app.chars_state().del_win.data()))
        w->refuse(text);
    else
        app.notice(text, false);
}

}  // namespace dorzan
