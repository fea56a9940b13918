#pragma once
// The hub's attributes of closing, the tray and the next start's theme.
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>

namespace dorzan {

class Tray;

// What the main window's close button does, kept in the close file.
struct CloseSettings {
    QString close_mode = QStringLiteral("ask");  // "ask", "tray" or "quit"
    bool tray_told = false;                      // the one-time tray balloon has been shown
};

// Thread-safe queue of the words "open" and "quit".
class TrayQueue {
  public:
    void put(const QString& word);
    QStringList take_all();

  private:
    QMutex mu_;
    QStringList words_;
};

struct TrayState : CloseSettings {
    std::unique_ptr<Tray> tray;  // nothing until the first hiding in the tray
    TrayQueue tray_q;
    QString theme_want;  // the theme chosen for the next start
};

}  // namespace dorzan
