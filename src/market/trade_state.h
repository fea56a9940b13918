#pragma once
// The trade board: state held by the hub.
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace dorzan {

struct TradeState {
    QString kind = QStringLiteral("all"), srv, q, name;
    bool mine = false;
    std::optional<QJsonObject> data;
};

struct TradeBoardState {
    TradeState trade;
    QPointer<QWidget> trade_win;
};

}  // namespace dorzan
