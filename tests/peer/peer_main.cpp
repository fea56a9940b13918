// The stand-in of the service, run by hand: a verified account with a main character, an online
// count and a few friends, on fixed loopback ports.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <cstdio>

#include "peer.h"
#include "signup_path.h"

using namespace dorzan::peer;

namespace {
QJsonArray friends_list() {
    return {
        QJsonObject{{"nick", "LT바람"}, {"online", true}, {"mob", false}, {"seen", "2026-12-15T08:00:00Z"}},
        QJsonObject{{"nick", "WF달빛"}, {"online", true}, {"mob", true}, {"seen", "2026-12-15T07:30:00Z"}},
        QJsonObject{{"nick", "MD새벽"}, {"online", false}, {"mob", false}, {"seen", "2026-12-14T21:10:00Z"}}};
}

void scenario(Conn& c, const Frame& f) {
    const QString k = f.kind();
    std::printf("peer: %s\n", f.text.toUtf8().constData());
    std::fflush(stdout);
    // A machine without an account key signs up on a connection of its own.
    static const SignupScript signup;
    if (serve_signup(c, f, signup)) return;
    if (k == "hello") {
        c.send({{"ev", "online"}, {"n", 12}, {"chan", QJsonObject{{"전체", 12}, {"류트", 5}}}});
    } else if (k == "friends") {
        c.send({{"ev", "friends"},
                {"friends", friends_list()},
                {"incoming", QJsonArray{}},
                {"outgoing", QJsonArray{}},
                {"blocked", QJsonArray{}}});
        c.send({{"ev", "counts"}, {"requests", 0}, {"notes", 1}});
    } else if (k == "crowns") {
        c.send({{"ev", "crowns"}, {"map", QJsonObject{}}});
    } else if (k == "horn_words") {
        c.send({{"ev", "horn_words"}, {"set", false}, {"words", QJsonArray{}}, {"srv", QJsonArray{}}});
    } else if (k == "horn_hides") {
        c.send({{"ev", "horn_hides"}, {"list", QJsonArray{}}});
    } else if (k == "profile") {
        // The home page's own requests: the user's profile card and the Discord link.
        c.send({{"ev", "profile"},
                {"nick", f.obj.value("nick").toString()},
                {"online", true},
                {"main", "엘나"},
                {"sub", "세바"},
                {"guild", ""},
                {"word", "저녁마다 보스 돕니다"},
                {"times", QJsonArray{"저녁", "새벽"}},
                {"places", QJsonArray{}},
                {"awards", QJsonArray{}},
                {"medal", "none"},
                {"crowns", QJsonArray{}},
                {"clear", QJsonObject{}}});
    } else if (k == "discord_me") {
        c.send({{"ev", "discord"}, {"linked", false}, {"name", ""}, {"ready", true}, {"just", false}});
    }
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const quint16 ws_port = quint16(args.value(1, "47700").toUInt());
    const quint16 rpc_port = quint16(args.value(2, "47701").toUInt());

    Peer service;
    service.hello_reply = QJsonObject{{"ok", true},   {"char", "LT하늘"},      {"nick", "LT하늘"},
                                      {"role", ""},   {"perms", QJsonArray{}}, {"verified", true},
                                      {"online", 12}, {"alts", QJsonArray{}}};
    service.on_frame = scenario;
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
    std::printf("peer: service ws://127.0.0.1:%u, database http://127.0.0.1:%u\n", ws_port, rpc_port);
    std::fflush(stdout);
    return app.exec();
}
