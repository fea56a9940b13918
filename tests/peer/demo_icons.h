#pragma once
// The stand-in's item pictures: "/icons/<name>" drawn per name at run time, full-address dye
// pictures as JPEG under "/dye/", and a few names that fail on purpose.
#include <QByteArray>
#include <QString>

#include "peer.h"

namespace dorzan::peer {

// Names with a fixed answer.
inline constexpr const char* ICON_MISSING = "missing.png";  // 404
inline constexpr const char* ICON_JUNK = "junk.png";        // a body that is no picture
inline constexpr const char* ICON_BROKEN = "broken.png";    // PNG's first bytes, then nothing readable
inline constexpr const char* ICON_JPEG = "photo.jpg";       // a JPEG body on the icon path

// "size_20x10.png" is drawn 20 × 10; any other name is a 64-px square.
QByteArray demo_icon_png(const QString& name);
QByteArray demo_dye_jpeg(const QString& name);
void demo_icon_routes(Peer& peer);

}  // namespace dorzan::peer
