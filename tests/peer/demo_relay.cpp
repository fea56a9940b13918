// The guild-chat relay of the stand-in: the guild's relay switches, a link phrase and counts per
// settings key, the pooled glyph bank, this PC among the senders, relayed lines echoed as guild chat,
// corrections passed back to the reading PC, and now and then a picture or an AI check asked for.
#include <QDateTime>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <map>

#include "demo.h"

using namespace dorzan::peer;

namespace {

// The phrase the stand-in game window types (tests/demo_game): one for every settings key.
const QString DEMO_PHRASE = QStringLiteral("도르잔 연동 하늘바다새벽");
const QString DEMO_STAMP = QStringLiteral("demo-1");

struct RelayDemo {
    QJsonObject relay{{"on", true},   {"use", true},    {"share", false},
                      {"boss", true}, {"ai_tag", true}, {"senders", QJsonArray{"LT달빛소나타"}}};
    qint64 next_id = 90000;
    QJsonObject pending_fix;                                // the last correction waiting for the reading PC
    std::map<qint64, std::pair<QString, QString>> relayed;  // guild chat id → name and text as relayed
    QString me;
    QPointer<QWebSocket> ws;
    int lines_seen = 0;
};

RelayDemo& demo() {
    static RelayDemo d;
    return d;
}

void push(const QJsonObject& ev, int ms = 0) {
    QPointer<QWebSocket> ws = demo().ws;
    QTimer::singleShot(ms, ws, [ws, ev] {
        if (ws) ws->sendTextMessage(QString::fromUtf8(QJsonDocument(ev).toJson(QJsonDocument::Compact)));
    });
}

QJsonObject relay_ev() {
    return {{"ev", "guild_relay"}, {"relay", demo().relay}};
}

QString relay_now_iso() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

}  // namespace

DORZAN_DEMO_FILE(relay) {
    // The guild record comes from the guild demo; the relay switches follow it.
    demo_on("guild", [](Conn& c, const Frame&, DemoCtx& ctx) {
        demo().ws = c.socket();
        demo().me = ctx.nick;
        push(relay_ev(), 150);
    });
    demo_on("relay_use", [](Conn& c, const Frame& f, DemoCtx&) {
        demo().ws = c.socket();
        if (!demo().relay.value("boss").toBool()) {
            c.send({{"ev", "done"}, {"what", "relay_use"}, {"ok", false}, {"why", "boss"}});
            return;
        }
        demo().relay["use"] = f.obj.value("use").toBool();
        c.send({{"ev", "done"}, {"what", "relay_use"}, {"ok", true}});
        c.send(relay_ev());
    });
    demo_on("relay_phrase", [](Conn& c, const Frame& f, DemoCtx&) {
        c.send({{"ev", "relay_phrase"},
                {"key", f.obj.value("key")},
                {"phrase", DEMO_PHRASE},
                {"count", 1184},
                {"people", 7}});
    });
    demo_on("relay_glyphs", [](Conn& c, const Frame& f, DemoCtx&) {
        const bool same = f.obj.value("stamp").toString() == DEMO_STAMP;
        c.send({{"ev", "relay_glyphs"},
                {"key", f.obj.value("key")},
                {"glyphs", QJsonArray{}},
                {"stamp", DEMO_STAMP},
                {"same", same},
                {"count", 1184},
                {"people", 7}});
    });
    demo_on("relay_state", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        demo().ws = c.socket();
        QJsonArray senders{"LT달빛소나타"};
        if (f.obj.value("on").toBool() && f.obj.value("st").toString() == QLatin1String("ok"))
            senders.append(ctx.nick);
        if (senders == demo().relay.value("senders").toArray()) return;
        demo().relay["senders"] = senders;
        c.send(relay_ev());
    });
    demo_on("relay_lines", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        demo().ws = c.socket();
        for (const QJsonValue& v : f.obj.value("lines").toArray()) {
            const QJsonObject l = v.toObject();
            const qint64 id = demo().next_id++;
            auto& relayed = demo().relayed;
            relayed[id] = {l.value("name").toString(), l.value("text").toString()};
            if (relayed.size() > 500) relayed.erase(relayed.begin());
            c.send({{"ev", "guild_chat"},
                    {"id", id},
                    {"from", "LT" + l.value("name").toString()},
                    {"text", l.value("text").toString()},
                    {"at", relay_now_iso()},
                    {"game", true},
                    {"by", ctx.nick},
                    {"dev", "pc"}});
            // Now and then the service asks the reading PC for the line's picture or an AI check.
            if (++demo().lines_seen % 5 == 0)
                push({{"ev", "relay_img"},
                      {"tok", QString("img%1").arg(id)},
                      {"name", l.value("name")},
                      {"text", l.value("text")}},
                     400);
            else if (demo().lines_seen % 7 == 0)
                push({{"ev", "relay_ai"},
                      {"tok", QString("ai%1").arg(id)},
                      {"name", l.value("name")},
                      {"text", l.value("text")},
                      {"ai", l.value("text")}},
                     600);
        }
    });
    demo_on("relay_fix", [](Conn& c, const Frame& f, DemoCtx& ctx) {
        const QJsonValue id = f.obj.value("id");
        const QString text = f.obj.value("text").toString();
        c.send({{"ev", "guild_chat_fix"}, {"id", id}, {"text", text}, {"ai", false}, {"by", ctx.nick}});
        // The correction goes to the PC that read the line, this one in the demo, with the line as
        // that PC relayed it; a line it did not relay has nobody to learn from it.
        const auto it = demo().relayed.find(id.toInteger());
        if (it == demo().relayed.end()) return;
        c.send({{"ev", "relay_fix"},
                {"id", id},
                {"name", it->second.first},
                {"text", it->second.second},
                {"fixed", text}});
        demo().pending_fix = QJsonObject{{"id", id}};
    });
    demo_on("relay_fix_done", [](Conn& c, const Frame& f, DemoCtx&) {
        // The reading PC answered: what it learned, or why not, goes back to the member.
        const QJsonArray learned = f.obj.value("learned").toArray();
        const QString why = f.obj.value("why").toString();
        c.send({{"ev", "relay_fix_done"}, {"ok", why.isEmpty()}, {"why", why}, {"learned", learned}});
    });
    demo_on("relay_img", [](Conn&, const Frame&, DemoCtx&) {});
    demo_on("relay_ai_ok", [](Conn&, const Frame&, DemoCtx&) {});
    demo_on("relay_learn", [](Conn&, const Frame&, DemoCtx&) {});
}
