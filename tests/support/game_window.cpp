#include "support/game_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWindow>

#include "support/qt_test_util.h"

namespace dorzan::test {

QImage to_image(const cv::Mat& rgb) {
    cv::Mat bytes;
    if (rgb.type() == CV_32FC3)
        rgb.convertTo(bytes, CV_8UC3);  // rounds and saturates
    else
        bytes = rgb;
    QImage img(bytes.cols, bytes.rows, QImage::Format_RGB32);
    for (int y = 0; y < bytes.rows; ++y) {
        const auto* src = bytes.ptr<cv::Vec3b>(y);
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < bytes.cols; ++x) dst[x] = qRgb(src[x][0], src[x][1], src[x][2]);
    }
    return img;
}

GameWindow::GameWindow(QSize client, const QString& title) {
    setWindowTitle(title);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    frame_ = QImage(client, QImage::Format_RGB32);
    frame_.fill(QColor(24, 28, 36));
    setFixedSize(client);
}

void GameWindow::show_frame(const QImage& frame) {
    frame_ = frame.convertToFormat(QImage::Format_RGB32);
    ++handed_;
    if (size() != frame_.size()) setFixedSize(frame_.size());
    update();
}

void GameWindow::show_frame(const cv::Mat& rgb) {
    show_frame(to_image(rgb));
}

void GameWindow::move_client(QPoint at) {
    want_ = at;
    place();
}

// Qt places the frame, whose size the window manager tells only after it has framed the window (late
// on a busy machine): every move the manager reports is checked, and corrected with the frame now known.
void GameWindow::place() {
    if (!want_) return;
    if (client_origin() == *want_ && isVisible()) {
        want_.reset();
        return;
    }
    const QPoint frame_off = geometry().topLeft() - frameGeometry().topLeft();
    const QPoint to = *want_ - frame_off;
    if (pos() != to) move(to);
}

void GameWindow::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    place();
}

void GameWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    place();
}

void GameWindow::minimise() {
    showMinimized();
}

void GameWindow::restore() {
    // The window manager minimises in steps (its state, then the unmap), and the toolkit learns each
    // from notifications that may still be on their way: a restore asked in between is lost, or taken
    // for "already normal". Wait until the window is gone, and ask again while it does not come back.
    wait_until([&] { return !windowHandle() || !windowHandle()->isExposed(); });
    for (int tries = 0; tries < 3; ++tries) {
        QGuiApplication::sync();
        QCoreApplication::processEvents();
        showNormal();
        raise();
        if (wait_until([&] { return windowHandle() && windowHandle()->isExposed(); }, 2000)) return;
    }
}

void GameWindow::close_game() {
    close();
}

bool GameWindow::wait_painted(int ms) {
    return wait_until([&] { return windowHandle() && windowHandle()->isExposed() && painted_ >= handed_; },
                      ms);
}

void GameWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, frame_);
    painted_ = handed_;
}

}  // namespace dorzan::test
