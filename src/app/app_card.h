#pragma once
// The home page's phone-app card: pairing code with countdown, the paired device, the invitation
// with the store or test download and its QR picture.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace dorzan {

inline constexpr int APP_QR_SIDE = 96;
inline constexpr int APP_QR_TIMEOUT_MS = 15000;
inline constexpr qint64 APP_QR_MAX_BYTES = 1 << 20;

// The downloaded QR picture as the card shows it: RGB, 96 x 96, nearest-neighbour; a null image
// (with the reason) when the bytes are not a picture.
QImage app_qr_picture(const QByteArray& bytes, QString* error);

}  // namespace dorzan
