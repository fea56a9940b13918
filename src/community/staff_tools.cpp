/*
 * Helpers for picking, checking and decoding pictures, along with number formatting, page redraws
 * and menu marks. A path from pick_file can go to picture_refusal, which judges it by file size
 * and image header alone, then to read_picture, which decodes it under the same pixel limit. The
 * replaceable dialog is shared state in one function-local static.
 */
#include "community/staff_tools.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMouseEvent>

#include "hub/app.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {
FilePicker& picker() {
    static FilePicker p;
    return p;
}
}  // namespace

QString thousands(qint64 n) {
    // Unsigned, so the smallest number has a magnitude too.
    const quint64 mag = n < 0 ? 0 - quint64(n) : quint64(n);
    QString s = QString::number(mag);
    // Works from the right, so positions still to come are not shifted: 1234567 gets a comma at 4,
    // then at 1.
    for (int i = s.size() - 3; i > 0; i -= 3) s.insert(i, ',');
    return n < 0 ? "-" + s : s;
}

void redraw_if_shown(App& app, const QString& key) {
    if (shown_page(app) == key) app.show_page(key, true);
}

void menu_mark(App& app, const QString& key, std::optional<bool> dot, std::optional<int> count) {
    if (MainView* mv = main_view(app)) mv->set_menu(key, std::nullopt, dot, count);
}

QString pick_file(QWidget* parent, const QString& title, const QString& filter) {
    if (picker()) return picker()(parent, title, filter);
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

void set_file_picker(FilePicker p) {
    picker() = std::move(p);
}

QString picture_refusal(const QString& path, qint64 max_bytes) {
    const QFileInfo fi(path);
    if (!fi.isFile()) return QStringLiteral("파일이 없습니다");
    if (fi.size() > max_bytes)
        return QStringLiteral("%1MB 보다 큰 그림입니다").arg(max_bytes / (1024 * 1024));
    const QSize size = QImageReader(path).size();
    // Four bytes a pixel, multiplied in 64 bits: 8192×8192 is exactly the limit and passes. A
    // header that gives no size is let through here.
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > STAFF_PIC_PIXEL_BYTES)
        return QStringLiteral("그림이 너무 큽니다 (%1×%2)").arg(size.width()).arg(size.height());
    return {};
}

std::optional<QImage> read_picture(const QString& path, QString* error) {
    QImageReader reader(path);
    const QSize size = reader.size();
    auto fail = [&](const QString& why) -> std::optional<QImage> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > STAFF_PIC_PIXEL_BYTES)
        return fail(QStringLiteral("그림이 너무 큽니다 (%1×%2)").arg(size.width()).arg(size.height()));
    reader.setAutoTransform(true);
    QImage img = reader.read();
    if (img.isNull()) return fail(reader.errorString());
    // Measured again after decoding, since the header may give no size and some formats take more
    // than four bytes a pixel.
    if (qint64(img.sizeInBytes()) > STAFF_PIC_PIXEL_BYTES) return fail(QStringLiteral("그림이 너무 큽니다"));
    return img;
}

}  // namespace dorzan
