// A stand-in for the game beside the hand-run client (DORZAN_DEMO_GAME=1 bash scripts/run.sh): a
// window titled as the game whose guild chat fills with kit lines, for the workers to read.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <deque>
#include <random>

#include "../chatlink/chat_kit.h"
#include "support/game_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString font = QDir(QCoreApplication::applicationDirPath()).filePath("NanumGothicBold.ttf");
    dorzan::test::GameWindow game({1280, 720});
    game.show();
    game.move_client({40, 40});
    std::mt19937 rng(5);
    std::deque<kit::KitLine> lines;
    kit::Look look;
    look.font_path = font;
    look.size = 16;
    look.panel = kit::Colour{18, 20, 26};
    look.panel_w = 520;
    auto step = [&] {
        lines.push_back(kit::random_line(rng, 8 + static_cast<int>(rng() % 18)));
        if (lines.size() > 7) lines.pop_front();
        std::vector<kit::KitLine> shown(lines.begin(), lines.end());
        game.show_frame(kit::make_frame(look, shown, 1280, 720, 24).frame);
    };
    step();
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, &game, step);
    t.start(2500);
    return app.exec();
}
