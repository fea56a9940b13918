#pragma once
// What closing the main window does.
namespace dorzan {

class App;

// The root window's close button.
void on_close(App& app);

}  // namespace dorzan
