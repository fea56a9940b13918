// Ranking claims offscreen: the main thread's share of pressing "보내기" with three 2560 x 1440
// pictures, turning one fetched thumbnail into a toolkit picture, and the three thumbnails of the
// verification page arriving from a loopback web server after the page is built.
#include "fights/claims.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include "bench_hub.h"
#include "fights/fight_state.h"
#include "fights/fight_worker.h"
#include "fights/rank_state.h"
#include "fights/recorder.h"
#include "fights/submit.h"
#include "hub/app.h"
#include "hub/link.h"
#include "peer.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/btn.h"

using namespace dorzan;
using dorzan::bench::settle;

namespace {

// A busy picture, so the encoder has real work.
QImage screen(int w, int h, int seed) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    // The seed shifts the gradient's colours so the pictures differ. Seeds up to 7 keep each
    // channel within 255; 0 to 2 are used here.
    g.setColorAt(0, QColor(20 + seed * 30, 40, 80));
    g.setColorAt(1, QColor(200, 120, 40 + seed * 20));
    p.fillRect(img.rect(), g);
    // Large multipliers with a remainder scatter the rectangles without a random source. At 2560 x
    // 1440, i = 1 lands at x 239, y 1049, so a picture is the same on each run.
    for (int i = 0; i < 400; ++i)
        p.fillRect(QRect((i * 7919) % w, (i * 104729) % h, 40 + i % 90, 20 + i % 50),
                   QColor((i * 37) % 256, (i * 91) % 256, (i * 53) % 256));
    return img;
}

QByteArray jpeg_of(const QImage& img) {
    QByteArray out;
    // The buffer writes straight into `out`, which therefore holds the finished file when save
    // returns.
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 90);
    return out;
}

// The longest single stretch the main loop spent in one pass until done() holds.
double longest_pass_ms(const std::function<bool()>& done) {
    double longest = 0;
    QElapsedTimer t;
    while (!done()) {
        t.start();
        // The 5 ms limit is checked between events, so one slow handler can still overrun it, and
        // that overrun is what this function looks for.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, t.nsecsElapsed() / 1e6);
        // Outside the timed stretch: it gives worker threads room to finish without this loop
        // spinning. If done() holds from the start, the result is 0.
        QThread::usleep(200);
    }
    return longest;
}

void BM_submit_press_3x1440p(benchmark::State& state) {
    // Declared before the hub, so the folder outlives it, and set as the base folder before the
    // hub is made.
    QTemporaryDir data;
    set_base_dir(data.path());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());  // the recorder's picture folder too
    set_anim_instant(true);
    AppOptions o;
    o.autostart = false;
    // The link turns the request into its text on the main thread: that counts too.
    o.send_hook = [](const QJsonObject& r) { return !json_text(r).isEmpty(); };
    App app(o, [](App& a) { return std::make_unique<MainShell>(a); });
    app.me.nick = app.me.main = "LT하늘";
    open_main(app);
    const QString dir = QDir(fight_folder()).filePath("확인");
    QDir().mkpath(dir);
    QJsonObject shots;
    // Real picture files are written under the three kinds the record refers to, so the press has
    // full-size files to work on.
    for (int k = 0; k < 3; ++k) {
        const char* kind = k == 0 ? "start" : k == 1 ? "near" : "end";
        const QString p = QDir(dir).filePath(QString("%1.png").arg(kind));
        screen(2560, 1440, k).save(p, "PNG");
        shots[kind] = p;
    }
    fight_note(app, {{"kind", "clear"}, {"boss", "탈라 가흐"}, {"secs", 245.25}, {"shots", shots}});
    // Must follow fight_note: the local number read here is the one that call left behind. The
    // answer ties it to id 7, the id of the run submitted below.
    app.on_event({{"ev", "fight_logged"}, {"local", app.fight_state().fight_seq}, {"id", 7}});
    const QJsonObject run{{"id", 7}, {"boss", "탈라 가흐"}, {"secs", 245.25}, {"at", 1765000000}};
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* w = new RankSubmitWindow(app, run);
        // Becomes null if the window deletes itself, so the wait below can test it and the later
        // delete is harmless either way.
        QPointer<RankSubmitWindow> wp(w);
        // Work left by building the window is finished before the clock starts.
        settle();
        QElapsedTimer t;
        t.start();
        w->send();  // the press
        const double press = t.nsecsElapsed() / 1e6;
        const double loop = longest_pass_ms([&] { return !wp || !wp->isVisible(); });
        // The longest single block, not the sum: a press of 12 ms followed by a longest pass of 20
        // ms counts as 20.
        const double blocked = std::max(press, loop);
        worst = std::max(worst, blocked);
        // Manual time is given in seconds, hence the division.
        state.SetIterationTime(blocked / 1000.0);
        delete wp.data();
        settle();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_submit_press_3x1440p)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
// Held to the worst of the five rounds, so one long freeze cannot hide in an average.
DORZAN_GOAL("claims.submit_press_blocks_worst", "BM_submit_press_3x1440p", 50, "ms", "worst_ms");

// What the main loop does with one decoded thumbnail.
void BM_thumb_to_toolkit_picture(benchmark::State& state) {
    QString why;
    // Decoded once before the loop, so only the conversion and the label's update are timed.
    const QImage img = thumb_decode(jpeg_of(screen(2560, 1440, 1)), &why);
    QLabel label;
    for (auto _ : state) {
        const QPixmap pm = QPixmap::fromImage(img);
        label.setText({});
        label.setPixmap(pm);
        label.setFixedSize(pm.size());
        benchmark::DoNotOptimize(pm.cacheKey());
    }
}
BENCHMARK(BM_thumb_to_toolkit_picture)->Unit(benchmark::kMicrosecond);
DORZAN_GOAL("claims.thumb_to_picture", "BM_thumb_to_toolkit_picture", 2, "ms", "cpu");

// Off the main thread: one fetched 2560 x 1440 JPEG decoded and fitted within 250 x 141.
void BM_thumb_decode_1440p(benchmark::State& state) {
    // Encoding happens once, outside the loop, so the timing covers decoding and fitting alone.
    const QByteArray bytes = jpeg_of(screen(2560, 1440, 2));
    for (auto _ : state) {
        QString why;
        benchmark::DoNotOptimize(thumb_decode(bytes, &why));
    }
}
BENCHMARK(BM_thumb_decode_1440p)->Unit(benchmark::kMillisecond);

void BM_page_thumbs_arrive(benchmark::State& state) {
    // Declared before the hub, so the server is still there until the hub that fetches from it is
    // gone.
    peer::Peer web;
    web.listen();
    // The paths c0.jpg to c2.jpg match the names in the claim's "shots" below; the two have to
    // change together.
    for (int k = 0; k < 3; ++k)
        web.route(QString("/guild_shots/c%1.jpg").arg(k),
                  peer::HttpReply{200, "image/jpeg", jpeg_of(screen(2560, 1440, k))});
    set_anim_instant(true);
    AppOptions o;
    o.autostart = false;
    // Points the hub at the loopback server, so the page's pictures come from there.
    o.link.url = web.url();
    o.send_hook = [](const QJsonObject&) { return true; };
    App app(o, [](App& a) { return std::make_unique<MainShell>(a); });
    app.me.nick = app.me.main = "LT하늘";
    app.me.role = "admin";
    open_main(app);
    MainView* mv = main_view(app);
    // The list is placed in the state directly because the send hook swallows requests and no
    // answer would arrive.
    app.rank_state().rank_wait_data = QJsonObject{
        {"list", QJsonArray{QJsonObject{
                     {"id", 1},
                     {"nick", "LT바람"},
                     {"boss", "탈라 가흐"},
                     {"secs", 245.25},
                     {"at", 1765000000},
                     {"shots", QJsonObject{{"start", "c0.jpg"}, {"near", "c1.jpg"}, {"end", "c2.jpg"}}},
                     {"mates", QJsonArray{"LT바람"}}}}}};
    // Looks the labels up in the current page each time, since showing the page again can replace
    // them. It holds only when all three exist and have a picture.
    auto filled = [&] {
        for (const char* k : {"start", "near", "end"}) {
            auto* l = mv->page()->findChild<QLabel*>(QStringLiteral("shot_") + k);
            if (!l || l->pixmap().isNull()) return false;
        }
        return true;
    };
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        app.show_page("rank_wait", true);
        const double loop = longest_pass_ms(filled);
        // Runs from before the page is built until the last picture shows. The longest single pass
        // is kept apart as a counter, so a slow fetch and a blocked main loop can be told apart.
        const double ms = t.nsecsElapsed() / 1e6;
        worst = std::max(worst, loop);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["longest_pass_ms"] = worst;
    // Leftover deletes and events run while the hub and the server both still exist.
    settle();
}
BENCHMARK(BM_page_thumbs_arrive)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("claims.thumbs_shown_after_page", "BM_page_thumbs_arrive", 1000, "ms", "wall");

}  // namespace

// Nothing needs dropping at the end, since the benchmarks here that use a hub own it locally.
DORZAN_BENCH_MAIN();
