#pragma once
// The calendar's state held by the hub.
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace dorzan {

struct CalState {
    QString cal_ym = QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
    QString cal_day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QMap<QString, QJsonObject> cal_data;  // month -> its data
    QPointer<QWidget> cal_win;
    std::optional<QJsonObject> gev;  // the guild events answer: {list}
};

}  // namespace dorzan
