#pragma once
// The party finder: state held by the hub.
#include <QJsonArray>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace dorzan {

struct PartyState {
    QJsonArray parties;
    std::optional<QPair<QString, QString>> party_gone;
    bool hp_on = true;
    QPointer<QWidget> hp_win;
};

}  // namespace dorzan
