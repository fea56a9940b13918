#pragma once
// What closing the main window does, and the hub's hooks of closing, the tray, the update check
// and the phone-app link.
namespace dorzan {

class App;

// The root window's close button.
void on_close(App& app);
// Reads the close settings, binds the root window's close button, puts the tray first in the
// shutdown and hands the main window its update check, update button and phone-app card.
void register_close_tray(App& app);

}  // namespace dorzan
