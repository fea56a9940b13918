#pragma once
// The hub's attributes of the phone-app link.
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>

namespace dorzan {

struct AppCode {
    QString code;
    double until = 0;  // epoch seconds
};

struct AppLinkState {
    std::optional<QJsonObject> app_link;  // the last app_info record; none until one arrives
    std::optional<AppCode> app_code;
    QPointer<QLabel> app_left_lbl;  // the countdown of the card drawn last
    QPointer<QTimer> app_tick_job;  // the pending countdown step
    QString app_qr_url;             // the QR address last fetched or tried
    QImage app_qr_ph;               // 96 x 96 once it has arrived
};

}  // namespace dorzan
