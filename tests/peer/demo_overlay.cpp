// The game overlay's demo: the service's focus mode, switched on and off now and then, so that the
// overlay's notice rows and the hub's notices show in the hand-run client.
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

#include "demo.h"

using namespace dorzan::peer;

namespace {

// Focus mode on 100 s after the greeting for 20 s, then again every 5 minutes.
void focus_cycle(Conn& c) {
    QWebSocket* ws = c.socket();
    if (!ws || ws->property("ovl_focus").toBool()) return;
    ws->setProperty("ovl_focus", true);
    QPointer<QWebSocket> wp(ws);
    auto send = [wp](bool on) {
        if (wp)
            wp->sendTextMessage(on ? QStringLiteral(R"({"ev":"ovl_focus","on":true})")
                                   : QStringLiteral(R"({"ev":"ovl_focus","on":false})"));
    };
    auto* t = new QTimer(ws);
    QObject::connect(t, &QTimer::timeout, ws, [t, send] {
        send(true);
        QTimer::singleShot(20000, t, [send] { send(false); });
        t->start(300000);
    });
    t->setSingleShot(true);
    t->start(100000);
}

}  // namespace

DORZAN_DEMO_FILE(overlay) {
    demo_on_hello([](Conn& c, const Frame&, DemoCtx&) { focus_cycle(c); });
}
