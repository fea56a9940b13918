/*
 * Keeps the tray icon and carries its menu and double click to the hub as words on a mutex-guarded
 * queue. to_tray makes the icon on first need, which also starts a poll that re-arms itself and
 * drains the queue. The poll shows the window again or quits the program, and it ends once the
 * icon has been dropped.
 */
#include "shell/tray.h"

#include <QMenu>
#include <QMutexLocker>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "hub/app.h"
#include "shell/floating_menus.h"
#include "shell/tray_state.h"
#include "ui/platform_services.h"

namespace dorzan {

void TrayQueue::put(const QString& word) {
    QMutexLocker lock(&mu_);
    words_ << word;
}

QStringList TrayQueue::take_all() {
    QMutexLocker lock(&mu_);
    QStringList out;
    // The swap empties the queue in one step under the lock. The caller then handles the words
    // without holding it, so a handler may put new words without a deadlock.
    out.swap(words_);
    return out;
}

std::unique_ptr<Tray> Tray::make(const QIcon& icon, TrayQueue* q, QString* error) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (error) *error = QStringLiteral("알림 영역이 없습니다");
        return nullptr;
    }
    std::unique_ptr<Tray> t(new Tray);
    t->menu_ = std::make_unique<QMenu>();
    QAction* open = t->menu_->addAction(QStringLiteral("도르잔 열기"));
    QAction* quit = t->menu_->addAction(QStringLiteral("완전히 끄기"));
    t->menu_->setDefaultAction(open);
    // The handlers keep the bare queue pointer, so q must not be null and must outlive the tray.
    QObject::connect(open, &QAction::triggered, t.get(), [q] { q->put(QStringLiteral("open")); });
    QObject::connect(quit, &QAction::triggered, t.get(), [q] { q->put(QStringLiteral("quit")); });

    t->icon_ = std::make_unique<QSystemTrayIcon>(icon);
    t->icon_->setObjectName(QStringLiteral("dorzan"));
    t->icon_->setToolTip(QStringLiteral("도르잔"));
    // The icon does not take ownership of the menu, so the menu has to live as long as the icon
    // uses it.
    t->icon_->setContextMenu(t->menu_.get());
    QObject::connect(t->icon_.get(), &QSystemTrayIcon::activated, t.get(),
                     [q](QSystemTrayIcon::ActivationReason why) {
                         if (why == QSystemTrayIcon::DoubleClick) q->put(QStringLiteral("open"));
                     });
    t->icon_->show();
    if (!t->icon_->isVisible()) {
        if (error) *error = QStringLiteral("아이콘이 보이지 않습니다");
        // Returning here destroys t, and its destructor takes down the icon and the menu.
        return nullptr;
    }
    return t;
}

Tray::~Tray() {
    stop();
}

bool Tray::balloon(const QString& title, const QString& text) {
    if (!icon_ || !QSystemTrayIcon::supportsMessages()) return false;
    icon_->showMessage(title, text, QSystemTrayIcon::Information, 10000);
    // Counts balloons handed to the system, not ones the user has seen.
    ++balloons_;
    return true;
}

void Tray::stop() {
    if (icon_) icon_->hide();
    // The icon goes before the menu it points to. A second call finds both empty and does nothing.
    icon_.reset();
    menu_.reset();
}

namespace {
QIcon tray_icon(App& app) {
    // The 64-px emblem badge is the window icon of the program.
    if (!app.icon.isNull()) return app.icon;
    QPixmap pm(64, 64);
    pm.fill(QColor(205, 214, 235));
    return QIcon(pm);
}
}  // namespace

bool tray_start(App& app) {
    // Leaving here also keeps a second call from starting a second poll beside the running one.
    if (app.tray_state().tray) return true;
    QString err;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        diag(QStringLiteral("트레이를 쓸 수 없습니다 : 알림 영역이 없습니다"));
        return false;
    }
    app.tray_state().tray = Tray::make(tray_icon(app), &app.tray_state().tray_q, &err);
    if (!app.tray_state().tray) {
        diag(QStringLiteral("트레이 아이콘을 만들지 못했습니다 : ") + err);
        return false;
    }
    QPointer<App> hub(&app);
    QTimer::singleShot(TRAY_POLL_MS, &app, [hub] {
        if (hub) tray_poll(*hub);
    });
    return true;
}

void tray_poll(App& app) {
    for (const QString& word : app.tray_state().tray_q.take_all()) {
        if (word == QLatin1String("open")) {
            from_tray(app);
        } else if (word == QLatin1String("quit")) {
            app.quit();
            // Ends the poll and drops the words behind it: "open", "quit", "open" shows the window
            // once and then quits.
            return;
        }
    }
    if (!app.tray_state().tray) return;
    QPointer<App> hub(&app);
    QTimer::singleShot(TRAY_POLL_MS, &app, [hub] {
        if (hub) tray_poll(*hub);
    });
}

void to_tray(App& app) {
    try {
        // A failure to close the menu must not keep the window from being hidden.
        close_menu(app, true);
    } catch (...) {
    }
    QWidget* root = app.root.get();
    // The window is hidden only once an icon exists, since the icon is the way back; otherwise it
    // is just minimised.
    if (!tray_start(app)) {
        if (root) root->showMinimized();
        return;
    }
    if (root) root->hide();
    if (!app.tray_state().tray_told) {
        // Set and saved before the balloon is tried, so it is not tried again even when the system
        // shows no messages.
        app.tray_state().tray_told = true;
        close_save(app);
        app.tray_state().tray->balloon(QStringLiteral("도르잔"), QString::fromUtf8(TRAY_BALLOON));
    }
}

void from_tray(App& app) {
    QWidget* root = app.root.get();
    if (!root) return;
    // Only for a minimised window, because showNormal would also undo a maximised one.
    if (root->isMinimized()) root->showNormal();
    root->show();
    root->raise();
    root->activateWindow();
}

void tray_stop(App& app) {
    try {
        if (app.tray_state().tray) app.tray_state().tray->stop();
    } catch (...) {
    }
    // Outside the try, so the icon is forgotten even if stopping it throws, and the next poll
    // finds none and ends.
    app.tray_state().tray.reset();
}

}  // namespace dorzan
