#pragma once
// A scroll area without a scroll bar, turned by the mouse wheel. Content goes into inner()
// (laid out top to bottom by box()); inner always spans the visible width.
#include <QFrame>
#include <QString>

class QVBoxLayout;
class QWheelEvent;

namespace dorzan {

// Wheel deltas turned into whole notches (120 each): small deltas add up while they come in one
// direction within WHEEL_CARRY_MS of each other.
struct WheelCarry {
    static constexpr int WHEEL_CARRY_MS = 300;
    int carry = 0;
    qint64 last_ms = -1;
    int notches(int delta, qint64 ms);
};
// A monotonic millisecond clock for wheel events that carry no time stamp.
qint64 wheel_clock_ms();

class Scroller : public QFrame {
    Q_OBJECT
  public:
    // Touchpad deltas below one notch add up unless this long passes between events.
    static constexpr int WHEEL_CARRY_MS = WheelCarry::WHEEL_CARRY_MS;

    explicit Scroller(QWidget* parent, const QString& bg = {});
    QWidget* inner() const { return inner_; }
    QVBoxLayout* box() const { return box_; }
    QWidget* canvas() const { return canvas_; }

    // Moves the view 3 tenths of its height per notch (120) of delta, up for a positive delta;
    // small deltas add up while they come in one direction within WHEEL_CARRY_MS of each other.
    void wheel(QWheelEvent* e);
    void wheel(int delta, qint64 ms);
    void clear();
    void to_bottom();

    int offset() const { return offset_; }
    int content_height() const;

  protected:
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void relayout();
    void move_to(int y);
    QWidget* canvas_;
    QWidget* inner_;
    QVBoxLayout* box_;
    int offset_ = 0;
    WheelCarry carry_;
};

}  // namespace dorzan
