#pragma once
// The system-tray icon with its two-item menu. The menu only puts words on a queue that the hub
// drains on its own timer, so a menu action never runs the shutdown from inside the menu.
#include <QIcon>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace dorzan {

inline constexpr int TRAY_POLL_MS = 200;

// Thread-safe queue of the words "open" and "quit".
class TrayQueue {
public:
    void put(const QString& word);
    QStringList take_all();

private:
    QMutex mu_;
    QStringList words_;
};

class Tray : public QObject {
public:
    // The icon, shown; nothing (with the reason) when there is no tray to show it in.
    static std::unique_ptr<Tray> make(const QIcon& icon, TrayQueue* q, QString* error);
    ~Tray() override;

    bool balloon(const QString& title, const QString& text);
    void stop();
    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* icon() const { return icon_.get(); }

private:
    Tray() = default;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace dorzan
