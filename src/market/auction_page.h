#pragma once
// The auction search page: the name box with its suggestions, the category tree, the sorted result
// rows ten to a page, the pager, and the hub's search steps and answers.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QWidget>

class QPainter;

#include "market/market_widgets.h"
#include "ui/widgets.h"

namespace dorzan {

class App;

// The name box: its keys drive the suggestions; it reports the committed text and the syllable
// still being composed.
class AucNameBox : public HintEntry {
    Q_OBJECT
  public:
    AucNameBox(App& app, QWidget* parent);
    // The committed text with the composing syllable at the caret, trimmed.
    QString typed() const;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

  private:
    App& app_;
};

// The rows of the page shown, painted in one widget; each row's icon sits in a frame of its own.
class AucRows : public ListRows {
    Q_OBJECT
  public:
    AucRows(App& app, QWidget* parent, int first, const QList<QJsonObject>& rows);
    QString row_bg(int i) const { return bg_.value(i); }
    // Row i's normal background.
    void set_bg(int i, const QString& colour);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void make_icon(int i) override;
    QString icon_file(int i) const override;

  private:
    App& app_;
    int first_;
    QStringList bg_;
};

// Paints one result row: name with its enchant words coloured and the count, time left, prices.
void auc_row(QPainter& p, const QRect& r, const QJsonObject& listing, const QString& bg);

void build_auction(App& app, QWidget* parent);
// Rebuilds everything of the shown page but its name box, in place.
void auc_redraw(App& app);
void auc_search(App& app);
void auc_reset(App& app);
void auc_toggle_exact(App& app);
void auc_fold(App& app, const QString& group);
void auc_pick_cat(App& app, const QString& sub);
void auc_sort_by(App& app, const QString& key);
void auc_pick(App& app, int index);
void auc_go_page(App& app, int page);
// Puts the hub's query into the name box (after a reset or a saved search).
void auc_mirror_box(App& app);

void got_auction(App& app, const QJsonObject& ev);
void got_metal(App& app, const QJsonObject& ev);
void got_auc_names(App& app, const QJsonObject& ev);
// The caps of `metal`: option name -> highest level, and sub-category -> such a map.
const QJsonObject& auc_metal_max(const App& app);
const QJsonObject& auc_metal_cat(const App& app);
// The listings the search holds, as the page lists them.
QJsonArray auc_listings(const App& app);
// The wish-list button of the page drawn last shows `n`.
void auc_wish_show(App& app, qsizetype n);

}  // namespace dorzan
