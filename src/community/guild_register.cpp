// Registers the guild record, page, roles and membership with the hub: router branches, steps, pages and
// slots.
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "community/gchat.h"
#include "hub/app.h"
#include "hub/features.h"
#include "shell/page_routing.h"
#include "ui/json_util.h"
#include "ui/texts.h"

namespace dorzan {

namespace {

const QMap<QString, QString>& guild_why() {
    static const QMap<QString, QString> t = {
        {"no_guild", QStringLiteral("길드를 찾지 못했습니다.")},
        {"already_in", QStringLiteral("이미 길드에 들어가 있습니다.")},
        {"already_asked", QStringLiteral("이미 신청했습니다. 승인을 기다려 주세요.")},
        {"not_boss", QStringLiteral("길드장이나 부길드장만 할 수 있습니다.")},
        {"not_master", QStringLiteral("길드장만 할 수 있습니다.")},
        {"master_out", QStringLiteral("길드장은 나갈 수 없습니다. 길드장을 넘긴 뒤에 나가 주세요.")},
        {"cant_out", QStringLiteral("이 사람은 내보낼 수 없습니다.")},
        {"other_server", QStringLiteral("같은 게임 서버 사람만 들어올 수 있습니다.")},
        {"offline", QStringLiteral("접속해 있지 않습니다.")},
        {"no_name", QStringLiteral("길드 이름을 적어 주세요.")},
        {"not_mate", QStringLiteral("길드원이 아닙니다.")},
        {"already_sent", QStringLiteral("이미 초대를 보냈습니다. 답을 기다려 주세요.")},
        {"name_diff", QStringLiteral("길드 이름이 맞지 않습니다.")},
        {"no_invite", QStringLiteral("초대가 없거나 10분이 지나 사라졌습니다.")},
    };
    return t;
}

void redraw_pages(App& app) {
    if (app.page == QLatin1String("gchat"))
        gchat_redraw(app);
    else if (app.page == QLatin1String("guild"))
        show_page(app, QStringLiteral("guild"), true);
}

void refresh_top(App& app) {
    if (app.shell().main_exists()) app.shell().show_me(app.me.nick, world_of(app.me.nick));
}

void sync_relay(App& app) {
    if (app.relay_sync) app.relay_sync(app);
}

void ask_guild(App& app) {
    app.send({{"do", "guild"}});
}

}  // namespace

QString guild_why_text(const QJsonObject& r) {
    const QString why = str(r, "why");
    if (why == QLatin1String("declined")) {
        const double left = std::max(0.0, num(r, "left"));
        const qint64 minutes = std::max<qint64>(1, qint64(std::ceil(left / 60.0)));
        return QStringLiteral("%1님이 초대를 거절해서 %2분 뒤에 다시 초대할 수 있습니다.")
            .arg(bare(str(r, "nick")))
            .arg(minutes);
    }
    return guild_why().value(why, QStringLiteral("하지 못했습니다."));
}

void got_guild(App& app, const QJsonObject& ev) {
    const bool ok = truthy(ev, "ok");
    const QJsonValue old_id = app.guild ? app.guild->value("id") : QJsonValue(QJsonValue::Undefined);
    const QJsonValue new_id = ok ? ev.value("id") : QJsonValue(QJsonValue::Undefined);
    if (old_id != new_id) {
        app.gchat_log = QJsonArray();
        app.gchat_loaded = false;
    }
    if (ok) {
        app.guild = ev;
        app.guild_rank = str(ev, "rank").isEmpty() ? QStringLiteral("mate") : str(ev, "rank");
    } else {
        app.guild.reset();
        app.guild_rank = QStringLiteral("mate");
    }
    refresh_top(app);
    redraw_pages(app);
    sync_relay(app);
}

void guild_out_of(App& app, const QString& text) {
    app.guild.reset();
    app.guild_rank = QStringLiteral("mate");
    app.notice(text, false);
    refresh_top(app);
    redraw_pages(app);
    sync_relay(app);
}

void guild_invited(App& app, const QJsonObject& ev) {
    const MainHooks& h = main_hooks();
    const QString text = QStringLiteral("%1님이 %2 길드에 초대했습니다.\n들어가시겠습니까?")
                             .arg(str(ev, "by"), str(ev, "name"));
    const bool yes = h.ask && h.ask(app, QStringLiteral("길드 초대"), text, {});
    app.send({{"do", "guild_invite_ok"}, {"id", ev.value("id")}, {"yes", yes}});
}

void register_guild(App& app) {
    app.events.on(QStringLiteral("guild"), got_guild);
    app.events.on(QStringLiteral("guild_kicked"), [](App& a, const QJsonObject& ev) {
        guild_out_of(a, str(ev, "name") + QStringLiteral(" 길드에서 나오게 되었습니다."));
    });
    app.events.on(QStringLiteral("guild_gone"), [](App& a, const QJsonObject& ev) {
        guild_out_of(a, str(ev, "name") + QStringLiteral(" 길드가 삭제되었습니다."));
    });
    app.events.on(QStringLiteral("guild_notice"), [](App& a, const QJsonObject& ev) {
        if (a.guild) (*a.guild)["notice"] = str(ev, "text");
        a.notice(QStringLiteral("길드 공지가 바뀌었습니다 (%1)").arg(str(ev, "by")), true);
        if (a.page == QLatin1String("guild")) show_page(a, QStringLiteral("guild"), true);
    });
    app.events.on(QStringLiteral("guild_join"), [](App& a, const QJsonObject& ev) {
        a.notice(bare(str(ev, "nick")) + QStringLiteral("님이 길드에 들어왔습니다."), true);
        ask_guild(a);
    });
    app.events.on(QStringLiteral("guild_left"), [](App& a, const QJsonObject& ev) {
        a.notice(bare(str(ev, "nick")) + QStringLiteral("님이 길드에서 나갔습니다."), true);
        ask_guild(a);
    });
    app.events.on(QStringLiteral("guild_rank"), [](App& a, const QJsonObject& ev) {
        const QString rank = str(ev, "rank");
        static const QStringList known{"master", "vice", "mate"};
        a.notice(QStringLiteral("%1님이 %2이 되었습니다.")
                     .arg(bare(str(ev, "nick")), known.contains(rank) ? rank_name(rank) : QString()),
                 true);
        if (a.is_me(str(ev, "nick"))) a.guild_rank = rank.isEmpty() ? QStringLiteral("mate") : rank;
        ask_guild(a);
    });
    // Asked after the branch returns: a question inside it would hold the note poll.
    app.events.on(QStringLiteral("guild_invite"), [](App& a, const QJsonObject& ev) {
        QPointer<App> ap(&a);
        QTimer::singleShot(0, &a, [ap, ev] {
            if (ap) guild_invited(*ap, ev);
        });
    });
    app.events.on(QStringLiteral("guild_invite_no"), [](App& a, const QJsonObject& ev) {
        a.notice(bare(str(ev, "nick")) + QStringLiteral("님이 길드 초대를 거절했습니다."), false);
    });
    app.events.on(QStringLiteral("guild_ask_new"), [](App& a, const QJsonObject& ev) {
        a.notice(str(ev, "nick") + QStringLiteral("님이 길드 가입을 신청했습니다."), true);
        if (a.page == QLatin1String("guild")) ask_guild(a);
    });
    app.events.on(QStringLiteral("guild_ask_no"), [](App& a, const QJsonObject& ev) {
        a.notice(str(ev, "name") + QStringLiteral(" 길드 가입이 받아들여지지 않았습니다."), false);
    });
    app.results.set(DoneRow::guild, [](App& a, const QJsonObject& r) {
        const QString what = str(r, "what");
        if (!truthy(r, "ok")) return a.notice(guild_why_text(r), false);
        if (what == QLatin1String("guild_ask"))
            a.notice(str(r, "nick") + QStringLiteral(" 길드에 가입을 신청했습니다."), true);
        else if (what == QLatin1String("guild_delete"))
            a.notice(str(r, "nick") + QStringLiteral(" 길드를 삭제했습니다."), true);
        else if (what == QLatin1String("guild_invite"))
            a.notice(bare(str(r, "nick")) + QStringLiteral("님에게 초대를 보냈습니다."), true);
        else {
            a.notice(QStringLiteral("바꿨습니다."), true);
            ask_guild(a);
        }
    });
}

}  // namespace dorzan
