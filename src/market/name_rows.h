#pragma once
// A painted list of names under a name box, one ROW_H row each, that never takes the focus, so a
// syllable being composed in the box is never broken off. It paints the rows in view, scrolls by
// the wheel and keeps at most one selected row; the auction page's and the trade form's
// suggestion lists add their own keys and clicks.
#include <QFrame>
#include <QStringList>

namespace dorzan {

class NameRows : public QFrame {
    Q_OBJECT
  public:
    static constexpr int ROW_H = 20;
    // rows: the rows in view at most; border: the frame's colour before the theme.
    NameRows(QWidget* parent, int rows, const char* border);
    const QStringList& names() const { return names_; }
    int selected() const { return sel_; }
    int top() const { return top_; }
    // The row nearest to y, clamped to the names; -1 without names.
    int row_at(int y) const;

  protected:
    void set_names(const QStringList& names, int selected);
    // Selects row i (clamped to the names) and scrolls it into view.
    void select(int i);
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

    QStringList names_;
    int sel_ = -1;

  private:
    const int rows_;
    const char* border_;
    int top_ = 0;
};

}  // namespace dorzan
