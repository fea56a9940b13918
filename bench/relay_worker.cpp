// The relay's own costs beside the reader core (bench/reader.cpp): the grab's conversion to float
// RGB for the lower part of a 1920 × 1080 window, a hub poll of 50 notes, and one calibrated worker
// pass on a kit frame whose lines were all read before (the steady frame, eye and de-duplication).
#include "chatlink/relay_worker.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include "chat_kit.h"
#include "chatlink/relay_client.h"
#include "chatlink/relay_files.h"
#include "hub/app.h"
#include "hub/shell.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {

void BM_RelayGrabToRgb(benchmark::State& state) {
    const GameRect r = relay_grab_rect({0, 0, 1920, 1080});
    QByteArray bgra(qsizetype(r.width) * r.height * 4, '\x40');
    for (auto _ : state) benchmark::DoNotOptimize(relay_bgra_to_rgb(bgra.constData(), r.width, r.height));
}
BENCHMARK(BM_RelayGrabToRgb)->Unit(benchmark::kMillisecond);

void BM_RelayPoll50(benchmark::State& state) {
    QTemporaryDir data;
    set_base_dir(data.path());
    AppOptions o;
    o.autostart = false;
    o.send_hook = [](const QJsonObject&) { return true; };
    App app(o, [](App&) { return std::make_unique<Shell>(); });
    app.guild = QJsonObject{{"relay", QJsonObject{{"on", true}, {"use", true}, {"share", true}}}};
    app.relay_q = std::make_shared<FrameQueue>();
    QJsonArray lines;
    for (int i = 0; i < 3; ++i)
        lines.append(QJsonObject{
            {"name", "하늘"}, {"text", "오늘 저녁 보스 같이 가요"}, {"sure", true}, {"key", "k"}});
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 50; ++i)
            app.relay_q->put(i % 2 ? QJsonObject{{"kind", "lines"}, {"lines", lines}}
                                   : QJsonObject{{"kind", "img"}, {"tok", i}, {"png", QString(2000, 'A')}});
        state.ResumeTiming();
        relay_poll_turn(app);
    }
}
BENCHMARK(BM_RelayPoll50)->Unit(benchmark::kMicrosecond);

// A calibrated worker on a still chat: every line was read before, so a pass is the tint, the
// line finding, the cache look-ups and the overlap test.
void BM_RelaySteadyPass(benchmark::State& state) {
    QTemporaryDir data;
    set_base_dir(data.path());
    const QString font = QDir(QCoreApplication::applicationDirPath()).filePath("NanumGothicBold.ttf");
    kit::Look look;
    look.font_path = font;
    look.size = 16;
    look.panel = kit::Colour{18, 20, 26};
    look.panel_w = 620;
    std::mt19937 rng(3);
    std::vector<kit::KitLine> shown;
    for (int i = 0; i < 7; ++i) {
        kit::KitLine l = kit::random_line(rng, 20 + i * 3);
        l.colour = {0x1e, 0xc6, 0x36};
        shown.push_back(l);
    }
    const GameRect rect = relay_grab_rect({0, 0, 1920, 1080});
    const kit::KitFrame f = kit::make_frame(look, shown, rect.width, rect.height, 420);
    const QJsonObject style{{"font", "나눔고딕"}, {"color", "#1ec636"}, {"scale", 100}, {"size", 16}};
    RelaySeams s = relay_system_seams();
    double now = 1e6;
    s.wall = [&] { return now; };
    s.sleep = [&](double secs) { now += secs; };
    s.locate = [] { return std::optional<GameRect>(GameRect{0, 0, 1920, 1080}); };
    s.grab = [&](const GameRect&) { return std::optional<cv::Mat>(f.frame); };
    s.find = [&](const QString& n) { return QDir(QCoreApplication::applicationDirPath()).filePath(n); };
    s.take = [] { return std::vector<QJsonObject>{}; };
    s.put = [](const QJsonObject&) {};
    // Calibrate once on the kit's own geometry, then read the frame once so every line is known.
    RelayWorker w({{"set", style}}, s);
    if (!w.start()) {
        state.SkipWithError("no worker");
        return;
    }
    auto* eye = dynamic_cast<GuildEye*>(w.eye());
    QJsonObject cal{{"font", FONT_GOTHIC},    {"size", 16},     {"sy", 0.0},
                    {"x", f.chat_x},          {"hint", "none"}, {"rgb", QJsonArray{0x1e, 0xc6, 0x36}},
                    {"key", relay_key(style)}};
    if (!eye || !eye->load(cal)) {
        state.SkipWithError("calibration refused");
        return;
    }
    w.pass();
    for (auto _ : state) w.pass();
}
BENCHMARK(BM_RelaySteadyPass)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
