/*
 * Covers the update check's version rules, the HTTP fetch beneath it and the decoding of the QR
 * picture. Fetches go to a stub server on the same event loop, and get() turns the callback into a
 * plain return value by waiting for it.
 */
#include "shell/update.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "http_stub.h"
#include "shell/app_card.h"
#include "support/qt_test_util.h"

using namespace dorzan;

TEST(Update, NewerComparesVersionsAsNumberTriples) {
    struct Case {
        const char* found;
        const char* current;
        bool newer;
    };
    // The parts are compared as numbers from left to right. A missing part counts as 0, so "1.7"
    // is 1.7.0, and other characters in a part are passed over: "x6" counts as 6 and "5b" as 5. A
    // part with no digits is 0, so "v1.x.9" is older than v1.6.5.
    const Case cases[] = {
        {"v1.6.5", "v1.6.5", false}, {"v1.6.4", "v1.6.5", false}, {"v1.6.10", "v1.6.5", true},
        {"1.7", "v1.6.5", true},     {"v2.0.0", "v1.9.9", true},  {"v1.6.5b", "v1.6.5", false},
        {"v1.6.x6", "v1.6.5", true}, {"v1.x.9", "v1.6.5", false}, {"", "v1.6.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.found);
        EXPECT_EQ(upd_newer(c.found, c.current), c.newer);
    }
}

TEST(Update, VersionOfManifest) {
    QString v, err;
    EXPECT_TRUE(upd_version_of(R"({"version": "v1.7.0", "notes": "x"})", &v, &err));
    EXPECT_EQ(v, "v1.7.0");
    // An object without a version is not an error. It succeeds with an empty text, which also
    // replaces the v1.7.0 left in v by the call before.
    EXPECT_TRUE(upd_version_of(R"({"url": "x"})", &v, &err));
    EXPECT_EQ(v, "");
    EXPECT_FALSE(upd_version_of(R"(["v9.9.9"])", &v, &err));
    EXPECT_FALSE(upd_version_of("<html>", &v, &err));
    EXPECT_FALSE(err.isEmpty());
}

namespace {
struct Got {
    bool done = false;
    QByteArray body;
    QString error;
};
Got get(const QString& url, int timeout_ms = 3000, qint64 max = 1000) {
    QObject ctx;
    Got g;
    http_get(&ctx, QUrl(url), timeout_ms, max, [&](const QByteArray& b, const QString& e) {
        g = {true, b, e};
    });
    // Waits longer than the default timeout of 3 seconds, so a slow server is reported by http_get
    // itself and not by this wait giving up.
    test::wait_until([&] { return g.done; }, 8000);
    return g;
}
}  // namespace

TEST(HttpGet, BodiesErrorsLimitsAndSchemes) {
    test::HttpStub http;
    http.set("/ok", {200, "hello"});
    http.set("/big", {200, QByteArray(1001, 'x')});
    // The limit is inclusive: 1000 bytes pass with max at 1000, and 1001 give an error.
    http.set("/edge", {200, QByteArray(1000, 'x')});
    http.set("/gone", {500, "oops"});
    http.set("/slow", {200, "", true});

    Got g = get(http.base() + "/ok");
    EXPECT_EQ(g.body, "hello");
    EXPECT_TRUE(g.error.isEmpty());
    EXPECT_EQ(get(http.base() + "/edge").body.size(), 1000);
    EXPECT_FALSE(get(http.base() + "/big").error.isEmpty());
    EXPECT_FALSE(get(http.base() + "/gone").error.isEmpty());
    EXPECT_FALSE(get(http.base() + "/slow", 300).error.isEmpty());
    // Only web addresses are fetched: never a local file.
    EXPECT_FALSE(get("file:///etc/hostname").error.isEmpty());
    EXPECT_FALSE(get("").error.isEmpty());
}

TEST(HttpGet, NothingRunsWhenTheContextIsGone) {
    test::HttpStub http;
    http.set("/ok", {200, "hello"});
    bool called = false;
    {
        // The context dies before the event loop has run, so the reply can only arrive during the
        // spin below. By then the callback must have been dropped.
        QObject ctx;
        http_get(&ctx, QUrl(http.base() + "/ok"), 3000, 1000,
                 [&](const QByteArray&, const QString&) { called = true; });
    }
    test::spin(200);
    EXPECT_FALSE(called);
}

TEST(AppQr, DecodesOnlyPictures) {
    QImage src(21, 21, QImage::Format_RGB32);
    src.fill(Qt::white);
    src.setPixel(0, 0, qRgb(0, 0, 0));
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    src.save(&b, "PNG");

    QString err;
    const QImage qr = app_qr_picture(png, &err);
    ASSERT_FALSE(qr.isNull());
    EXPECT_EQ(qr.size(), QSize(96, 96));
    EXPECT_FALSE(qr.hasAlphaChannel());
    // Nearest-neighbour: the black module stays pure black, its neighbour pure white.
    EXPECT_EQ(qr.pixel(0, 0), qRgb(0, 0, 0));
    // 21 modules are stretched over 96 pixels, about 4.6 each. Pixel 6 falls at 6 * 21 / 96 = 1.3,
    // inside the second module, and smooth scaling could have left grey there.
    EXPECT_EQ(qr.pixel(6, 0), qRgb(255, 255, 255));

    EXPECT_TRUE(app_qr_picture("not a picture", &err).isNull());
    EXPECT_FALSE(err.isEmpty());
    // Half a PNG still has a valid header, yet it must give a null image and not a partly filled
    // picture.
    EXPECT_TRUE(app_qr_picture(png.left(png.size() / 2), &err).isNull());
}
