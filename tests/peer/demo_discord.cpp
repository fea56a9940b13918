// The demo account's Discord link: linking goes through a consent page the stand-in serves itself,
// then the link arrives as `discord` with `just`; unlinking. The demo guild's Discord block (a
// channel on the service's server with two voice rooms at first) changes with each guild Discord
// action, answered with `done` and a fresh guild record.
#include "demo_discord.h"

#include <QJsonArray>
#include <QTimer>
#include <optional>

#include "demo.h"

using namespace dorzan::peer;

namespace {

// A single flag for the whole process, so all connections see the same link state. It starts
// unlinked.
bool& linked() {
    static bool on = false;
    return on;
}

// `just` marks the record sent when a link has just completed; plain queries and unlinking pass
// false. The name is empty while unlinked.
QJsonObject discord_record(bool just) {
    return {{"ev", "discord"},
            {"linked", linked()},
            {"name", linked() ? "haneul" : ""},
            {"ready", true},
            {"just", just}};
}

QJsonObject room(const QString& id, const QString& name, const QJsonArray& in = {}) {
    return {{"id", id}, {"name", name}, {"in", in}};
}

// With `first` this is the starting state: two rooms, one of them occupied, and 37 for today.
// Without it, it is the result of guild_dc_make: one empty room and 0.
QJsonObject dz_block(bool first) {
    QJsonArray voices{room("1301", "길드 음성", first ? QJsonArray{"LT바람", "LT구름"} : QJsonArray{})};
    if (first) voices.append(room("1302", "레이드"));
    return {{"ready", true},   {"mode", "dz"},     {"text", "류트상회-채팅"}, {"text_id", "1203"},
            {"guild", "1100"}, {"voices", voices}, {"ally_on", true},         {"today", first ? 37 : 0},
            {"linked", 5}};
}

// The guild's own server's channels, as its bot sees them.
QJsonArray own_channels(bool voice) {
    QJsonArray out;
    // Yields text ids 9001 to 9030 or voice ids 9101 to 9104. The list is the same on each call,
    // so an id the client picked from an earlier answer can be looked up again.
    for (int i = 1; i <= (voice ? 4 : 30); ++i)
        out.append(
            QJsonObject{{"id", QString::number((voice ? 9100 : 9000) + i)},
                        {"name", (voice ? QStringLiteral("음성-%1") : QStringLiteral("채널-%1")).arg(i)}});
    return out;
}

// An id may arrive as a number or a string. Both become text, so 9001 and "9001" match; going
// through qint64 keeps the number in plain digits.
QString id_of(const QJsonValue& v) {
    return v.isDouble() ? QString::number(qint64(v.toDouble())) : v.toString();
}

// An empty result means that no row has this id, which callers use as their refusal test.
QString name_in(const QJsonArray& rows, const QString& id) {
    for (const QJsonValue& v : rows)
        if (id_of(v["id"]) == id) return v["name"].toString();
    return {};
}

// Replaces the whole block, so callers that change one field must start from the current block.
void set_block(DemoCtx& ctx, const QJsonObject& b) {
    ctx.world["guild_dc"] = b;
}

// The guild record with its new Discord block, as the guild demo answers `guild`.
void fresh_guild(Conn& c, DemoCtx& ctx) {
    // Builds the frame a client would send and passes it through the normal dispatch, so the
    // record is made in one place only.
    Frame f;
    f.obj = QJsonObject{{"do", "guild"}};
    demo_answer(c, f, ctx);
}

void discord_done(Conn& c, const QString& what, bool ok = true, const QString& why = {}) {
    QJsonObject r{{"ev", "done"}, {"what", what}, {"ok", ok}};
    if (!why.isEmpty()) r["why"] = why;
    c.send(r);
}

// Keeps the new block, answers `done` and sends the guild record that carries it.
void changed(Conn& c, DemoCtx& ctx, const QString& what, const QJsonObject& block) {
    // Must come first: the guild record sent last is built from the stored block and would
    // otherwise show the old state.
    set_block(ctx, block);
    discord_done(c, what);
    fresh_guild(c, ctx);
}

// The block with the room `id` renamed, or left out when there is no new name.
QJsonObject with_room(QJsonObject b, const QString& id, const std::optional<QString>& name) {
    QJsonArray voices;
    // Rooms are copied one by one into a new array. An unknown id leaves them all as they were.
    // Only a missing name drops a room; an empty string still counts as a rename.
    for (const QJsonValue& v : b["voices"].toArray()) {
        QJsonObject r = v.toObject();
        if (id_of(r.value("id")) == id) {
            if (!name) continue;
            r["name"] = *name;
        }
        voices.append(r);
    }
    b["voices"] = voices;
    return b;
}

}  // namespace

namespace dorzan::peer {

// The starting block is used only until something is stored. An empty stored object counts as
// stored, so a deleted block stays deleted.
QJsonObject demo_guild_discord(const DemoCtx& ctx) {
    QJsonObject b = ctx.world.contains("guild_dc") ? ctx.world["guild_dc"].toObject() : dz_block(true);
    // Set on every read, because a block that a handler read here and stored again carries the
    // value from that time.
    b["me_linked"] = linked();
    return b;
}

}  // namespace dorzan::peer

DORZAN_DEMO_FILE(discord) {
    // The page only displays text; the link itself is completed by the timers below, whether or
    // not the page was opened.
    demo_web([](Peer& p) {
        p.route(
            "/discord/consent",
            HttpReply{200, "text/html; charset=utf-8",
                      QStringLiteral(
                          "<html><body><h1>디스코드 허락 (데모)</h1><p>잠시 뒤 연결됩니다.</p></body></html>")
                          .toUtf8()});
    });
    // An empty `why` marks the account's own link; guild_dc_own_url sends the same event with
    // "own".
    demo_on("discord_link", [](Conn& c, const Frame&, DemoCtx& ctx) {
        const QString base = ctx.peer ? ctx.peer->web_base() : QStringLiteral("http://127.0.0.1");
        c.send({{"ev", "discord_url"}, {"url", base + "/discord/consent"}, {"why", ""}});
        QTimer::singleShot(3000, c.socket(), [&c, &ctx] {
            // The connection may have closed during the 3 s. Returning here leaves the account
            // unlinked.
            if (!c.open()) return;
            // Set before the two sends, since both the Discord record and the guild record read
            // it.
            linked() = true;
            c.send(discord_record(true));
            fresh_guild(c, ctx);
        });
    });
    demo_on("discord_me", [](Conn& c, const Frame&, DemoCtx&) { c.send(discord_record(false)); });
    demo_on("discord_unlink", [](Conn& c, const Frame&, DemoCtx&) {
        linked() = false;
        c.send(discord_record(false));
    });
    // Replaces whatever block was there, including one on the guild's own server.
    demo_on("guild_dc_make",
            [](Conn& c, const Frame&, DemoCtx& ctx) { changed(c, ctx, "guild_dc_make", dz_block(false)); });
    demo_on("guild_dc_own_url", [](Conn& c, const Frame&, DemoCtx& ctx) {
        const QString base = ctx.peer ? ctx.peer->web_base() : QStringLiteral("http://127.0.0.1");
        c.send({{"ev", "discord_url"}, {"url", base + "/discord/consent"}, {"why", "own"}});
        QTimer::singleShot(3000, c.socket(), [&c, &ctx] {
            if (!c.open()) return;
            // This block has no text channel yet; guild_dc_own_set adds it. The rooms start empty.
            set_block(ctx, {{"ready", true},
                            {"mode", "own"},
                            {"own", "류트 길드"},
                            {"guild", "2200"},
                            {"voices", QJsonArray{}},
                            {"ally_on", true},
                            {"today", 0}});
            fresh_guild(c, ctx);
            // Sent after the guild record, so the client already has the new block when it is told
            // that the server is ready.
            c.send({{"ev", "gdc_own_ready"}});
        });
    });
    // `for` is echoed unchanged so that the client can tell which request the channels answer.
    demo_on("guild_dc_own_list", [](Conn& c, const Frame& f, DemoCtx&) {
        c.send({{"ev", "gdc_chans"},
                {"for", f.obj.value("for")},
                {"text", own_channels(false)},
                {"voice", own_channels(true)}});
    });
    demo_on("guild_dc_own_set", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        QJsonObject b = demo_guild_discord(ctx);
        const QString id = id_of(f.obj.value("id"));
        const QString name = name_in(own_channels(false), id);
        // Both cases get the same refusal: the guild is not on its own server, or the id is not
        // among its text channels.
        if (b["mode"].toString() != "own" || name.isEmpty())
            return discord_done(c, "guild_dc_own_set", false, "no_channel");
        b["text"] = name;
        b["text_id"] = id;
        changed(c, ctx, "guild_dc_own_set", b);
    });
    demo_on("guild_dc_voice_add", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        QJsonObject b = demo_guild_discord(ctx);
        QJsonArray voices = b["voices"].toArray();
        // The limit holds in both modes. The starting block has two rooms, so one add succeeds and
        // the next is answered "full".
        if (voices.size() >= 3) return discord_done(c, "guild_dc_voice_add", false, "full");
        // On its own server the guild picks an existing voice channel by id, and the name comes
        // from the channel list. Otherwise the client sends a name, which must not be blank after
        // trimming.
        if (b["mode"].toString() == "own") {
            const QString id = id_of(f.obj.value("id"));
            const QString name = name_in(own_channels(true), id);
            if (name.isEmpty()) return discord_done(c, "guild_dc_voice_add", false, "no_channel");
            voices.append(room(id, name));
        } else {
            const QString name = f.obj.value("name").toString().trimmed();
            if (name.isEmpty()) return discord_done(c, "guild_dc_voice_add", false, "no_name");
            voices.append(room(QString::number(1400 + voices.size() + b["today"].toInt()), name));
        }
        b["voices"] = voices;
        changed(c, ctx, "guild_dc_voice_add", b);
    });
    // Passing no name makes with_room() leave the room out. An unknown id changes nothing but is
    // still answered as done.
    demo_on("guild_dc_voice_del", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        changed(c, ctx, "guild_dc_voice_del",
                with_room(demo_guild_discord(ctx), id_of(f.obj.value("id")), std::nullopt));
    });
    demo_on("guild_dc_voice_name", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        changed(c, ctx, "guild_dc_voice_name",
                with_room(demo_guild_discord(ctx), id_of(f.obj.value("id")), f.obj.value("name").toString()));
    });
    demo_on("guild_dc_ally", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        QJsonObject b = demo_guild_discord(ctx);
        // A missing or non-boolean `on` reads as false and switches it off.
        b["ally_on"] = f.obj.value("on").toBool();
        changed(c, ctx, "guild_dc_ally", b);
    });
    // Stores an empty object instead of removing the entry; without the entry the starting block
    // would come back. Reads then hold only `me_linked`.
    demo_on("guild_dc_delete",
            [](Conn& c, const Frame&, DemoCtx& ctx) { changed(c, ctx, "guild_dc_delete", QJsonObject{}); });
}
