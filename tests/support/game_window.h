#pragma once
// A top-level window that plays the game for the screen-reading workers' tests and the demo: titled
// as the game, it paints whatever frame a test hands it at 1:1 and moves, minimises and closes on
// request. Frames come from the test kits (chat lines, health bars) as RGB pictures.
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <opencv2/core.hpp>
#include <optional>

namespace dorzan::test {

class GameWindow : public QWidget {
  public:
    explicit GameWindow(QSize client = {1280, 720}, const QString& title = QString::fromUtf8("케르노아"));
    // The client area takes the frame's size. Kit frames: CV_8UC3 or CV_32FC3 (0..255), RGB.
    void show_frame(const QImage& frame);
    void show_frame(const cv::Mat& rgb);
    // Places the client area's top-left corner (the window manager adds its frame around it).
    void move_client(QPoint at);
    void minimise();
    void restore();
    void close_game();
    // Until the last handed frame has been painted on a mapped window.
    bool wait_painted(int ms = 10000);
    QPoint client_origin() const { return mapToGlobal(QPoint(0, 0)); }
    int painted() const { return painted_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    void place();
    QImage frame_;
    std::optional<QPoint> want_;  // where the client area is to stand, until it does
    int handed_ = 0, painted_ = 0;
};

// A kit frame as a QImage (RGB32).
QImage to_image(const cv::Mat& rgb);

}  // namespace dorzan::test
