#pragma once
// The menu on a nickname (profile, message, note, friend, block) and, with rows of the caller's own,
// the plain pop-up menu of the main window. At most one is open: the hub's `menu`.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "ui/floating.h"

namespace dorzan {

class App;

struct MenuItem {
    QString text;
    QString colour;  // a palette colour
    std::function<void()> action;
};

inline constexpr int NAME_MENU_WIDTH = 160;

// The rows shown: the caller's, else the default ones, with the profile row first when asked.
QList<MenuItem> name_menu_rows(App& app, const QString& nick, const QList<MenuItem>& items, bool profile);
// Whether row i gets a line above it.
bool menu_break_before(const QStringList& colours, int i, bool profile);
int menu_separators(const QStringList& colours, bool profile);
int menu_height(int rows, int separators);

class NameMenu : public Floating {
    Q_OBJECT
  public:
    // x, y: the screen position of the top-left corner.
    NameMenu(App& app, const QString& nick, int x, int y, const QList<MenuItem>& items = {},
             bool profile = true, int width = NAME_MENU_WIDTH, const QString& title = {});
    ~NameMenu() override;
    // Closes the menu when neither it nor anything in it holds the keyboard focus.
    void close_if_away();
    // Runs row i as a click on it does: the menu closes first.
    void choose(int i);
    const QList<MenuItem>& rows() const { return rows_; }
    int separators() const { return seps_; }

  private:
    void focus_moved(QWidget* old, QWidget* now);
    void end();
    QPointer<App> app_;
    QList<MenuItem> rows_;
    int seps_ = 0;
};

}  // namespace dorzan
