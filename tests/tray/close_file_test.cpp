/*
 * Checks how the close settings are read from and written to a small JSON file in a temporary
 * folder. Reading changes a CloseSettings in place, so each table row states the values before the
 * read, the file's content and the values after it. The write test then sends settings through the
 * file and back, and tries a path that cannot be written.
 */
#include "shell/close_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shell/tray_state.h"
#include "support/qt_test_util.h"

using namespace dorzan;

namespace {
// An ASSERT here ends only this helper; the calling test records the failure and goes on. Opening
// with WriteOnly empties a file that already exists.
void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
}  // namespace

TEST(CloseFile, ReadTable) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        CloseSettings before;
        QString mode;
        bool told;
    };
    const CloseSettings fresh;
    // Differs from the defaults in both fields, so a row that starts from it can tell a kept value
    // from a reset one. The "ask" row shows that a readable object without "told" turns told back
    // to false, while bad JSON leaves both fields alone.
    const CloseSettings set{QStringLiteral("tray"), true};
    const Case cases[] = {
        {"no file", nullptr, fresh, "ask", false},
        {"no file keeps what is set", nullptr, set, "tray", true},
        {"bad json", "{\"close\": \"tray\"", set, "tray", true},
        {"a list", "[\"tray\"]", fresh, "ask", false},
        {"a bare word", "\"quit\"", fresh, "ask", false},
        {"ask", R"({"close": "ask"})", set, "ask", false},
        {"tray", R"({"close": "tray"})", fresh, "tray", false},
        {"quit", R"({"close": "quit"})", fresh, "quit", false},
        {"other word keeps the mode, told honoured", R"({"close": "hide", "told": true})", fresh, "ask",
         true},
        {"upper case is not a mode", R"({"close": "TRAY"})", fresh, "ask", false},
        {"mode not text", R"({"close": 1, "told": 1})", fresh, "ask", true},
        {"told false", R"({"close": "tray", "told": false})", set, "tray", false},
        {"told as text", R"({"told": "yes"})", fresh, "ask", true},
        {"told as empty text", R"({"told": ""})", set, "tray", false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(CLOSE_FILE_NAME));
        // The rows share one path, so without this the "no file" rows would read what the row
        // before them wrote.
        QFile::remove(path);
        if (c.content) put(path, c.content);
        CloseSettings s = c.before;
        close_read(path, s);
        EXPECT_EQ(s.close_mode, c.mode);
        EXPECT_EQ(s.tray_told, c.told);
    }
}

TEST(CloseFile, WriteReadsBackAndFailsCleanly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8(CLOSE_FILE_NAME));
    // A file is already there, so the write has to replace it and not just create one.
    put(path, R"({"close": "ask"})");
    ASSERT_TRUE(close_write(path, {QStringLiteral("quit"), true}));
    CloseSettings s;
    close_read(path, s);
    EXPECT_EQ(s.close_mode, "quit");
    EXPECT_TRUE(s.tray_told);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    QString err;
    // The parent folders do not exist, so no file can be created there, and the reason must come
    // back through err.
    EXPECT_FALSE(close_write(dir.filePath("missing/sub/x.json"), s, &err));
    EXPECT_FALSE(err.isEmpty());
}
