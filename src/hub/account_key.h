#pragma once
// The stored account key ("계정키.json" in the data folder) and the machine's identifier.
#include <QJsonObject>
#include <QString>
#include <optional>

namespace dorzan {

inline constexpr const char* ACCOUNT_KEY_FILE = "계정키.json";

QString account_key_path();
// The object of the key file, or nothing when it is missing, unreadable, not JSON or not an object.
std::optional<QJsonObject> read_account_key();
// Writes {code, fp, when} atomically, readable by the user alone; `when` < 0 means now.
bool write_account_key(const QString& code, const QString& fp, qint64 when = -1);
// True when no key file is left (also when there was none).
bool remove_account_key();

// A stable, opaque identifier of this machine (a hash of its own id, never the raw id).
QString device_id();

}  // namespace dorzan
