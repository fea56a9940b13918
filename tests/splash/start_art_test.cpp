// The client's own shell through a verified start: the splash animates, the greeting opens the
// main window, and from then on the emblem holds no splash art and no thread of its own.
#include <gtest/gtest.h>

#include "hub/account_key.h"
#include "hub/app.h"
#include "peer.h"
#include "shell/emblem.h"
#include "shell/page_routing.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/theme.h"

using namespace dorzan;
using namespace dorzan::peer;

TEST(StartArt, MainWindowUpReleasesTheSplashArt) {
    theme_set_current("night");
    palette_init();
    set_anim_instant(true);
    Peer peer;
    ASSERT_TRUE(peer.listen());
    peer.hello_reply = QJsonObject{
        {"ok", true}, {"char", "LT하늘바람"}, {"nick", "LT하늘바람"}, {"verified", true}, {"online", 3}};
    ASSERT_TRUE(write_account_key("key", "fp"));
    AppOptions o;
    o.link.url = peer.url();
    o.link.version = "v1.6.5";
    o.link.timing.step = 10;
    o.version = "v1.6.5";
    o.read_config = [] { return QJsonObject(); };
    o.poll_gap = 5;
    o.begin_delay = 5;
    {
        App app(o);
        Emblem& em = the_emblem();
        EXPECT_NE(em.slot(0), nullptr) << "the splash shows its first frame";
        EXPECT_TRUE(test::wait_until([&] { return em.ready_count() >= 2 || main_view(app); }, 20000));
        EXPECT_GE(em.ready_count(), 2) << "the splash animated while it waited";
        ASSERT_TRUE(test::wait_until([&] { return main_view(app) != nullptr; }, 20000));
        ASSERT_TRUE(test::wait_until([&] { return em.art_released() && em.live_threads() == 0; }, 20000));
        for (int k = 0; k < Emblem::STEPS; ++k) EXPECT_EQ(em.slot(k), nullptr) << k;
        EXPECT_FALSE(em.badge(110).isNull()) << "later badges are still drawn";
        test::spin(200);
    }
    remove_account_key();
    set_anim_instant(false);
}
