#pragma once
// Item details, the wish list, comments and icons: state held by the hub.
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

namespace dorzan {

class Icons;

struct ItemState {
    QMap<QString, QJsonObject> hist;    // display name or name | kind -> price history
    QMap<QString, QJsonObject> social;  // listing key -> last `social` event
    QSet<QString> wish_keys;
    std::optional<QJsonArray> wish_data;
    QMap<QString, QPointer<QWidget>> pins;  // open item windows, at most 6
    QStringList pin_order;                  // oldest first
    std::shared_ptr<Icons> icons;           // made by the icon feature
};

}  // namespace dorzan
