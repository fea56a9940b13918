#pragma once
// Desktop notifications: small borderless windows stacked at the bottom right of the work area,
// shown without taking the focus, gone after a few seconds, opening their place when clicked.
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace dorzan {

class KitHost;

class Toasts : public QObject {
    Q_OBJECT
  public:
    static constexpr int W = 260, H = 52;  // toast size
    static constexpr int GAP = 8;          // between toasts
    static constexpr int KEEP = 6000;      // ms a toast lives
    static constexpr int MAX = 3;          // toasts at once

    using Opener = std::function<void(const QString& key)>;

    struct Item {
        QPointer<QWidget> win;
        QString key;
    };

    explicit Toasts(KitHost& app);
    ~Toasts() override;

    // key `nick`: a new toast of a shown key replaces it. Without a title the name is the key's bare
    // nickname with its server tag; without an opener a click opens the message window of the key.
    void show(const QString& nick, const QString& text, const QString& title = {}, Opener opener = {});
    void no_focus(QWidget* win, std::uintptr_t before);
    void allow_click(QWidget* win);
    void place();
    void open(QWidget* win, const QString& key, const Opener& opener);
    void drop(QWidget* win);
    void drop_nick(const QString& key);
    // Closes every toast (the program's end: they have no parent window to go with).
    void close_all();

    const QList<Item>& items() const { return items_; }
    const QPixmap& badge() const { return badge_; }
    // The emblem's badge at 20 px; the kit's own ring stands in until the shell gives it.
    void set_badge(const QPixmap& badge) {
        if (!badge.isNull()) badge_ = badge;
    }

    // Tests shorten every toast timer by this factor.
    double time_scale = 1.0;

  private:
    bool alive(QWidget* win) const;
    void after(QWidget* win, int ms, std::function<void()> fn);
    void check(QWidget* win, const QString& key, int delay);

    KitHost& app_;
    QList<Item> items_;  // oldest first
    QPixmap badge_;
};

}  // namespace dorzan
