#include "hub/hooks.h"

#include <QUrl>

#include "hub/app.h"
#include "ui/platform_services.h"

namespace dorzan {

namespace {
void missing(const char* slot) {
    diag(QStringLiteral("%1: no feature took the call").arg(QString::fromLatin1(slot)));
}
}  // namespace

void open_msg(App& app, const QString& nick) {
    if (app.hooks.open_msg) return app.hooks.open_msg(app, nick);
    missing("open_msg");
}

void open_note(App& app, const QString& nick) {
    if (app.hooks.open_note) return app.hooks.open_note(app, nick);
    missing("open_note");
}

void profile_open(App& app, const QString& nick) {
    if (app.hooks.profile_open) return app.hooks.profile_open(app, nick);
    missing("profile_open");
}

void open_report(App& app, const QJsonObject& line) {
    if (app.hooks.open_report) return app.hooks.open_report(app, line);
    missing("open_report");
}

void guild_shot_open(App& app, const QJsonObject& rec) {
    if (app.hooks.guild_shot_open) return app.hooks.guild_shot_open(app, rec);
    missing("guild_shot_open");
}

void item_open(App& app, const QJsonObject& it, const QJsonValue& i) {
    if (app.hooks.item_open) return app.hooks.item_open(app, it, i);
    missing("item_open");
}

bool sys_ask(App& app, const QString& title, const QString& text) {
    if (app.hooks.sys_ask) return app.hooks.sys_ask(app, title, text);
    missing("sys_ask");
    return false;
}

QString guild_shot_url(const QString& server, const QString& name) {
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name.contains(QLatin1String("..")))
        return {};
    QString base = server;
    if (base.startsWith(QLatin1String("wss://")))
        base = QStringLiteral("https://") + base.mid(6);
    else if (base.startsWith(QLatin1String("ws://")))
        base = QStringLiteral("http://") + base.mid(5);
    while (base.endsWith('/')) base.chop(1);
    return base + QStringLiteral("/guild_shots/") + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

}  // namespace dorzan
