/*
 * Provides the shared frame of the sign-up and verification screens: a widget that fills the root,
 * a replaceable content box, and the word with its countdown and state line. A screen calls
 * fresh() for an empty column, fills it, with build_word() where a word is shown, and ends it with
 * bottom_row(). set_word() then fixes the end time and starts tick(), which rearms itself each
 * second until the word expires. The setters check their labels first, since a step without a word
 * has none.
 */
#include "shell/signup_word.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include "hub/app_const.h"
#include "shell/signup_host.h"
#include "shell/signup_rules.h"
#include "ui/btn.h"
#include "ui/platform_services.h"
#include "ui/widgets.h"

namespace dorzan {

void show_screen_root(QWidget* root) {
    root->setWindowTitle(app_title());
    set_bg(root, MAIN_BG);
    root->setMinimumSize(680, 580);
    root->resize(720, 620);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        // Centred across, but with a third of the free height above: on a 1920 x 1080 screen the
        // window goes to x = 600 and y = 153, plus the screen's own offset.
        root->move(g.x() + (g.width() - 720) / 2, g.y() + (g.height() - 620) / 3);
    }
    dark_title(root, TOPBAR, SILVER, LINE);
    root->show();
    root->raise();
    root->activateWindow();
}

// The timer is single-shot because tick() decides each time whether another second is due. The
// widget is in no layout of the root, so it watches the root's resizes to keep filling it.
WordScreen::WordScreen(SignupHost& host, QWidget* root) : QWidget(root), host_(host) {
    set_bg(this, MAIN_BG);
    tick_job_.setSingleShot(true);
    connect(&tick_job_, &QTimer::timeout, this, &WordScreen::tick);
    if (root) {
        root->installEventFilter(this);
        setGeometry(root->rect());
    }
    show();
}

bool WordScreen::eventFilter(QObject* o, QEvent* e) {
    if (o == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // Returning false lets the root handle its own events as usual, the resize included.
    return false;
}

// Replaces the previous step's box with a new one holding just the badge, and returns its column
// for the caller to fill. The old box is hidden at once so that the two are not seen together
// before the deletion runs.
QVBoxLayout* WordScreen::fresh() {
    if (box_) {
        box_->hide();
        box_->deleteLater();  // the old step's button may be the caller
    }
    auto* box = new QWidget(this);
    box_ = box;
    box->setGeometry(rect());
    // The outer layout is made on the first call and reused, as a widget can have just one.
    if (!layout()) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
    }
    layout()->addWidget(box);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 26, 0, 0);
    col->setSpacing(0);
    auto* badge = label(box);
    badge->setPixmap(QPixmap::fromImage(host_.badge(92)));
    badge->setAlignment(Qt::AlignCenter);
    col->addWidget(badge);
    col->addSpacing(10);
    box->show();
    return col;
}

// Puts a bordered frame into the column with equal side margins. The style is tied to the object
// name because labels are QFrames too: a general rule would draw the border around each text
// inside.
QFrame* inset_frame(QWidget* parent, QVBoxLayout* col, const QString& name, const QString& bg,
                    const QString& border, int side) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(side, 0, side, 0);
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setStyleSheet(QString("#%1 { background: %2; border: 1px solid %3; }").arg(name, bg, border));
    row->addWidget(f);
    col->addLayout(row);
    return f;
}

// Needs the box that fresh() has just made, since the new widgets become its children. It sets up
// the labels which set_word(), tick() and set_state() change later.
void WordScreen::build_word(QVBoxLayout* col, const QStringList& guide, const QStringList& faint,
                            const QString& state, const QString& state_colour) {
    QWidget* box = box_;
    auto centred = [&](QWidget* w) { col->addWidget(w, 0, Qt::AlignHCenter); };
    centred(label(box, "캐릭터 확인이 필요합니다", SILVER, 15, true));
    centred(label(box, "게임에서 아래 글을 거대한 외침의 뿔피리로 외쳐 주세요", DIM, 10));
    col->addSpacing(16);

    // The word box: 100 px in from each side.
    QFrame* wbox = inset_frame(box, col, "wordbox", T("#12172a"), T("#46608c"), 100);
    auto* wl = new QVBoxLayout(wbox);
    wl->setContentsMargins(1, 7, 1, 7);  // 14 px of extra height
    // The placeholder is shown in the label alone; word_ stays empty, and copy() goes by word_.
    word_lbl_ = label(wbox, WORD_WAITING, T("#6ee0f0"), 20, true);
    word_lbl_->setAlignment(Qt::AlignCenter);
    word_lbl_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    wl->addWidget(word_lbl_);
    col->addSpacing(8);

    auto* cp = new Btn(
        box, "글 복사하기", [this] { copy(); }, true, 9, 140);
    centred(cp);
    time_lbl_ = label(box, "", GOLD, 10);
    time_lbl_->setAlignment(Qt::AlignCenter);
    col->addWidget(time_lbl_);
    col->addSpacing(14);

    // The guide: 64 px in from each side.
    QFrame* gbox = inset_frame(box, col, "guidebox", T("#101320"), LINE, 64);
    auto* gl = new QVBoxLayout(gbox);
    gl->setContentsMargins(22, 8, 8, 10);
    gl->setSpacing(2);
    for (const QString& line : guide) gl->addWidget(label(gbox, line, SILVER, 9));
    for (const QString& line : faint) gl->addWidget(label(gbox, line, FAINT, 9));
    col->addSpacing(16);

    state_ = label(box, "", GREEN, 10);
    state_->setAlignment(Qt::AlignCenter);
    col->addWidget(state_);
    // Goes through set_state() so that the text, the label's colour and the remembered colour
    // agree from the start.
    set_state(state, state_colour);
}

void WordScreen::bottom_row(QVBoxLayout* col, QWidget* left, QWidget* right) {
    // The stretch takes the height left over, which keeps the buttons at the lower edge when the
    // window grows.
    col->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(22, 0, 22, 16);
    row->addWidget(left);
    row->addStretch(1);
    row->addWidget(right);
    col->addLayout(row);
}

void WordScreen::set_state(const QString& text, const QString& colour) {
    // Remembered before the label check, so the colour is kept even when there is no label to
    // paint.
    state_colour_ = colour;
    if (!state_) return;
    state_->setText(text);
    QPalette pal = state_->palette();
    pal.setColor(QPalette::WindowText, QColor(colour));
    state_->setPalette(pal);
}

// Stores an end time rather than a counter, so late timer events do not lengthen the countdown.
// With now = 1000 and left = 65, until_ is 1065 and the immediate tick shows "1 : 05".
void WordScreen::set_word(const QString& word, double left) {
    word_ = word;
    until_ = word_until(host_.now(), left);
    if (word_lbl_) word_lbl_->setText(word);
    tick();
}

void WordScreen::tick() {
    // A direct call from set_word() may come while a tick is pending; stopping it first keeps one
    // countdown running at the new word's pace.
    tick_job_.stop();
    if (!time_lbl_) return;
    const CountdownLine line = countdown_line(until_, host_.now());
    time_lbl_->setText(line.text);
    QPalette pal = time_lbl_->palette();
    pal.setColor(QPalette::WindowText, QColor(line.expired ? RED : GOLD));
    time_lbl_->setPalette(pal);
    // After expiry nothing is scheduled, and the red line stays until set_word() starts a new
    // countdown.
    if (!line.expired) tick_job_.start(1000);
}

void WordScreen::stop_tick() {
    tick_job_.stop();
}

// Copies the received word rather than the label's text, so the waiting placeholder cannot land on
// the clipboard. The success line replaces the current state until the next event sets another.
void WordScreen::copy() {
    if (word_.isEmpty()) return;
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) {
        host_.error("clipboard unavailable");
        return;
    }
    cb->clear();
    cb->setText(word_);
    set_state("● 글을 복사했습니다. 게임에서 붙여 넣어 외쳐 주세요.", GREEN);
}

// This and the two getters below return an empty string while the label does not exist, as in a
// step built without build_word().
QString WordScreen::word_text() const {
    return word_lbl_ ? word_lbl_->text() : QString();
}
QString WordScreen::time_text() const {
    return time_lbl_ ? time_lbl_->text() : QString();
}
QString WordScreen::state_text() const {
    return state_ ? state_->text() : QString();
}

}  // namespace dorzan
