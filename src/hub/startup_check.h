#pragma once
// The minimum-version gate of the start-up check.
#include <QJsonObject>
#include <QString>
#include <optional>

namespace dorzan {

struct VersionGate {
    QString text;  // shown on the splash
    QString url;   // the download address, "" for none
};

// The gate when `config` names a minimum above `version`; equal passes.
std::optional<VersionGate> version_gate(const QJsonObject& config, const QString& version);

}  // namespace dorzan
