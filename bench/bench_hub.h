#pragma once
// What the page benchmarks share: an offscreen hub signed in with the main window open, the
// settling step between timed rounds, and the program's main.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>

#include "hub/app.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "target.h"
#include "ui/anim.h"
#include "ui/image_ops.h"
#include "ui/platform_services.h"
#include "ui/theme.h"

namespace dorzan::bench {

struct HubSetup {
    QString version;
    bool verified = false;
    QUrl url;                          // the service's address, for pictures fetched from it
    std::function<void(App&)> before;  // state set before the main window opens
};

// Requests go nowhere; `LT하늘` is signed in.
inline std::unique_ptr<App> main_hub(const HubSetup& s = {}) {
    set_anim_instant(true);
    AppOptions o;
    o.autostart = false;
    if (!s.version.isEmpty()) o.version = s.version;
    if (!s.url.isEmpty()) o.link.url = s.url;
    o.send_hook = [](const QJsonObject&) { return true; };
    auto app = std::make_unique<App>(o, [](App& a) { return std::make_unique<MainShell>(a); });
    app->me.nick = app->me.main = "LT하늘";
    app->me.verified = s.verified;
    if (s.before) s.before(*app);
    open_main(*app);
    return app;
}

// A main hub whose files live in a folder of its own, removed after.
struct DataHub {
    QTemporaryDir data;
    std::unique_ptr<App> app;
    explicit DataHub(const HubSetup& s = {}) {
        set_base_dir(data.path());
        app = main_hub(s);
    }
};

// The members of the signed-in master's guild: `LT하늘` first, two vices, every fourth one online.
inline QJsonArray guild_mates(int members) {
    QJsonArray mates;
    for (int i = 0; i < members; ++i)
        mates.append(
            QJsonObject{{"nick", i == 0 ? QStringLiteral("LT하늘") : QStringLiteral("LT길드원%1").arg(i)},
                        {"rank", i == 0  ? "master"
                                 : i < 3 ? "vice"
                                         : "mate"},
                        {"on", i % 4 == 0},
                        {"joined", "2026-03-01T10:00:00Z"}});
    return mates;
}

// Deferred deletes and posted events, so one round's leftovers do not land in the next.
inline void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// `done` drops what the benchmarks kept between runs while the application still exists.
inline int run(int argc, char** argv, const std::function<void()>& done = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    images_on_calling_thread();  // as the client runs its picture work
    benchmark::Initialize(&argc, argv);
    TargetReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    if (done) done();
    benchmark::Shutdown();
    return 0;
}

// A night-themed program around `app`, a signed-in hub whose main window is open (1100x760), for
// the benchmarks' life; `ready` runs before them.
inline int run_shown(int argc, char** argv, std::unique_ptr<App>& app,
                     const std::function<void()>& ready = {}) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qa(argc, argv);
    images_on_calling_thread();
    theme_set_current("night");
    palette_init();
    app = main_hub({{}, true});
    main_view(*app)->resize(1100, 760);
    main_view(*app)->show();
    if (ready) ready();
    QApplication::processEvents();
    run_benchmarks(&argc, argv);
    app.reset();
    return 0;
}

}  // namespace dorzan::bench

#define DORZAN_BENCH_MAIN()                    \
    int main(int argc, char** argv) {          \
        return dorzan::bench::run(argc, argv); \
    }
// The same, dropping `kept` (a std::unique_ptr) before the application goes.
#define DORZAN_BENCH_MAIN_KEEPING(kept)                                \
    int main(int argc, char** argv) {                                  \
        return dorzan::bench::run(argc, argv, [] { (kept).reset(); }); \
    }
