// Item pictures of the stand-in, drawn at run time.
#include "demo_icons.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QUrl>

#include "demo.h"

namespace dorzan::peer {

namespace {
// Draws pictures from nothing but the requested name, so the same name gives the same colour
// without any image files. A request passes from a route through name decoding and drawing to
// encoding, and a few special names get a missing, false or damaged answer instead.
QColor colour_of(const QString& name) {
    const QByteArray h = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    // The casts matter where char is signed, as a negative byte would give an invalid hue. Byte
    // 128 becomes hue 128 * 359 / 255 = 180; saturation stays within 150 to 239 and value within
    // 160 to 239.
    return QColor::fromHsv(static_cast<unsigned char>(h[0]) * 359 / 255,
                           150 + static_cast<unsigned char>(h[1]) % 90,
                           160 + static_cast<unsigned char>(h[2]) % 80);
}

QImage drawn(const QString& name, QSize size, bool letter) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(colour_of(name));
    // Below 16 pixels either way the picture stays a plain colour.
    if (letter && size.width() >= 16 && size.height() >= 16) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor("#101218"));
        QFont f;
        f.setPixelSize(size.height() / 2);
        f.setBold(true);
        p.setFont(f);
        p.drawText(img.rect(), Qt::AlignCenter, name.left(1).toUpper());
    }
    return img;
}

QByteArray encode(const QImage& img, const char* format) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format, 90);
    return out;
}

QString icons_name_in(const HttpRequest& r, const QString& prefix) {
    // Cuts off the route's prefix first, then decodes, so prefix has to be the one the route was
    // registered with.
    return QUrl::fromPercentEncoding(r.path.mid(prefix.size()).toUtf8());
}
}  // namespace

QByteArray demo_icon_png(const QString& name) {
    static const QRegularExpression sized(QStringLiteral(R"(^size_(\d+)x(\d+)\.png$)"));
    const auto m = sized.match(name);
    // "size_48x24.png" gives a picture of 48 by 24 without a letter; other names give 64 by 64
    // with one.
    const QSize size = m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize(64, 64);
    return encode(drawn(name, size, !m.hasMatch()), "PNG");
}

QByteArray demo_dye_jpeg(const QString& name) {
    return encode(drawn(name, QSize(64, 64), true), "JPG");
}

void demo_icon_routes(Peer& peer) {
    peer.route_prefix("/icons/", [](const HttpRequest& r) -> HttpReply {
        const QString name = icons_name_in(r, "/icons/");
        if (name == ICON_MISSING || name.isEmpty()) return {404, "text/plain", "not found"};
        // Success status and picture type with a body that is HTML, so a client finds out only by
        // decoding.
        if (name == ICON_JUNK) return {200, "image/png", "<html>no picture here</html>"};
        // A real eight-byte PNG signature followed by twelve bytes of text: a look at the first
        // bytes passes, decoding fails.
        if (name == ICON_BROKEN) return {200, "image/png", QByteArray("\x89PNG\r\n\x1a\nthen nothing", 20)};
        if (name == ICON_JPEG) return {200, "image/jpeg", demo_dye_jpeg(name)};
        return {200, "image/png", demo_icon_png(name)};
    });
    peer.route_prefix("/dye/", [](const HttpRequest& r) -> HttpReply {
        return {200, "image/jpeg", demo_dye_jpeg(icons_name_in(r, "/dye/"))};
    });
}

}  // namespace dorzan::peer

DORZAN_DEMO_FILE(icons) {
    ::dorzan::peer::demo_web([](::dorzan::peer::Peer& p) { ::dorzan::peer::demo_icon_routes(p); });
}
