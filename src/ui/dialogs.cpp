/*
 * Shows two application-modal windows, a yes/no question and a one-line text card, with blocking
 * calls for both and a callback form for the question. Each window writes its result into a slot
 * shared with the caller, who takes hold of it while the window still exists. Closing deletes the
 * window, and its destroyed signal ends the wait or runs the callback. done_ makes the first
 * answer final, and a shade over the parent's top-level window goes away with the dialog.
 */
#include "ui/dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "platform/platform.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/platform_services.h"
#include "ui/text_cut.h"
#include "ui/widgets.h"
#include "ui/window_fx.h"

namespace dorzan {

// The leading stretch pushes both buttons to the right. The returned layout has no parent until
// the caller adds it to its own.
QHBoxLayout* button_foot(QWidget* parent, const QString& no_text, std::function<void()> no,
                         const QString& yes_text, std::function<void()> yes) {
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(16, 14, 16, 14);
    foot->setSpacing(6);
    foot->addStretch(1);
    foot->addWidget(new Btn(parent, no_text, std::move(no), false, 9, 0, 28, MAIN_BG));
    foot->addWidget(new Btn(parent, yes_text, std::move(yes), true, 9, 0, 28, MAIN_BG));
    return foot;
}

namespace {

// x = top's x + (top's width - width) / 2, y = top's y + (top's height - height) / 3, at least 0.
QPoint centred_on(QWidget* top, QSize size) {
    if (!top) return {200, 200};
    // A 340 × 140 box over a 1000 × 800 window at (100, 100) lands at x = 100 + 660 / 2 = 430 and
    // y = 100 + 660 / 3 = 320, a little above the middle.
    const QPoint at = top->mapToGlobal(QPoint(0, 0));
    return {std::max(0, at.x() + (top->width() - size.width()) / 2),
            std::max(0, at.y() + (top->height() - size.height()) / 3)};
}

// A text that wraps at `wrap` px and is otherwise as wide as it reads.
QLabel* wrapped(QWidget* parent, const QString& text, const QString& fg, int size, int wrap) {
    QLabel* l = label(parent, text, fg, size);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Measured as a single line. A text of exactly `wrap` px stays unwrapped, and a shorter one
    // keeps its natural width so that it does not widen the dialog.
    const int tw = QFontMetrics(l->font()).horizontalAdvance(text);
    if (tw > wrap) {
        l->setWordWrap(true);
        l->setFixedWidth(wrap);
    }
    return l;
}

void darken_dialog(QWidget* w) {
    dark_title(w, TOPBAR, SILVER, LINE);
}

// The input card's icon tile.
class IconTile : public QWidget {
  public:
    IconTile(QWidget* parent, QString icon) : QWidget(parent), icon_(std::move(icon)) {
        setFixedSize(38, 38);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        round_rect(p, 1, 1, 37, 37, 11, T("#1b2442"), T("#2c3a66"));
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(QColor(T("#9fb8ff")));
        p.setFont(FONT(13));
        p.drawText(QRectF(0, 0, 38, 38), Qt::AlignCenter, icon_);
    }

  private:
    QString icon_;
};

}  // namespace

// ---- yes or no ----

AskBox::AskBox(QWidget* parent, const QString& title, const QString& text, const QString& sub)
    : QWidget(parent, Qt::Dialog) {
    // The shade and the centring use the whole top-level window, even when parent is a small
    // widget inside it.
    QWidget* top = parent ? parent->window() : nullptr;
    shade_ = Shade::over(top);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    set_bg(this, MAIN_BG);
    setFocusPolicy(Qt::StrongFocus);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 18, 20, 4);
    body->setSpacing(0);
    body->addWidget(wrapped(this, text, SILVER, 10, 320));
    if (!sub.isEmpty()) body->addWidget(wrapped(this, sub, FAINT, 8, 320));
    col->addLayout(body);
    col->addLayout(button_foot(
        this, QString::fromUtf8("아니요"), [this] { no(); }, QString::fromUtf8("예"), [this] { yes(); }));

    darken_dialog(this);
    // Runs the layout before the first show, so the size read next is that of the finished
    // content. That size is then fixed, at least 340 wide, and the position is worked out from it.
    col->activate();
    const QSize want = sizeHint();
    const QSize size(std::max(340, want.width()), want.height());
    setFixedSize(size);
    move(centred_on(top, size));
    // Set before show(), because a change of modality does not take effect on a window already
    // visible.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    fade_in(this, 10);
    QPointer<AskBox> self(this);
    // The guard covers a box answered and deleted within the 50 ms.
    after(this, 50, [self] {
        if (self) darken_dialog(self);
    });
    activateWindow();
    // The box itself holds the focus, so Enter and Escape arrive in keyPressEvent().
    setFocus();
}

// Done here so that the shade also goes when the box is destroyed without being closed, for
// instance along with its parent.
AskBox::~AskBox() {
    gone();
}

// Hides the shade at once and leaves its deletion to the event loop. Clearing the pointer makes a
// repeated call do nothing.
void AskBox::gone() {
    if (shade_) {
        shade_->hide();
        shade_->deleteLater();
    }
    shade_ = nullptr;
}

void AskBox::yes() {
    if (done_) return;
    // Set before close(), because closeEvent() would otherwise store false over the answer.
    done_ = true;
    *answer_ = true;
    close();
}

void AskBox::no() {
    if (done_) return;
    done_ = true;
    *answer_ = false;
    close();
}

void AskBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        yes();
    else if (e->key() == Qt::Key_Escape)
        no();
    else
        QWidget::keyPressEvent(e);
}

// Closing the window by its title bar counts as a no; after yes() or no() the stored answer
// stands.
void AskBox::closeEvent(QCloseEvent* e) {
    if (!done_) {
        done_ = true;
        *answer_ = false;
    }
    e->accept();
}

namespace {
// Waits until w is destroyed; the event loop keeps running meanwhile.
void wait_gone(QWidget* w) {
    QPointer<QWidget> guard(w);
    // Without a widget nothing would ever quit the loop, so a null w returns at once.
    if (!guard) return;
    QEventLoop loop;
    // Waiting for destruction rather than for an answer covers each way the window can end,
    // including being deleted with its parent.
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}
}  // namespace

bool ask(QWidget* parent, const QString& title, const QString& text, const QString& sub) {
    auto* box = new AskBox(parent, title, text, sub);
    // Taken before the wait, since the box no longer exists afterwards; the shared pointer keeps
    // the answer alive.
    const std::shared_ptr<bool> answer = box->answer_slot();
    wait_gone(box);
    return *answer;
}

// Returns at once with the box open. done runs once, whichever way the box ends.
AskBox* ask_then(QWidget* parent, const QString& title, const QString& text, const QString& sub,
                 std::function<void(bool)> done) {
    auto* box = new AskBox(parent, title, text, sub);
    const std::shared_ptr<bool> answer = box->answer_slot();
    // This runs inside the box's destruction, when its AskBox part is already gone, so it reads
    // the captured slot and not the box. For the same reason done must not use the pointer
    // returned here.
    QObject::connect(box, &QObject::destroyed, [answer, done = std::move(done)] {
        if (done) done(*answer);
    });
    return box;
}

// ---- input card ----

InputCard::InputCard(QWidget* parent, const QString& title, const QString& text, const QString& icon,
                     const QString& value, int limit, const QString& ok_text, const QString& hint,
                     bool empty_ok)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), limit_(limit), hint_(hint), empty_ok_(empty_ok) {
    QWidget* top = parent ? parent->window() : nullptr;
    shade_ = Shade::over(top);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    // The window's own colour is never seen: see-through with a compositor, cut away by a mask without.
    see_through_ = platform().has_compositor();
    if (see_through_)
        setAttribute(Qt::WA_TranslucentBackground);
    else
        set_bg(this, T("#010203"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = new RoundBox(this, T("#131726"), T("#2e3654"), 16, 22, true);
    card_->setFixedWidth(430);
    outer->addWidget(card_);
    QWidget* in = card_->inner();
    QVBoxLayout* col = card_->box();

    head_ = new QWidget(in);
    auto* head = new QHBoxLayout(head_);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(12);
    auto* tile = new IconTile(head_, icon.isEmpty() ? QString::fromUtf8("✎") : icon);
    head->addWidget(tile, 0, Qt::AlignTop);
    auto* words = new QWidget(head_);
    auto* wcol = new QVBoxLayout(words);
    wcol->setContentsMargins(0, 0, 0, 0);
    wcol->setSpacing(2);
    wcol->addWidget(label(words, title, T("#eef1f8"), 12, true));
    if (!text.isEmpty()) wcol->addWidget(wrapped(words, text, DIM, 9, 300));
    wcol->addStretch(1);
    head->addWidget(words, 1);
    close_mark_ = label(head_, QString::fromUtf8("✕"), FAINT, 11);
    close_mark_->setCursor(Qt::PointingHandCursor);
    head->addWidget(close_mark_, 0, Qt::AlignTop);
    col->addWidget(head_);
    // A frameless window has no title bar to drag, so the header stands in for it. Its tile and
    // text area cover most of it and receive their own mouse events, so they are filtered as well.
    for (QWidget* w : {static_cast<QWidget*>(head_), static_cast<QWidget*>(tile), words,
                       static_cast<QWidget*>(close_mark_)})
        w->installEventFilter(this);

    col->addSpacing(18);
    field_ = new RoundBox(in, T("#0d101a"), T("#323a58"), 10, 9, true);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    entry_ = new QLineEdit(field_->inner());
    entry_->setFrame(false);
    entry_->setFont(FONT(11));
    QPalette pal = entry_->palette();
    pal.setColor(QPalette::Base, QColor(T("#0d101a")));
    pal.setColor(QPalette::Text, QColor(T("#eef1f8")));
    pal.setColor(QPalette::Highlight, QColor(T("#2c3a66")));
    pal.setColor(QPalette::HighlightedText, QColor(theme_light() ? SILVER : QString("#ffffff")));
    entry_->setPalette(pal);
    entry_->setMinimumWidth(QFontMetrics(entry_->font()).horizontalAdvance('0') * 28);
    entry_->setText(value);
    entry_->installEventFilter(this);
    row->addWidget(entry_, 1);
    counter_ = label(field_->inner(), {}, FAINT, 8);
    row->addWidget(counter_);
    field_->box()->addLayout(row);
    col->addWidget(field_);

    col->addSpacing(7);
    message_ = label(in, hint_, FAINT, 8);
    col->addWidget(message_);

    col->addSpacing(18);
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(0, 0, 0, 0);
    foot->setSpacing(8);
    foot->addStretch(1);
    foot->addWidget(new Btn(
        in, QString::fromUtf8("취소"), [this] { no(); }, false, 10));
    foot->addWidget(new Btn(
        in, ok_text.isEmpty() ? QString::fromUtf8("확인") : ok_text, [this] { yes(); }, true, 10));
    col->addLayout(foot);

    // Connected only after the start value is set and the counter and message exist, because
    // recount() writes to both. The direct call below then counts the start value and cuts it if
    // it is over the limit.
    connect(entry_, &QLineEdit::textChanged, this, &InputCard::recount);
    connect(entry_, &QLineEdit::returnPressed, this, &InputCard::yes);
    recount();

    owner_ok_ = top && set_owner(this, top);
    // Without an owner window to keep it in front, the card asks to stay on top. This comes before
    // show(), since changing the flags of a visible window hides it.
    if (!owner_ok_) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowModality(Qt::ApplicationModal);
    // The card is first shown off screen and sized there, because place() needs its final size;
    // placing it earlier would centre it wrongly or let it jump in view.
    move(-3000, -3000);
    show();
    outer->activate();
    adjustSize();
    place(top);
    raise();
    fade_in(this, 10);
    activateWindow();
    setFocus();
    QPointer<QLineEdit> field(entry_);
    // Until this runs the card has the focus and handles Enter and Escape itself. Selecting the
    // whole value lets the first typed character replace it.
    after(this, 60, [field] {
        if (!field) return;
        field->setFocus();
        field->end(false);
        field->selectAll();
    });
}

InputCard::~InputCard() {
    gone();
}

void InputCard::place(QWidget* top) {
    move(centred_on(top, size()));
}

void InputCard::gone() {
    if (shade_) {
        shade_->hide();
        shade_->deleteLater();
    }
    shade_ = nullptr;
}

void InputCard::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Needed only without a compositor, where the corners outside the card would show the window's
    // own colour. The mask uses the same 16 as the card and is rebuilt at each resize. The card_
    // test covers a resize before the card is built.
    if (!see_through_ && card_) {
        const QRect g = card_->geometry();
        const QPainterPath shape =
            round_rect_path(g.left(), g.top(), g.left() + g.width(), g.top() + g.height(), 16);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
}

void InputCard::recount() {
    const QString t = entry_->text();
    const int n = code_points(t);
    if (n > limit_) {
        entry_->setText(cut_code_points(t, limit_));  // runs recount again
        // The nested call has already updated the counter for the cut text. With a limit of 24 and
        // 25 characters typed it shows 24 / 24; going on here would overwrite that with 25 / 24.
        return;
    }
    counter_->setText(QString::number(n) + " / " + QString::number(limit_));
    QPalette pal = counter_->palette();
    pal.setColor(QPalette::WindowText, QColor(n >= limit_ ? GOLD : FAINT));
    counter_->setPalette(pal);
    // The error stays while the text is only spaces, since yes() would refuse that again. The
    // first visible character restores the hint and the border colour of a focused field.
    if (bad_ && !t.trimmed().isEmpty()) {
        bad_ = false;
        message_->setText(hint_);
        pal = message_->palette();
        pal.setColor(QPalette::WindowText, QColor(FAINT));
        message_->setPalette(pal);
        field_->recolor(T("#0d101a"), T("#78a0ff"));
    }
}

// Takes the trimmed text. A refused blank answer leaves done_ unset and the card open, so the user
// can try again.
void InputCard::yes() {
    if (done_) return;
    const QString answer = entry_->text().trimmed();
    if (answer.isEmpty() && !empty_ok_) {
        // Set before setFocus() below, so that the FocusIn branch of the event filter paints the
        // border red and not in its usual focus colour.
        bad_ = true;
        message_->setText(QString::fromUtf8("비워 둘 수 없어요"));
        QPalette pal = message_->palette();
        pal.setColor(QPalette::WindowText, QColor(RED));
        message_->setPalette(pal);
        field_->recolor(T("#0d101a"), RED);
        entry_->setFocus();
        return;
    }
    done_ = true;
    *value_ = answer;
    close();
}

void InputCard::no() {
    if (done_) return;
    done_ = true;
    // An empty optional means cancelled, which callers can tell from an accepted empty string.
    value_->reset();
    close();
}

void InputCard::grab_start(const QPoint& global) {
    // The pointer's distance from the frame's corner, kept so that the card does not jump to the
    // pointer. A press at (500, 300) on a card at (400, 250) stores (100, 50); moving to (520,
    // 310) then puts the card at (420, 260).
    grab_offset_ = global - frameGeometry().topLeft();
    dragging_ = true;
}

void InputCard::grab_move(const QPoint& global) {
    if (dragging_) move(global - grab_offset_);
}

bool InputCard::eventFilter(QObject* o, QEvent* e) {
    if (o == entry_) {
        if (e->type() == QEvent::FocusIn)
            field_->recolor(T("#0d101a"), bad_ ? RED : T("#78a0ff"));
        else if (e->type() == QEvent::FocusOut)
            field_->recolor(T("#0d101a"), T("#323a58"));
        // The field's events are only watched: consuming them would stop the editing.
        return false;
    }
    if (o == close_mark_) {
        auto paint = [this](const QString& c) {
            QPalette pal = close_mark_->palette();
            pal.setColor(QPalette::WindowText, QColor(c));
            close_mark_->setPalette(pal);
        };
        if (e->type() == QEvent::Enter) paint(SILVER);
        if (e->type() == QEvent::Leave) paint(FAINT);
        if (e->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            // The mark acts on the press, and consuming it keeps the press from reaching the
            // header, where it would start a drag.
            no();
            return true;
        }
        return false;
    }
    const QEvent::Type type = e->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (type == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
            grab_start(me->globalPosition().toPoint());
            return true;
        }
        if (type == QEvent::MouseMove && (me->buttons() & Qt::LeftButton)) {
            grab_move(me->globalPosition().toPoint());
            return true;
        }
    }
    // Ends the drag without consuming the release.
    if (e->type() == QEvent::MouseButtonRelease) dragging_ = false;
    return false;
}

// Serves keys pressed while the card has the focus, and those the text field leaves unhandled,
// such as Escape. An Enter that also fired returnPressed may arrive here too; once the first yes()
// is accepted, done_ makes the second do nothing.
void InputCard::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape)
        no();
    else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        yes();
    else
        QWidget::keyPressEvent(e);
}

std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& text,
                                const QString& icon, const QString& value, int limit, const QString& ok_text,
                                const QString& hint, bool empty_ok) {
    auto* card = new InputCard(parent, title, text, icon, value, limit, ok_text, hint, empty_ok);
    // Fetched while the card exists, as in ask(). The result is empty after no(), and yes() lets
    // an empty string through only with empty_ok.
    const auto answer = card->value_slot();
    wait_gone(card);
    return *answer;
}

}  // namespace dorzan
