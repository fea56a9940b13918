// The stand-in of the service, run by hand: a verified account with a main character, an online
// count and a few friends, on fixed loopback ports. Each feature's demo answers come from its own
// demo_<feature>.cpp.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

#include "demo.h"
#include "peer.h"
#include "signup_path.h"

using namespace dorzan::peer;

int main(int argc, char** argv) {
    // Pictures are drawn at run time: a window system is not needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const quint16 ws_port = quint16(args.value(1, "47700").toUInt());
    const quint16 rpc_port = quint16(args.value(2, "47701").toUInt());

    Peer service;
    static DemoCtx ctx;
    ctx.peer = &service;
    demo_role(ctx, qEnvironmentVariable("DORZAN_PEER_ROLE", "member"));
    demo_install();
    demo_serve(service);
    demo_start(ctx);
    service.hello_reply = ctx.hello();
    service.on_frame = [](Conn& c, const Frame& f) {
        std::printf("peer: %s\n", f.text.toUtf8().constData());
        std::fflush(stdout);
        // A machine without an account key signs up on a connection of its own.
        static const SignupScript signup;
        if (serve_signup(c, f, signup)) return;
        demo_answer(c, f, ctx);
    };
    service.route("/update/manifest.json",
                  HttpReply{200, "application/json", R"({"version":"v1.0.0","url":"","notes":""})"});
    Peer rpc;
    rpc.route(
        "/rest/v1/rpc/get_app_config",
        HttpReply{200, "application/json", R"([{"app":"dorzan","min_version":"v1.0.0","download_url":""}])"});
    if (!service.listen(ws_port) || !rpc.listen(rpc_port)) {
        std::fprintf(stderr, "peer: cannot listen on 127.0.0.1:%u/%u\n", ws_port, rpc_port);
        return 1;
    }
    // Port 0 lets the system pick: the line names the ports taken.
    std::printf("peer: service ws://127.0.0.1:%u, database http://127.0.0.1:%u\n", service.port(),
                rpc.port());
    std::fflush(stdout);
    return app.exec();
}
