// The guild page's Discord tab in its four states: preparing, the bot in without a channel, not
// linked, linked.
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "community/discord.h"
#include "community/guild.h"
#include "community/guild_kit.h"
#include "hub/app.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

QString card_bg() {
    return T("#12151f");
}

// One of the guild page's cards and the column its content goes into.
QVBoxLayout* card_col(QWidget* parent) {
    // Relies on card() giving its widget a QVBoxLayout, since the cast result is used without a
    // test.
    QWidget* c = card(parent, 0, 8);
    c->setObjectName(QStringLiteral("gdc_card"));
    auto* col = qobject_cast<QVBoxLayout*>(c->layout());
    col->setSpacing(4);
    return col;
}

// Widgets placed in a card take this as their parent, so they belong to the card and are deleted
// with it.
QWidget* inner_of(QVBoxLayout* col) {
    return col->parentWidget();
}

QLabel* card_text(QVBoxLayout* col, const QString& t, const QString& fg, int size, bool bold = false) {
    QLabel* l = label(inner_of(col), t, fg, size, bold, card_bg());
    // Wrapping lets long sentences follow the width of the card instead of forcing the page wider.
    l->setWordWrap(true);
    col->addWidget(l);
    return l;
}

}  // namespace

// Builds the tab from the guild's link record and whether the user is the guild master. The states
// are tested in a fixed order and the first three return early, so everything after them can
// assume a linked channel. Content is appended to the parent's layout; whatever an earlier draw
// left there is not removed here.
void guild_discord_tab(App& app, QWidget* parent) {
    // A layout the parent already has is reused, because a widget can hold only one. A new one is
    // made without margins.
    auto* col = qobject_cast<QVBoxLayout*>(parent->layout());
    if (!col) {
        col = new QVBoxLayout(parent);
        col->setContentsMargins(0, 0, 0, 0);
    }
    col->addSpacing(12);
    const QJsonObject g = gdc(app);
    const bool master = guild_master(app);
    const QString mode = str(g, "mode");
    const QString own = str(g, "own");
    QPointer<App> ap(&app);
    // Turns a plain action on the App into a click handler. Clicks come after this function has
    // returned, so the handler captures the guarded pointer and the function pointer by value and
    // does nothing once the App is gone.
    auto act = [ap](void (*fn)(App&)) {
        return [ap, fn] {
            if (ap) fn(*ap);
        };
    };
    // A record without `ready` counts as ready, so only a present but false value shows the
    // preparing card: {} passes, {"ready": false} does not.
    const bool ready = !g.contains("ready") || truthy(g, "ready");

    if (!ready) {
        QVBoxLayout* c = card_col(parent);
        card_text(c, QStringLiteral("디스코드 연결을 준비하는 중이에요"), SILVER, 12, true);
        card_text(c, QStringLiteral("잠시 뒤 다시 열어 주세요"), FAINT, 9);
        return;
    }
    // The bot has joined the guild's server but no channel is chosen: name and id must both be
    // empty. If either is there, the tab goes on to the linked view.
    if (mode == QLatin1String("own") && str(g, "text").isEmpty() &&
        discord_id_text(g.value("text_id")).isEmpty()) {
        QVBoxLayout* c = card_col(parent);
        // The server's name may be missing, in which case the sentence falls back to a general
        // word for the guild.
        card_text(
            c,
            (own.isEmpty() ? QStringLiteral("우리 길드") : own) + QStringLiteral(" 서버에 봇이 들어왔어요"),
            SILVER, 12, true);
        // Only the master gets the buttons for choosing a channel or disconnecting; other members
        // are told whom they are waiting for.
        if (master) {
            card_text(c, QStringLiteral("대화를 이을 글 채널을 골라 주세요"), DIM, 9);
            auto* row = new QWidget(inner_of(c));
            QHBoxLayout* rl = bare_row(row, 6);
            rl->addWidget(
                new Btn(row, QStringLiteral("채널 고르기"), act(gdc_own_channel), true, 9, 0, 28, card_bg()));
            rl->addWidget(
                new Btn(row, QStringLiteral("연결 끊기"), act(gdc_delete), false, 9, 0, 28, card_bg(), RED));
            rl->addStretch(1);
            c->addWidget(row);
        } else {
            card_text(c, QStringLiteral("길드장이 채널을 고르면 이어져요"), FAINT, 9);
        }
        return;
    }
    // An absent link record also ends up here, since gdc() then returns an empty object and `mode`
    // reads as empty.
    if (mode.isEmpty()) {
        // Members who are not the master get a single explanatory card and leave; the two choices
        // below are for the master alone.
        if (!master) {
            QVBoxLayout* c = card_col(parent);
            card_text(c, QStringLiteral("길드 디스코드가 아직 연결되지 않았어요"), SILVER, 12, true);
            card_text(c, QStringLiteral("길드장이 연결할 수 있어요"), FAINT, 9);
            return;
        }
        // The same side margins as the cards of the other states.
        auto side_line = [&](const QString& t, const QString& fg, int size) {
            QLabel* l = label(parent, t, fg, size);
            l->setContentsMargins(20, 0, 20, 0);
            col->addWidget(l);
        };
        side_line(QStringLiteral("길드 채팅을 디스코드와 이어요 · 둘 중 하나를 고르세요"), DIM, 9);
        col->addSpacing(8);
        auto* pair = new QWidget(parent);
        QHBoxLayout* pl = bare_row(pair, 16);
        pl->setContentsMargins(20, 0, 20, 0);
        struct Choice {
            QString title, lines, button;
            void (*fn)(App&);
        };
        // Each choice keeps its text beside the action its button runs, so a reordering cannot
        // separate them. The loop below draws both the same way.
        const Choice choices[] = {
            {QStringLiteral("도르잔 디스코드에 만들기"),
             QStringLiteral("도르잔 디스코드 안에 우리 길드만 보는\n글 채널과 음성 방을 만들어요\n\n· 버튼 "
                            "한 번이면 끝\n· "
                            "디스코드를 연결한 길드원만 보여요"),
             QStringLiteral("길드 채널 만들기"), gdc_make},
            {QStringLiteral("우리 길드 디스코드 서버에 연결"),
             QStringLiteral("이미 쓰는 길드 디스코드 서버에\n도르잔 봇을 초대해서 이어요\n\n· 그 서버의 "
                            "'서버 관리' 권한이 "
                            "있어야 해요\n· 도르잔을 안 쓰는 길드원도 대화에 낄 수 있어요"),
             QStringLiteral("봇 초대하기"), gdc_own_invite},
        };
        for (const Choice& ch : choices) {
            auto* box = new RoundBox(pair, card_bg(), LINE, 10, 16, true);
            box->setObjectName(QStringLiteral("gdc_choice"));
            QVBoxLayout* bl = box->box();
            bl->setSpacing(8);
            QLabel* t = label(box->inner(), ch.title, SILVER, 11, true, card_bg());
            t->setAlignment(Qt::AlignCenter);
            bl->addWidget(t);
            QLabel* l = label(box->inner(), ch.lines, DIM, 9, false, card_bg());
            l->setAlignment(Qt::AlignCenter);
            bl->addWidget(l);
            // The button copies the function pointer through `act`, so it does not depend on
            // `choices`, which ends with this block.
            bl->addWidget(new Btn(box->inner(), ch.button, act(ch.fn), true, 9, 0, 28, card_bg()), 0,
                          Qt::AlignHCenter);
            // An equal stretch factor shares spare width evenly between the two boxes.
            pl->addWidget(box, 1);
        }
        col->addWidget(pair);
        col->addSpacing(8);
        side_line(QStringLiteral("길드 하나에 한 가지만 · 나중에 바꿀 수 있어요"), FAINT, 8);
        return;
    }

    // Linked.
    const bool on_own = !own.isEmpty();
    {
        QVBoxLayout* c = card_col(parent);
        auto* row = new QWidget(inner_of(c));
        QHBoxLayout* rl = bare_row(row, 6);
        auto* name = label(row, QStringLiteral("# ") + str(g, "text"), SILVER, 13, true, card_bg());
        name->setObjectName(QStringLiteral("gdc_channel"));
        rl->addWidget(name);
        rl->addWidget(label(row,
                            on_own ? QStringLiteral("  ") + own + QStringLiteral(" 서버")
                                   : QStringLiteral("  도르잔 디스코드 › 길드 채팅"),
                            DIM, 9, false, card_bg()));
        rl->addStretch(1);
        // Changing the channel is offered only on an own server, and it asks for the same list as
        // the first choice did.
        if (on_own && master)
            rl->addWidget(new Btn(row, QStringLiteral("채널 바꾸기"), act(gdc_own_channel), false, 9, 0, 28,
                                  card_bg()));
        // On an own server no linked account is demanded, so the button says "open" right away.
        // Otherwise the label tells an unlinked user that linking comes first; gdc_open asks that
        // question itself, so both labels share one action.
        const bool can = truthy(g, "me_linked") || on_own;
        rl->addWidget(new Btn(
            row, can ? QStringLiteral("디스코드에서 열기") : QStringLiteral("디스코드 연결하고 들어가기"),
            act(gdc_open), !can, 9, 0, 28, card_bg()));
        c->addWidget(row);
        card_text(
            c,
            QStringLiteral("도르잔 길드 채팅 전부 (인게임 · PC · 휴대폰) → 이 채널\n이 채널에서 친 글 → "
                           "도르잔 길드 채팅 · "
                           "게임 위 채팅창"),
            DIM, 9);
    }
    {
        const QJsonArray rooms = list(g, "voices");
        QVBoxLayout* c = card_col(parent);
        auto* head = new QWidget(inner_of(c));
        QHBoxLayout* hl = bare_row(head);
        hl->addWidget(label(head, QStringLiteral("음성 방"), SILVER, 11, true, card_bg()));
        // Two rooms show as "2 / 3", the second number being GDC_VOICE_MAX.
        auto* count = label(head, QStringLiteral("  %1 / %2").arg(rooms.size()).arg(GDC_VOICE_MAX), DIM, 9,
                            false, card_bg());
        count->setObjectName(QStringLiteral("gdc_rooms"));
        hl->addWidget(count);
        hl->addStretch(1);
        // At the limit the button disappears: with a maximum of three it is there for two rooms
        // and gone for three. gdc_voice_add does not check the limit itself, so this condition is
        // what holds it back here.
        if (master && rooms.size() < GDC_VOICE_MAX) {
            auto* add = new Btn(
                head, on_own ? QStringLiteral("+ 보일 음성 방 고르기") : QStringLiteral("+ 음성 방 만들기"),
                act(gdc_voice_add), false, 9, 0, 26, card_bg());
            add->setObjectName(QStringLiteral("gdc_add"));
            hl->addWidget(add);
        }
        c->addWidget(head);
        for (const QJsonValue& v : rooms) {
            if (!v.isObject()) continue;
            const QJsonObject r = v.toObject();
            // Taken as text once and captured by value in the handlers below, because `r` ends
            // with this pass of the loop. gdc_voice and gdc_voice_name compare it in the same text
            // form.
            const QString id = discord_id_text(r.value("id"));
            QStringList in;
            // Entries that are not text are skipped, so the number of people shown matches the
            // name chips drawn below the row.
            for (const QJsonValue& p : list(r, "in"))
                if (p.isString()) in << bare(p.toString());
            // A line goes above each room, which also separates the first room from the heading.
            c->addWidget(hline(inner_of(c)));
            auto* row = new QWidget(inner_of(c));
            row->setObjectName(QStringLiteral("gdc_room"));
            QHBoxLayout* rl = bare_row(row, 6);
            rl->addWidget(label(row, QStringLiteral("🔊 ") + str(r, "name"), SILVER, 12, true, card_bg()));
            rl->addWidget(in.isEmpty() ? label(row, QStringLiteral("  비어 있음"), FAINT, 9, false, card_bg())
                                       : label(row, QStringLiteral("  지금 %1명").arg(in.size()), DIM, 9,
                                               false, card_bg()));
            rl->addStretch(1);
            rl->addWidget(new Btn(
                row, QStringLiteral("들어가기"),
                [ap, id] {
                    // Passing the id makes gdc_voice skip its menu. The link question still comes
                    // first where the mode requires it.
                    if (ap) gdc_voice(*ap, id);
                },
                !in.isEmpty(), 9, 0, 26, card_bg()));
            if (master) {
                rl->addWidget(new Btn(
                    row, on_own ? QStringLiteral("빼기") : QStringLiteral("지우기"),
                    [ap, id] {
                        if (ap) gdc_voice_del(*ap, id);
                    },
                    false, 8, 0, 24, card_bg(), RED));
                // Renaming is offered only for rooms on the shared server. On an own server the
                // master can pick rooms or take them off, but not rename them from here.
                if (!on_own)
                    rl->addWidget(new Btn(
                        row, QStringLiteral("이름"),
                        [ap, id] {
                            if (ap) gdc_voice_name(*ap, id);
                        },
                        false, 8, 0, 24, card_bg()));
            }
            c->addWidget(row);
            // An empty room gets no row of chips, so it leaves no blank gap beneath its name.
            if (!in.isEmpty()) {
                auto* people = new QWidget(inner_of(c));
                QHBoxLayout* ppl = bare_row(people, 4);
                for (const QString& n : in)
                    ppl->addWidget(chip(people, n, T("#1c3128"), GUILD_GREEN, T("#2f5744")));
                ppl->addStretch(1);
                c->addWidget(people);
            }
        }
        card_text(
            c,
            on_own
                ? QStringLiteral(
                      "우리 서버의 음성 채널 중 3개까지 골라 여기 보여요 · 누르면 디스코드에서 바로 들어가요")
                : QStringLiteral(
                      "누르면 디스코드가 열리고 바로 그 음성 방으로 들어가요 · 길드원만 · 음성 방은 길드장이 "
                      "3개까지"),
            FAINT, 8);
    }
    // The switch for allied guilds' messages is a master's setting; other members do not see the
    // card at all.
    if (master) {
        QVBoxLayout* c = card_col(parent);
        auto* row = new QWidget(inner_of(c));
        QHBoxLayout* rl = bare_row(row);
        auto* words = new QWidget(row);
        auto* wl = new QVBoxLayout(words);
        wl->setContentsMargins(0, 0, 0, 0);
        wl->addWidget(
            label(words, QStringLiteral("동맹 길드 글도 채널로 보내기"), SILVER, 10, true, card_bg()));
        wl->addWidget(label(words, QStringLiteral("끄면 우리 길드 글만 올라가요"), DIM, 8, false, card_bg()));
        rl->addWidget(words, 1);
        // A record without `ally_on` shows the switch as on; only a present but false value turns
        // it off.
        const bool ally = !g.contains("ally_on") || truthy(g, "ally_on");
        // Flipping the switch only sends the request. Its position at the next draw comes from the
        // record again, not from what was clicked.
        auto* sw = new Toggle(row, ally, card_bg(), [ap](bool on) {
            if (ap) gdc_set_ally(*ap, on);
        });
        sw->setObjectName(QStringLiteral("gdc_ally"));
        rl->addWidget(sw, 0, Qt::AlignVCenter);
        c->addWidget(row);
    }
    const int today = inum<int>(g, "today");
    if (on_own) {
        QVBoxLayout* c = card_col(parent);
        QLabel* l = card_text(
            c,
            own + QStringLiteral(
                      " 서버에 있는 사람이면 누구나 이 채널에서 대화할 수 있어요 · 도르잔에 디스코드를 "
                      "연결한 길드원은 도르잔 닉네임으로 보여요"),
            DIM, 9);
        // Caps the width so this long sentence wraps at a readable length on a wide window.
        l->setMaximumWidth(880);
    } else {
        QVBoxLayout* c = card_col(parent);
        auto* row = new QWidget(inner_of(c));
        QHBoxLayout* rl = bare_row(row);
        rl->addWidget(label(row, QStringLiteral("들어올 수 있는 길드원"), SILVER, 10, true, card_bg()));
        // The two numbers come from different places: the total is the length of the guild
        // record's `mates`, the linked count is a field of the Discord object. Without a guild
        // record the total is 0.
        const int members = guild_record(app) ? int(list(*guild_record(app), "mates").size()) : 0;
        rl->addWidget(label(
            row,
            QStringLiteral("  %1명 중 %2명 (디스코드를 연결한 길드원)").arg(members).arg(inum(g, "linked")),
            DIM, 9, false, card_bg()));
        rl->addStretch(1);
        c->addWidget(row);
        card_text(c,
                  QStringLiteral(
                      "길드원이 도르잔에 디스코드를 연결하면 저절로 들어오고, 길드를 나가면 저절로 못 봐요"),
                  FAINT, 8);
    }
    // The footer sits directly on the page and not in a card, so it sets its own side margins.
    auto* foot = new QWidget(parent);
    QHBoxLayout* fl = bare_row(foot, 8);
    fl->setContentsMargins(24, 4, 24, 0);
    fl->addWidget(label(foot, QStringLiteral("연결됨 · 오늘 주고받은 글 %1줄").arg(today), DIM, 9));
    fl->addStretch(1);
    // Both labels run gdc_delete, which picks its question by mode: the bot leaves an own server
    // and the channels stay, while on the shared server the channels are deleted.
    if (master)
        fl->addWidget(
            new Btn(foot, on_own ? QStringLiteral("연결 끊기 (봇 내보내기)") : QStringLiteral("채널 지우기"),
                    act(gdc_delete), false, 9, 0, 28, {}, RED));
    col->addWidget(foot);
}

}  // namespace dorzan
