/*
 * Keeps the state of the report window and the staff page outside their widgets, so it outlives
 * page rebuilds.
 */
#pragma once
// Chat reports held by the hub.
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace dorzan {

struct ReportState {
    QPointer<QWidget> report_win;
    // nullopt means no list has come yet and shows as loading; an empty array means there are no
    // reports.
    QMap<QString, std::optional<QJsonArray>> reports{{QStringLiteral("open"), std::nullopt},
                                                     {QStringLiteral("done"), std::nullopt}};
    QString report_tab = QStringLiteral("open");
    std::optional<QJsonObject> report_sel;
    int report_n = 0;
};

}  // namespace dorzan
