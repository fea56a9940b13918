#pragma once
// The hub's constants and the reasons for which the service refuses or ends a connection.
#include <QString>

#include "dorzan_config.h"
#include "ui/call_server.h"  // APP_KEY

namespace dorzan {

inline const QString APP_NAME = QStringLiteral("케르노아 도르잔");
inline const QString APP_VERSION = QString::fromUtf8(config::APP_VERSION);
inline const QString APP_MAKER = QStringLiteral("by 포도담");
inline constexpr quint16 ONE_PORT = 47651;
inline constexpr const char ONE_WORD[] = "DORZAN-WAKE\n";

// "케르노아 도르잔 v1.6.5 by 포도담"
QString app_title();

// The text of a refusal or end reason; `fallback` for a reason the table does not know.
QString why_text(const QString& why, const QString& fallback);
bool why_known(const QString& why);
// Reasons after which the link ends for good instead of connecting again.
bool is_stop_why(const QString& why);

}  // namespace dorzan
