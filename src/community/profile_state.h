#pragma once
// Profiles held by the hub.
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "community/profile_draft.h"

namespace dorzan {

struct ProfileState {
    QMap<QString, QPointer<QWidget>> profile_wins;
    std::optional<QJsonObject> my_profile;
    bool home_edit = false;
    QPointer<QWidget> home_form;
    ProfileDraft profile_draft;  // the form's state while the home card edits
};

}  // namespace dorzan
