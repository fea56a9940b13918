// Pictures of the phone card's states for looking at by eye: runs when DORZAN_SHOT_DIR is set.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QVBoxLayout>

#include "shell/app_card.h"
#include "shell/app_link_state.h"
#include "shell/close_ask.h"
#include "support/qt_test_util.h"
#include "ui/theme.h"
#include "ui/widgets.h"

using namespace dorzan;

// Draws four states of the card under one another on a single page and saves one picture for each
// theme. The states are built by hand, without an App, and the only checks are that the pictures
// could be saved.
TEST(Shots, AppCardStates) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "DORZAN_SHOT_DIR not set";
    for (const QString theme : {"night", "light"}) {
        theme_set_current(theme);
        palette_init();
        // A fixed time keeps the pictures alike from run to run: "last" is always two hours ago
        // and the code always has 299 seconds left.
        const double now = 1'800'000'000;
        QImage qr(96, 96, QImage::Format_RGB32);
        qr.fill(Qt::white);
        // Fills the square with a made-up pattern of 8-pixel blocks. Block (0, 0) gives 0 and
        // turns black; block (1, 0) gives 7 % 5 = 2 and stays white.
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x)
                if (((x / 8) * 7 + (y / 8) * 3) % 5 < 2) qr.setPixel(x, y, qRgb(0, 0, 0));
        const QJsonObject rel{{"test_url", "https://example.test/app.apk"}, {"test_ver", "0.3.1"}};
        // code and invite carry the same rel; what sets them apart is the running code in one and
        // the QR picture in the other.
        AppLinkState linked, code, invite, store;
        linked.app_link = QJsonObject{{"linked", true}, {"device", "Galaxy S23"}, {"last", now - 7200}};
        code.app_link = QJsonObject{{"rel", rel}};
        code.app_code = AppCode{"482913", now + 299};
        invite.app_link = QJsonObject{{"rel", rel}};
        invite.app_qr_ph = qr;
        store.app_link =
            QJsonObject{{"rel", QJsonObject{{"store_live", true}, {"store_url", "https://s.test"}}}};
        // Lives for one theme only and takes its layout and cards with it, so no colours carry
        // over into the next picture.
        QWidget page;
        set_bg(&page, MAIN_BG);
        auto* box = new QVBoxLayout(&page);
        box->setContentsMargins(24, 12, 12, 12);
        box->setSpacing(0);
        for (const AppLinkState* s : {&linked, &code, &invite, &store}) {
            QLabel* left = app_card_draw(&page, T("#12151f"), *s, now, {});
            // Null for a card without a countdown. The text is set here from the same 299 seconds
            // that the code was given.
            if (left) left->setText(app_left_text(299));
        }
        box->addStretch(1);
        page.resize(760, 560);
        page.show();
        // Lets layout and painting settle before the page is grabbed.
        test::spin(100);
        ASSERT_TRUE(page.grab().save(QDir(dir).filePath("app_card_" + theme + ".png")));
    }
}

TEST(Shots, CloseQuestion) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "DORZAN_SHOT_DIR not set";
    theme_set_current("night");
    palette_init();
    // Created with new and never deleted here, as the window deletes itself after close(). No
    // answer is pressed, so empty callbacks are enough.
    auto* w = new CloseAskWindow(nullptr, {});
    test::spin(400);
    ASSERT_TRUE(w->grab().save(QDir(dir).filePath("close_ask.png")));
    w->remember_box()->setChecked(true);
    ASSERT_TRUE(w->grab().save(QDir(dir).filePath("close_ask_ticked.png")));
    w->close();
}
