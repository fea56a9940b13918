/*
 * Answers questions about guild roles, turns failed replies into Korean text and builds the card
 * frame. The role checks read the user's own rank and guild from the shared guild state, while the
 * naming and colouring functions work only on the word they are given. Failed replies go through
 * one of two reason tables, each with its own fallback sentence for a reason it lacks. Nothing
 * here changes the guild state.
 */
#include "community/guild_kit.h"

#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "community/guild_state.h"
#include "hub/app.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/round_box.h"
#include "ui/texts.h"
#include "ui/theme.h"

namespace dorzan {

namespace {}  // namespace

// These words are also compared as literals in the functions below, so a changed key has to change
// there too.
const char* const RANK_KEYS[3] = {"master", "vice", "mate"};

// Only an empty rank is replaced. An unknown word passes through unchanged, and rank_name and
// rank_color then treat it as a member's.
QString rank_of(const QJsonObject& o) {
    const QString r = str(o, "rank");
    return r.isEmpty() ? QStringLiteral("mate") : r;
}

bool guild_boss(const App& app) {
    return app.guild_state().guild_rank == QLatin1String("master") ||
           app.guild_state().guild_rank == QLatin1String("vice");
}

// Neither check contains the other: a vice passes guild_boss but not this one, and hub_boss passes
// this one whatever the rank. The guild is tested before it is dereferenced, so having none gives
// false.
bool guild_master(const App& app) {
    return app.guild_state().guild_rank == QLatin1String("master") ||
           (app.guild_state().guild && truthy(*app.guild_state().guild, "hub_boss"));
}

QString rank_name(const QString& rank) {
    if (rank == QLatin1String("master")) return QStringLiteral("길드장");
    if (rank == QLatin1String("vice")) return QStringLiteral("부길드장");
    return QStringLiteral("길드원");
}

QString rank_color(const QString& rank) {
    if (rank == QLatin1String("master")) return GOLD;
    if (rank == QLatin1String("vice")) return T("#96beff");
    return DIM;
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const QMap<QString, QString>& GUILD_WHY() {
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

// Some keys, such as no_name and not_master, also stand in GUILD_WHY with other wording, so a
// reply must be looked up in the table of its own request family.
const QMap<QString, QString>& GDC_WHY() {
    static const QMap<QString, QString> t = {
        {"no_setup", QStringLiteral("디스코드 연결을 준비하는 중이에요.")},
        {"busy", QStringLiteral("디스코드가 바빠요. 잠시 뒤 다시 해 주세요.")},
        {"already", QStringLiteral("이미 길드 디스코드가 있어요.")},
        {"full", QStringLiteral("음성 방은 3개까지예요.")},
        {"no_name", QStringLiteral("이름을 적어 주세요.")},
        {"no_channel", QStringLiteral("그 채널을 찾지 못했어요.")},
        {"no_perm", QStringLiteral("봇에게 그 채널 권한이 없어요 (웹후크 관리).")},
        {"not_own", QStringLiteral("우리 서버 연결이 아니에요.")},
        {"not_head", QStringLiteral("연합장만 할 수 있어요.")},
        {"not_master", QStringLiteral("길드장만 할 수 있어요.")},
    };
    return t;
}

QString guild_why_text(const QJsonObject& r) {
    const QString why = str(r, "why");
    // Handled ahead of the table because its sentence needs the nick and the time left.
    if (why == QLatin1String("declined")) {
        const double left = std::max(0.0, num(r, "left"));
        // Seconds are rounded up to whole minutes, at least one: 61 gives 2, while 0 or a negative
        // value gives 1.
        const qint64 minutes = std::max<qint64>(1, sat_int(std::ceil(left / 60.0)));
        return QStringLiteral("%1님이 초대를 거절해서 %2분 뒤에 다시 초대할 수 있습니다.")
            .arg(bare(str(r, "nick")))
            .arg(minutes);
    }
    return GUILD_WHY().value(why, QStringLiteral("하지 못했습니다."));
}

QString gdc_why_text(const QJsonObject& r) {
    // A non-empty msg wins even when the table knows the reason.
    if (const QString msg = str(r, "msg"); !msg.isEmpty()) return msg;
    return GDC_WHY().value(str(r, "why"), QStringLiteral("하지 못했어요."));
}

// The outer widget exists to carry the margins around the box. It is a child of parent and the box
// is a child of it, so both are deleted with parent. Callers put their content into the returned
// inner frame.
QWidget* card(QWidget* parent, int above, int below) {
    auto* outer = new QWidget(parent);
    auto* ol = new QVBoxLayout(outer);
    ol->setContentsMargins(20, above, 20, below);
    auto* box = new RoundBox(outer, T("#12151f"), LINE, 10, 14, true);
    ol->addWidget(box);
    column_of(parent)->addWidget(outer);
    return box->inner();
}

}  // namespace dorzan
