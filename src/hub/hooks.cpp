/*
 * Gives callers plain functions for calls into other features, so they need not touch the slots in
 * App::hooks themselves. Most forward their arguments to the slot of the same name; guild_shot_url
 * instead builds an address and uses no slot.
 */
#include "hub/hooks.h"

#include <QUrl>

#include "hub/app.h"
#include "hub/main_ask.h"
#include "ui/platform_services.h"

namespace dorzan {

void open_msg(App& app, const QString& nick) {
    app.hooks.open_msg(app, nick);
}

void open_note(App& app, const QString& nick) {
    app.hooks.open_note(app, nick);
}

void profile_open(App& app, const QString& nick) {
    app.hooks.profile_open(app, nick);
}

void open_report(App& app, const QJsonObject& line) {
    app.hooks.open_report(app, line);
}

void guild_shot_open(App& app, const QJsonObject& rec) {
    app.hooks.guild_shot_open(app, rec);
}

void item_open(App& app, const QJsonObject& it, const QJsonValue& i) {
    app.hooks.item_open(app, it, i);
}

bool sys_ask(App& app, const QString& title, const QString& text) {
    return app.hooks.sys_ask(app, nullptr, title, text);
}

bool sys_ask(App& app, QWidget* owner, const QString& title, const QString& text) {
    return app.hooks.sys_ask(app, owner, title, text);
}

// The slot is tested before the call, so an unfilled one simply answers no.
bool main_ask(App& app, const QString& title, const QString& text, const QString& sub) {
    const auto& ask = app.hooks.ask;
    return ask && ask(app, title, text, sub);
}

// Percent-encoding leaves dots as they are, so ".." has to be refused beforehand. A name such as
// "a b.png" becomes "a%20b.png".
QString guild_shot_url(const QString& server, const QString& name) {
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name.contains(QLatin1String("..")))
        return {};
    return web_url(server,
                   QStringLiteral("/guild_shots/") + QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

}  // namespace dorzan
