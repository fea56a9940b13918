/*
 * Shows a tray icon whose menu and double-click put words on a TrayQueue, which its consumer
 * empties with take_all. Tray::make returns either a visible icon or null with a reason. The queue
 * is held by plain pointer, so it must outlive the tray.
 */
#include "app/tray.h"

#include <QMenu>
#include <QMutexLocker>
#include <QSystemTrayIcon>

namespace dorzan {

void TrayQueue::put(const QString& word) {
    QMutexLocker lock(&mu_);
    words_ << word;
}

// Swapping under the lock hands over the words in order and leaves the queue empty, so each word
// is delivered once.
QStringList TrayQueue::take_all() {
    QMutexLocker lock(&mu_);
    QStringList out;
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
    QObject::connect(open, &QAction::triggered, t.get(), [q] { q->put(QStringLiteral("open")); });
    QObject::connect(quit, &QAction::triggered, t.get(), [q] { q->put(QStringLiteral("quit")); });

    t->icon_ = std::make_unique<QSystemTrayIcon>(icon);
    t->icon_->setObjectName(QStringLiteral("dorzan"));
    t->icon_->setToolTip(QStringLiteral("도르잔"));
    // The icon does not take ownership of the menu, so menu_ keeps it alive.
    t->icon_->setContextMenu(t->menu_.get());
    QObject::connect(t->icon_.get(), &QSystemTrayIcon::activated, t.get(),
                     [q](QSystemTrayIcon::ActivationReason why) {
                         if (why == QSystemTrayIcon::DoubleClick) q->put(QStringLiteral("open"));
                     });
    t->icon_->show();
    if (!t->icon_->isVisible()) {
        if (error) *error = QStringLiteral("아이콘이 보이지 않습니다");
        return nullptr;
    }
    return t;
}

Tray::~Tray() { stop(); }

bool Tray::balloon(const QString& title, const QString& text) {
    if (!icon_ || !QSystemTrayIcon::supportsMessages()) return false;
    icon_->showMessage(title, text, QSystemTrayIcon::Information, 10000);
    return true;
}

// The icon goes before the menu it points to. A second call, such as the destructor's after an
// explicit stop, finds both null and does nothing.
void Tray::stop() {
    if (icon_) icon_->hide();
    icon_.reset();
    menu_.reset();
}

}  // namespace dorzan
