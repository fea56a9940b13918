/*
 * Decodes picture bytes from memory, taking the failure text from the same reader, and stretches
 * the result to a square without keeping its proportions or blending neighbouring pixels.
 */
#include "app/app_card.h"

#include <QBuffer>
#include <QImageReader>

namespace dorzan {

QImage app_qr_picture(const QByteArray& bytes, QString* error) {
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    const QImage img = reader.read();
    if (img.isNull()) {
        if (error) *error = reader.errorString();
        return {};
    }
    return img.convertToFormat(QImage::Format_RGB32)
        .scaled(APP_QR_SIDE, APP_QR_SIDE, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

}  // namespace dorzan
