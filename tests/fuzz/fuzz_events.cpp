// Fuzz entry: one server event through the hub's event router, `done` replies on to the result router.
#include <QApplication>
#include <QJsonDocument>
#include <cstdint>

#include "../hub/rec_shell.h"
#include "fuzz_folder.h"
#include "hub/app.h"

using namespace dorzan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* qapp = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    static App* app = [] {
        test::fuzz_data_folder();  // whatever a handler saves goes there
        AppOptions o;
        o.autostart = false;
        auto* a = new App(o, [](App&) { return std::make_unique<test::RecShell>(); });
        return a;
    }();
    (void)qapp;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!doc.isObject()) return 0;
    try {
        app->on_event(doc.object());
        app->done(doc.object());
    } catch (const std::exception&) {
        // A branch that throws reaches the poll's error box; here only crashes count.
    }
    return 0;
}
