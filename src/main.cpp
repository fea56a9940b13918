// Entry steps of the client: worker dispatch, self-test, DPI awareness, single instance, the hub.
#include <QApplication>
#include <cstdlib>

#include "hub/app.h"
#include "hub/selftest.h"
#include "hub/show_error.h"
#include "hub/single_instance.h"
#include "hub/start_trace.h"
#include "hub/workers.h"
#include "ui/image_ops.h"
#include "ui/platform_services.h"

int main(int argc, char** argv) {
    using namespace dorzan;
    // A worker makes no QApplication and never reaches the client's steps.
    if (auto rc = run_worker_if_asked(argc, argv)) return *rc;
    images_on_calling_thread();
    const bool self = qEnvironmentVariable("DORZAN_SELFTEST") == QLatin1String("1");
    // The self-test makes no window and needs no display.
    if (self && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    start_trace_begin(qapp);
    process_setup();
    start_mark("setup");
    if (self) return selftest();
    try {
        enable_dpi_awareness();
        const bool restarted = qEnvironmentVariable("DORZAN_RESTART") == QLatin1String("1");
        qunsetenv("DORZAN_RESTART");  // never inherited by a child process
        OneResult one = one_instance(restarted);
        if (one.woke) return 0;
        QApplication::setQuitOnLastWindowClosed(false);  // the hub ends the run through quit
        App app;
        start_mark("hub");
        app.one_listen(std::move(one.server));
        return app.run();
    } catch (const std::exception& e) {
        show_error(e);
    } catch (...) {
        show_error(QStringLiteral("unknown exception"));
    }
    return 1;
}
