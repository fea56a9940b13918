#pragma once
// Small widgets the market's pages and windows share: the boxed frame, the painted list and the
// holder that swaps its content.
#include <QColor>
#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QPainter>
#include <QString>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace dorzan {

class Icons;

// A filled box with a 1-px border, painted (a style sheet per box costs more than the box).
class Boxed : public QFrame {
  public:
    Boxed(QWidget* parent, QString bg, QString line)
        : QFrame(parent), bg_(std::move(bg)), line_(std::move(line)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(line_));
        p.fillRect(rect().adjusted(1, 1, -1, -1), QColor(bg_));
    }

  private:
    QString bg_, line_;
};

// A painted list of rows, one a record, the row under the pointer lit. Rows with an icon make it
// when they first come into view; the icons of the rows in view are downloaded first, then those of
// ICON_AHEAD_ROWS rows below and above, so a long list asks only for what is seen.
class ListRows : public QWidget {
  public:
    static constexpr int ROW_H = 44;
    static constexpr int UNSEEN_ROWS = 12;  // taken as in view before the list is first shown
    ListRows(QWidget* parent, const QList<QJsonObject>& rows);
    int count() const { return int(rows_.size()); }
    int hovered() const { return hover_; }
    QRect row_rect(int i) const { return {0, i * (ROW_H + 1), width(), ROW_H}; }
    QSize sizeHint() const override { return {400, count() * (ROW_H + 1)}; }
    bool has_icon(int i) const { return i >= 0 && size_t(i) < made_.size() && made_[i]; }

  protected:
    int row_at(QPoint p) const;
    // Lights row i (-1: none), repainting only the rows that change.
    void hover_to(int i);
    void leaveEvent(QEvent*) override { hover_to(-1); }
    // Rows with icons: make_icon(i) puts row i's icon in place, icon_file(i) names its file.
    virtual void make_icon(int) {}
    virtual QString icon_file(int) const { return {}; }
    // Called at the end of the subclass's constructor.
    void follow_icons(std::weak_ptr<Icons> icons);
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    QList<QJsonObject> rows_;
    int hover_ = -1;

  private:
    void sync_icons();
    std::weak_ptr<Icons> icons_;
    std::vector<bool> made_;
};

// The old children of a holder are hidden and deleted later: they may be handling the click that
// asked for the new content.
void park_children(QWidget* holder);
// Children added to a shown parent stay hidden until asked.
void show_children(QWidget* holder);

}  // namespace dorzan
