#pragma once
// Small pieces the staff pages and the question page share: the picture dialog and a picture
// reader with a size limit, redraws of the shown page and the menu marks.
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace dorzan {

class App;

// A picture whose pixels would take more than this is taken as unreadable.
inline constexpr qint64 STAFF_PIC_PIXEL_BYTES = 256LL * 1024 * 1024;

// 12345 -> "12,345".
QString thousands(qint64 n);

// Redraws key from stored state when it is the page shown.
void redraw_if_shown(App& app, const QString& key);
// The menu row's dot and count; nothing while the main window is closed.
void menu_mark(App& app, const QString& key, std::optional<bool> dot,
               std::optional<int> count = std::nullopt);

// The file-open dialog; the filter is Qt's ("그림 파일 (*.png *.jpg)"). Empty: no choice.
using FilePicker = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
QString pick_file(QWidget* parent, const QString& title, const QString& filter);
// Tests put a scripted dialog here; an empty function restores the real one.
void set_file_picker(FilePicker picker);

// Why a picture file is refused before it is read (larger than max_bytes, or pixels over
// STAFF_PIC_PIXEL_BYTES by its header); empty when it may be read.
QString picture_refusal(const QString& path, qint64 max_bytes);
// Decodes a picture file, refusing one whose pixels exceed STAFF_PIC_PIXEL_BYTES.
std::optional<QImage> read_picture(const QString& path, QString* error = nullptr);

}  // namespace dorzan
