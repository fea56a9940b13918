#pragma once
// The overlay's settings window: on and off, the place and moving mode, opacity, colour, size,
// lifetime, own lines, the hotkey line and the preview. Every change goes straight to the overlay.
#include <QJsonValue>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "ui/child_window.h"

namespace dorzan {

class App;
class GameChatOverlay;

// The opacity slider: x = 12 is 0, x = 322 is 90; every press and drag motion sets the value.
class OvlSlider : public QWidget {
    Q_OBJECT
  public:
    OvlSlider(QWidget* parent, int value, std::function<void(int)> on_change);
    int value() const { return value_; }
    static int value_at(double x);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

  private:
    void pick(double x);
    int value_;
    std::function<void(int)> on_change_;
};

// One colour choice: a filled circle, outlined when chosen; a release picks it.
class OvlSwatch : public QWidget {
    Q_OBJECT
  public:
    OvlSwatch(QWidget* parent, const QString& colour, bool chosen, std::function<void()> on_pick);
    const QString& colour() const { return colour_; }
    bool chosen() const { return chosen_; }
    // The outline: colour and width.
    std::pair<QString, int> outline() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    QString colour_;
    bool chosen_;
    std::function<void()> on_pick_;
};

class OverlayWindow : public ChildWindow {
    Q_OBJECT
  public:
    explicit OverlayWindow(App& app);
    GameChatOverlay& ov;
    QWidget* body = nullptr;

    void render();
    // Ends moving mode (which saves the place), forgets the window in the hub and destroys it.
    void close();

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    QWidget* pills(QWidget* parent, const std::vector<std::pair<QString, QJsonValue>>& items,
                   const QJsonValue& now, std::function<void(const QJsonValue&)> pick);
    QWidget* head(QWidget* parent, const QString& text);
    void leave();

    App& app_;
    bool closing_ = false;
};

}  // namespace dorzan
