/*
 * Compares the running version with the configured minimum and, when it is lower, returns the
 * update text and download address.
 */
#include "hub/startup_check.h"

#include "ui/json_util.h"
#include "ui/platform_services.h"

namespace dorzan {

std::optional<VersionGate> version_gate(const QJsonObject& config, const QString& version) {
    const QString min = str(config, "min_version");
    // An empty minimum means no gate.
    if (min.isEmpty() || !(version_number(version) < version_number(min))) return std::nullopt;
    return VersionGate{
        QStringLiteral("새 버전이 나왔습니다. ") + min + QStringLiteral(" 이상으로 올려 주세요."),
        str(config, "download_url")};
}

}  // namespace dorzan
