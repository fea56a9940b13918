#pragma once
// The trade board: state held by the hub.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

#include "market/item_suggest.h"

namespace dorzan {

struct TradeState {
    QString kind = QStringLiteral("all"), srv, q, name;
    bool mine = false;
    std::optional<QJsonObject> data;
};

struct TradeBoardState {
    TradeState trade;
    QPointer<QWidget> trade_win;
    // The item names of `item_names` for the post form's suggestions; none until first asked.
    std::optional<QJsonArray> item_names;
    SuggestIndex item_index;
    // The names of `item_names` as a set, built on the first key in a form's name box after they came.
    std::optional<QSet<QString>> item_name_set;
    QPointer<QWidget> trade_view;  // the shown board's root
    QPointer<QWidget> trade_box;   // its query box, kept through in-place redraws
};

}  // namespace dorzan
