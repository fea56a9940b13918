#pragma once
// The main window's frame: top bar, left menu column, page area and the notice line.
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "shell/main_view_menu.h"
class QLabel;
class QHBoxLayout;
class QVBoxLayout;
class QTimer;

namespace dorzan {

class Btn;
class Stepper;
class MenuRow;
class MainLogo;
class StateDot;
class PageArea;

// What the frame asks of the hub.
class MainViewHost {
  public:
    virtual ~MainViewHost() = default;
    virtual QString window_title() const = 0;
    virtual void char_menu(QPoint global) = 0;
    virtual void reconnect() = 0;
    virtual void toggle_online() = 0;
    virtual void show_page(const QString& key) = 0;  // a user's click
    virtual void update_now() = 0;
    virtual QString guild_name() const = 0;  // "" outside a guild
    virtual QString role() const = 0;
    virtual QStringList perms() const = 0;
    virtual QString page() const = 0;            // the page shown
    virtual void show_home_forced() = 0;         // redraw the home page from stored state
    virtual QPixmap emblem_badge(int side) = 0;  // null when there is none
};

class MainView : public QWidget {
    Q_OBJECT
  public:
    // Fills root (the hub's root window) with the frame and sizes and places root.
    MainView(QWidget* root, MainViewHost& host);
    ~MainView() override;

    void notice(const QString& text, bool ok = true);
    void hide_notice();
    void set_menu(const QString& key, std::optional<bool> on = std::nullopt,
                  std::optional<bool> dot = std::nullopt, std::optional<int> count = std::nullopt);
    void logo_on(bool on);
    void menu_slide();
    void slide_in(int dx = 16, int steps = 10);
    void show_update(const QString& ver);
    void show_admin(const QString& role, const QStringList& perms);
    void fit_min();
    void show_me(const QString& nick, const QString& world);
    void show_online(int n);
    void show_state(const QString& kind);
    // Destroys the page and gives a fresh empty page frame.
    void clear();

    QWidget* page() const;  // the page frame builders draw into
    QWidget* center() const;
    QString me_text() const { return me_text_; }
    Btn* online_btn() const { return online_btn_; }
    Btn* inbox_btn() const { return inbox_btn_; }
    Btn* friend_btn() const { return friend_btn_; }
    Btn* chat_btn() const { return chat_btn_; }
    Btn* upd_btn() const { return upd_btn_; }
    QWidget* top_bar() const { return top_; }
    QWidget* side() const { return side_; }

    // For tests and other Parts: a row's state, whether it is fading, the marker's place.
    const MenuRowState* menu_state(const QString& key) const;
    MenuRow* menu_row(const QString& key) const;
    bool menu_fading(const QString& key) const;
    std::optional<int> slider_y() const { return slider_y_; }
    bool slider_shown() const;
    bool notice_shown() const;
    QString notice_text() const;
    bool notice_ok() const { return note_ok_; }
    std::optional<int> notice_hide_ms() const;  // the armed hide's delay, none when not armed
    QString state_word() const;
    QString world_text() const;
    QString nick_text() const;
    bool logo_lit() const;
    int page_x() const;
    int needed_height() const;  // what the menu column asks for, measured

  private:
    struct Slot;  // one widget packed in the menu column with its pads
    Slot* pack(QWidget* w, int padx, int above, int below, bool bottom = false);
    void add_group_head(const QString& title);
    MenuRow* menu_item(const QString& key, const QString& label, bool bottom = false);
    void place_notice();

    QPointer<QWidget> root_;
    MainViewHost& host_;
    StateDot* dot_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* nick_ = nullptr;
    QLabel* world_ = nullptr;
    QFrame* top_ = nullptr;
    QHBoxLayout* top_lay_ = nullptr;
    Btn* upd_btn_ = nullptr;
    Btn* online_btn_ = nullptr;
    Btn* inbox_btn_ = nullptr;
    Btn* friend_btn_ = nullptr;
    Btn* chat_btn_ = nullptr;
    QFrame* side_ = nullptr;
    QVBoxLayout* side_lay_ = nullptr;
    MainLogo* logo_ = nullptr;
    std::map<QString, MenuRow*> menus_;
    std::map<QString, Slot*> groups_;  // group title to its head's slot
    std::map<QString, Slot*> row_slots_;
    std::vector<Slot*> slots_;
    QFrame* slider_ = nullptr;
    Stepper* slide_job_ = nullptr;
    std::optional<int> slider_y_;
    PageArea* center_ = nullptr;
    int center_x_ = 151;
    Stepper* page_job_ = nullptr;
    QFrame* note_bar_ = nullptr;
    StateDot* note_dot_ = nullptr;
    QLabel* note_text_ = nullptr;
    QTimer* note_job_ = nullptr;
    bool note_ok_ = true;
    QString me_text_;
    bool page_shown_ = false;
};

}  // namespace dorzan
