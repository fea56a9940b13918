// The guild page's alliance tab and the alliance actions.
#include <QFrame>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "community/chat_row.h"
#include "community/gchat.h"
#include "community/guild.h"
#include "community/guild_kit.h"
#include "hub/app.h"
#include "hub/main_ask.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/dialogs.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/round_box.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// The colour before the theme. guild_ally_tab passes it through T() once and hands the result to
// the labels and buttons it puts on a card, so their background matches.
const char* CARD_FILL = "#12151f";

// A row of a card, with two pixels above and below.
QHBoxLayout* card_row(QWidget* card_inner, QWidget** out) {
    *out = row_in(card_inner, column_of(card_inner), 4);
    row_of(*out)->setContentsMargins(0, 2, 0, 2);
    // The caller needs both results: the widget in *out is the parent for whatever goes in the
    // row, and the returned layout places it.
    return row_of(*out);
}

}  // namespace

// Asks for the other guild's name and sends the invitation. Nothing changes locally; the answer
// comes back through ally_done_text as a notice.
void ally_invite_open(App& app) {
    const std::optional<QString> name =
        ask_text(app.root.get(), QStringLiteral("동맹 초대"),
                 QStringLiteral("상대 길드장이 3일 안에 수락하면 동맹이 맺어져요"), QStringLiteral("🤝"),
                 {}, 20, QStringLiteral("초대 보내기"), QStringLiteral("같은 서버 길드를 먼저 찾아요"));
    // No answer and a name of spaces alone both end here without a request. The name is trimmed
    // again for sending, so "  Moon " goes out as "Moon".
    if (!name || name->trimmed().isEmpty()) return;
    app.send({{"do", "guild_ally_invite"}, {"name", name->trimmed()}});
}

// The invitation is identified by the guild name alone, so the name must be the one from the
// record's "sent" entry, unchanged.
void ally_invite_cancel(App& app, const QString& name) {
    app.send({{"do", "guild_ally_cancel"}, {"name", name}});
}

// One request for both answers, told apart by "do". The gid goes out as text; guild_ally_tab turns
// a numeric one into text before it gets here.
void ally_answer(App& app, const QString& gid, bool yes) {
    app.send({{"do", yes ? "guild_ally_accept" : "guild_ally_decline"}, {"gid", gid}});
}

// main_ask runs as the condition, so the request goes out only after a yes. Any other answer
// leaves the alliance as it is.
void ally_leave(App& app) {
    if (main_ask(app, QStringLiteral("동맹 나가기"), QStringLiteral("우리 길드가 동맹에서 나갈까요?"),
                 QStringLiteral(
                     "동맹 길드들과 주고받던 대화가 끊겨요. 연합장이 나가면 다음 길드가 연합장이 돼요.")))
        app.send({{"do", "guild_ally_leave"}});
}

// The same name is shown in the question and sent as the key of the guild to remove, so it must
// not be shortened or decorated for display.
void ally_kick(App& app, const QString& name) {
    if (main_ask(app, QStringLiteral("동맹에서 내보내기"),
                 name + QStringLiteral(" 길드를 동맹에서 내보낼까요?")))
        app.send({{"do", "guild_ally_kick"}, {"name", name}});
}

// The mode is one of the keys listed in guild_ally_tab: "all", "tag" or "recv". It is not checked
// here, and neither is the role; the tab's callback does that for the master.
void ally_set_send(App& app, const QString& mode) {
    app.send({{"do", "guild_ally_send"}, {"mode", mode}});
}

// Sets *ok in every case, even when the returned text is empty, so the caller may read it after
// the call. A failed reply takes its text from gdc_why_text whatever the action was.
QString ally_done_text(const QJsonObject& r, bool* ok) {
    *ok = truthy(r, "ok");
    const QString what = str(r, "what");
    if (!*ok) return gdc_why_text(r);
    if (what == QLatin1String("guild_ally_invite"))
        return QStringLiteral("동맹 초대를 보냈어요. 상대 길드장이 3일 안에 수락하면 맺어져요.");
    if (what == QLatin1String("guild_ally_accept")) return QStringLiteral("동맹을 맺었어요.");
    // Other successes, such as leaving, cancelling or changing the mode, give an empty text, which
    // the handler in register_gchat takes as "show no notice".
    return {};
}

// Draws the tab once from the stored guild record. Invitations received come first, then either
// the no-alliance card or the alliance with its guilds, the sending mode and the master's
// invitations. The buttons only send requests through the ally_ functions above and never edit the
// record.
void guild_ally_tab(App& app, QWidget* parent) {
    QVBoxLayout* pl = column_of(parent);
    pl->addSpacing(12);
    // Without a guild record the alliance is an empty object. Both lists below are then empty too,
    // and the tab falls through to the no-alliance card.
    const QJsonObject ally = guild_record(app) ? obj(*guild_record(app), "ally") : QJsonObject();
    const bool master = guild_master(app);
    const QJsonArray guilds = list(ally, "guilds");
    const QJsonArray got = list(ally, "got");
    const QString fill = T(CARD_FILL);
    // The button callbacks run long after this function has returned, so they hold a guarded
    // pointer and test it instead of keeping the reference.
    QPointer<App> ap(&app);
    // Captures by reference, which holds because it is called only while the tab is being built.
    // The click handlers handed to it must capture by value.
    auto small = [&](QWidget* p, const QString& text, std::function<void()> fn, bool strong = false,
                     const QString& fg = {},
                     int h = 24) { return new Btn(p, text, std::move(fn), strong, 8, 0, h, fill, fg); };

    // Only a master can answer an invitation, so other members do not see this card at all.
    if (master && !got.isEmpty()) {
        QWidget* c = card(parent);
        column_of(c)->addWidget(label(c, QStringLiteral("받은 동맹 초대"), SILVER, 10, true, fill));
        for (const QJsonValue& v : got) {
            const QJsonObject g = v.toObject();
            QWidget* r;
            QHBoxLayout* rl = card_row(c, &r);
            rl->addWidget(new Pill(r, str(g, "name"), T("#96beff"), T("#161d2c"), T("#3c4a70")));
            rl->addWidget(label(r,
                                QStringLiteral("  길드가 동맹을 맺자고 해요 · %1 남음").arg(str(g, "left")),
                                DIM, 9, false, fill));
            rl->addStretch(1);
            // The id may arrive as text or as a number. Both become text here, so 17 and "17" give
            // the same answer request.
            const QString gid = g.value("gid").isString() ? str(g, "gid") : QString::number(inum(g, "gid"));
            rl->addWidget(small(
                r, QStringLiteral("수락"),
                [ap, gid] {
                    if (ap) ally_answer(*ap, gid, true);
                },
                true));
            rl->addWidget(small(r, QStringLiteral("거절"), [ap, gid] {
                if (ap) ally_answer(*ap, gid, false);
            }));
        }
        // The accept buttons stay in place while an alliance exists; this line tells the master to
        // leave the present one first.
        if (!guilds.isEmpty())
            column_of(c)->addWidget(
                label(c, QStringLiteral("이미 동맹이 있으면 수락할 수 없어요 · 먼저 지금 동맹을 나가야 해요"),
                      FAINT, 8, false, fill));
    }

    // An empty guild list is what counts as having no alliance. The cards further down are drawn
    // only for a record with at least one guild in it.
    if (guilds.isEmpty()) {
        QWidget* c = card(parent);
        column_of(c)->addWidget(label(c, QStringLiteral("아직 동맹이 없습니다"), SILVER, 12, true, fill));
        column_of(c)->addWidget(
            label(c, QStringLiteral("다른 길드와 동맹을 맺으면 @동맹 한 줄로 동맹 길드 모두와 대화해요"), DIM,
                  9, false, fill));
        if (master) {
            QWidget* r;
            QHBoxLayout* rl = card_row(c, &r);
            rl->addWidget(new Btn(
                r, QStringLiteral("+ 길드 초대"),
                [ap] {
                    if (ap) ally_invite_open(*ap);
                },
                true, 9, 0, 28, fill));
            rl->addStretch(1);
        }
        return;
    }

    {
        QWidget* c = card(parent);
        QWidget* r;
        QHBoxLayout* rl = card_row(c, &r);
        rl->addWidget(label(r, str(ally, "name"), SILVER, 14, true, fill));
        rl->addWidget(
            label(r, QStringLiteral(" · 길드 %1개 · 맺은 날 %2").arg(guilds.size()).arg(str(ally, "made")),
                  DIM, 9, false, fill));
        rl->addStretch(1);
        // The row ends either in the master's leave button or in a line saying that the settings
        // belong to the master.
        if (master)
            rl->addWidget(small(
                r, QStringLiteral("동맹 나가기"),
                [ap] {
                    if (ap) ally_leave(*ap);
                },
                false, RED, 24));
        else
            rl->addWidget(label(r, QStringLiteral("동맹 설정은 길드장만"), FAINT, 8, false, fill));
        // A remove button needs i_head and a row that is not the head's. With i_head set and three
        // guilds, one of them the head, two rows get the button and the third gets the head label.
        const bool i_head = truthy(ally, "i_head");
        for (const QJsonValue& v : guilds) {
            const QJsonObject g = v.toObject();
            QWidget* gr;
            QHBoxLayout* gl = card_row(c, &gr);
            gl->addWidget(ally_pill(app, gr, str(g, "name")));
            gl->addWidget(
                label(gr, QStringLiteral("  길드장 %1 · %2명").arg(bare(str(g, "master"))).arg(inum(g, "n")),
                      DIM, 9, false, fill));
            gl->addStretch(1);
            if (truthy(g, "head")) {
                gl->addWidget(label(gr, QStringLiteral("연합장"), GOLD, 8, false, fill));
            } else if (i_head) {
                // Copied out of the loop's record, since the callback outlives it.
                const QString name = str(g, "name");
                gl->addWidget(small(
                    gr, QStringLiteral("내보내기"),
                    [ap, name] {
                        if (ap) ally_kick(*ap, name);
                    },
                    false, RED, 22));
            }
        }
    }

    {
        QWidget* c = card(parent);
        column_of(c)->addWidget(
            label(c, QStringLiteral("우리 길드에서 동맹으로 보낼 글"), SILVER, 10, true, fill));
        // A missing or unknown mode is shown as "tag", so exactly one of the three buttons is
        // highlighted and the explanation under them has a text to match.
        QString mode = str(ally, "send");
        if (mode != QLatin1String("all") && mode != QLatin1String("recv")) mode = QStringLiteral("tag");
        QWidget* r;
        QHBoxLayout* rl = card_row(c, &r);
        const QList<std::pair<QString, QString>> modes = {{"all", QStringLiteral("모두")},
                                                          {"tag", QStringLiteral("@동맹 쓴 줄만")},
                                                          {"recv", QStringLiteral("받기만")}};
        for (const auto& [key, text] : modes) {
            // The callback keeps its own copy of the key, because the list it comes from is local
            // and gone before a click can happen.
            const QString k = key;
            rl->addWidget(new Btn(
                r, text,
                [ap, k, master] {
                    // Other members see the same buttons with the current mode highlighted, but
                    // their clicks send nothing. The role is the one found when the tab was drawn.
                    if (ap && master) ally_set_send(*ap, k);
                },
                key == mode, 9, 0, 28, fill));
        }
        rl->addStretch(1);
        const QString say =
            mode == "all" ? QStringLiteral("우리 길드 채팅이 모두 동맹 길드들에 보여요")
            : mode == "recv"
                ? QStringLiteral("동맹 길드 글은 받고, 우리 글은 보내지 않아요")
                : QStringLiteral(
                      "길드 채팅 · 게임 길드 채팅에서 @동맹 으로 시작한 줄만 동맹 길드들에 보여요 · "
                      "평소 대화는 우리끼리");
        column_of(c)->addWidget(label(c, say, FAINT, 8, false, fill));
    }

    if (master) {
        QWidget* c = card(parent);
        QWidget* r;
        QHBoxLayout* rl = card_row(c, &r);
        rl->addWidget(label(r, QStringLiteral("동맹 초대"), SILVER, 10, true, fill));
        rl->addStretch(1);
        rl->addWidget(new Btn(
            r, QStringLiteral("+ 길드 초대"),
            [ap] {
                if (ap) ally_invite_open(*ap);
            },
            true, 9, 0, 28, fill));
        // Each invitation still waiting gets a row with the time left and a cancel button. A
        // record without "sent" simply adds no rows.
        for (const QJsonValue& v : list(ally, "sent")) {
            const QJsonObject s = v.toObject();
            QWidget* sr;
            QHBoxLayout* sl = card_row(c, &sr);
            sl->addWidget(label(sr, QStringLiteral("보낸 초대"), DIM, 9, false, fill));
            sl->addWidget(ally_pill(app, sr, str(s, "name")));
            sl->addWidget(label(sr, QStringLiteral("  수락 기다리는 중 · %1 남음").arg(str(s, "left")), FAINT,
                                9, false, fill));
            sl->addStretch(1);
            const QString name = str(s, "name");
            sl->addWidget(small(
                sr, QStringLiteral("취소"),
                [ap, name] {
                    if (ap) ally_invite_cancel(*ap, name);
                },
                false, {}, 22));
        }
    }
    // No fill is passed, unlike the labels above, because this line sits on the page itself and
    // not on a card.
    auto* rules =
        label(parent,
              QStringLiteral(
                  "동맹은 길드장끼리 맺어요 · 한 연합에 길드 7개까지 · 초대는 3일 동안 · 길드원은 보기만"),
              FAINT, 8);
    rules->setContentsMargins(24, 0, 24, 12);
    pl->addWidget(rules);
}

}  // namespace dorzan
