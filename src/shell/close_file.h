#pragma once
// What the main window's close button does, kept in "창닫기.json" in the data folder.
#include <QString>

namespace dorzan {

class App;
struct CloseSettings;

inline constexpr const char* CLOSE_FILE_NAME = "창닫기.json";

bool close_mode_valid(const QString& mode);
QString close_file_path();

// Reads the file over what s already holds; any failure leaves s as it was.
void close_read(const QString& path, CloseSettings& s);
// Writes both values atomically; false with the error's text on failure.
bool close_write(const QString& path, const CloseSettings& s, QString* error = nullptr);

// The hub's close settings: read when the hub is built, written at each change.
void close_load(App& app);
void close_save(App& app);
// The close button's mode as set ("ask" while none is).
QString close_mode(const App& app);
// Sets and saves the mode, and redraws the info page when it shows.
void close_set(App& app, const QString& mode);

}  // namespace dorzan
