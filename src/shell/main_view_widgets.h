#pragma once
// The self-drawn pieces of the main window's frame: menu rows, the logo, the round state dot and
// the page area that hosts the page and the floating notice bar.
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "shell/main_view_menu.h"

class QTimer;

namespace dorzan {
class Stepper;
}

namespace dorzan {

class MenuRow : public QWidget {
    Q_OBJECT
  public:
    MenuRow(QWidget* parent, const QString& key, const QString& label, std::function<void()> on_click);

    const QString& key() const { return key_; }
    MenuRowState& state() { return state_; }
    const MenuRowState& state() const { return state_; }
    RowMark mark() const { return row_mark(state_.on, state_.dot, state_.count); }
    // Repaints with the hovered look or a forced background (a fade step).
    void paint(std::optional<QString> bg = std::nullopt);
    // Eased background fade over 20 ms steps; the first step is at once.
    void menu_fade(const QString& from, const QString& to, int steps = 8);
    bool fading() const;
    QString shown_bg() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

  private:
    QString key_, label_;
    std::function<void()> on_click_;
    MenuRowState state_;
    bool hover_ = false;
    std::optional<QString> forced_;
    Stepper* fade_ = nullptr;
};

class MainLogo : public QWidget {
    Q_OBJECT
  public:
    MainLogo(QWidget* parent, QPixmap badge, QPixmap badge_small, std::function<void()> go_home);
    bool on() const { return on_; }
    bool hover() const { return hover_; }
    bool down() const { return down_; }
    void logo_on(bool on);
    void logo_set(std::optional<bool> on, std::optional<bool> hover, std::optional<bool> down);

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    QPixmap badge_, badge_small_;
    std::function<void()> go_home_;
    bool on_ = false, hover_ = false, down_ = false;
};

// A filled circle on the parent's background, inset by `inset` on every side.
class StateDot : public QWidget {
    Q_OBJECT
  public:
    StateDot(QWidget* parent, int side, int inset, const QString& colour);
    void set_colour(const QString& c);
    const QString& colour() const { return colour_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int inset_;
    QString colour_;
};

// The page area: the page frame fills it; the notice bar floats over it.
class PageArea : public QWidget {
    Q_OBJECT
  public:
    explicit PageArea(QWidget* parent);
    QWidget* page() const { return page_; }
    QWidget* renew_page();
    std::function<void()> on_resize;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    QWidget* page_ = nullptr;
};

// The body under the top bar: menu column, its line and the placed page area.
class MainBody : public QWidget {
    Q_OBJECT
  public:
    explicit MainBody(QWidget* parent);
    QWidget* side = nullptr;
    QWidget* line = nullptr;
    QWidget* center = nullptr;
    int center_x = 151;

  protected:
    void resizeEvent(QResizeEvent*) override;
};

}  // namespace dorzan
