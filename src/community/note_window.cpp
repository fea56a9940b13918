/*
 * Lets the user write a note to one person, sends it through the hub and waits for the outcome.
 * While a note is under way sending_ blocks another send, until result(), link_down() or the wait_
 * timer ends it through stop_sending(). Success closes the window, and failure shows a red warning
 * in the hint line and keeps the text. The free functions at the end open windows and pass replies
 * and link loss on to them, using the hub's map from nick to window.
 */
#include "community/note_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "community/people_state.h"
#include "community/people_texts.h"
#include "hub/app.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/compose.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/pill.h"
#include "ui/text_cut.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {
const QString HINT = QStringLiteral("상대가 접속하지 않아도 받습니다");
// Scales a delay by the shared time_scale, dropping fractions: 1000 ms at 0.5 gives 500. A
// negative product becomes 0, since a timer can't take a negative interval.
int note_scaled(int ms) {
    return std::max(0, int(ms * NoteWindow::time_scale));
}
}  // namespace

NoteWindow::NoteWindow(App& app, const QString& nick)
    : ChildWindow(&app.kit(), QStringLiteral("쪽지 보내기"), 380, 470), app_(app), nick_(nick) {
    setObjectName(QStringLiteral("note_window"));
    hint_back_.setSingleShot(true);
    wait_.setSingleShot(true);
    // Puts the normal hint back once a warning has been shown for its time.
    connect(&hint_back_, &QTimer::timeout, this, [this] {
        hint_->setText(HINT);
        hint_->setStyleSheet(QStringLiteral("color: %1;").arg(FAINT));
    });
    // No reply came within the wait, so the window gives up and lets the user try again.
    connect(&wait_, &QTimer::timeout, this, [this] {
        if (!sending_) return;
        stop_sending();
        warn(QStringLiteral("보내지 못했습니다."));
    });

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* to = new QHBoxLayout;
    to->setContentsMargins(16, 14, 16, 6);
    to->setSpacing(0);
    to->addWidget(label(this, QStringLiteral("받는 사람"), DIM, 9));
    to->addSpacing(16);
    to->addWidget(label(this, bare(nick), SILVER, 10, true));
    to->addSpacing(4);
    to->addWidget(srv_tag(this, nick), 0, Qt::AlignVCenter);
    to->addStretch(1);
    col->addLayout(to);
    QLabel* what = label(this, QStringLiteral("내용"), DIM, 9);
    what->setAlignment(Qt::AlignLeft);
    what->setContentsMargins(16, 0, 16, 0);
    col->addWidget(what);

    box_ = new QPlainTextEdit(this);
    box_->setObjectName(QStringLiteral("note_box"));
    box_->setFont(FONT(10));
    box_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                                       " padding: 8px 10px; selection-background-color: %4; }"
                                       "QPlainTextEdit:focus { border-color: %5; }")
                            .arg(FIELD, SILVER, FIELD_LINE, BTN_ON, T(QStringLiteral("#6a7494"))));
    // The filter lets this window see the box's key releases, which drive the counter and the
    // length limit.
    box_->installEventFilter(this);
    follow_compose(box_);
    auto* mid = new QHBoxLayout;
    mid->setContentsMargins(16, 4, 16, 2);
    mid->addWidget(box_);
    col->addLayout(mid, 1);

    counter_ = label(this, QStringLiteral("0 / %1").arg(NOTE_LIMIT), FAINT, 8);
    counter_->setAlignment(Qt::AlignRight);
    counter_->setContentsMargins(18, 0, 18, 0);
    col->addWidget(counter_);

    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(16, 6, 16, 14);
    hint_ = label(this, HINT, FAINT, 8);
    foot->addWidget(hint_, 1);
    send_btn_ = new Btn(
        this, QStringLiteral("보내기"), [this] { send(); }, true);
    foot->addWidget(send_btn_);
    col->addLayout(foot);

    show();
    QPointer<QPlainTextEdit> b(box_);
    after(this, 80, [b] {
        if (b) b->setFocus();
    });
}

NoteWindow::~NoteWindow() = default;

QString NoteWindow::body() const {
    return box_->toPlainText().trimmed();
}

void NoteWindow::counted() {
    const QString text = body();
    // The length is that of the trimmed text in code points, so blanks at the ends don't count,
    // but a cut drops them from the box as well.
    if (code_points(text) > NOTE_LIMIT) {
        // The cut keeps the cursor where it was, or at the end when that is gone.
        const int at = box_->textCursor().position();
        box_->setPlainText(cut_code_points(text, NOTE_LIMIT));
        QTextCursor c = box_->textCursor();
        // setPlainText puts the cursor at the start, so it is set again from the saved position.
        // characterCount includes the closing paragraph mark: "abc" counts 4, and 3 is the last
        // valid position.
        c.setPosition(std::min(at, int(box_->document()->characterCount()) - 1));
        box_->setTextCursor(c);
    }
    // The body is read again because the cut above may have changed it.
    counter_->setText(QStringLiteral("%1 / %2").arg(code_points(body())).arg(NOTE_LIMIT));
}

void NoteWindow::send() {
    commit_compose(box_);
    const QString text = body();
    if (text.isEmpty() || sending_) return;
    // The text is cut here too, since counted() runs only on key release and text pasted with the
    // mouse may not have passed through it.
    if (app_.send({{"do", "note"}, {"to", nick_}, {"text", cut_code_points(text, NOTE_LIMIT)}})) {
        // A successful call only means the request went out. The window stays open and locked
        // against a second send until the outcome is known.
        sending_ = true;
        send_btn_->set_text(QStringLiteral("보내는 중"));
        wait_.start(note_scaled(NOTE_WAIT_MS));
    } else {
        warn(QStringLiteral("연결이 끊겨 보내지 못했습니다."));
    }
}

void NoteWindow::warn(const QString& text) {
    hint_->setText(text);
    hint_->setStyleSheet(QStringLiteral("color: %1;").arg(RED));
    // Starting the running timer again restarts it, so a second warning gets its full time.
    hint_back_.start(note_scaled(NOTE_WARN_MS));
}

void NoteWindow::stop_sending() {
    sending_ = false;
    // Without this, the timer of a finished send could fire during the next one and report it as
    // failed.
    wait_.stop();
    send_btn_->set_text(QStringLiteral("보내기"));
}

// Sending ends first in both cases, so after a failure the button works again and the note can be
// resent.
void NoteWindow::result(bool ok, const QString& why) {
    stop_sending();
    if (ok) {
        app_.notice(bare(nick_) + QStringLiteral("님에게 쪽지를 보냈습니다."), true);
        close();
        return;
    }
    warn(done_why_text(why, QStringLiteral("보내지 못했습니다.")));
}

// With no note under way a lost link changes nothing here, and a half-written note is left alone.
void NoteWindow::link_down() {
    if (!sending_) return;
    stop_sending();
    warn(QStringLiteral("연결이 끊겨 보내지 못했습니다."));
}

void NoteWindow::closeEvent(QCloseEvent* e) {
    auto it = app_.people_state().note_windows.find(nick_);
    // The entry goes only if it is dead or points to this window, so another window under the same
    // nick stays registered.
    if (it != app_.people_state().note_windows.end() && (it->isNull() || it->data() == this))
        app_.people_state().note_windows.erase(it);
    ChildWindow::closeEvent(e);
}

bool NoteWindow::eventFilter(QObject* o, QEvent* e) {
    // The release is only observed; the event still goes on to the base class and the box.
    if (o == box_ && e->type() == QEvent::KeyRelease) counted();
    return ChildWindow::eventFilter(o, e);
}

void open_note_window(App& app, const QString& nick) {
    if (nick.isEmpty() || app.is_me(nick)) return;
    // A missing entry and one whose window was destroyed both read as null here, and the new
    // window then takes that place in the map.
    if (QWidget* w = app.people_state().note_windows.value(nick)) {
        if (w->isMinimized()) w->showNormal();
        w->raise();
        w->activateWindow();
        return;
    }
    app.people_state().note_windows[nick] = new NoteWindow(app, nick);
}

void note_done(App& app, const QJsonObject& reply) {
    const QString nick = str(reply, "nick");
    const bool ok = truthy(reply, "ok");
    // The reply is matched by nick. If the user closed the window in the meantime, the outcome is
    // shown as a notice instead.
    if (auto* w = qobject_cast<NoteWindow*>(app.people_state().note_windows.value(nick).data())) {
        w->result(ok, str(reply, "why"));
        return;
    }
    if (ok)
        app.notice(bare(nick) + QStringLiteral("님에게 쪽지를 보냈습니다."), true);
    else
        app.notice(done_why_text(str(reply, "why"), QStringLiteral("보내지 못했습니다.")), false);
}

void notes_link_down(App& app) {
    // The cast gives null for destroyed windows, which are skipped. link_down() closes no window,
    // so the map isn't changed while it is being walked.
    for (const QPointer<QWidget>& w : app.people_state().note_windows)
        if (auto* n = qobject_cast<NoteWindow*>(w.data())) n->link_down();
}

}  // namespace dorzan
