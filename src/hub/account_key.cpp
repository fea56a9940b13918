#include "hub/account_key.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSysInfo>

#include "hub/link.h"
#include "ui/platform_services.h"

namespace dorzan {

QString account_key_path() {
    return base_dir() + "/" + QString::fromUtf8(ACCOUNT_KEY_FILE);
}

std::optional<QJsonObject> read_account_key() {
    QFile f(account_key_path());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

bool write_account_key(const QString& code, const QString& fp, qint64 when) {
    if (when < 0) when = QDateTime::currentSecsSinceEpoch();
    const QJsonObject o{{"code", code}, {"fp", fp}, {"when", when}};
    const QByteArray escaped = json_ascii(o);
    // A writer killed between linking its copy and renaming it over the key leaves the copy under
    // the key's name and six random letters; it holds a key, so it goes before the next write.
    const QString name = QString::fromUtf8(ACCOUNT_KEY_FILE);
    QDir dir(base_dir());
    for (const QString& left : dir.entryList({name + ".??????"}, QDir::Files | QDir::Hidden))
        dir.remove(left);
    QSaveFile f(account_key_path());
    // A failed write leaves the old file; one line tells why.
    auto failed = [&f] {
        diag(QStringLiteral("계정키 저장 실패 : ") + f.errorString());
        return false;
    };
    if (!f.open(QIODevice::WriteOnly)) return failed();
    // QSaveFile makes new files 0644: the key is the user's alone.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(escaped) != escaped.size()) {
        f.cancelWriting();
        return failed();
    }
    if (!f.commit()) return failed();
    QFile::setPermissions(account_key_path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool remove_account_key() {
    const QString path = account_key_path();
    return QFile::remove(path) || !QFile::exists(path);
}

QString device_id() {
    static const QString id = [] {
        QByteArray raw = QSysInfo::machineUniqueId();
        if (raw.isEmpty())
            raw = QSysInfo::machineHostName().toUtf8() + "|" + QSysInfo::kernelVersion().toUtf8();
        const QByteArray h = QCryptographicHash::hash("dorzan-device|" + raw, QCryptographicHash::Sha256);
        return QString::fromLatin1(h.toHex().left(32));
    }();
    return id;
}

}  // namespace dorzan
