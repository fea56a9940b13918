#pragma once
// Borderless panels over the main window (the nickname menu, the online list) and the pick list.
// close() destroys a panel.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace dorzan {

class KitHost;
class Scroller;

class Floating : public QWidget {
    Q_OBJECT
public:
    // hub null: the kit's current host. x, y are screen coordinates.
    Floating(KitHost* hub, int w, int h, int x, int y);
    KitHost* app() const { return app_; }
    bool owner_ok() const { return owner_ok_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool owner_ok_ = false;

private:
    KitHost* app_;
};

class PickList : public Floating {
    Q_OBJECT
public:
    static constexpr int ROW_H = 24;
    PickList(KitHost* hub, const QStringList& items, int x, int y, std::function<void(const QString&)> on_pick,
             int wide = 180, QWidget* owner = nullptr);
    Scroller* rows() const { return rows_; }
    // Picks row i as a click on it does.
    void choose(int i);

private:
    void focus_moved(QWidget* old, QWidget* now);
    QStringList items_;
    std::function<void(const QString&)> on_pick_;
    Scroller* rows_;
};

}  // namespace dorzan
