#pragma once
// Scopes and file helpers shared by the foundation tests: each puts back what it changed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include "ui/platform_services.h"

namespace dorzan::test {

inline QString diag_text() {
    QFile f(base_dir() + "/" + QString::fromUtf8(DIAG_FILE_NAME));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
inline void diag_clear() {
    QFile::remove(base_dir() + "/" + QString::fromUtf8(DIAG_FILE_NAME));
}

inline void touch(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Sets environment variables for one scope and puts the old values back.
class EnvScope {
  public:
    void set(const char* name, const QByteArray& value) {
        if (!saved_.contains(name)) saved_.insert(name, {qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, value);
    }
    ~EnvScope() {
        for (auto it = saved_.begin(); it != saved_.end(); ++it) {
            if (it->first)
                qputenv(it.key().constData(), it->second);
            else
                qunsetenv(it.key().constData());
        }
    }

  private:
    QMap<QByteArray, std::pair<bool, QByteArray>> saved_;
};

// Points the program folder or the data folder elsewhere for one scope.
struct ExeDirScope {
    QString old = exe_dir();
    explicit ExeDirScope(const QString& d) { set_exe_dir(d); }
    ~ExeDirScope() { set_exe_dir(old); }
};

struct BaseDirScope {
    QString old = base_dir();
    explicit BaseDirScope(const QString& d) { set_base_dir(d); }
    ~BaseDirScope() { set_base_dir(old); }
};

}  // namespace dorzan::test
