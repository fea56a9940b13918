/*
 * Shows short notices as frameless windows stacked upwards from the bottom right corner. show()
 * drops a toast with the same key, makes room under MAX, builds the window off screen, records it
 * in items_ and lets place() position the stack. Timers made by after() and clicks on the window
 * then act on it, and drop() takes it off the list and closes the gap. items_ is the record of
 * live toasts, so a window missing from it counts as gone even before Qt deletes it.
 */
#include "ui/toasts.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

#include "ui/dialogs.h"
#include "ui/kit_host.h"
#include "ui/platform_services.h"
#include "ui/text_cut.h"
#include "ui/texts.h"
#include "ui/widgets.h"
#include "ui/window_fx.h"  // dialogs.h needs Shade complete

#if defined(_WIN32)
#include "platform/win32/toast_win32.h"
#endif

namespace dorzan {

namespace {

constexpr int NAME_LIMIT = 22, TEXT_LIMIT = 24;

// Stand-in for the emblem badge while none was given (kit tests): a small gold ring.
QPixmap make_badge() {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Three discs painted over each other: 18 px gold, 10 px in the toast's background, 4 px gold,
    // which leaves a ring 4 px wide around a dot.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(GOLD));
    p.drawEllipse(QRectF(1, 1, 18, 18));
    p.setBrush(QColor(POP));
    p.drawEllipse(QRectF(5, 5, 10, 10));
    p.setBrush(QColor(GOLD));
    p.drawEllipse(QRectF(8, 8, 4, 4));
    return pm;
}

class ToastWindow : public QWidget {
  public:
    ToastWindow()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        setFocusPolicy(Qt::NoFocus);
        set_bg(this, POP);
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void()> on_open, on_close;
    QLabel* close_mark = nullptr;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QColor(T("#464e6c")));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        // A plain QLabel does not accept the press, so a click on the × arrives here in the
        // window's coordinates, the same ones geometry() uses. With no handler set the click does
        // nothing.
        const bool on_close_mark = close_mark && close_mark->geometry().contains(e->position().toPoint());
        const auto fn = on_close_mark ? on_close : on_open;
        if (fn) fn();
    }
};

QString geometry_text(const QWidget* w) {
    // Width, height, then position, for example 260x52+1644+972.
    const QRect g = w->geometry();
    return QString("%1x%2+%3+%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y());
}

}  // namespace

// The badge is painted once here from GOLD and POP, so palette_init() has to run before the Toasts
// object is made.
Toasts::Toasts(KitHost& app) : app_(app), badge_(make_badge()) {}

Toasts::~Toasts() {
    // Deleted at once, as no parent would do it and the click handlers hold this object; a null
    // pointer in the list is harmless.
    for (const Item& it : items_) delete it.win.data();
    items_.clear();
}

bool Toasts::alive(QWidget* win) const {
    if (!win) return false;
    for (const Item& it : items_)
        if (it.win == win) return true;
    return false;
}

void Toasts::after(QWidget* win, int ms, std::function<void()> fn) {
    // The timer goes with the window; a toast dropped meanwhile is skipped as well. A dropped window
    // lives until its deferred delete, which may come after the stack itself is gone.
    QPointer<QWidget> guard(win);
    QPointer<Toasts> self(this);
    QTimer::singleShot(int(std::lround(ms * time_scale)), win, [self, guard, fn = std::move(fn)] {
        if (self && self->alive(guard)) fn();
    });
}

void Toasts::show(const QString& nick, const QString& text, const QString& title, Opener opener) {
    // Loops over a copy, because drop() removes entries from items_.
    for (const Item& it : QList<Item>(items_))
        if (it.key == nick) drop(it.win);
    while (items_.size() >= MAX) drop(items_.front().win);
    // Read before the new window exists, so it names the window that was in front without the
    // toast.
    const std::uintptr_t before = is_windows() ? platform().foreground_window() : 0;

    auto* win = new ToastWindow;
    // Off screen until place() gives the real position, so the first show() is not seen in a wrong
    // spot.
    win->setGeometry(-4000, -4000, W, H);
    auto* badge = new QLabel(win);
    badge->setPixmap(badge_);
    badge->setGeometry(10, 15, 20, 20);
    QLabel* name =
        label(win, cut_with_dots(title.isEmpty() ? bare(nick) : title, NAME_LIMIT), SILVER, 8, true, POP);
    name->adjustSize();
    name->move(40, 5);
    QWidget* tag = nullptr;
    if (title.isEmpty()) {
        tag = srv_tag(win, nick);
    } else {
        // A 1-px placeholder, so the placing below needs no second case.
        tag = new QWidget(win);
        tag->setFixedSize(1, 1);
    }
    tag->adjustSize();
    tag->move(40 + name->width() + 4, 7);
    QLabel* body = label(win, cut_with_dots(text, TEXT_LIMIT), DIM, 8, false, POP);
    body->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    body->setGeometry(40, 25, W - 56, body->sizeHint().height());
    win->close_mark = label(win, QString::fromUtf8("×"), FAINT, 9, false, POP);
    win->close_mark->adjustSize();
    win->close_mark->move(W - 18, 1);

    QPointer<QWidget> guard(win);
    win->on_open = [this, guard, nick, opener] {
        if (guard) open(guard, nick, opener);
    };
    win->on_close = [this, guard, nick] {
        diag(QString::fromUtf8("알림 × 눌림 · ") + nick);
        if (guard) drop(guard);
    };

    // Listed before the timers start, since after() runs only callbacks whose window alive() still
    // finds.
    items_.append({win, nick});
    win->show();
    no_focus(win, before);
    place();
    after(win, 100, [this, win, nick] { check(win, nick, 100); });
    after(win, 1000, [this, win, nick] { check(win, nick, 1000); });
    after(win, KEEP, [this, win] { drop(win); });
    after(win, 300, [this, win] { allow_click(win); });
    if (QWidget* main = app_.main_window()) flash(main);
}

void Toasts::check(QWidget* win, const QString& key, int delay) {
    // This only writes a log line, so a standard exception is logged as well and goes no further.
    try {
        const WorkArea a = work_area(app_.root());
        const QPoint at = win->mapToGlobal(QPoint(0, 0));
        diag(QString::fromUtf8("알림 %1ms 뒤 · ").arg(delay) + key + QString::fromUtf8(" · 위치=") +
             geometry_text(win) + QString::fromUtf8(" 화면좌표=(%1,%2)").arg(at.x()).arg(at.y()) +
             QString::fromUtf8(" 보임=%1").arg(win->isVisible() ? 1 : 0) +
             QString::fromUtf8(" 작업영역=(%1, %2, %3, %4)")
                 .arg(a.left)
                 .arg(a.top)
                 .arg(a.right)
                 .arg(a.bottom) +
             " · " + front_info());
    } catch (const std::exception& e) {
        diag(QString::fromUtf8("알림 %1ms 뒤 확인 실패 ").arg(delay) + QString::fromUtf8(e.what()));
    }
}

void Toasts::no_focus(QWidget* win, std::uintptr_t before) {
    if (!win) return;
    // Elsewhere the window flags already keep the focus; the platform adds what it can.
    platform().no_activate_window(win);
#if defined(_WIN32)
    if (is_windows()) win32::toast_no_focus(hwnd_of(win), before);
#else
    (void)before;
#endif
}

void Toasts::allow_click(QWidget* win) {
    if (!alive(win) || !is_windows()) return;
#if defined(_WIN32)
    std::uint64_t old_style = 0, new_style = 0;
    std::wstring error;
    if (win32::toast_allow_click(hwnd_of(win), old_style, new_style, &error)) {
        diag(QString::fromUtf8("알림 클릭 허용 · 확장스타일 0x%1 → 0x%2 · ")
                 .arg(old_style, 0, 16)
                 .arg(new_style, 0, 16) +
             front_info());
    } else {
        diag(QString::fromUtf8("알림 클릭 허용 실패 ") + QString::fromStdWString(error));
    }
#endif
}

void Toasts::place() {
    const WorkArea a = work_area(app_.root());
    int i = 0;
    // Newest first, from the bottom. With a.bottom 1040 the newest sits at y = 1040 - 16 - 52 =
    // 972 and the one before it at 1040 - 16 - 104 - 8 = 912.
    for (auto it = items_.crbegin(); it != items_.crend(); ++it, ++i) {
        QWidget* win = it->win;
        if (!win) continue;
        const int x = a.right - W - 16;
        const int y = a.bottom - 16 - (i + 1) * H - i * GAP;
        win->setGeometry(x, y, W, H);
#if defined(_WIN32)
        if (is_windows()) win32::toast_topmost_at(hwnd_of(win), x, y);
#endif
    }
}

void Toasts::open(QWidget* win, const QString& key, const Opener& opener) {
    diag(QString::fromUtf8("알림 눌림 · ") + key + " · " + front_info());
    // The toast goes first; the opener then runs with the stack already closed up.
    drop(win);
    if (opener)
        opener(key);
    else
        app_.open_msg(key);
}

void Toasts::drop(QWidget* win) {
    bool found = false;
    // A null win matches an entry whose window has already died, so the loop in show() that drops
    // the front still shrinks the list. A window no longer listed is left alone, which makes a
    // second drop harmless.
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (items_[i].win == win) {
            items_.removeAt(i);
            found = true;
            break;
        }
    if (!found) return;
    if (win) {
        // Later, since a click on the toast itself may be what drops it.
        win->hide();
        win->deleteLater();
    }
    place();
}

void Toasts::drop_nick(const QString& key) {
    for (const Item& it : QList<Item>(items_))
        if (it.key == key) drop(it.win);
}

void Toasts::close_all() {
    for (const Item& it : QList<Item>(items_)) drop(it.win);
}

}  // namespace dorzan
