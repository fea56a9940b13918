// Item icons against the stand-in: one download per file, slots filled in one draw, size classes,
// what counts as a picture, retries and their bound, and stopping mid-download.
#include "market/icons.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>

#include "demo_icons.h"
#include "hub/app.h"
#include "market/icon_slots.h"
#include "market/item_state.h"
#include "peer.h"
#include "shell/page_routing.h"
#include "support/qt_test_util.h"
#include "ui/platform_services.h"

using namespace dorzan;
using dorzan::peer::Peer;

namespace {

// The fixture gives its tests a temporary base directory, a local Peer serving icons and an App
// pointed at it. The app is built with autostart off and the tests drain its note queue by hand,
// so a finished download changes no label until pump() has handed its note to app->handle().
class IconsTest : public ::testing::Test {
  protected:
    // The order matters: the base directory is set before the App exists, and web listens before
    // web.url() is read for the link.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        set_base_dir(dir.path());
        peer::demo_icon_routes(web);
        ASSERT_TRUE(web.listen());
        AppOptions o;
        o.autostart = false;
        o.link.url = web.url();
        o.send_hook = [](const QJsonObject&) { return true; };
        app = std::make_unique<App>(o);
    }
    // The app is dropped here, while web and dir still exist, so its workers cannot outlive the
    // server they are talking to.
    void TearDown() override { app.reset(); }
    // Runs the hub's note queue as its poll does.
    void pump() {
        while (auto n = app->q.take()) app->handle(*n);
    }
    // Pumps before each look at the condition, because waiting alone would never fill a slot. The
    // result is false when wait_until gives up, so callers wrap it in ASSERT_TRUE.
    bool arrived(const std::function<bool()>& cond) {
        return test::wait_until([&] {
            pump();
            return cond();
        });
    }
    // Waits for the download to end, whichever way it ends; has_raw() or the log then tells
    // success from failure. A file nobody asked for is not busy either, so ask first and call this
    // afterwards.
    bool settled(const QString& file) {
        return test::wait_until([&] {
            pump();
            return !app->item_state().icons->is_busy(file);
        });
    }
    // A log that cannot be opened reads as empty text, so a check for a line fails plainly.
    QString diag_text() {
        QFile f(dir.path() + "/" + QString::fromUtf8(DIAG_FILE_NAME));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Builds the request path in the encoded form under which web counts hits. The slash stays as
    // it is and other reserved or non-ASCII characters are escaped as UTF-8: "소울.png" becomes
    // "/icons/%EC%86%8C%EC%9A%B8.png".
    static QString path(const QString& name) {
        return "/icons/" + QString::fromLatin1(QUrl::toPercentEncoding(name, "/"));
    }
    QTemporaryDir dir;
    Peer web;
    std::unique_ptr<App> app;
};

}  // namespace

TEST_F(IconsTest, TenSlotsOfOneFileAreOneDownloadAndOneDraw) {
    QWidget page;
    QList<QLabel*> labels;
    for (int i = 0; i < 10; ++i)
        labels << icon_slot(*app, new QWidget(&page), "소울.png", 34, "미리보기\n없음");
    EXPECT_EQ(labels[0]->text(), "미리보기\n없음");
    // icon_wait is keyed by file name, so ten labels share one entry, and that entry is what lets
    // one arrival serve them all.
    EXPECT_EQ(app->item_state().icon_wait.value("소울.png").size(), 10);
    // Only the first label is waited for. The loop below then looks at the other nine without
    // pumping again, so filling them over several draws would fail.
    ASSERT_TRUE(arrived([&] { return !labels[0]->pixmap().isNull(); }));
    for (QLabel* l : labels) {
        EXPECT_FALSE(l->pixmap().isNull());
        EXPECT_EQ(l->text(), "");
    }
    EXPECT_EQ(web.hits(path("소울.png")), 1);
    EXPECT_TRUE(app->item_state().icon_wait.isEmpty());
    // A single wanted file is enough to start the full set of HANDS workers.
    EXPECT_EQ(app->item_state().icons->hands_started(), HANDS);
    // In memory now: a new slot shows the picture at once and asks nothing.
    QLabel* again = icon_slot(*app, new QWidget(&page), "소울.png", 34, "힌트");
    // Nothing is pumped between making this slot and looking at it, so the picture must have been
    // set inside icon_slot() itself.
    EXPECT_FALSE(again->pixmap().isNull());
    EXPECT_EQ(web.hits(path("소울.png")), 1);
}

TEST_F(IconsTest, SizeClassesAndScaling) {
    Icons& ic = *app->item_state().icons;
    // The empty name stands among real ones to show that it does not hold up the rest; loading it
    // later gives a null pixmap.
    ic.want({"a.png", "size_20x10.png", "size_200x1.png", ""});
    ASSERT_TRUE(arrived(
        [&] { return ic.has_raw("a.png") && ic.has_raw("size_20x10.png") && ic.has_raw("size_200x1.png"); }));
    const QPixmap first = ic.load("a.png", 34);
    EXPECT_EQ(first.size(), QSize(34, 34));
    // Equal cache keys mean the very same pixmap, not one that merely looks alike, so a request
    // for 38 gets the 34 pixel picture.
    EXPECT_EQ(ic.load("a.png", 38).cacheKey(), first.cacheKey());  // 38 shares the small picture
    EXPECT_EQ(ic.load("a.png", 98).size(), QSize(98, 98));
    // The longer side is scaled to the class and the other follows: 20x10 grows by 34/20 = 1.7 to
    // 34x17. For 200x1 the height would be 0.17, and it is held at 1 so that the picture does not
    // vanish.
    EXPECT_EQ(ic.load("size_20x10.png", 34).size(), QSize(34, 17));
    EXPECT_EQ(ic.load("size_200x1.png", 34).size(), QSize(34, 1));
    EXPECT_TRUE(ic.load("", 34).isNull());
}

TEST_F(IconsTest, JpegOnlyFromAFullAddress) {
    Icons& ic = *app->item_state().icons;
    const QString dye = web.web_base() + "/dye/붉은.jpg";
    // The upper-case scheme shows that a full address is recognised whatever its letter case.
    const QString upper = "HTTP://127.0.0.1:" + QString::number(web.port()) + "/dye/b.jpg";
    ic.want({dye, upper, peer::ICON_JPEG, peer::ICON_JUNK, peer::ICON_MISSING, "httpd.png"});
    // A braced list needs one element type, hence the QString() around the constants beside dye
    // and upper. All six must have settled before the log is read.
    for (const QString f : {dye, upper, QString(peer::ICON_JPEG), QString(peer::ICON_JUNK),
                            QString(peer::ICON_MISSING), QString("httpd.png")})
        ASSERT_TRUE(settled(f)) << f.toStdString();
    EXPECT_TRUE(ic.has_raw(dye));
    EXPECT_TRUE(ic.has_raw(upper));
    EXPECT_FALSE(ic.load(dye, 140).isNull());
    // The same kind of bytes that passed from a full address are refused under a plain icon name.
    EXPECT_FALSE(ic.has_raw(peer::ICON_JPEG));
    EXPECT_FALSE(ic.has_raw(peer::ICON_JUNK));
    EXPECT_FALSE(ic.has_raw(peer::ICON_MISSING));
    EXPECT_TRUE(ic.has_raw("httpd.png"));  // a name, asked on the icon path
    EXPECT_EQ(web.hits(path("httpd.png")), 1);
    const QString log = diag_text();
    // The log quotes the first bytes of a refused body, which tells a JPEG from an HTML page at a
    // glance.
    EXPECT_TRUE(log.contains("아이콘 : photo.jpg · 그림이 아님 (b'\\xff\\xd8\\xff")) << log.toStdString();
    EXPECT_TRUE(log.contains("아이콘 : junk.png · 그림이 아님 (b'<html>no picture')")) << log.toStdString();
    EXPECT_TRUE(log.contains("아이콘 : missing.png · ContentNotFoundError")) << log.toStdString();
}

TEST_F(IconsTest, NamesOutsideTheIconPathAreRefused) {
    // An empty result means refused. Climbing with ".." is caught after a slash and also before a
    // backslash, as the next line shows.
    EXPECT_EQ(icon_address("http://h/icons/", "../update/manifest.json"), "");
    EXPECT_EQ(icon_address("http://h/icons/", "a/..\\b"), "");
    EXPECT_EQ(icon_address("http://h/icons/", "세트 1.png"), "http://h/icons/%EC%84%B8%ED%8A%B8%201.png");
    EXPECT_EQ(icon_address("http://h/icons/", "dir/a~b_c-d.png"), "http://h/icons/dir/a~b_c-d.png");
    // A hub on a local stand-in never reaches off the machine.
    EXPECT_EQ(icon_address("http://h/icons/", "https://example.com/a.jpg", true), "");
    EXPECT_EQ(icon_address("http://h/icons/", "http://127.0.0.1:9/a.jpg", true), "http://127.0.0.1:9/a.jpg");
    EXPECT_EQ(icon_address("http://h/icons/", "https://example.com/a.jpg"), "https://example.com/a.jpg");
    app->item_state().icons->fetch("../update/manifest.json");
    // A refused name leaves a line in the log but never becomes busy, so nobody waits for a
    // download that will not start.
    EXPECT_FALSE(app->item_state().icons->is_busy("../update/manifest.json"));
    EXPECT_TRUE(diag_text().contains("../update/manifest.json"));
    EXPECT_TRUE(web.requests.isEmpty());
}

TEST_F(IconsTest, PrunedSlotsAreSkippedAndFailedFilesAskedAgain) {
    auto* gone = icon_slot(*app, new QWidget(), peer::ICON_MISSING, 34, "x");
    // Deleting the parent widget deletes the label with it, which leaves a dead entry for
    // icon_wait_prune() to clear. The download already under way still runs to its end.
    delete gone->parentWidget();
    icon_wait_prune(*app);
    EXPECT_TRUE(app->item_state().icon_wait.isEmpty());
    ASSERT_TRUE(settled(peer::ICON_MISSING));
    EXPECT_EQ(web.hits(path(peer::ICON_MISSING)), 1);
    // A missing file is not remembered as dead: wanting it again sends a second request.
    app->item_state().icons->want({peer::ICON_MISSING});
    ASSERT_TRUE(settled(peer::ICON_MISSING));
    EXPECT_EQ(web.hits(path(peer::ICON_MISSING)), 2);

    // A slot whose label went before its picture came is dropped by the draw.
    QWidget page;
    auto* kept = icon_slot(*app, new QWidget(&page), "b.png", 34, "x");
    auto* lost = icon_slot(*app, new QWidget(&page), "b.png", 34, "x");
    delete lost;
    ASSERT_TRUE(arrived([&] { return !kept->pixmap().isNull(); }));
    EXPECT_FALSE(app->item_state().icon_wait.contains("b.png"));
}

TEST_F(IconsTest, UndecodableBytesAreFetchedTwiceMoreThenCountAsMissing) {
    QWidget page;
    auto* l = icon_slot(*app, new QWidget(&page), peer::ICON_BROKEN, 34, "힌트");
    // The third hit is counted when the request arrives, before its outcome is known, so the wait
    // also asks for the file to be idle and marked dead.
    ASSERT_TRUE(arrived([&] {
        return web.hits(path(peer::ICON_BROKEN)) == 3 &&
               !app->item_state().icons->is_busy(peer::ICON_BROKEN) &&
               app->item_state().icons->dead(peer::ICON_BROKEN);
    }));
    // Leaves time for a fourth request, which must not come.
    test::spin(300);
    pump();
    EXPECT_EQ(web.hits(path(peer::ICON_BROKEN)), 3);
    EXPECT_EQ(l->text(), "힌트");
    app->item_state().icons->want({peer::ICON_BROKEN});
    EXPECT_TRUE(app->item_state().icons->load(peer::ICON_BROKEN, 34).isNull());
    EXPECT_FALSE(app->item_state().icons->is_busy(peer::ICON_BROKEN));
    EXPECT_TRUE(diag_text().contains("아이콘 : broken.png · 열지 못함"));
}

TEST_F(IconsTest, BytesAreBoundedLeastRecentlyUsedFirst) {
    // This pool is local to the test, so it is gone before TearDown() drops the app whose queue it
    // posts to. No pump is needed here, as has_raw() turns true without the notes being handled.
    IconOptions o;
    o.url = web.web_base() + "/icons/";
    o.q = &app->q;
    const qint64 one = peer::demo_icon_png("c1.png").size();
    // Room for two and a half pictures: with 100 bytes each the cap is 250, so two fit and a
    // third, making 300, pushes one out. This relies on the three demo files being of similar
    // size.
    o.raw_cap = one * 2 + one / 2;
    Icons ic(o);
    for (const QString f : {"c1.png", "c2.png"}) {
        ic.fetch(f);
        ASSERT_TRUE(test::wait_until([&] { return ic.has_raw(f); }));
    }
    EXPECT_FALSE(ic.load("c1.png", 34).isNull());  // c1 is now the most recently used
    ic.fetch("c3.png");
    ASSERT_TRUE(test::wait_until([&] { return ic.has_raw("c3.png"); }));
    EXPECT_TRUE(ic.has_raw("c1.png"));
    EXPECT_FALSE(ic.has_raw("c2.png"));
    EXPECT_LE(ic.raw_bytes(), o.raw_cap);
    ic.want({"c2.png"});  // gone bytes are asked like a file never fetched
    ASSERT_TRUE(test::wait_until([&] { return ic.has_raw("c2.png"); }));
    EXPECT_EQ(web.hits(path("c2.png")), 2);
}

TEST_F(IconsTest, QuitStepAbortsDownloadsAndJoinsEveryWorker) {
    web.delay("/icons/", 60000);
    QStringList files;
    for (int i = 0; i < 9; ++i) files << QString("slow%1.png").arg(i);
    app->item_state().icons->want(files);
    // Waits for at least HANDS requests so that quitting meets downloads in progress. With fewer
    // wanted files than HANDS this could time out.
    ASSERT_TRUE(test::wait_until([&] { return web.requests.size() >= HANDS; }));
    // Every feature's quit step, as quitting runs them (other features have theirs too).
    ASSERT_TRUE(app->hooks.quit.has(QuitStep::features));
    app->hooks.quit.run_at(QuitStep::features, *app);
    EXPECT_EQ(app->item_state().icons->hands_started(), 0);
    app->item_state().icons->want({"later.png"});  // a stopped pool fetches nothing
    EXPECT_EQ(app->item_state().icons->hands_started(), 0);
    // Notes posted before the stop are handled too, and even then no file may be left waiting to
    // be drawn.
    pump();
    EXPECT_TRUE(app->item_state().icon_new.isEmpty());
}

TEST_F(IconsTest, TheHubDropsThePoolFirstWhileDownloadsRun) {
    web.delay("/icons/", 60000);
    app->item_state().icons->want({"d1.png", "d2.png"});
    ASSERT_TRUE(test::wait_until([&] { return web.requests.size() >= 2; }));
    // Without this the zero below could pass just because no worker had started. The count is
    // static, so it can still be read once the pool is gone.
    ASSERT_GT(Icons::hands_running(), 0);
    app.reset();  // sanitizers watch the workers' last steps
    EXPECT_EQ(Icons::hands_running(), 0) << "a worker outlived the hub";
}
