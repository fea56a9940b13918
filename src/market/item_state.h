#pragma once
// Item details, the wish list, comments and icons: state held by the hub.
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>

namespace dorzan {

class Icons;

struct ItemState {
    QMap<QString, QJsonObject> hist;    // display name or name | kind -> price history
    QSet<QString> hist_asked;           // price keys asked and not answered yet
    QMap<QString, QJsonObject> social;  // listing key -> last `social` event
    QSet<QString> wish_keys;
    std::optional<QJsonArray> wish_data;
    QMap<QString, QPointer<QWidget>> pins;  // open item windows, at most 6
    QStringList pin_order;                  // oldest first
    std::shared_ptr<Icons> icons;           // made by the icon feature

    // The hover card and its pending show.
    QPointer<QWidget> item_win;
    QPointer<QTimer> item_job;
    // Icon slots waiting for their file: file -> (label, box); arrivals since the last draw.
    QHash<QString, QList<std::pair<QPointer<QLabel>, int>>> icon_wait;
    QSet<QString> icon_new;
    QPointer<QTimer> icon_job;
};

}  // namespace dorzan
