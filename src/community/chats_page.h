#pragma once
// The conversation list page "메시지".
#include <QString>

class QWidget;

namespace dorzan {

class App;

void build_chats(App& app, QWidget* page);
// A text cut to n code points, the last replaced by "…" when longer.
QString cut_with_dots(const QString& text, int n);

}  // namespace dorzan
