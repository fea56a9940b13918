#pragma once
// What closing the main window does, and the hub's hooks of closing, the tray, the update check
// and the phone-app link.
namespace dorzan {

class App;

// The root window's close button.
void on_close(App& app);
// Reads the close settings, binds the root window's close button, puts the tray first in the
// shutdown and starts the update check once the main window opens.
void register_close_tray(App& app);

}  // namespace dorzan
