#pragma once
// The trade board page: heading, filter bar with its query box (kept through in-place redraws, so
// a syllable being composed survives answers), the item-name line, the post cards and paging; the
// hub's steps, event branches and results of the board.
#include <QJsonObject>
#include <QString>
#include <optional>

#include "ui/widgets.h"

class QWidget;

namespace dorzan {

class App;

// The query box: Return filters by its text.
class TradeQueryBox : public HintEntry {
    Q_OBJECT
  public:
    TradeQueryBox(App& app, QWidget* parent);

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    App& app_;
};

void build_trade(App& app, QWidget* page);
// Rebuilds everything of the shown board but its filter bar's query box.
void trade_redraw(App& app, QWidget* page);
QWidget* trade_card(App& app, QWidget* parent, const QJsonObject& post);

void trade_ask(App& app, int page = 0);
struct TradeFilter {
    std::optional<QString> kind, srv, q, name;
    std::optional<bool> mine;
};
void trade_set(App& app, const TradeFilter& change);
void trade_show_name(App& app, const QString& name);

void got_trade(App& app, const QJsonObject& ev);
void got_trade_changed(App& app, const QJsonObject& ev);
// The `done` results of trade_save, trade_done and trade_del.
void trade_result(App& app, const QJsonObject& reply);

}  // namespace dorzan
