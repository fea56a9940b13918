#pragma once
// The wish list page: its heading, the column bar and the rows painted in one view (each icon in a
// frame of its own), and the hub's branches `wish` and `wish_list`.
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include "market/market_widgets.h"

class QPainter;

namespace dorzan {

class App;

struct WishCol {
    int width;
    const char* head;  // UTF-8
};
// From the right edge leftwards.
inline constexpr WishCol WISH_COLS[] = {
    {50, ""}, {78, "남은 시간"}, {150, "가격"}, {60, "코멘트"}, {80, "담은 사람"}};

class WishRows : public ListRows {
    Q_OBJECT
  public:
    WishRows(App& app, QWidget* parent, const QList<QJsonObject>& rows);
    // The "빼기" cell of a row.
    QRect drop_rect(int i) const;
    void drop(int i);
    void open(int i);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void make_icon(int i) override;
    QString icon_file(int i) const override;

  private:
    App& app_;
};

// Paints one row: the name and count, then the cells of WISH_COLS.
void wish_row(QPainter& p, const QRect& r, const QJsonObject& row, const QString& bg);

void build_wish(App& app, QWidget* page);
// The wish list's size, and whether it has been loaded.
qsizetype wish_count(const App& app);
bool wish_loaded(const App& app);
void wish_count_show(App& app);
void got_wish(App& app, const QJsonObject& ev);
void got_wish_list(App& app, const QJsonObject& ev);

}  // namespace dorzan
