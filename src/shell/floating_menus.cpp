/*
 * Opens, closes and follows what floats above the main window: one online list and one menu, each
 * held in the shell state by a pointer that empties itself when the widget dies. An
 * application-wide event filter drives it: left presses and moves of the root window lead to the
 * close and follow calls, and wheel turns go to the scroll area under the pointer. Once started,
 * watch_front repeats by timer until both panels are gone, or closes them when another program is
 * in front.
 */
#include "shell/floating_menus.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include "hub/app.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "shell/shell_state.h"
#include "ui/btn.h"
#include "ui/chat_view.h"
#include "ui/floating.h"
#include "ui/platform_services.h"
#include "ui/scroller.h"

namespace dorzan {

namespace {

// Seconds, not milliseconds. A menu's "born" property has to come from this same clock, or its age
// in close_menu means nothing.
std::function<double()>& clock_fn() {
    static std::function<double()> fn = [] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; };
    return fn;
}

QString flag(bool b) {
    return b ? "true" : "false";
}

QString geometry_text(const QWidget* w) {
    const QRect g = w->geometry();
    return QString("%1x%2+%3+%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y());
}

// Floating panels are destroyed, not just hidden: a new one is made on every opening.
void destroy_panel(QPointer<QWidget>& slot) {
    QWidget* w = slot.data();
    // The slot is emptied before hide(), so code that runs during the hiding already finds no
    // panel. deleteLater allows a panel to be closed from inside its own event handler.
    slot.clear();
    if (!w) return;
    w->hide();
    w->deleteLater();
}

// `from` names the calls that led here, the nearest first; the list writes them into its closing line.
void close_online(App& app, const QString& from) {
    if (!app.shell_state().popup) return;
    if (app.hooks.online_close) app.hooks.online_close(app, from);
    // Whatever the list's own close did, no panel outlives a close.
    destroy_panel(app.shell_state().popup);
}

bool inside(const QWidget* w, const QWidget* area) {
    for (; w; w = w->parentWidget())
        if (w == area) return true;
    return false;
}

void report_later(App& app, int ms) {
    QPointer<App> ap(&app);
    // Holds the list that is open now: if it is closed and another opened before the timer fires,
    // the line reports the first one as gone.
    QPointer<QWidget> list = app.shell_state().popup;
    QTimer::singleShot(ms, &app, [ap, list, ms] {
        if (!ap) return;
        const QString delay = QString::number(ms);
        if (!list) {
            diag(delay + "ms 뒤 · 목록 창이 이미 없어짐");
            return;
        }
        const QPoint at = list->mapToGlobal(QPoint(0, 0));
        diag(delay + "ms 뒤 · 보임=" + flag(list->isVisible()) +
             " 매핑=" + flag(list->testAttribute(Qt::WA_Mapped)) + " 위치=" + geometry_text(list) +
             " 화면좌표=(" + QString::number(at.x()) + "," + QString::number(at.y()) + ") · " + front_info());
    });
}

}  // namespace

double menu_clock() {
    return clock_fn()();
}
void set_menu_clock(std::function<double()> clock) {
    clock_fn() = std::move(clock);
}

// An age exactly equal to MENU_GRACE is enough to close; force skips the age.
bool menu_may_close(double born, double now, bool force) {
    return force || now - born >= MENU_GRACE;
}

void toggle_online(App& app) {
    diag("접속자 버튼 누름 · 목록 있음=" + flag(bool(app.shell_state().popup)) + " · " + front_info());
    if (app.shell_state().popup) {
        close_online(app, "toggle_online");
        return;
    }
    Hooks& h = app.hooks;
    QWidget* list = h.open_online ? h.open_online(app) : nullptr;
    if (!list) return;  // the online list is not built in this client
    app.shell_state().popup = list;
    auto* panel = qobject_cast<Floating*>(list);
    diag("목록 창 만듦 · 주인 창 지정=" + flag(panel && panel->owner_ok()) +
         " · 위치=" + geometry_text(list) + " · " + front_info());
    report_later(app, 100);
    report_later(app, 1000);
    // The first check runs at once, so a list opened while another program is in front is closed
    // again here.
    watch_front(app);
}

void watch_front(App& app) {
    // With both slots empty no further timer is set, which is how the chain of checks ends.
    if (!app.shell_state().popup && !app.shell_state().menu) return;
    if (!app_is_front()) {
        diag("다른 프로그램이 앞이라 닫음 · " + front_info());
        close_floating(app, "watch_front");
        return;
    }
    QPointer<App> ap(&app);
    QTimer::singleShot(FRONT_CHECK_MS, &app, [ap] {
        if (ap) watch_front(*ap);
    });
}

void close_floating(App& app, const QString& from) {
    close_menu(app, true);
    // The names build up a trail, nearest call first: from watch_front the list is told
    // "close_floating ← watch_front".
    close_online(app, from.isEmpty() ? QStringLiteral("close_floating") : "close_floating ← " + from);
}

void click_main(App& app, QWidget* on) {
    // Not forced, so a press that comes within the grace time leaves a fresh menu open.
    close_menu(app, false);
    if (!app.shell_state().popup) return;
    // Were the list closed here on a press of the online button, the button's toggle would find
    // none and open a new one.
    MainView* mv = main_view(app);
    // A press on the online button is that button's own toggle.
    if (mv && inside(on, mv->online_btn())) return;
    close_online(app, "click_main");
}

void main_moved(App& app) {
    if (app.hooks.item_away) app.hooks.item_away(app, false);
    // The menu closes whatever its age, while the list stays open and is moved along by its hook.
    close_menu(app, true);
    if (app.shell_state().popup && app.hooks.online_follow) app.hooks.online_follow(app);
}

void close_menu(App& app, bool force) {
    if (!app.shell_state().menu) return;
    // A menu without the "born" property reads as 0, which the default clock takes for decades
    // old, so it closes unforced.
    if (!menu_may_close(app.shell_state().menu->property("born").toDouble(), menu_clock(), force)) return;
    destroy_panel(app.shell_state().menu);
}

bool wheel(App& app, QPoint global, int delta) {
    (void)app;
    // Starts at the widget under the pointer, not at the one that got the event, and climbs until
    // the innermost Scroller or ChatView takes the turn. Over no widget of this program the result
    // is false.
    for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
        if (auto* s = qobject_cast<Scroller*>(w)) {
            s->wheel(delta, wheel_clock_ms());
            return true;
        }
        if (auto* c = qobject_cast<ChatView*>(w)) {
            c->wheel(delta, wheel_clock_ms());
            return true;
        }
    }
    return false;
}

namespace {

// Wheel turns go to the nearest scroll area; left presses close what floats above the pages.
class InputFilter : public QObject {
  public:
    explicit InputFilter(App& app) : QObject(&app), app_(app) { setObjectName("main_input_filter"); }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
            case QEvent::Wheel: {
                if (!o->isWidgetType()) return false;
                auto* we = static_cast<QWheelEvent*>(e);
                // A repeat on a parent returns the first answer without scrolling a second time.
                if (seen(o, e, we->timestamp())) return handled_;
                handled_ = wheel(app_, we->globalPosition().toPoint(), we->angleDelta().y());
                return handled_;
            }
            case QEvent::MouseButtonPress: {
                auto* me = static_cast<QMouseEvent*>(e);
                // seen comes last because it casts o to a widget and records the event, which is
                // right only for left presses on widgets.
                if (me->button() != Qt::LeftButton || !o->isWidgetType() || seen(o, e, me->timestamp()))
                    return false;
                auto* w = static_cast<QWidget*>(o);
                Hooks& h = app_.hooks;
                if (h.suggest_click_away) h.suggest_click_away(app_, w);
                if (h.kw_pop_click_away) h.kw_pop_click_away(app_, w);
                // Presses inside a panel with a window of its own do not count as clicks on the
                // main window. The press is never swallowed, so the widget below still gets it.
                if (app_.root && w->window() == app_.root.get() && main_view(app_)) click_main(app_, w);
                return false;
            }
            case QEvent::Move:
            case QEvent::Resize:
                if (app_.root && o == app_.root.get() && main_view(app_)) main_moved(app_);
                return false;
            default:
                return false;
        }
    }

  private:
    // An event a child ignored reaches its parents too: act on it once.
    bool seen(QObject* o, QEvent* e, quint64 ts) {
        // The address alone proves nothing, since a later event can reuse it. A repeat also needs
        // the same timestamp and a receiver that is an ancestor of the last one.
        const bool again = e == last_ && ts == last_ts_ && last_obj_ && last_obj_ != o &&
                           inside(last_obj_, static_cast<QWidget*>(o));
        last_ = e;
        last_ts_ = ts;
        last_obj_ = static_cast<QWidget*>(o);
        return again;
    }
    App& app_;
    QEvent* last_ = nullptr;
    QPointer<QWidget> last_obj_;
    quint64 last_ts_ = 0;
    bool handled_ = false;
};

}  // namespace

void install_input_filter(App& app) {
    // The filter is a direct child of the App, so its name shows whether it is installed; a second
    // one would handle each press and turn twice.
    if (app.findChild<QObject*>("main_input_filter", Qt::FindDirectChildrenOnly)) return;
    qApp->installEventFilter(new InputFilter(app));
}

QWidget* online_panel(const App& app) {
    return app.shell_state().popup.data();
}

void menu_panel_set(App& app, QWidget* menu) {
    app.shell_state().menu = menu;
}

void floating_gone(App& app, const QWidget* panel) {
    ShellState& s = app.shell_state();
    // Compared first, so a late notice from an old panel cannot clear the slot of a newer one.
    if (s.popup == panel) s.popup.clear();
    if (s.menu == panel) s.menu.clear();
}

}  // namespace dorzan
