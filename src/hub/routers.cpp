#include "hub/routers.h"

#include <QSet>
#include <stdexcept>

#include "ui/json_util.h"
#include "ui/platform_services.h"

namespace dorzan {

bool is_shared_kind(const QString& kind) {
    static const QSet<QString> shared{"online", "counts", "who", "discord", "crowns"};
    return shared.contains(kind);
}

void registration_clash(const QString& what) {
    const QString line = QStringLiteral("registered twice: ") + what;
#ifdef NDEBUG
    static const bool strict = qEnvironmentVariableIsSet("DORZAN_STRICT_ROUTES");
#else
    static const bool strict = true;
#endif
    if (strict) throw std::logic_error(line.toStdString());
    diag(line);
}

void EventRouter::on(const QString& kind, EventBranch branch) {
    if (!branch) return;
    QList<EventBranch>& list = branches_[kind];
    if (!list.isEmpty() && !is_shared_kind(kind)) return registration_clash(QStringLiteral("event ") + kind);
    list.append(std::move(branch));
}

bool EventRouter::route(App& app, const QJsonObject& ev) const {
    const QJsonValue kind = ev.value("ev");
    if (!kind.isString()) return false;
    auto it = branches_.constFind(kind.toString());
    if (it == branches_.constEnd() || it->isEmpty()) return false;
    // A copy: a handler may register another while the kind runs.
    const QList<EventBranch> run = *it;
    for (const EventBranch& b : run) b(app, ev);
    return true;
}

DoneRow done_row(const QString& what, bool ok, const QString& why) {
    auto in = [&](std::initializer_list<const char*> kinds) {
        for (const char* k : kinds)
            if (what == QLatin1String(k)) return true;
        return false;
    };
    if (what == "medal_pick") return DoneRow::medal_pick;
    if (what.startsWith("guild_ally_") || what.startsWith("guild_dc_")) return DoneRow::ally_dc;
    if (what == "note") return DoneRow::note;
    if (in({"horn_hide", "horn_unhide"})) return DoneRow::horn_hide;
    if (what == "ask_send") return DoneRow::ask_send;
    if (what == "ask_reply") return DoneRow::ask_reply;
    if (what == "rank_word") return DoneRow::rank_word;
    if (what == "fight_size") return DoneRow::fight_size;
    if (in({"rank_submit", "rank_decide"})) return DoneRow::rank_submit;
    if (in({"trade_save", "trade_done", "trade_del"})) return DoneRow::trade;
    if (in({"cal_save", "cal_del", "guild_ev_save", "guild_ev_del", "guild_ev_rsvp"})) return DoneRow::cal;
    if (what == "profile_set") return DoneRow::profile_set;
    if (in({"member_block", "member_memo", "member_delete"})) return DoneRow::member;
    if (what == "account_delete") return DoneRow::account_delete;
    if (in({"rank_fix", "rank_undo"})) return DoneRow::rank_fix;
    if (what == "relay_use") return DoneRow::relay_use;
    if (in({"adm_guilds", "adm_guild_set"})) return DoneRow::adm_guild;
    if (what == "mod_set") return DoneRow::mod_set;
    if (what.startsWith("party")) return DoneRow::party;
    if (what.startsWith("guild")) return DoneRow::guild;
    if (what == "report") return DoneRow::report;
    if (what == "report_act") return DoneRow::report_act;
    if (in({"room_make", "room_invite"}) && why == "some_skipped") return DoneRow::room_skipped;
    if (what == "room_leave") return DoneRow::room_leave;
    if (!ok) return DoneRow::failure;
    if (in({"friend_add", "friend_accept", "friend_reject", "friend_cancel", "friend_remove", "block",
            "unblock", "note_del", "note_del_all"}))
        return DoneRow::friend_ok;
    return DoneRow::none;
}

void ResultRouter::set(DoneRow row, EventBranch branch) {
    if (rows_[std::size_t(row)] && branch)
        return registration_clash(QStringLiteral("result row %1").arg(int(row)));
    rows_[std::size_t(row)] = std::move(branch);
}

bool ResultRouter::has(DoneRow row) const {
    return bool(rows_[std::size_t(row)]);
}

DoneRow ResultRouter::route(App& app, const QJsonObject& reply) const {
    const DoneRow row = done_row(str(reply, "what"), truthy(reply, "ok"), str(reply, "why"));
    if (const EventBranch& b = rows_[std::size_t(row)]) b(app, reply);
    return row;
}

QString done_why_text(const QString& why, const QString& fallback) {
    static const QHash<QString, QString> t{
        {"blocked", QStringLiteral("차단 관계라서 할 수 없습니다.")},
        {"already", QStringLiteral("이미 친구입니다.")},
        {"pending", QStringLiteral("이미 친구 신청을 보냈습니다.")},
        {"no_user", QStringLiteral("그런 닉네임을 찾지 못했습니다.")},
        {"no_request", QStringLiteral("받은 친구 신청이 없습니다.")},
        {"too_fast", QStringLiteral("너무 빨리 보냈습니다. 잠시 뒤 다시 보내 주세요.")},
        {"empty", QStringLiteral("내용을 적어 주세요.")},
        {"busy", QStringLiteral("서버가 바쁩니다. 잠시 뒤 다시 해 주세요.")},
        {"offline", QStringLiteral("상대가 접속해 있지 않아 보내지 못했습니다. 쪽지를 보내 보세요.")},
        {"no_one", QStringLiteral("초대할 수 있는 사람이 없습니다.")},
        {"no_room", QStringLiteral("대화방이 없어졌습니다.")},
    };
    return t.value(why, fallback);
}

QString friend_ok_text(const QString& what, const QString& why, const QString& bare_nick) {
    QString tail;
    if (what == "friend_add")
        tail = why == "accepted" ? QStringLiteral("님과 서로 신청해서 바로 친구가 되었습니다.")
                                 : QStringLiteral("님에게 친구 신청을 보냈습니다.");
    else if (what == "friend_accept")
        tail = QStringLiteral("님과 친구가 되었습니다.");
    else if (what == "friend_reject")
        tail = QStringLiteral("님의 친구 신청을 거절했습니다.");
    else if (what == "friend_cancel")
        tail = QStringLiteral("님에게 보낸 친구 신청을 취소했습니다.");
    else if (what == "friend_remove")
        tail = QStringLiteral("님을 친구에서 뺐습니다.");
    else if (what == "block")
        tail = QStringLiteral("님을 차단했습니다.");
    else if (what == "unblock")
        tail = QStringLiteral("님의 차단을 풀었습니다.");
    else
        return {};
    return bare_nick + tail;
}

}  // namespace dorzan
