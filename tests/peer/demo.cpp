/*
 * Keeps one process-wide table of request answers, hello steps, start steps and web routes, and
 * hands each incoming frame to the answers registered for its kind. File-scope DemoFile objects
 * queue registration functions while statics are initialised; demo_install later runs that queue,
 * which fills the table. demo_attach does this and hooks the peer's frame callback, while
 * demo_start and demo_serve walk lists that stay empty until demo_install has run.
 */
#include "demo.h"

#include <QHash>
#include <QList>
#include <vector>

namespace dorzan::peer {

namespace {
struct Table {
    QHash<QString, QList<DemoAnswer>> answers;
    QList<DemoAnswer> hello;
    QList<std::function<void(Peer&)>> web;
    QList<std::function<void(DemoCtx&)>> start;
};
Table& table() {
    static Table t;
    return t;
}
// Built on first call, because DemoFile constructors in other source files run during static
// initialisation in no fixed order.
std::vector<void (*)()>& files() {
    static std::vector<void (*)()> f;
    return f;
}
}  // namespace

DemoFile::DemoFile(void (*reg)()) {
    files().push_back(reg);
}

void demo_install() {
    static bool done = false;
    if (done) return;
    done = true;
    for (auto* reg : files()) reg();
}

void DemoCtx::broadcast(const QJsonObject& ev) const {
    if (!peer) return;
    for (int i = 0; i < peer->connections(); ++i)
        if (Conn* c = peer->conn(i); c && c->open()) c->send(ev);
}

QJsonObject DemoCtx::hello() const {
    return {{"ok", true},     {"char", nick},     {"nick", main}, {"role", role},
            {"perms", perms}, {"verified", true}, {"online", 12}, {"alts", alts}};
}

void demo_on(const QString& kind, DemoAnswer answer) {
    table().answers[kind].append(std::move(answer));
}

void demo_on_start(std::function<void(DemoCtx&)> step) {
    table().start.append(std::move(step));
}

void demo_start(DemoCtx& ctx) {
    for (const auto& step : table().start) step(ctx);
}

void demo_web(std::function<void(Peer&)> routes) {
    table().web.append(std::move(routes));
}

void demo_serve(Peer& peer) {
    for (const auto& r : table().web) r(peer);
}

void demo_on_hello(DemoAnswer answer) {
    table().hello.append(std::move(answer));
}

bool demo_answer(Conn& c, const Frame& f, DemoCtx& ctx) {
    const QString k = f.kind();
    if (k == "hello") {
        for (const DemoAnswer& a : table().hello) a(c, f, ctx);
        return true;
    }
    auto it = table().answers.constFind(k);
    if (it == table().answers.constEnd()) return false;
    // Works on its own copy of the list, so an answer that registers another one cannot disturb
    // the loop.
    const QList<DemoAnswer> run = *it;
    for (const DemoAnswer& a : run) a(c, f, ctx);
    return true;
}

void demo_attach(Peer& peer, DemoCtx& ctx) {
    ctx.peer = &peer;
    demo_install();
    peer.on_frame = [&ctx](Conn& c, const Frame& f) { demo_answer(c, f, ctx); };
}

void demo_role(DemoCtx& ctx, const QString& spec) {
    ctx.role.clear();
    ctx.perms = {};
    if (spec == "admin") {
        ctx.role = "admin";
    } else if (spec.startsWith("mod:") || spec == "mod") {
        ctx.role = "mod";
        // mid(4) drops "mod:", so "mod:mute, kick" gives the words "mute" and "kick"; plain "mod"
        // leaves the list empty.
        for (const QString& w : spec.mid(4).split(',', Qt::SkipEmptyParts)) ctx.perms.append(w.trimmed());
    }
}

}  // namespace dorzan::peer
