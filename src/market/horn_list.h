#pragma once
// The megaphone feed's list: a view that lays out and paints only the rows in view, keeps each
// row's wrapped text until the width or the theme changes, and appends without touching other
// rows. The "more" row, when there is one, is the first row; the names are clickable.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QScrollBar;
class QTextLayout;

namespace dorzan {

class Btn;

struct HornRow {
    QString time, sender, ch, cnt, msg;
    bool hit = false;
    // Layout cache, made on first need.
    quint64 key = 0;
    int made_w = -1;
    QString made_theme;
    int h = 0, msg_x = 0;
    std::shared_ptr<QTextLayout> lay;
};

class HornList : public QWidget {
    Q_OBJECT
  public:
    static constexpr int MORE_H = 36;
    static constexpr int WRAP = 420;

    explicit HornList(QWidget* parent);
    ~HornList() override;

    std::function<void()> on_more;
    std::function<void(QWidget* anchor, const QString& name)> on_sender;

    // Rows oldest first; `more` puts the "more" row first.
    void set_rows(std::vector<HornRow> rows, bool more);
    void append(std::vector<HornRow> rows);
    // Removes the oldest rows while more than keep remain.
    void trim(int keep);

    int count() const { return int(rows_.size()); }
    const HornRow& row(int i) const { return rows_[size_t(i)]; }
    QWidget* more_row() const;
    // The bottom edge of the view is past 98 % of the content.
    bool at_end() const;
    void to_bottom();
    void to_top();
    void scroll_to(int y);
    void wheel(int delta);
    int offset() const;
    int content_height() const;
    int view_height() const;
    // The clickable name of row i (made on demand, placed over the name); nothing without a name.
    QWidget* name_anchor(int i);
    // Row layouts made so far (tests: an append lays out the new rows only).
    int layouts_made() const { return made_; }
    // The rows now painted.
    std::pair<int, int> painted() const { return painted_; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    // The row whose name is under p, or -1.
    int name_at(QPoint p) const;
    int wrap_width() const;
    void make(HornRow& r);
    void restack(size_t from);
    void sync_bar();
    void place_children();
    QRect name_rect(int i) const;
    int first_at(int y) const;
    int top_of(int i) const { return top_[size_t(i)]; }

    std::vector<HornRow> rows_;
    std::vector<int> top_;  // content y of each row
    int total_ = 0;
    bool more_ = false;
    bool stick_end_ = true;
    quint64 next_key_ = 1;
    int made_ = 0;
    std::pair<int, int> painted_{0, 0};
    quint64 pressed_name_ = 0;  // the row key of a name pressed before its anchor was made
    QScrollBar* bar_;
    QWidget* more_row_;
    std::map<quint64, QPointer<QWidget>> anchors_;
};

}  // namespace dorzan
