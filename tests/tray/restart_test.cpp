/*
 * Checks the three parts of a restart: finding the launcher beside the program folder, cleaning
 * the environment for the new process, and starting it detached. The launcher tests build real
 * folders of empty files, as only names and file types matter there. The last test runs a shell
 * script that writes down what it was given, so the check is made on what the child process really
 * saw.
 */
#include "shell/restart.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/qt_test_util.h"

using namespace dorzan;

namespace {
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
}  // namespace

TEST(LauncherPath, Table) {
    struct Case {
        const char* name;
        QStringList files;  // in the installation folder, beside the program folder "app"
        QString want;       // file name, empty for none
    };
    // An uninstaller program marks an installed copy; without one, or with only its .dat file, no
    // launcher is given. Of the other .exe files the first by code point wins, with case ignored
    // only in recognising names. From unins000.exe, b.exe and A.EXE the uninstaller drops out, and
    // "A" (65) comes before "b" (98).
    const Case cases[] = {
        {"only an uninstaller", {"unins000.exe", "unins000.dat"}, ""},
        {"uninstaller and one program", {"unins000.exe", "dorzan.exe"}, "dorzan.exe"},
        {"program sorts before the uninstaller", {"Launcher.exe", "unins000.exe"}, "Launcher.exe"},
        {"upper-case uninstaller, lower-case program", {"UNINS000.EXE", "run.exe"}, "run.exe"},
        {"upper case comes first by code point", {"unins000.exe", "b.exe", "A.EXE"}, "A.EXE"},
        {"other files are not programs", {"unins000.exe", "readme.txt", "setup.exe.bak", "z.exe"}, "z.exe"},
        {"no uninstaller: an unpacked copy", {"dorzan.exe", "other.exe"}, ""},
        {"uninstaller data only", {"unins000.dat", "dorzan.exe"}, ""},
        {"empty folder", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(QDir(root.path()).mkdir("app"));
        for (const QString& f : c.files) touch(root.filePath(f));
        const QString got = launcher_path_in(root.filePath("app"));
        // A null QString equals an empty one, so rows that want nothing compare equal to either.
        EXPECT_EQ(got, c.want.isEmpty() ? QString() : QDir(root.path()).absoluteFilePath(c.want));
    }
}

TEST(LauncherPath, FoldersAreNotProgramsAndUnreadableGivesNothing) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir("app"));
    // Sorts before b.exe, so it would be the answer if folders were counted.
    ASSERT_TRUE(QDir(root.path()).mkdir("a.exe"));
    touch(root.filePath("unins000.exe"));
    touch(root.filePath("b.exe"));
    EXPECT_EQ(launcher_path_in(root.filePath("app")), QDir(root.path()).absoluteFilePath("b.exe"));
    // A folder above that cannot be listed.
    EXPECT_EQ(launcher_path_in(root.filePath("gone/app")), QString());
    // Here the folder above is really a file, so it cannot be listed either.
    EXPECT_EQ(launcher_path_in(root.filePath("b.exe/app")), QString());
}

TEST(CleanEnv, DropsControlVariablesAndUnpackedPaths) {
    QProcessEnvironment env;
    // The unpack folder and its lib subfolder must go, but _unpacked must stay: it shares the
    // leading text and yet is another folder. Matching therefore has to stop at whole path parts.
    env.insert("PATH", "/opt/pkg/_unp:/usr/bin:/opt/pkg/_unp/lib:/opt/pkg/_unpacked:/bin");
    env.insert("DORZAN_RESTART", "1");
    // Lower case on purpose: the control prefix is matched without regard to case.
    env.insert("dorzan_selftest", "1");
    // Its only entry lies in the unpack folder, so the variable is removed altogether and not left
    // empty.
    env.insert("QT_PLUGIN_PATH", "/opt/pkg/_unp/plugins");
    env.insert("QT_QPA_PLATFORM_PLUGIN_PATH", "/usr/lib/qt6/plugins");
    env.insert("HOME", "/root");

    const QProcessEnvironment out = clean_env_from(env, "/opt/pkg/_unp");
    EXPECT_FALSE(out.contains("DORZAN_RESTART"));
    EXPECT_FALSE(out.contains("dorzan_selftest"));
    EXPECT_FALSE(out.contains("QT_PLUGIN_PATH"));
    EXPECT_EQ(out.value("QT_QPA_PLATFORM_PLUGIN_PATH"), "/usr/lib/qt6/plugins");
    EXPECT_EQ(out.value("PATH"), "/usr/bin:/opt/pkg/_unpacked:/bin");
    EXPECT_EQ(out.value("HOME"), "/root");

    // A development run has no unpack folder: only the control variables go.
    const QProcessEnvironment dev = clean_env_from(env, QString());
    EXPECT_EQ(dev.value("PATH"), env.value("PATH"));
    EXPECT_TRUE(dev.contains("QT_PLUGIN_PATH"));
    EXPECT_FALSE(dev.contains("DORZAN_RESTART"));
}

TEST(StartDetached, StartsWithTheGivenEnvironmentAndReportsFailure) {
    QTemporaryDir dir;
    const QString out = dir.filePath("out.txt");
    QProcessEnvironment env = clean_env_from(QProcessEnvironment::systemEnvironment(), QString());
    // Inserted after the cleaning, which would have dropped it.
    env.insert("DORZAN_RESTART", "1");
    env.insert("OUT", out);
    const QString script = dir.filePath("s.sh");
    {
        // The scope closes the file before it is run, since Linux refuses to execute a file that
        // is still open for writing.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Writes to a .tmp name and then renames it, so the wait below cannot find a half-written
        // out.txt. The line holds the variable, the argument count and the working folder.
        f.write("#!/bin/sh\necho \"$DORZAN_RESTART $# $(pwd)\" > \"$OUT.tmp\" && mv \"$OUT.tmp\" \"$OUT\"\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString err;
    ASSERT_TRUE(start_detached(script, dir.path(), env, &err)) << err.toStdString();
    ASSERT_TRUE(test::wait_until([&] { return QFile::exists(out); }));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // canonicalPath resolves links, so a temporary folder reached through a link still matches
    // what pwd prints.
    EXPECT_EQ(f.readAll().trimmed(), ("1 0 " + QDir(dir.path()).canonicalPath()).toUtf8());

    EXPECT_FALSE(start_detached(dir.filePath("no-such-program"), dir.path(), env, &err));
    EXPECT_FALSE(err.isEmpty());
}
