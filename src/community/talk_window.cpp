/*
 * Builds the chat view and input row, then routes rows either to the view or to a replay list.
 * While replay_and_show runs its callback, replay_ points at a local vector that show_row fills;
 * otherwise rows go straight to the view. add_talk must come first, as it creates the view and
 * input.
 */
#include "community/talk_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/chat_view.h"
#include "ui/compose.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace dorzan {

TalkWindow::TalkWindow(KitHost* host, const QString& title, int w, int h) : ChildWindow(host, title, w, h) {}

void TalkWindow::add_talk(QVBoxLayout* col, const QString& input_name, const std::function<void()>& send) {
    col->addWidget(hline(this));
    body_ = new ChatView(this, MAIN_BG);
    col->addWidget(body_, 1);

    col->addWidget(hline(this));
    auto* foot = new QWidget(this);
    set_bg(foot, TOPBAR);
    auto* fl = new QHBoxLayout(foot);
    fl->setContentsMargins(12, 10, 8, 10);
    fl->setSpacing(6);
    input_ = entry(foot, {}, 0);
    input_->setObjectName(input_name);
    auto go = [this, send] {
        commit_compose(input_);
        send();
    };
    connect(input_, &QLineEdit::returnPressed, this, go);
    fl->addWidget(input_, 1);
    fl->addWidget(new Btn(foot, QStringLiteral("보내기"), go, true, 9, 0, 28, TOPBAR));
    col->addWidget(foot);
}

void TalkWindow::replay_and_show(const std::function<void()>& fill) {
    std::vector<std::unique_ptr<ViewRow>> replay;
    replay_ = &replay;
    fill();
    // Reset before the local vector dies; left set, a later show_row would push into a destroyed
    // list.
    replay_ = nullptr;
    body_->set_rows(std::move(replay));
    body_->to_bottom();

    show();
    // The input may be destroyed before the delayed call runs; the guarded pointer is then null
    // and focusing is skipped.
    QPointer<Entry> in(input_);
    after(this, 80, [in] {
        if (in) in->setFocus();
    });
}

void TalkWindow::show_row(std::unique_ptr<ViewRow> row) {
    if (replay_) {
        replay_->push_back(std::move(row));
        return;
    }
    body_->append(std::move(row));
    body_->to_bottom();
}

}  // namespace dorzan
