// The Win32 layer run, not only compiled: a mingw-w64 program opens real windows under Wine and
// reports what the layer saw; the window list goes through the client's own game-window pick.
#include <gtest/gtest.h>

#include "ui/platform_services.h"
#include "wine_run.h"

using namespace dorzan;

namespace {
struct WineRun {
    QString skip;  // why Wine could not run the program
    QMap<QString, QStringList> facts;
    QMap<QString, QVector<WindowRecord>> lists;
};

WineRun run_under_wine() {
    WineRun r;
    const test::WineOut run =
        test::wine_run(qEnvironmentVariable("DORZAN_WIN32_RUN"), qEnvironmentVariable("DORZAN_WINE_PREFIX"));
    r.skip = run.skip;
    if (!r.skip.isEmpty()) return r;
    const QString& out = run.out;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        QStringList f = line.split(' ');
        const QString key = f.takeFirst();
        if (key != "win") {
            r.facts[key] = f;
            continue;
        }
        if (f.size() < 9) continue;
        WindowRecord w;
        w.handle = f[1].toULongLong();
        w.visible = f[2] == "1";
        w.iconic = f[3] == "1";
        w.failed = f[4] == "1";
        w.client_left = f[5].toInt();
        w.client_top = f[6].toInt();
        w.client_width = f[7].toInt();
        w.client_height = f[8].toInt();
        w.title =
            f.size() > 9 && f[9] != "-" ? QString::fromUtf8(QByteArray::fromHex(f[9].toLatin1())) : QString();
        r.lists[f[0]].push_back(w);
    }
    return r;
}
}  // namespace

TEST(Win32UnderWine, WindowsGrabOwnerAndToastStyles) {
    const WineRun r = run_under_wine();
    if (!r.skip.isEmpty()) GTEST_SKIP() << r.skip.toStdString();
    ASSERT_TRUE(r.facts.contains("done")) << "the program stopped early";

    // The game window among everything Wine lists, picked as the client picks it.
    const QStringList game = r.facts.value("game");
    ASSERT_EQ(game.size(), 3);
    const GameRect want{game[1].toInt(), game[2].toInt(), 640, 400};
    const auto shown = pick_game_window(r.lists.value("shown"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, want);
    bool listed = false;
    for (const WindowRecord& w : r.lists.value("shown"))
        if (w.handle == game[0].toULongLong()) listed = w.title == QString::fromUtf8("케르노아") && w.visible;
    EXPECT_TRUE(listed);
    EXPECT_FALSE(pick_game_window(r.lists.value("minimised")));  // a minimised game is not found

    EXPECT_EQ(r.facts.value("grab"), QStringList({"1", "30", "200", "10", "255"}));  // BGRA of RGB(10,200,30)
    EXPECT_EQ(r.facts.value("grab-again"), QStringList({"1", "30", "200", "10"}));
    EXPECT_EQ(r.facts.value("grab-bad"), QStringList({"0"}));
    EXPECT_EQ(r.facts.value("owner"), QStringList({"1", "1"}));
    EXPECT_EQ(r.facts.value("toast-style"), QStringList({"1", "1"}));
    EXPECT_EQ(r.facts.value("toast-click"), QStringList({"1", "0", "1", "1"}));
    EXPECT_EQ(r.facts.value("no-activate"), QStringList({"1"}));
    EXPECT_EQ(r.facts.value("ovl-style"), QStringList({"1", "1", "1", "1"}));
    EXPECT_EQ(r.facts.value("ovl-style-off"), QStringList({"1", "0"}));
    EXPECT_EQ(r.facts.value("ovl-push"), QStringList({"1", "1", "30", "200", "10"}));  // BGRA read back
    EXPECT_EQ(r.facts.value("ovl-origin"), QStringList({"1", "700", "600"}));
    EXPECT_EQ(r.facts.value("ovl-push-bad"), QStringList({"1", "1"}));  // not a layered window
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromHex(r.facts.value("ovl-title").value(0).toLatin1())),
              "케르노아");
    EXPECT_EQ(r.facts.value("hotkey"), QStringList({"2fail"}));  // the holder ends quietly on WM_QUIT
}
