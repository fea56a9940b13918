/*
 * Builds the window that asks whether closing means hiding in the tray or quitting, and passes the
 * answer on. The constructor lays out two explanatory cards, a checkbox and three buttons, then
 * shows the window and returns without waiting. The two choice buttons go through pick, which
 * hands the word to the callbacks given at construction; the window itself neither hides nor quits
 * anything.
 */
#include "shell/close_ask.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/btn.h"
#include "ui/kit_host.h"
#include "ui/platform_services.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

QWidget* choice_card(QWidget* parent, const QString& title, const QString& text) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("close_card"));
    const QString bg = T("#12151f");
    // Matched by object name so that the border stays on the card: the labels inside are QFrames
    // too.
    card->setStyleSheet(
        QStringLiteral("QFrame#close_card { background: %1; border: 1px solid %2; }").arg(bg, LINE));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(14, 10, 14, 10);
    col->setSpacing(3);
    col->addWidget(label(card, title, SILVER, 10, true, bg));
    QLabel* words = label(card, text, DIM, 8, false, bg);
    words->setWordWrap(true);
    words->setMaximumWidth(380);
    col->addWidget(words);
    return card;
}

}  // namespace

CloseAskWindow::CloseAskWindow(KitHost* hub, CloseAskActions act)
    : ChildWindow(hub, QStringLiteral("도르잔 끄기"), 440, 330), act_(std::move(act)) {
    setFixedSize(440, 330);
    // Blocks input to the client's other windows while the question is open, although show() below
    // does not wait for an answer.
    setWindowModality(Qt::ApplicationModal);
    move(centred(parentWidget(), 440, 330));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 18, 0, 0);
    col->setSpacing(0);
    QLabel* head = label(this, QStringLiteral("창을 닫으면 어떻게 할까요?"), SILVER, 12, true, MAIN_BG);
    head->setContentsMargins(22, 0, 22, 0);
    col->addWidget(head);
    col->addSpacing(10);

    auto* cards = new QVBoxLayout;
    cards->setContentsMargins(20, 0, 20, 0);
    cards->setSpacing(3);
    cards->addWidget(choice_card(
        this, QStringLiteral("트레이로 숨기기"),
        QStringLiteral("작업 표시줄 오른쪽 아래 아이콘으로 숨어서 계속 켜 둡니다 · 메시지 · 거뿔 알림 · "
                       "전투기록을 계속 받습니다")));
    cards->addWidget(choice_card(this, QStringLiteral("완전히 끄기"),
                                 QStringLiteral("프로그램을 끝냅니다 · 전투기록 확인 그림도 지워집니다")));
    col->addLayout(cards);
    col->addSpacing(10);

    remember_ = new QCheckBox(QStringLiteral(" 다음부터 묻지 않기  (정보 화면에서 바꿀 수 있어요)"), this);
    remember_->setFont(FONT(9));
    QPalette pal = remember_->palette();
    pal.setColor(QPalette::WindowText, QColor(SILVER));
    pal.setColor(QPalette::Window, QColor(MAIN_BG));
    pal.setColor(QPalette::Base, QColor(T("#1a1f30")));
    pal.setColor(QPalette::Text, QColor(SILVER));
    pal.setColor(QPalette::Button, QColor(MAIN_BG));  // a button's own background role
    remember_->setPalette(pal);
    remember_->setCursor(Qt::PointingHandCursor);
    auto* tick_row = new QHBoxLayout;
    tick_row->setContentsMargins(20, 0, 20, 0);
    tick_row->addWidget(remember_);
    tick_row->addStretch(1);
    col->addLayout(tick_row);
    col->addStretch(1);

    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(16, 0, 16, 14);
    foot->setSpacing(6);
    foot->addStretch(1);
    // Cancelling calls neither callback, so a ticked checkbox is not remembered.
    foot->addWidget(new Btn(
        this, QStringLiteral("취소"), [this] { close(); }, false, 9, 0, 28, MAIN_BG));
    foot->addWidget(new Btn(
        this, QStringLiteral("완전히 끄기"), [this] { pick(QStringLiteral("quit")); }, false, 9, 0, 28,
        MAIN_BG, RED));
    foot->addWidget(new Btn(
        this, QStringLiteral("트레이로 숨기기"), [this] { pick(QStringLiteral("tray")); }, true, 9, 0, 28,
        MAIN_BG));
    col->addLayout(foot);
    show();
}

// The order is fixed: the checkbox is read while the window still exists, then the window closes,
// and only then does the choice run. After close() only the local copy and `word` may be used, not
// members. An unset callback is skipped.
void CloseAskWindow::pick(const QString& word) {
    // Copies: the window is gone before the choice runs.
    const CloseAskActions act = act_;
    if (remember_->isChecked() && act.remember) act.remember(word);
    close();
    if (act.go) act.go(word);
}

}  // namespace dorzan
