// Renders the start screens to PNG files for looking at them: splash_shots OUT_DIR
#include <QApplication>
#include <QDir>
#include <QPushButton>

#include "app/emblem.h"
#include "app/splash.h"
#include "support/qt_test_util.h"
#include "ui/theme.h"

using namespace dorzan;

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    theme_set_current(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString("night"));
    palette_init();
    QWidget root;
    Emblem em;
    em.make_all();
    auto* s = new Splash(em, &root, [] {});
    s->say("코드 확인 중…");
    test::spin(100);
    s->grab().save(out + "/splash_a.png");
    for (int i = 0; i < 12; ++i) s->tick();
    s->say("도르잔에 접속 중…");
    s->grab().save(out + "/splash_b.png");
    s->fail("도르잔 서버에 접속하지 못했습니다.", [] {});
    test::spin(50);
    s->grab().save(out + "/splash_fail.png");
    s->fail("새 버전이 나왔습니다. v1.7.0 이상으로 올려 주세요.", [] {}, "https://example.invalid/");
    test::spin(50);
    s->grab().save(out + "/splash_fail_link.png");
    s->ask_start([] {});
    test::spin(50);
    s->grab().save(out + "/splash_first_run.png");
    em.badge(110).save(out + "/badge_110.png");
    em.badge(64).save(out + "/badge_64.png");
    em.badge(20).save(out + "/badge_20.png");
    return 0;
}
