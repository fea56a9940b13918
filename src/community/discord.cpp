/*
 * Handles the user's own Discord link and the guild's: it reads the guild record's `discord`
 * object through gdc(), asks the user where needed, and sends a `do` request to the hub. The
 * actions do not change the guild record themselves. Opening a channel passes through
 * gdc_need_link first, then open_room, which builds the address and refuses ids that are not
 * digits. A guild's link has a `mode`: "dz" needs the user's account to be linked, while "own"
 * changes what adding and removing rooms means. The got_ functions take the hub's answers, store
 * the user's record and show notices.
 */
#include "community/discord.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

#include "community/discord_state.h"
#include "community/guild.h"
#include "community/name_menu.h"
#include "community/profiles.h"
#include "hub/app.h"
#include "hub/main_ask.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/dialogs.h"
#include "ui/json_util.h"
#include "ui/platform_services.h"
#include "ui/text_cut.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

bool digits(const QString& s) {
    // Empty text fails because the pattern needs at least one digit. Being static, the expression
    // is compiled once, at the first call.
    static const QRegularExpression all_digits(QStringLiteral("^[0-9]+$"));
    return all_digits.match(s).hasMatch();
}

bool own_mode(const QJsonObject& g) {
    return str(g, "mode") == QLatin1String("own");
}

// Entries that are not objects are dropped, so callers can read fields without checking, and the
// result may be shorter than the stored array.
QList<QJsonObject> rooms_of(const QJsonObject& g) {
    QList<QJsonObject> out;
    for (const QJsonValue& v : list(g, "voices"))
        if (v.isObject()) out << v.toObject();
    return out;
}

QWidget* dialog_parent(App& app) {
    if (QWidget* mv = main_view(app)) return mv;
    return app.root;
}

QPoint pointer(int dx, int dy) {
    return QCursor::pos() + QPoint(dx, dy);
}

void open_room(App& app, const QJsonObject& room) {
    // An id that cannot be used makes gdc_url return empty text, so one check here covers both a
    // bad room id and a bad or absent server id.
    const QString url = gdc_url(app, discord_id_text(room.value("id")));
    if (url.isEmpty()) {
        diag(QStringLiteral("디스코드 방을 열지 않았습니다 : 번호가 숫자가 아닙니다"));
        app.notice(QStringLiteral("하지 못했어요."), false);
        return;
    }
    open_discord(url);
}

}  // namespace

QString discord_id_text(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    // A missing, null or boolean id gives empty text without a log line; only numbers that fail
    // the test below are logged.
    if (!v.isDouble()) return {};
    // A JSON number holds whole numbers exactly only below 2^53: a larger id may have lost digits
    // and would open another channel.
    constexpr double EXACT = 9007199254740992.0;
    const double d = v.toDouble();
    // 123.0 becomes "123". 1.5, -1 and 2^53 itself are refused, the last because 2^53 + 1 rounds
    // to the same double and the two could not be told apart.
    if (d >= 0 && d < EXACT && d == std::floor(d)) return QString::number(qint64(d));
    diag(QStringLiteral(
             "디스코드 번호를 쓰지 않았습니다 : 글자가 아닌 수로 와서 자리가 틀렸을 수 있습니다 (%1)")
             .arg(QString::number(d, 'g', 17)));
    return {};
}

void discord_link(App& app) {
    app.send({{"do", "discord_link"}});
}

void discord_unlink(App& app) {
    // The App may be gone by the time the question is answered, so `ap` is tested after main_ask
    // returns and the request goes through it, not through `app`. The other actions that ask first
    // follow the same pattern.
    QPointer<App> ap(&app);
    if (main_ask(app, QStringLiteral("디스코드 연결 끊기"), QStringLiteral("디스코드 연결을 끊을까요?"),
                 QStringLiteral("들어가 있던 파티 음성 채널에서도 권한이 없어집니다.")) &&
        ap)
        ap->send({{"do", "discord_unlink"}});
}

QJsonObject gdc(const App& app) {
    // With no guild record the result is an empty object, so callers read an empty `mode` and
    // empty lists instead of having to test for null.
    return guild_record(app) ? obj(*guild_record(app), "discord") : QJsonObject();
}

QString gdc_url(const App& app, const QString& channel_id) {
    const QString server = discord_id_text(gdc(app).value("guild"));
    if (!digits(server) || !digits(channel_id)) return {};
    return QStringLiteral("https://discord.com/channels/") + server + '/' + channel_id;
}

bool gdc_need_link(App& app) {
    const QJsonObject g = gdc(app);
    // Only "dz" mode asks for a linked account; with another mode, or none, the caller goes on at
    // once.
    if (str(g, "mode") != QLatin1String("dz") || truthy(g, "me_linked")) return false;
    QPointer<App> ap(&app);
    if (main_ask(
            app, QStringLiteral("디스코드 연결"),
            QStringLiteral("길드 디스코드 채널에 들어가려면 디스코드를 먼저 연결해야 해요."),
            QStringLiteral("연결하면 도르잔 디스코드에 들어가고 길드 채널이 저절로 보여요 (한 번만).")) &&
        ap)
        discord_link(*ap);
    // True after a yes as well as a no: agreeing only sends the link request, so the account is
    // not linked yet and the caller has to stop either way.
    return true;
}

void gdc_make(App& app) {
    QPointer<App> ap(&app);
    if (main_ask(app, QStringLiteral("길드 채널 만들기"),
                 QStringLiteral("도르잔 디스코드에 우리 길드 채널을 만들까요?"),
                 QStringLiteral(
                     "글 채널 하나와 음성 방 하나가 생기고, 디스코드를 연결한 길드원만 볼 수 있어요.")) &&
        ap)
        ap->send({{"do", "guild_dc_make"}});
}

void gdc_own_invite(App& app) {
    app.send({{"do", "guild_dc_own_url"}});
}

void gdc_own_channel(App& app) {
    app.send({{"do", "guild_dc_own_list"}, {"for", "text"}});
}

void gdc_open(App& app) {
    if (gdc_need_link(app)) return;
    const QString chan = discord_id_text(gdc(app).value("text_id"));
    // No channel id means there is nothing to open, so this ends quietly; handing the empty id to
    // open_room would show its failure notice.
    if (chan.isEmpty()) return;
    open_room(app, {{"id", chan}});
}

void gdc_voice(App& app, const QString& room_id) {
    if (gdc_need_link(app)) return;
    const QList<QJsonObject> rooms = rooms_of(gdc(app));
    if (rooms.isEmpty()) return;
    // A menu appears only when no room was named and there are several. With one room the loop at
    // the end opens it directly; a named room skips the menu as well.
    if (room_id.isEmpty() && rooms.size() > 1) {
        QList<MenuItem> rows;
        QPointer<App> ap(&app);
        for (const QJsonObject& r : rooms) {
            // The number of people is added only when somebody is inside: a room with two gets " ·
            // 2명" after its name, an empty one just the name.
            const int n = int(list(r, "in").size());
            rows.append(
                {QStringLiteral("🔊 ") + str(r, "name") + (n ? QStringLiteral(" · %1명").arg(n) : QString()),
                 SILVER, [ap, r] {
                     if (ap) open_room(*ap, r);
                 }});
        }
        const QPoint at = pointer(4, 8);
        new NameMenu(app, {}, at.x(), at.y(), rows, false, 220);
        return;
    }
    // An empty id matches the first room, which is the only one at this point. An id that is no
    // longer in the record opens nothing.
    for (const QJsonObject& r : rooms)
        if (room_id.isEmpty() || discord_id_text(r.value("id")) == room_id) return open_room(app, r);
}

void gdc_voice_add(App& app) {
    const QJsonObject g = gdc(app);
    // On the guild's own server a room is chosen from existing channels, so the channel list is
    // requested for "voice", the kind gdc_pick turns into a menu of rooms to add. Otherwise a name
    // is asked for and a new room is requested.
    if (own_mode(g)) {
        app.send({{"do", "guild_dc_own_list"}, {"for", "voice"}});
        return;
    }
    QPointer<App> ap(&app);
    const auto name = ask_text(
        dialog_parent(app), QStringLiteral("음성 방 만들기"),
        QStringLiteral("디스코드 '길드 채팅' 아래에 우리 길드 음성 방이 하나 더 생겨요"), QStringLiteral("🔊"),
        {}, 40, QStringLiteral("만들기"),
        QStringLiteral("%1개까지 만들 수 있어요 · 지금 %2개").arg(GDC_VOICE_MAX).arg(rooms_of(g).size()));
    if (!ap || !name) return;
    // Trimmed before it is cut, so leading spaces do not use up the 40 code points. A name made
    // only of spaces ends up empty and sends nothing.
    const QString n = cut_code_points(name->trimmed(), 40);
    if (!n.isEmpty()) ap->send({{"do", "guild_dc_voice_add"}, {"name", n}});
}

void gdc_voice_del(App& app, const QString& room_id) {
    // The mode changes only the wording, because removal leaves the channel standing on an own
    // server but deletes it otherwise. The request is the same for both.
    const bool own = own_mode(gdc(app));
    QPointer<App> ap(&app);
    const bool yes =
        own ? main_ask(app, QStringLiteral("음성 방 빼기"), QStringLiteral("이 음성 방을 목록에서 뺄까요?"),
                       QStringLiteral("디스코드의 음성 채널은 그대로 남아요."))
            : main_ask(app, QStringLiteral("음성 방 지우기"), QStringLiteral("이 음성 방을 지울까요?"),
                       QStringLiteral("디스코드에서도 지워져요."));
    if (yes && ap) ap->send({{"do", "guild_dc_voice_del"}, {"id", room_id}});
}

void gdc_voice_name(App& app, const QString& room_id) {
    // Stays empty when no room has this id; the dialog then opens without a current name.
    QString now;
    for (const QJsonObject& r : rooms_of(gdc(app)))
        if (discord_id_text(r.value("id")) == room_id) now = str(r, "name");
    QPointer<App> ap(&app);
    const auto name = ask_text(dialog_parent(app), QStringLiteral("음성 방 이름 바꾸기"),
                               QStringLiteral("디스코드에서도 이름이 바뀌어요"), QStringLiteral("🔊"), now, 40,
                               QStringLiteral("바꾸기"));
    if (!ap || !name) return;
    const QString n = cut_code_points(name->trimmed(), 40);
    if (!n.isEmpty()) ap->send({{"do", "guild_dc_voice_name"}, {"id", room_id}, {"name", n}});
}

void gdc_set_ally(App& app, bool on) {
    app.send({{"do", "guild_dc_ally"}, {"on", on}});
}

void gdc_delete(App& app) {
    const bool own = own_mode(gdc(app));
    QPointer<App> ap(&app);
    const bool yes =
        own ? main_ask(app, QStringLiteral("연결 끊기"), QStringLiteral("길드 디스코드 연결을 끊을까요?"),
                       QStringLiteral("봇이 우리 서버에서 나가요. 우리 서버의 채널은 그대로 남아요."))
            : main_ask(app, QStringLiteral("채널 지우기"),
                       QStringLiteral("길드 디스코드 채널 · 음성 방을 지울까요?"),
                       QStringLiteral("도르잔 디스코드에서 채널과 음성 방이 지워지고 대화도 사라져요."));
    if (yes && ap) ap->send({{"do", "guild_dc_delete"}});
}

void gdc_pick(App& app, const QJsonObject& got) {
    // A list that does not say what it is for is treated as a choice of text channel.
    const QString kind = str(got, "for").isEmpty() ? QStringLiteral("text") : str(got, "for");
    const bool text = kind == QLatin1String("text");
    QStringList listed;
    // Rooms already shown are left out of the voice choices. Comparing ids as text makes the
    // string "12" and the number 12 count as the same room.
    for (const QJsonObject& r : rooms_of(gdc(app))) listed << discord_id_text(r.value("id"));
    QList<QJsonObject> rows;
    for (const QJsonValue& v : list(got, text ? "text" : "voice")) {
        if (!v.isObject()) continue;
        if (!text && listed.contains(discord_id_text(v.toObject().value("id")))) continue;
        rows << v.toObject();
    }
    if (rows.isEmpty()) {
        app.notice(text ? QStringLiteral("고를 수 있는 글 채널이 없어요.")
                        : QStringLiteral("고를 수 있는 음성 채널이 없어요."),
                   false);
        return;
    }
    QList<MenuItem> items;
    QPointer<App> ap(&app);
    // At most 25 rows are shown. The cut comes after filtering, so rooms already listed do not
    // take up places.
    for (const QJsonObject& r : rows.mid(0, 25)) {
        // The id goes back as the JSON value it arrived as, without a conversion to text that
        // could reject it.
        const QJsonValue id = r.value("id");
        items.append(
            {(text ? QStringLiteral("# ") : QStringLiteral("🔊 ")) + str(r, "name"), SILVER, [ap, id, text] {
                 if (ap) ap->send({{"do", text ? "guild_dc_own_set" : "guild_dc_voice_add"}, {"id", id}});
             }});
    }
    const QPoint at = pointer(4, 8);
    new NameMenu(app, {}, at.x(), at.y(), items, false, 240);
}

std::optional<QString> gdc_done_text(const QString& what) {
    if (what == QLatin1String("guild_dc_make")) return QStringLiteral("길드 디스코드 채널을 만들었어요.");
    if (what == QLatin1String("guild_dc_own_set"))
        return QStringLiteral("채널을 이었어요. 이제 길드 채팅이 디스코드와 오가요.");
    // Other kinds have no notice of their own, and register_discord then stays silent on success.
    return std::nullopt;
}

void got_discord(App& app, const QJsonObject& ev) {
    QJsonObject d = ev;
    d.remove(QStringLiteral("ev"));
    // Stored before the pages are redrawn, so that a redraw can already read the new record
    // through discord_record.
    app.discord_state().discord = d;
    if (main_view(app)) {
        // The home page is left alone while the profile is being edited, because a forced redraw
        // could disturb what the user is typing.
        if (shown_page(app) == QLatin1String("home") && !profile_editing(app))
            app.show_page(QStringLiteral("home"), true);
        else if (shown_page(app) == QLatin1String("party"))
            app.show_page(QStringLiteral("party"), true);
    }
    if (truthy(ev, "just"))
        app.notice(QStringLiteral("디스코드 ") + str(ev, "name") + QStringLiteral(" 계정이 연결되었습니다."),
                   true);
}

void got_discord_url(App& app, const QJsonObject& ev) {
    // The instructions refer to a page in the browser, so they appear only once the link was
    // opened.
    if (!open_web_link(str(ev, "url"))) {
        app.notice(QStringLiteral("하지 못했습니다."), false);
        return;
    }
    app.notice(str(ev, "why") == QLatin1String("own")
                   ? QStringLiteral("브라우저에서 우리 길드 서버를 고르고 [승인] 을 눌러 주세요.")
                   : QStringLiteral("브라우저에서 디스코드 허락을 눌러 주세요."),
               true);
}

void got_discord_fail(App& app, const QJsonObject& ev) {
    app.notice(DISCORD_WHY.value(str(ev, "why"), QStringLiteral("하지 못했습니다.")), false);
}

void got_gdc_own_ready(App& app, const QJsonObject&) {
    app.notice(QStringLiteral("봇이 들어왔어요. 대화를 이을 채널을 골라 주세요."), true);
    guild_tab_to(app, QStringLiteral("discord"));
}

const QJsonObject* discord_record(const App& app) {
    // The pointer leads into the stored state and is not a snapshot: the next got_discord replaces
    // the contents behind it.
    const auto& d = app.discord_state().discord;
    return d ? &*d : nullptr;
}

}  // namespace dorzan
