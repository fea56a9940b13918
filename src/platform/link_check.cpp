#include "platform/link_check.h"

#include <QRegularExpression>
#include <QUrl>

namespace dorzan {

CheckedLink check_link(const QString& link) {
    const QString t = link.trimmed();
    // QUrl takes "discord://-/..." apart oddly ("-" as a host); the one form is matched whole.
    static const QRegularExpression discord_rx(QStringLiteral("^discord://-/channels/[0-9]+/[0-9]+$"));
    if (discord_rx.match(t).hasMatch()) return {LinkKind::discord, t};
    const QUrl u(t, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != "http" && scheme != "https") || u.host().isEmpty()) return {};
    return {LinkKind::web, u.toString(QUrl::FullyEncoded)};
}

}  // namespace dorzan
