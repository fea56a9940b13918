#pragma once
// The body of the message and room windows: speech bubbles with their times, a room's sender names,
// and centred notice lines, painted in one widget. Rows are laid out once per width and only the
// visible ones are painted; a replayed log is laid out once at its end.
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QTextLayout;

namespace dorzan {

struct BubbleStyle {
    int wrap = 230;         // bubble text width
    int notice_wrap = 320;  // notice line width
    int below = 4;          // space under a bubble row
};

class BubbleView : public QWidget {
    Q_OBJECT
  public:
    explicit BubbleView(QWidget* parent, BubbleStyle style = {});
    ~BubbleView() override;

    // A bubble; `who` non-empty draws the sender's name above someone else's line.
    void add_bubble(const QString& text, bool mine, const QString& time, const QString& who = {});
    void add_notice(const QString& text);
    // Between the two, additions are only queued: one layout and one scroll at the end.
    void begin_batch();
    void end_batch();
    void to_end();

    int rows() const { return int(rows_.size()); }
    int offset() const { return offset_; }
    int content_height() const;
    // The text of row i, for tests.
    QString text_at(int i) const;
    bool mine_at(int i) const;
    bool notice_at(int i) const;
    // How many rows were laid out since the view was made (tests count, not time).
    int layouts() const { return layouts_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    struct Row;
    void lay(Row& r);
    void relayout_all();
    void clamp();
    BubbleStyle style_;
    std::vector<std::unique_ptr<Row>> rows_;
    std::vector<int> tops_;  // top of each row
    int total_ = 0;
    int offset_ = 0;
    int laid_width_ = -1;
    int layouts_ = 0;
    int carry_ = 0;
    bool batch_ = false;
};

}  // namespace dorzan
