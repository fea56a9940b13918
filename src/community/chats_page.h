#pragma once
// The conversation list page "메시지".
#include <QString>

class QWidget;

namespace dorzan {

class App;

void build_chats(App& app, QWidget* page);

}  // namespace dorzan
