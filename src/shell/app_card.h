#pragma once
// The home page's phone-app card: pairing code with countdown, the paired device, the invitation
// with the store or test download and its QR picture.
#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QWidget;

namespace dorzan {

class App;
struct AppLinkState;

inline constexpr int APP_QR_SIDE = 96;
inline constexpr int APP_QR_TIMEOUT_MS = 15000;
inline constexpr qint64 APP_QR_MAX_BYTES = 1 << 20;
inline constexpr int APP_CODE_LIFE_S = 300;

enum class AppCardKind { none, linked, code, invite };
// Which of the card's states the stored record and code give at `now`.
AppCardKind app_card_kind(const AppLinkState& s, double now);

struct AppCardActions {
    std::function<void()> unlink;
    std::function<void()> code_get;
    std::function<void(const QString&)> open_link;
};

// Draws the card into parent (added to its box layout); gives the countdown label in the code
// state, else nothing.
QLabel* app_card_draw(QWidget* parent, const QString& bg, const AppLinkState& s, double now,
                      AppCardActions act);

// The countdown text of whole seconds left, as in "4:59 남음".
QString app_left_text(qint64 left);

// The downloaded QR picture as the card shows it: RGB, 96 x 96, nearest-neighbour; a null image
// (with the reason) when the bytes are not a picture.
QImage app_qr_picture(const QByteArray& bytes, QString* error);

// The card on the home page: nothing until the first app_info; starts the countdown of a code.
void app_card(App& app, QWidget* parent, const QString& bg);
void app_code_get(App& app);
// Asks, then asks the service to unpair; the card changes with the next app_info.
void app_unlink(App& app);
// One countdown step of the pairing code on the card drawn last.
void app_tick(App& app);
// Downloads the QR picture of an address once (the last address fetched or tried is skipped).
void app_qr_fetch(App& app, const QString& url);
// The events app_code and app_info.
void got_app_code(App& app, const QJsonObject& ev);
void got_app_info(App& app, const QJsonObject& ev);

}  // namespace dorzan
