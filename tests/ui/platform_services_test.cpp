/*
 * Exercises the services between the user interface and the system: addresses and paths, the data
 * folder and its clean-up, the log, window handling and the opening of links. Scope objects
 * redirect the program folder, the data folder and the environment to temporary places, and a fake
 * platform records the calls that reach it, so results are read from files, the log or the fake.
 * The redirections have to be made before the service under test is called. The last test runs
 * process_setup, which ties several of these services together, and then sets the theme and
 * palette again for whatever runs next.
 */
#include "ui/platform_services.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include "platform/fake/fake_platform.h"
#include "platform/link_check.h"
#include "support/qt_test_util.h"
#include "ui/theme.h"
#include "ui/ui_test_scopes.h"

using namespace dorzan;
using namespace dorzan::test;

TEST(WebUrl, ServerAddressBecomesWebAddress) {
    // wss turns into https and ws into http, while host and port are kept, even a port 443 that
    // https would imply. The server's own path and query are dropped, the host comes out in lower
    // case, IPv6 brackets stay, and a path without a leading slash gets one.
    const struct {
        const char* server;
        const char* path;
        const char* want;
    } cases[] = {
        {"wss://play.example.org/ws", "/guild_shots/a.png", "https://play.example.org/guild_shots/a.png"},
        {"ws://127.0.0.1:8765/socket?x=1", "/update/manifest.json",
         "http://127.0.0.1:8765/update/manifest.json"},
        {"WSS://Host.Example:443", "/p", "https://host.example:443/p"},
        {"wss://[::1]:9000/x", "/p", "https://[::1]:9000/p"},
        {"wss://h.example", "p", "https://h.example/p"},
        {"wss://h.example/deep/path/", "", "https://h.example"},
        {"", "/p", ""},
        {"not an address", "/p", ""},
        {"ftp://h.example", "/p", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(web_url(c.server, c.path), QString(c.want)) << c.server << " " << c.path;
}

TEST(ResPath, BesideTheProgramThenInResources) {
    QTemporaryDir dir;
    ExeDirScope exe(dir.path());
    EXPECT_EQ(res_path("a.ttf"), "");
    // The copy in resources is made first and the one beside the program second, so the later
    // check runs with both present and shows that the one beside the program wins.
    touch(dir.filePath("resources/a.ttf"));
    EXPECT_EQ(res_path("a.ttf"), dir.filePath("resources/a.ttf"));
    touch(dir.filePath("a.ttf"));
    EXPECT_EQ(res_path("a.ttf"), dir.filePath("a.ttf"));
    QDir().mkpath(dir.filePath("resources/folder"));
    EXPECT_EQ(res_path("folder"), "");  // folders are not resource files
    EXPECT_EQ(res_path(""), "");
}

TEST(DataHome, FallsThroughEnvironmentThenProgramFolder) {
    QTemporaryDir tmp;
    ExeDirScope exe(tmp.filePath("exe"));
    // An ordinary file stands where a folder is needed, so no data folder can be made below it.
    // The last row shows that such a failure leads straight to the program folder and does not try
    // the next variable, although "a" would work.
    touch(tmp.filePath("plain_file"));
    const QString name = QString::fromUtf8(DATA_FOLDER_NAME);
    const struct {
        const char* local;
        const char* app;
        const char* xdg;
        const char* home;
        QString want;
    } cases[] = {
        {"l", "a", "x", "h", tmp.filePath("l/") + name},
        {"", "a", "x", "h", tmp.filePath("a/") + name},
        {"", "", "x", "h", tmp.filePath("x/") + name},
        {"", "", "", "h", tmp.filePath("h/.local/share/") + name},
        {"plain_file", "a", "x", "h", tmp.filePath("exe")},  // cannot be created
    };
    for (const auto& c : cases) {
        FakePlatformScope fake;
        EnvScope env;
        // Turns a table entry into a path under the temporary folder. A blank entry has to stay
        // blank, because filePath would turn it into the temporary folder itself, which is a
        // usable place.
        auto at = [&](const char* v) { return *v ? QFile::encodeName(tmp.filePath(v)) : QByteArray(); };
        env.set("LOCALAPPDATA", at(c.local));
        env.set("APPDATA", at(c.app));
        env.set("XDG_DATA_HOME", at(c.xdg));
        env.set("HOME", at(c.home));
        EXPECT_EQ(data_home(), c.want) << c.local << "/" << c.app << "/" << c.xdg;
        // Only a data folder of its own is created and hidden; the program folder must never be
        // hidden when it serves as the fallback. The fake is new for each row, so its list holds
        // just that row's calls.
        if (c.want != tmp.filePath("exe")) {
            EXPECT_TRUE(QFileInfo(c.want).isDir());
            EXPECT_EQ(fake->hidden, QStringList{c.want});
        } else {
            EXPECT_TRUE(fake->hidden.isEmpty());
        }
    }
}

TEST(OldFiles, FavouritesMoveOnlyIntoAnEmptyPlace) {
    QTemporaryDir exe_tmp, base_tmp;
    ExeDirScope exe(exe_tmp.path());
    BaseDirScope base(base_tmp.path());
    const QString fav = QString::fromUtf8(OLD_FAVOURITES_NAME);
    touch(exe_tmp.filePath(fav), "old");
    // The program folder is the source and the data folder the target, so the file has to vanish
    // from the first and arrive with its content unchanged.
    move_old_files();
    EXPECT_FALSE(QFileInfo::exists(exe_tmp.filePath(fav)));
    QFile moved(base_tmp.filePath(fav));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "old");

    touch(exe_tmp.filePath(fav), "older");  // the data folder already has one: both stay
    move_old_files();
    EXPECT_TRUE(QFileInfo::exists(exe_tmp.filePath(fav)));

    QFile::remove(base_tmp.filePath(fav));
    BaseDirScope same(exe_tmp.path());  // the program folder serves as data folder: nothing moves
    move_old_files();
    EXPECT_TRUE(QFileInfo::exists(exe_tmp.filePath(fav)));
}

TEST(OldFiles, IconFoldersLoseOnlyTheirPictures) {
    QTemporaryDir exe_tmp, base_tmp;
    ExeDirScope exe(exe_tmp.path());
    BaseDirScope base(base_tmp.path());
    touch(base_tmp.filePath("icons/a.png"));
    touch(base_tmp.filePath("icons/B.PNG"));
    touch(exe_tmp.filePath("icons/c.png"));
    touch(exe_tmp.filePath("icons/notes.txt"));
    touch(exe_tmp.filePath("icons/sub/d.png"));
    // Works on the icons folder of both places, takes .png in either case and looks only at the
    // top level. In the program folder notes.txt and sub/d.png survive, so that folder has to stay
    // as well.
    drop_old_icons();
    EXPECT_FALSE(QFileInfo::exists(base_tmp.filePath("icons")));  // emptied, so removed
    EXPECT_FALSE(QFileInfo::exists(exe_tmp.filePath("icons/c.png")));
    EXPECT_TRUE(QFileInfo::exists(exe_tmp.filePath("icons/notes.txt")));
    EXPECT_TRUE(QFileInfo::exists(exe_tmp.filePath("icons/sub/d.png")));
    drop_old_icons();  // nothing left to do, nothing fails
}

TEST(VersionNumber, Table) {
    // Each part between dots keeps only its digits, and a part without digits counts as 0. In
    // "2.0.1-beta3" the third part is "1-beta3", whose digits join to 13. Missing parts are filled
    // with 0 and a fourth part is ignored.
    const std::pair<const char*, std::array<int, 3>> cases[] = {
        {"v1.6.5", {1, 6, 5}}, {"1.7", {1, 7, 0}},     {"1.2.3.4", {1, 2, 3}}, {"2.0.1-beta3", {2, 0, 13}},
        {"", {0, 0, 0}},       {"VV2.x.3", {2, 0, 3}}, {"v", {0, 0, 0}},       {"1..2", {1, 0, 2}},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(version_number(text), want) << text;
    // Arrays compare number by number, so {1, 10, 0} is above {1, 9, 0}; compared as text, "1.10"
    // would come before "1.9".
    EXPECT_GT(version_number("1.10"), version_number("1.9"));
    EXPECT_EQ(version_number(QString()), (std::array<int, 3>{0, 0, 0}));
}

TEST(ColorRef, ChannelsReversed) {
    // Red ends up in the lowest byte: 11, 22, 33 become 0x332211. The leading # may be left out.
    EXPECT_EQ(color_ref("#112233"), 0x332211u);
    EXPECT_EQ(color_ref("a0b0c0"), 0xc0b0a0u);
}

TEST(Diag, LineFormatAndWholeLinesFromManyThreads) {
    diag_clear();
    diag(QString::fromUtf8("첫 줄"));
    const QString first = diag_text();
    static const QRegularExpression rx(QString::fromUtf8("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d  첫 줄\n$"));
    EXPECT_TRUE(rx.match(first).hasMatch()) << first.toStdString();

    diag_clear();
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value, since the loop changes it while the thread may still be running.
        threads.emplace_back(QThread::create([t] {
            for (int i = 0; i < 200; ++i)
                diag(QStringLiteral("thread %1 line %2 ").arg(t).arg(i) + QString(60, 'x'));
        }));
        threads.back()->start();
    }
    // All threads must be done before the log is read. 8 threads with 200 lines each make 1600; a
    // lost line breaks the count, and two mixed lines break the pattern, which wants exactly 60 x
    // at the end.
    for (auto& th : threads) th->wait();
    const QStringList lines = diag_text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1600);
    static const QRegularExpression line_rx("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d  thread \\d line \\d+ x{60}$");
    for (const QString& l : lines) ASSERT_TRUE(line_rx.match(l).hasMatch()) << l.toStdString();

    BaseDirScope gone("/nonexistent/folder");
    diag("nowhere to go");  // swallowed
}

TEST(WindowServices, NeutralAnswersWithoutADesktop) {
    FakePlatformScope fake;  // acts as a system without window services
    QWidget w, owner;
    EXPECT_EQ(front_info(), QString::fromUtf8("윈도우 아님"));
    // Without window services the program counts as being in front. With them, having no
    // foreground window counts as not in front, as the next test shows.
    EXPECT_TRUE(app_is_front());
    EXPECT_FALSE(set_owner(&w, &owner));
    flash(&w);
    dark_title(&w, "#121521", "#cdd6eb", "#282d41");
    EXPECT_TRUE(fake->calls.isEmpty());
    EXPECT_EQ(game_rect(), std::nullopt);
}

TEST(WindowServices, ForegroundOwnerAndTitleThroughThePlatform) {
    FakePlatformScope fake;
    fake->windows = true;
    QWidget w, owner;
    QWidget child(&w);
    const qint64 me = QCoreApplication::applicationPid();

    EXPECT_EQ(front_info(), QString::fromUtf8("앞 창=0 그 프로그램=0 이 프로그램=%1").arg(me));
    EXPECT_FALSE(app_is_front());  // no foreground window
    fake->foreground = 77;
    // me + 1 stands for any other process; only the comparison with our own id matters.
    fake->processes[77] = me + 1;
    EXPECT_EQ(front_info(), QString::fromUtf8("앞 창=77 그 프로그램=%1 이 프로그램=%2").arg(me + 1).arg(me));
    EXPECT_FALSE(app_is_front());
    fake->processes[77] = me;
    EXPECT_TRUE(app_is_front());

    EXPECT_EQ(hwnd_of(&child), hwnd_of(&w));  // the top-level window's handle
    EXPECT_EQ(hwnd_of(nullptr), 0u);

    // A child widget is passed on purpose: the platform has to receive its top-level window w,
    // because the owner belongs to the native window. The same holds for flash below.
    EXPECT_TRUE(set_owner(&child, &owner));
    ASSERT_EQ(fake->owners.size(), 1);
    EXPECT_EQ(fake->owners[0].first, &w);
    fake->owner_reads_back = false;  // no error, but another owner read back
    EXPECT_FALSE(set_owner(&w, &owner));

    flash(&child);
    EXPECT_EQ(fake->flashed, QVector<QWidget*>{&w});
    dark_title(&w, "#121521", "#cdd6eb", "#282d41");
    // The colours arrive with their channels reversed, as color_ref gives them: #121521 becomes
    // 211512.
    EXPECT_EQ(fake->calls.last(), "dark_title:1:211512:ebd6cd:412d28");
}

TEST(WindowServices, WorkAreaFallsBackToScreenLessTaskbar) {
    FakePlatformScope fake;
    const QSize sz = QGuiApplication::primaryScreen()->size();
    const WorkArea a = work_area(nullptr);
    // The fake has no work area yet, so the answer is the whole primary screen less 40 pixels at
    // the bottom; a screen of 800 x 600 would give 0, 0, 800, 560.
    EXPECT_EQ((std::array{a.left, a.top, a.right, a.bottom}),
              (std::array{0, 0, sz.width(), sz.height() - 40}));
    fake->area = WorkArea{0, 30, 1920, 1080};
    EXPECT_EQ(work_area(nullptr).top, 30);
}

TEST(CheckLink, WebLinksAndTheOneDiscordFormReachTheOpener) {
    // A web link is trimmed and gets its scheme and host in lower case, while the escape %20 stays
    // as written. The Discord form is strict: the host must be "-", followed by channels and
    // exactly two numeric ids, so a letter in an id, a third id or even a trailing slash refuses
    // it.
    const struct {
        const char* link;
        LinkKind kind;
        const char* opened;  // what the opener gets
    } cases[] = {
        {"https://discord.com/invite/abc", LinkKind::web, "https://discord.com/invite/abc"},
        {"  HTTP://Host.Example/a%20b  ", LinkKind::web, "http://host.example/a%20b"},
        {"discord://-/channels/123/456", LinkKind::discord, "discord://-/channels/123/456"},
        {"discord://-/channels/123/456/", LinkKind::none, ""},
        {"discord://-/channels/12a/456", LinkKind::none, ""},
        {"discord://-/channels/1/2/3", LinkKind::none, ""},
        {"discord://evil.example/channels/1/2", LinkKind::none, ""},
        {"discord://-/users/1", LinkKind::none, ""},
        {"discord:-/channels/1/2", LinkKind::none, ""},
        {"javascript:alert(1)", LinkKind::none, ""},
        {"file:///etc/passwd", LinkKind::none, ""},
        {"https:///no-host", LinkKind::none, ""},
        {"C:\\Windows\\notepad.exe", LinkKind::none, ""},
        {"ms-settings:privacy", LinkKind::none, ""},
        {"", LinkKind::none, ""},
    };
    for (const auto& c : cases) {
        const CheckedLink got = check_link(c.link);
        EXPECT_EQ(got.kind, c.kind) << c.link;
        EXPECT_EQ(got.text, QString(c.opened)) << c.link;
        // The web opener takes only what the check calls a web link, in the checked form.
        FakePlatformScope fake;
        diag_clear();
        // A valid discord link is refused here too, since this opener takes web links only. A
        // refusal passes nothing to the platform and leaves a log line; an accepted link leaves
        // the log empty.
        EXPECT_EQ(open_web_link(c.link), c.kind == LinkKind::web) << c.link;
        EXPECT_EQ(fake->links, c.kind == LinkKind::web ? QStringList{c.opened} : QStringList{}) << c.link;
        EXPECT_EQ(diag_text().isEmpty(), c.kind == LinkKind::web) << c.link;
    }
}

TEST(OpenDiscord, RoutesChannelLinksAppOthersBrowserRestNowhere) {
    const QString web = "https://discord.com/channels/123/456";
    // On Windows a channel link is rewritten for the app. If that does not open, the web link is
    // tried next, so both are recorded and a line is logged. Elsewhere the web link is used at
    // once. A channel link with a non-numeric id, or on another host, is an ordinary web link, and
    // a discord link passed in directly is refused.
    const struct {
        bool windows;
        bool opens;
        QString link;
        QStringList want;
        bool diag_line;
    } cases[] = {
        {true, true, web, {"discord://-/channels/123/456"}, false},
        {true, false, web, {"discord://-/channels/123/456", web}, true},
        {false, true, web, {web}, false},
        {true, true, "https://discord.com/invite/abc", {"https://discord.com/invite/abc"}, false},
        {true, true, "https://discord.com/channels/12a/456", {"https://discord.com/channels/12a/456"}, false},
        {true, true, "https://other.example/channels/1/2", {"https://other.example/channels/1/2"}, false},
        {true, true, "javascript:alert(1)", {}, true},
        {true, true, "file:///etc/passwd", {}, true},
        {true, true, "discord://-/channels/1/2", {}, true},
        {false, true, "C:\\Windows\\notepad.exe", {}, true},
    };
    for (const auto& c : cases) {
        FakePlatformScope fake;
        fake->windows = c.windows;
        fake->link_opens = c.opens;
        diag_clear();
        open_discord(c.link);
        EXPECT_EQ(fake->links, c.want) << c.link.toStdString();
        EXPECT_EQ(!diag_text().isEmpty(), c.diag_line) << c.link.toStdString();
    }
}

TEST(ProcessSetup, ChoosesFolderReadsThemeCleansUpAndComputesPalette) {
    QTemporaryDir tmp;
    EnvScope env;
    // This variable comes first in the search for the data folder, so the others need no values
    // here.
    env.set("LOCALAPPDATA", QFile::encodeName(tmp.filePath("local")));
    ExeDirScope exe(tmp.filePath("exe"));
    BaseDirScope keep(base_dir());
    const QString home = tmp.filePath("local/") + QString::fromUtf8(DATA_FOLDER_NAME);
    // The theme file and the old files have to exist before process_setup runs, because it reads
    // the one and tidies up the others.
    touch(home + "/" + QString::fromUtf8("테마.json"), R"({"theme": "sakura"})");
    touch(tmp.filePath("exe/") + QString::fromUtf8(OLD_FAVOURITES_NAME));
    touch(tmp.filePath("exe/icons/a.png"));

    set_base_dir(QString());  // as at the start of a process
    process_setup();
    EXPECT_EQ(base_dir(), home);
    EXPECT_EQ(theme_now(), "sakura");
    EXPECT_EQ(MAIN_BG, "#f8ecf0");
    EXPECT_TRUE(QFileInfo::exists(home + "/" + QString::fromUtf8(OLD_FAVOURITES_NAME)));
    // Polls instead of checking once, so the clean-up may end after process_setup has returned.
    EXPECT_TRUE(test::wait_until([&] { return !QFileInfo::exists(tmp.filePath("exe/icons")); }));

    // Theme and palette outlive this test, so sakura would otherwise colour the tests that follow.
    // The theme is set first because the palette is computed from it.
    theme_set_current("night");
    palette_init();
}
