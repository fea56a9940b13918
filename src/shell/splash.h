#pragma once
// The borderless start window: the animated emblem, the product name, one status line, a row of
// buttons when the user has to choose, and the version line. It leaves by fading out.
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QPushButton;

namespace dorzan {

class Emblem;
class Stepper;

class Splash : public QWidget {
    Q_OBJECT
  public:
    static constexpr int TICK_MS = 75;
    static constexpr int FADE_MS = 45;
    static constexpr std::array<double, 6> FADE_STEPS{0.85, 0.7, 0.55, 0.4, 0.25, 0.1};

    // `quit` ends the program (Escape and the close buttons); the window is owned by `root`.
    Splash(Emblem& em, QWidget* root, std::function<void()> quit);
    ~Splash() override;

    void tick();
    void put(QWidget* control, int x, int y);
    void clear();
    QPushButton* button(const QString& text, std::function<void()> command, bool strong = false);
    void say(const QString& text, const QString& colour = {});
    void ask_start(std::function<void()> signup);
    void fail(const QString& text, std::function<void()> retry, const QString& link = {},
              const QString& retry_text = QStringLiteral("다시 시도"));
    void fade_out(std::function<void()> then);

    bool alive() const { return alive_; }
    bool fading() const { return fading_; }
    int step() const { return step_; }
    const QString& status_text() const { return status_; }
    const QString& status_colour() const { return status_colour_; }
    // The controls placed with put, in placing order.
    std::vector<QWidget*> controls() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void drag_start(QMouseEvent* e);
    void drag_move(QMouseEvent* e);
    const QImage& photo(int k);

    Emblem& em_;
    std::function<void()> quit_;
    // Each frame as the toolkit's image over the emblem's own bytes: nothing is copied or converted
    // until it is drawn, and only while this splash is alive.
    std::array<QImage, 36> photos_;
    int step_ = 0;
    QString status_;
    QString status_colour_;
    std::vector<QPointer<QWidget>> widgets_;
    bool alive_ = true;
    bool fading_ = false;
    std::optional<QPoint> drag_;
    QTimer tick_timer_;
    Stepper* fade_;
};

}  // namespace dorzan
