/*
 * Turns a picture file into bytes to send: the file is read whole, decoded to RGB, scaled to fit a
 * square and encoded as JPEG. shrink_shot tries one quality and may hand back the file's own
 * bytes, while rank_shot walks down a list of qualities until the size limit is met. A file that
 * can't be read, decoded or encoded ends in a std::runtime_error naming the path.
 */
#include <QFile>
#include <QImage>
#include <stdexcept>

#include "ui/image_ops.h"
#include "ui/platform_services.h"

namespace dorzan {

namespace {
constexpr int SHRINK_SHOT_SIDE = 1600;
constexpr int SHRINK_SHOT_QUALITY = 85;
// Keep these descending: rank_shot stops at the first quality that fits, which is then the best of
// the list that does.
constexpr int RANK_SHOT_QUALITIES[] = {92, 88, 84, 80, 75, 70};

QByteArray read_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + f.errorString().toStdString());
    return f.readAll();
}

// Decoded as RGB; transparency is dropped.
QImage decode_rgb(const QByteArray& bytes, const QString& path) {
    const QImage img = QImage::fromData(bytes);
    if (img.isNull()) throw std::runtime_error("not a readable picture: " + path.toStdString());
    return img.convertToFormat(QImage::Format_RGB888);
}

QImage shrink_to(const QImage& img, int side) {
    const QSize want = fit_within(img.size(), QSize(side, side));
    return want == img.size() ? img : resize_aa(img, want);
}
}  // namespace

QByteArray shrink_shot(const QString& path) {
    const QByteArray own = read_bytes(path);
    const QImage img = shrink_to(decode_rgb(own, path), SHRINK_SHOT_SIDE);
    const QByteArray jpeg = encode_jpeg(img, SHRINK_SHOT_QUALITY, JpegChroma::Half, false);
    if (jpeg.isEmpty()) throw std::runtime_error("cannot encode " + path.toStdString());
    // Equal sizes also keep the file's bytes, so the result need not be a JPEG or be within
    // SHRINK_SHOT_SIDE.
    return own.size() <= jpeg.size() ? own : jpeg;  // a small PNG travels as it is
}

QByteArray rank_shot(const QString& path) {
    const QImage img = shrink_to(decode_rgb(read_bytes(path), path), RANK_SHOT_SIDE);
    QByteArray out;
    for (int q : RANK_SHOT_QUALITIES) {
        out = encode_jpeg(img, q, JpegChroma::Full, true);
        if (out.isEmpty()) throw std::runtime_error("cannot encode " + path.toStdString());
        if (out.size() <= RANK_SHOT_LIMIT) break;
    }
    return out;  // the lowest quality when none fits
}

}  // namespace dorzan
