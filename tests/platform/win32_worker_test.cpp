// The Win32 layer's worker processes run under Wine: a mingw-w64 hub starts itself as a worker
// (the same program with its marker) and reports what came back over the pipes.
#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

#include "wine_run.h"

namespace {

QMap<QString, QString> facts(const QString& out) {
    QMap<QString, QString> f;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        const qsizetype sp = line.indexOf(' ');
        f[line.left(sp)] = sp < 0 ? QString() : line.mid(sp + 1);
    }
    return f;
}

}  // namespace

TEST(Win32WorkersUnderWine, PipesJobAndStop) {
    const auto run = dorzan::test::wine_run(qEnvironmentVariable("DORZAN_WIN32_WORKERS"),
                                            qEnvironmentVariable("DORZAN_WINE_PREFIX"));
    if (!run.skip.isEmpty()) GTEST_SKIP() << run.skip.toStdString();
    const auto f = facts(run.out);
    ASSERT_TRUE(f.contains("done")) << "the program stopped early:\n" << run.out.toStdString();
    EXPECT_FALSE(f.contains("start-failed")) << f.value("start-failed").toStdString();

    // Every argument read back as sent (quoting, empty, backslashes, Korean); stray output of the
    // worker never reached the pipe, or the hello would not be its first frame.
    EXPECT_EQ(f.value("args"), "1");
    // An inheritable handle of the hub's own did not go to the worker.
    EXPECT_EQ(f.value("inherit"), "1");
    EXPECT_EQ(f.value("roundtrip"), "1000");  // in order
    // One byte over the limit is refused whole and the next frame still arrives; the limit itself
    // passes; the encoder refuses what a frame cannot hold.
    EXPECT_EQ(f.value("oversized"), "refused 1048577|echo after");
    EXPECT_EQ(f.value("max"), "size 1048576");
    EXPECT_EQ(f.value("encode-refused"), "1 0");
    // ended, its code, and the pipe from it at end of file
    EXPECT_EQ(f.value("exit"), "1 7 1");
    EXPECT_EQ(f.value("eof"), "1 0");   // the end of its input ends a worker
    EXPECT_EQ(f.value("quit"), "1 0");  // asked, it ends by itself
    // A hung worker outlives its grace (the wait timed out), then the termination ends it.
    const QStringList hung = f.value("hung").split(' ');
    ASSERT_EQ(hung.size(), 5) << f.value("hung").toStdString();
    EXPECT_EQ(hung.mid(0, 4), QStringList({"hanging", "0", "1", "143"}));
    // A hub killed without a word takes its (deaf) worker with it: the job's kill on close.
    const QStringList kill = f.value("hubkill").split(' ');
    ASSERT_EQ(kill.size(), 4) << f.value("hubkill").toStdString();
    EXPECT_EQ(kill[0], "pid");
    EXPECT_EQ(kill.mid(2), QStringList({"1", "1"}));
}
