// A stand-in for the game beside the hand-run client (DORZAN_DEMO_GAME=1 bash scripts/run.sh): a
// window titled as the game whose guild chat fills with kit lines, with a boss fight of about
// 125 s to a clear playing above it, for the workers to read. The chat is drawn as 나눔고딕, 100 %,
// size 16 in the colour #1ec636, and types the stand-in's link phrase now and then, so the relay
// links once those four settings are picked in the guild page's relay tab. Its lines stand above
// the overlay's default place: the screen grab sees any window above the game.
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <opencv2/core.hpp>
#include <optional>
#include <random>

#include "../chatlink/chat_kit.h"
#include "../fights/bar_kit.h"
#include "support/game_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString font = QDir(QCoreApplication::applicationDirPath()).filePath("NanumGothicBold.ttf");
    dorzan::test::GameWindow game({1600, 900});
    game.show();
    game.move_client({40, 40});
    std::mt19937 rng(5);
    std::deque<kit::KitLine> lines;
    const kit::Colour chat_colour{0x1e, 0xc6, 0x36};
    const QString phrase = QStringLiteral("도르잔 연동 하늘바다새벽");  // tests/peer/demo_relay.cpp
    int made = 0;
    kit::Look look;
    look.font_path = font;
    look.size = 16;
    look.panel = kit::Colour{18, 20, 26};
    look.panel_w = 520;
    cv::Mat chat;
    auto new_line = [&] {
        // The phrase in the first lines and then every 40 lines (a user typing it again).
        kit::KitLine l = made % 40 == 2 ? kit::link_line(QStringLiteral("하늘"), phrase, chat_colour)
                                        : kit::random_line(rng, 8 + static_cast<int>(rng() % 18));
        l.colour = chat_colour;
        ++made;
        lines.push_back(l);
        if (lines.size() > 7) lines.pop_front();
        std::vector<kit::KitLine> shown(lines.begin(), lines.end());
        kit::make_frame(look, shown, 1600, 900, 24, 320).frame.convertTo(chat, CV_8UC3);
    };
    new_line();
    QElapsedTimer clock;
    clock.start();
    const QString mode = qEnvironmentVariable("DORZAN_DEMO_FIGHT");
    // "wait": the fight begins on "fight" from stdin; "covered": so, with covers late in it.
    const bool waits = mode == QLatin1String("wait") || mode == QLatin1String("covered");
    const bool covered = mode == QLatin1String("covered");
    std::optional<qint64> fight_from;  // the clock's ms when the fight began
    if (!waits) fight_from = 0;
    QSocketNotifier in(STDIN_FILENO, QSocketNotifier::Read);
    in.setEnabled(waits);
    QObject::connect(&in, &QSocketNotifier::activated, &game, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) in.setEnabled(false);
        if (n > 0 && QByteArray(buf, int(n)).contains("fight") && !fight_from) fight_from = clock.elapsed();
    });
    bool told_bar = false, told_near = false, told_zero = false;
    auto stamp = [](bool& told, const char* what, bool now) {
        if (told || !now) return;
        told = true;
        std::printf("game: %s %lld\n", what, static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
    };
    auto paint = [&] {
        // The kit's fight beside the chat: at 1600 × 900 its bar starts right of the chat panel.
        // Before the fight the loop's bar-less end stands in.
        const double t = fight_from ? (clock.elapsed() - *fight_from) / 1000.0 : barkit::KIT_FIGHT_LOOP - 1;
        barkit::Spec spec = barkit::kit_fight_spec(t, 1600, 900);
        if (covered) barkit::cover_late(spec, t);
        cv::Mat f = barkit::render(spec).rgb;
        const cv::Rect panel(0, 0, 548, chat.rows);
        chat(panel).copyTo(f(panel));
        game.show_frame(f);
        if (waits && fight_from && t < barkit::KIT_FIGHT_LOOP) {
            const auto hp = barkit::kit_fight_hp(t);
            stamp(told_bar, "bar", hp.has_value());
            stamp(told_near, "near", hp && *hp < 5.0);
            stamp(told_zero, "zero", hp && *hp <= 0.0);
        }
    };
    QTimer lines_timer, frame_timer;
    QObject::connect(&lines_timer, &QTimer::timeout, &game, new_line);
    QObject::connect(&frame_timer, &QTimer::timeout, &game, paint);
    lines_timer.start(2500);
    frame_timer.start(100);
    paint();
    return app.exec();
}
