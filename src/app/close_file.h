#pragma once
// What the main window's close button does, kept in "창닫기.json" in the data folder.
#include <QString>

namespace dorzan {

inline constexpr const char* CLOSE_FILE_NAME = "창닫기.json";

struct CloseSettings {
    QString close_mode = QStringLiteral("ask");  // "ask", "tray" or "quit"
    bool tray_told = false;                      // the one-time tray balloon has been shown
};

bool close_mode_valid(const QString& mode);
QString close_file_path();

// Reads the file over what s already holds; any failure leaves s as it was.
void close_read(const QString& path, CloseSettings& s);
// Writes both values atomically; false with the error's text on failure.
bool close_write(const QString& path, const CloseSettings& s, QString* error = nullptr);

}  // namespace dorzan
