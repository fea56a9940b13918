/*
 * Runs the start window on one single-shot timer: each tick moves to the next emblem frame if the
 * renderer has it and asks for the one after. The picture, name, status and version are painted by
 * hand, while the buttons are child widgets kept in a list. say empties that list, so ask_start
 * and fail call it first and place their buttons afterwards. fade_out ends it all by stopping the
 * timer, hiding the window, scheduling its deletion and calling the continuation.
 */
#include "shell/splash.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "hub/app_const.h"
#include "shell/emblem.h"
#include "ui/anim.h"
#include "ui/fonts.h"
#include "ui/platform_services.h"
#include "ui/theme.h"

namespace dorzan {

namespace {

// Draws text centred on (x, y).
void text_centred(QPainter& p, const QString& text, int x, int y) {
    const QFontMetrics fm(p.font());
    const int w = fm.horizontalAdvance(text);
    p.drawText(QRect(x - w / 2 - 2, y - fm.height() / 2, w + 4, fm.height()), Qt::AlignCenter, text);
}

}  // namespace

Splash::Splash(Emblem& em, QWidget* root, std::function<void()> quit)
    : QWidget(root, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      em_(em),
      quit_(std::move(quit)),
      status_colour_(DIM),
      fade_(new Stepper(this)) {
    setFixedSize(Emblem::W, Emblem::H);
    setWindowTitle(APP_NAME);
    setAutoFillBackground(false);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        // A third of the spare height goes above the window: 900 spare pixels leave 300 above and
        // 600 below.
        move(g.x() + (g.width() - Emblem::W) / 2, g.y() + (g.height() - Emblem::H) / 3);
    }
    setFocusPolicy(Qt::StrongFocus);

    // The first frame is ready before the window shows; the rest come from the renderer, each
    // asked for one tick before it is due.
    em_.revive();
    em_.fill(0);
    em_.render_async(1);
    // Single-shot, so tick must re-arm it at its end; a slow tick then delays the next one instead
    // of letting them pile up.
    tick_timer_.setSingleShot(true);
    connect(&tick_timer_, &QTimer::timeout, this, &Splash::tick);
    show();
    raise();
    activateWindow();
    setFocus();
    tick_timer_.start(TICK_MS);
}

Splash::~Splash() = default;

const QImage& Splash::photo(int k) {
    // A frame that is not rendered yet leaves its entry null, so the next call tries again. Once
    // wrapped, the entry is kept, and the emblem must leave those bytes in place while the splash
    // can draw them.
    if (photos_[k].isNull()) {
        if (const cv::Mat* f = em_.slot(k))
            photos_[k] = QImage(f->data, f->cols, f->rows, int(f->step), QImage::Format_RGB888);
    }
    return photos_[k];
}

void Splash::tick() {
    if (!alive_) return;
    const int next = (step_ + 1) % Emblem::STEPS;
    // At step 4 with frame 5 ready, 5 is shown and 6 is requested. If 5 is late, the picture holds
    // at 4 and 5 is requested again.
    if (em_.slot(next)) {
        photo(next);
        step_ = next;
        update();
        em_.render_async(next + 1);
    } else {
        em_.render_async(next);
    }
    tick_timer_.start(TICK_MS);
}

void Splash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(T("#000000")));
    if (alive_) {
        const QImage& pic = photo(step_);
        if (!pic.isNull()) p.drawImage(0, 0, pic);
    }
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QColor(SILVER));
    p.setFont(FONT(17, true));
    text_centred(p, APP_NAME, 230, 510);
    if (!status_.isEmpty()) {
        p.setPen(QColor(status_colour_));
        p.setFont(FONT(10));
        text_centred(p, status_, 230, 548);
    }
    p.setPen(QColor(FAINT));
    p.setFont(FONT(8));
    const QString ver = APP_VERSION + " · " + APP_MAKER;
    const QFontMetrics fm(p.font());
    // The box ends at x = 450 and is centred on y = 608, so a longer version text grows to the
    // left.
    p.drawText(QRect(0, 608 - fm.height() / 2, 450, fm.height()), Qt::AlignRight | Qt::AlignVCenter, ver);
}

void Splash::drag_start(QMouseEvent* e) {
    // The grip is the pointer's offset from the window corner. Pressed at (130, 70) on a window at
    // (100, 50) it is (30, 20), and a pointer at (200, 100) then puts the window at (170, 80).
    drag_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void Splash::drag_move(QMouseEvent* e) {
    if (drag_ && (e->buttons() & Qt::LeftButton)) move(e->globalPosition().toPoint() - *drag_);
}

void Splash::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) drag_start(e);
}

void Splash::mouseMoveEvent(QMouseEvent* e) {
    drag_move(e);
}

void Splash::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) drag_.reset();
}

void Splash::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        if (quit_) quit_();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Splash::put(QWidget* control, int x, int y) {
    control->setParent(this);
    // The size must be settled before the move, which turns a centre into a corner: an 80 by 24
    // control at (230, 584) lands at (190, 572).
    control->adjustSize();
    control->move(x - control->width() / 2, y - control->height() / 2);
    control->show();
    widgets_.emplace_back(control);
}

void Splash::clear() {
    // The pointers are guarded, so a control already deleted elsewhere reads as null and is
    // skipped.
    for (auto& w : widgets_)
        if (w) {
            w->hide();
            w->deleteLater();  // a button may be clearing the splash from its own click
        }
    widgets_.clear();
}

std::vector<QWidget*> Splash::controls() const {
    std::vector<QWidget*> out;
    for (const auto& w : widgets_)
        if (w) out.push_back(w);
    return out;
}

QPushButton* Splash::button(const QString& text, std::function<void()> command, bool strong) {
    auto* b = new QPushButton(text, this);
    // Stays hidden and out of the list until put places it; clear does not touch it before that.
    b->hide();
    b->setFont(FONT(9));
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    // Keeps the keyboard focus on the splash, whose key handler turns Escape into quit.
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QString("QPushButton { color: %1; background: %2; border: none; padding: 3px 12px; }"
                             "QPushButton:pressed { color: %1; background: %3; }")
                         .arg(SILVER, strong ? BTN_ON : BTN, T("#4a5580")));
    connect(b, &QPushButton::clicked, this, [command = std::move(command)] {
        if (command) command();
    });
    return b;
}

void Splash::say(const QString& text, const QString& colour) {
    // Removes the earlier buttons too, so new ones have to be put after this call.
    clear();
    status_ = text;
    status_colour_ = colour.isEmpty() ? DIM : colour;
    update();
}

void Splash::ask_start(std::function<void()> signup) {
    say("처음 쓰는 PC 입니다. 어떻게 시작할까요?", DIM);
    put(button("신규 가입", std::move(signup), true), 230, 584);
}

void Splash::fail(const QString& text, std::function<void()> retry, const QString& link,
                  const QString& retry_text) {
    say(text, RED);
    auto quit = [this] {
        if (quit_) quit_();
    };
    // A link replaces the retry choice: the left button then opens the page, leaves the splash up,
    // and the retry callback is not used.
    if (!link.isEmpty()) {
        put(button("받는 곳 열기", [link] { open_web_link(link); }), 140, 586);
        put(button("닫기", quit), 320, 586);
    } else {
        put(button(retry_text, std::move(retry)), 180, 586);
        put(button("닫기", quit), 280, 586);
    }
}

void Splash::fade_out(std::function<void()> then) {
    // A second call during the fade is ignored, and its continuation is dropped.
    if (fading_ || !alive_) return;
    fading_ = true;
    // Six opacity steps, the first at once, then one more gap before the window goes.
    const int steps = int(FADE_STEPS.size()) + 1;
    // There are 7 steps: i = 1 to 6 read opacities 0.85 down to 0.1, and i = 7 equals n and closes
    // the window.
    fade_->start(steps, FADE_MS, 0, [this, then = std::move(then)](int i, int n) {
        if (i < n) {
            setWindowOpacity(FADE_STEPS[i - 1]);  // refused by some window systems; harmless
            return;
        }
        alive_ = false;
        tick_timer_.stop();
        hide();
        // Deferred because this closure is being run by the stepper, a child of this window;
        // deleting at once would destroy both under the running call.
        deleteLater();
        if (then) then();
    });
}

}  // namespace dorzan
