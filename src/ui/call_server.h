#pragma once
// The hosted database's remote procedures: an HTTPS POST to SUPA_URL + "/rest/v1/rpc/" + name.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace dorzan {

// The program's key in the remote application configuration.
inline constexpr const char* APP_KEY = "dorzan";

// Calls the procedure `name` with `payload` and waits for its JSON reply at most timeout_s seconds.
// Nothing on any failure (after one diagnostic line that never holds the key). Blocks the calling
// thread, running a local event loop; meant for worker threads.
std::optional<QJsonValue> call_server(const QString& name, const QJsonObject& payload,
                                      double timeout_s = 6.0);

// The base address and key used by call_server; tests point them at a local server.
void set_supa_settings(const QString& url, const QString& key);
void reset_supa_settings();

}  // namespace dorzan
