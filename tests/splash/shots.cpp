// Renders the start screens to PNG files for looking at them: splash_shots OUT_DIR
#include <QApplication>
#include <QDir>
#include <QPushButton>

#include "shell/emblem.h"
#include "shell/signup_host.h"
#include "shell/signup_view.h"
#include "shell/signup_word.h"
#include "shell/splash.h"
#include "shell/verify_view.h"
#include "support/qt_test_util.h"
#include "ui/theme.h"

using namespace dorzan;

namespace {
// Answers the views' questions with fixed values and swallows their commands, so a screen can be
// driven by direct calls without a hub behind it.
struct ShotHost : SignupHost {
    QWidget* r;
    Emblem& em;
    ShotHost(QWidget* r, Emblem& em) : r(r), em(em) {}
    QWidget* root() override { return r; }
    QImage badge(int size) override { return em.badge(size); }
    QString device_id() override { return "fp"; }
    QString main_nick() override { return "LT하늘바람"; }
    bool send(const QJsonObject&) override { return true; }
    void signup_back() override {}
    void signup_done(const QJsonObject&) override {}
    void close_program() override {}
    void error(const QString&) override {}
    // A clock that stands still: code measuring time by it sees none pass, so a word with 245
    // seconds left stays at 4 : 05 while the event loop spins.
    qint64 now() override { return 1000; }
    // Whatever the link reports is dropped. The screens change through the direct got() and fail()
    // calls in main instead.
    SignupLink::Out signup_out() override {
        return [](const QJsonObject&, quint64) {};
    }
    SignupLinkOptions signup_options() override {
        SignupLinkOptions o;
        // go() with an accepted name may start a real link, so the address points at this machine
        // and not at a live server.
        o.url = QUrl("ws://127.0.0.1:9");
        return o;
    }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    // The theme is set before the palette is built and before a widget exists. A second argument
    // picks another theme than "night".
    theme_set_current(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString("night"));
    palette_init();
    QWidget root;
    Emblem em;
    // tick() stays on its frame while the next one is not ready, so the frames are made up front
    // and the twelve ticks below really advance the picture.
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
    s->fail(
        "새 버전이 나왔습니다. v1.7.0 이상으로 올려 주세요.", [] {}, "https://example.invalid/");
    test::spin(50);
    s->grab().save(out + "/splash_fail_link.png");
    s->ask_start([] {});
    test::spin(50);
    s->grab().save(out + "/splash_first_run.png");
    ShotHost host(&root, em);
    {
        auto* v = new SignupView(host, &root);
        show_screen_root(&root);
        v->pick("만돌린");
        v->name_field()->setText("하늘바람");
        test::spin(100);
        root.grab().save(out + "/signup_one.png");
        // The hyphen breaks the name rule, so go() stays on step one and the picture shows the
        // refusal note.
        v->name_field()->setText("하늘-바람");
        v->go();
        test::spin(50);
        root.grab().save(out + "/signup_one_bad.png");
        v->name_field()->setText("하늘바람");
        v->go();
        // Feeds the view by hand the event that a server would send once it has a word to shout.
        v->got({{"ev", "verify"}, {"word", "도르잔-4821"}, {"left", 245}});
        test::spin(100);
        root.grab().save(out + "/signup_two.png");
        v->close();
    }
    {
        auto* v = new VerifyView(host, &root);
        v->show_word("도르잔-1937", 65);
        v->fail("other_name", "LT다른캐");
        test::spin(100);
        root.grab().save(out + "/verify.png");
        v->close();
    }
    em.badge(110).save(out + "/badge_110.png");
    em.badge(64).save(out + "/badge_64.png");
    em.badge(20).save(out + "/badge_20.png");
    return 0;
}
