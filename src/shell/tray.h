#pragma once
// The system-tray icon with its two-item menu. The menu only puts words on a queue that the hub
// drains on its own timer, so a menu action never runs the shutdown from inside the menu.
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "shell/close_file.h"

class QMenu;
class QSystemTrayIcon;

namespace dorzan {

class App;
class TrayQueue;

inline constexpr int TRAY_POLL_MS = 200;

class Tray : public QObject {
  public:
    // The icon, shown; nothing (with the reason) when there is no tray to show it in.
    static std::unique_ptr<Tray> make(const QIcon& icon, TrayQueue* q, QString* error);
    ~Tray() override;

    bool balloon(const QString& title, const QString& text);
    int balloons() const { return balloons_; }
    void stop();
    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* icon() const { return icon_.get(); }

  private:
    Tray() = default;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    int balloons_ = 0;
};

inline constexpr const char* TRAY_BALLOON =
    "트레이에서 계속 실행 중입니다. 아이콘을 두 번 누르면 다시 열립니다.";

// Hides the client in the tray (minimises it where no tray can be had).
void to_tray(App& app);
// Makes the tray icon when there is none; true when one exists afterwards.
bool tray_start(App& app);
// Handles the tray menu's words; re-arms itself while the icon exists.
void tray_poll(App& app);
// Shows, raises and focuses the root window.
void from_tray(App& app);
// Stops and forgets the icon (the first step of quitting).
void tray_stop(App& app);

}  // namespace dorzan
