// The demo account's Discord link: linking goes through a consent page the stand-in serves itself,
// then the link arrives as `discord` with `just`; unlinking; the guild's Discord actions answer
// `done` as the service would.
#include <QJsonArray>
#include <QTimer>

#include "demo.h"

using namespace dorzan::peer;

namespace {

bool& linked() {
    static bool on = false;
    return on;
}

QJsonObject record(bool just) {
    return {{"ev", "discord"},
            {"linked", linked()},
            {"name", linked() ? "haneul" : ""},
            {"ready", true},
            {"just", just}};
}

}  // namespace

DORZAN_DEMO_FILE(discord) {
    demo_web([](Peer& p) {
        p.route(
            "/discord/consent",
            HttpReply{200, "text/html; charset=utf-8",
                      QStringLiteral(
                          "<html><body><h1>디스코드 허락 (데모)</h1><p>잠시 뒤 연결됩니다.</p></body></html>")
                          .toUtf8()});
    });
    demo_on("discord_link", [](Conn& c, const Frame&, DemoCtx& ctx) {
        const QString base = ctx.peer ? ctx.peer->web_base() : QStringLiteral("http://127.0.0.1");
        c.send({{"ev", "discord_url"}, {"url", base + "/discord/consent"}, {"why", ""}});
        QTimer::singleShot(3000, c.socket(), [&c] {
            if (!c.open()) return;
            linked() = true;
            c.send(record(true));
        });
    });
    demo_on("discord_me", [](Conn& c, const Frame&, DemoCtx&) { c.send(record(false)); });
    demo_on("discord_unlink", [](Conn& c, const Frame&, DemoCtx&) {
        linked() = false;
        c.send(record(false));
    });
    for (const char* kind : {"guild_dc_make", "guild_dc_own_set", "guild_dc_voice_add", "guild_dc_voice_del",
                             "guild_dc_voice_name", "guild_dc_ally", "guild_dc_delete"})
        demo_on(kind, [kind](Conn& c, const Frame&, DemoCtx&) {
            c.send({{"ev", "done"}, {"what", kind}, {"ok", true}});
        });
    demo_on("guild_dc_own_url", [](Conn& c, const Frame&, DemoCtx& ctx) {
        const QString base = ctx.peer ? ctx.peer->web_base() : QStringLiteral("http://127.0.0.1");
        c.send({{"ev", "discord_url"}, {"url", base + "/discord/consent"}, {"why", "own"}});
        QTimer::singleShot(3000, c.socket(), [&c] {
            if (c.open()) c.send({{"ev", "gdc_own_ready"}});
        });
    });
    demo_on("guild_dc_own_list", [](Conn& c, const Frame& f, DemoCtx&) {
        QJsonArray text, voice;
        for (int i = 1; i <= 30; ++i) {
            text.append(
                QJsonObject{{"id", QString::number(9000 + i)}, {"name", QStringLiteral("채널-%1").arg(i)}});
            if (i <= 4)
                voice.append(QJsonObject{{"id", QString::number(9100 + i)},
                                         {"name", QStringLiteral("음성-%1").arg(i)}});
        }
        c.send({{"ev", "gdc_chans"}, {"for", f.obj.value("for")}, {"text", text}, {"voice", voice}});
    });
}
