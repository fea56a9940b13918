#pragma once
// Questions to the operators: state held by the hub.
#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace dorzan {

struct AskState {
    QString ask_kind = QStringLiteral("오류");
    QString ask_draft;
    QString ask_shot;
    QPointer<QWidget> ask_text;
    std::optional<QJsonArray> ask_list, ask_wait_list;
    int ask_wait_n = 0;  // waiting questions, from `ask_count`, shown when the main window opens
};

}  // namespace dorzan
