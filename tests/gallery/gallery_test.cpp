// Saves a screenshot of the widget gallery per theme (on a real X server) for a person to look at,
// and checks that each shot shows the theme's own background and the windows over it.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <gtest/gtest.h>

#include "gallery.h"
#include "support/qt_test_util.h"
#include "ui/theme.h"

namespace dorzan {
namespace {

TEST(Gallery, ScreenshotPerTheme) {
    const QString dir = qEnvironmentVariable("DORZAN_GALLERY_DIR", QDir::tempPath() + "/gallery");
    QDir().mkpath(dir);
    for (const ThemeSwatch& sw : theme_swatches()) {
        theme_set_current(sw.key);
        palette_init();
        auto g = gallery::build_gallery();
        test::spin(700);  // fades and the pick list's focus settle
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        const QImage shot = screen->grabWindow(0).toImage();
        ASSERT_FALSE(shot.isNull());
        const QString path = dir + "/gallery-" + sw.key + ".png";
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
        // Inside the gallery, away from every widget, lies the theme's main background.
        const QPoint in_main = g->main->mapToGlobal(QPoint(g->main->width() - 6, g->main->height() - 6));
        EXPECT_EQ(shot.pixelColor(in_main), QColor(MAIN_BG)) << sw.key;
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 7)
            for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 50) << sw.key;
    }
}

}  // namespace
}  // namespace dorzan
