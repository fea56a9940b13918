#pragma once
// Profiles held by the hub.
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace dorzan {

struct ProfileState {
    QMap<QString, QPointer<QWidget>> profile_wins;
    std::optional<QJsonObject> my_profile;
    bool home_edit = false;
    QPointer<QWidget> home_form;
};

}  // namespace dorzan
