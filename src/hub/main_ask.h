#pragma once
// The kit's yes or no over the main window, as the features ask it.
#include <QString>

namespace dorzan {

class App;

// The answer of the hub's `ask`; false while none is set.
bool main_ask(App& app, const QString& title, const QString& text, const QString& sub = {});

}  // namespace dorzan
