#pragma once
// The hand-run stand-in's demo: each feature answers its own requests from a file of its own
// (demo_<feature>.cpp) that registers itself with DORZAN_DEMO_FILE; peer_main collects them.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>

#include "peer.h"

namespace dorzan::peer {

// The demo account and what every demo file may read or share.
struct DemoCtx {
    Peer* peer = nullptr;
    QString nick = QStringLiteral("LT하늘");  // the current character
    QString main = QStringLiteral("LT하늘");  // the main character
    QString role;                             // "", "mod" or "admin" (DORZAN_PEER_ROLE)
    QJsonArray perms;                         // the moderator's permission words
    QJsonArray alts;                          // the account's alternates
    int adding = 0;                           // the alternate being added; a cancel moves it on
    // The greeting the next `hello` gets, from the fields above.
    QJsonObject hello() const;
    QJsonObject world;  // state demo files share, keyed by feature
    // Sends an event to every open connection (for pushes that other users would cause).
    void broadcast(const QJsonObject& ev) const;
};

// The answer to one request kind.
using DemoAnswer = std::function<void(Conn&, const Frame&, DemoCtx&)>;

// Registers an answer to a request kind; several files may answer one kind (each looks at the
// fields it serves), run in registration order.
void demo_on(const QString& kind, DemoAnswer answer);
// Runs once before the stand-in listens: a file's share of the demo account.
void demo_on_start(std::function<void(DemoCtx&)> step);
// Runs every start step on ctx.
void demo_start(DemoCtx& ctx);
// Runs after the answer to every `hello` (pushes a feature makes on each connection).
void demo_on_hello(DemoAnswer answer);

// Registers web paths a feature serves (pictures); demo_serve puts them on the service.
void demo_web(std::function<void(Peer&)> routes);
void demo_serve(Peer& peer);

// Answers a frame from the registered demo; false when no file answers its kind.
bool demo_answer(Conn& c, const Frame& f, DemoCtx& ctx);
// The demo installed and answering every frame peer gets, from ctx, which must outlive it.
void demo_attach(Peer& peer, DemoCtx& ctx);
// DORZAN_PEER_ROLE: "member" (or unset), "admin", or "mod:" and comma-separated permission words.
void demo_role(DemoCtx& ctx, const QString& spec);
// Calls every demo file's registration once.
void demo_install();

struct DemoFile {
    explicit DemoFile(void (*reg)());
};

}  // namespace dorzan::peer

// In a demo file: DORZAN_DEMO_FILE(friends) { demo_on("friends", ...); }
#define DORZAN_DEMO_FILE(name)                                                \
    static void demo_reg_##name();                                            \
    static const ::dorzan::peer::DemoFile demo_file_##name(&demo_reg_##name); \
    static void demo_reg_##name()
