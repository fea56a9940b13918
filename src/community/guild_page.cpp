// The guild page: head card, tab bar, member and join-request rows, and the membership actions.
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "community/cal.h"
#include "community/gchat.h"
#include "community/guild.h"
#include "community/guild_kit.h"
#include "community/guild_state.h"
#include "community/name_menu.h"
#include "hub/app.h"
#include "hub/hooks.h"
#include "hub/main_ask.h"
#include "shell/home_page.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/layout.h"
#include "ui/pill.h"
#include "ui/scroller.h"
#include "ui/tab_bar.h"
#include "ui/text_cut.h"
#include "ui/texts.h"
#include "ui/tips.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// Builds the guild page from the record and tab held in GuildState, and sends the user's
// membership actions to the server. build_guild chooses between the no-guild view and the full
// page; for the full page it settles the tab through guild_tab_items, and fill_body then draws
// that tab's content. Buttons and menus lead to small functions that check the input or ask for
// confirmation before calling app.send. Those actions do not edit the stored guild record: the
// page changes when it is redrawn from newer state. The state written here is limited to the
// current and the previous tab.
QList<QJsonObject> objects(const QJsonArray& rows) {
    QList<QJsonObject> out;
    for (const QJsonValue& v : rows)
        if (v.isObject()) out << v.toObject();
    return out;
}

// A fixed-height row whose widgets keep their distance from the right edge as it resizes.
class AnchorRow : public QWidget {
  public:
    AnchorRow(QWidget* parent, int h) : QWidget(parent) { setFixedHeight(h); }
    // y: the top of the button's body (a Btn's widget may be taller than its body).
    void anchor(QWidget* w, int right, int y) {
        // The size is settled first because the body offset below and place() both read it. A Btn
        // 30 high with a body of 24, asked for y 13, goes to 13 - (30 - 24) / 2 = 10, so its body
        // starts at 13.
        w->adjustSize();
        if (auto* b = qobject_cast<Btn*>(w)) y -= (w->height() - b->body_height()) / 2;
        // The pin keeps a bare pointer and move() works in the parent's coordinates, so w must be
        // a child of this row and live as long as the row does.
        pins_.append({w, right, y});
        // Placed at once as well, because a row that already has its width may get no further
        // resize event.
        place();
    }

  protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        place();
    }

  private:
    struct Pin {
        QWidget* w;
        int right, y;
    };
    void place() {
        // In a row 600 wide, a button 40 wide pinned at right 16 gets x = 600 - 16 - 40 = 544.
        for (const Pin& p : pins_) p.w->move(width() - p.right - p.w->width(), p.y);
    }
    QList<Pin> pins_;
};

void no_guild_view(App& app, QWidget* page) {
    QVBoxLayout* col = column_of(page);
    QLabel* t = label(page, QStringLiteral("길드"), SILVER, 13, true);
    t->setContentsMargins(24, 16, 0, 10);
    col->addWidget(t);
    col->addWidget(hline(page));
    col->addSpacing(60);
    QLabel* head = label(page, QStringLiteral("아직 길드에 들어가 있지 않습니다"), SILVER, 12, true);
    head->setAlignment(Qt::AlignCenter);
    col->addWidget(head);
    col->addSpacing(8);
    QLabel* sub =
        label(page,
              QStringLiteral("같은 게임 서버 길드에 가입 신청하거나,\n게임 길드장이라면 길드를 만들 수 "
                             "있습니다."),
              DIM, 9);
    sub->setAlignment(Qt::AlignCenter);
    col->addWidget(sub);
    col->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // The click handlers keep this plain pointer, so App has to outlive the page's buttons.
    App* a = &app;
    Btn* ask = new Btn(
        page, QStringLiteral("가입 신청"), [a] { guild_ask_open(*a); }, true);
    ask->setObjectName(QStringLiteral("guild_ask"));
    buttons->addWidget(ask);
    Btn* make = new Btn(page, QStringLiteral("길드 만들기"), [a] { a->hooks.guild_new_open(*a); });
    make->setObjectName(QStringLiteral("guild_make"));
    buttons->addWidget(make);
    buttons->addStretch(1);
    col->addLayout(buttons);
    // The flag comes from guild_wait_set. It only adds this line; the two buttons above stay as
    // they are.
    if (app.guild_state().guild_waiting) {
        col->addSpacing(12);
        QLabel* wait =
            label(page, QStringLiteral("길드 만들기를 신청했습니다. 승인을 기다려 주세요."), GOLD, 9);
        wait->setObjectName(QStringLiteral("guild_waiting"));
        wait->setAlignment(Qt::AlignCenter);
        col->addWidget(wait);
    }
    col->addStretch(1);
}

// Dereferences the stored guild without a check, so it may be called only while a guild is set.
// build_guild ensures this by returning early.
QWidget* head_card(App& app, QWidget* page) {
    const QJsonObject& g = *app.guild_state().guild;
    // Handed to the labels and buttons on the card so that their background matches the frame's.
    const QString fill = T("#12182a");
    auto* outer = new QWidget(page);
    auto* ol = new QVBoxLayout(outer);
    ol->setContentsMargins(20, 12, 20, 8);
    auto* cardf = new QFrame(outer);
    cardf->setObjectName(QStringLiteral("guild_head"));
    // The selector names this one frame. QLabel derives from QFrame, so a bare QFrame rule would
    // draw the border around the labels inside as well.
    cardf->setStyleSheet(QStringLiteral("QFrame#guild_head { background: %1; border: 1px solid %2; }")
                             .arg(fill, T("#3a4462")));
    ol->addWidget(cardf);
    auto* row = new QHBoxLayout(cardf);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(24);

    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    QLabel* name = label(cardf, str(g, "name"), GUILD_GREEN, 18, true, fill);
    name->setObjectName(QStringLiteral("guild_name"));
    left->addWidget(name);
    QString info = QStringLiteral("%1 · 길드원 %2명 (접속 %3명)")
                       .arg(str(g, "server"))
                       .arg(list(g, "mates").size())
                       .arg(inum(g, "online"));
    // When to_local yields no date, the founding part is left off and the rest of the line stands.
    if (const std::optional<QDateTime> made = to_local(str(g, "made")))
        info += QStringLiteral(" · %1 설립").arg(ymd(*made));
    QLabel* line = label(cardf, info, DIM, 9, false, fill);
    line->setObjectName(QStringLiteral("guild_info"));
    left->addWidget(line);
    left->addStretch(1);
    row->addLayout(left);

    auto* mid = new QVBoxLayout;
    mid->setSpacing(2);
    mid->addWidget(label(cardf, QStringLiteral("공지"), GOLD, 9, true, fill));
    const QString notice = str(g, "notice");
    QLabel* text = notice.isEmpty()
                       ? label(cardf, QStringLiteral("아직 공지가 없습니다"), FAINT, 9, false, fill)
                       : label(cardf, notice, SILVER, 9, false, fill);
    text->setObjectName(QStringLiteral("guild_notice"));
    // With wrapping and a width cap, a long notice grows downwards instead of squeezing the
    // buttons on the right.
    text->setWordWrap(true);
    text->setMaximumWidth(340);
    mid->addWidget(text);
    // The rank is read from guild_rank, not from the record: a guild_rank event can change it
    // before the next full record arrives.
    QLabel* mine = label(cardf, QStringLiteral("내 등급 : %1").arg(rank_name(app.guild_state().guild_rank)),
                         rank_color(app.guild_state().guild_rank), 9, false, fill);
    mine->setObjectName(QStringLiteral("guild_my_rank"));
    mid->addWidget(mine);
    mid->addStretch(1);
    row->addLayout(mid, 1);

    auto* right = new QHBoxLayout;
    right->setSpacing(6);
    App* a = &app;
    // The card offers either the managing buttons or the way out, depending on guild_boss.
    if (guild_boss(app)) {
        Btn* edit = new Btn(
            cardf, QStringLiteral("공지 고치기"), [a] { guild_notice_open(*a); }, false, 9, 0, 28, fill);
        edit->setObjectName(QStringLiteral("guild_notice_edit"));
        right->addWidget(edit, 0, Qt::AlignTop);
        Btn* inv = new Btn(
            cardf, QStringLiteral("길드원 초대"), [a] { guild_invite_open(*a); }, true, 9, 0, 28, fill);
        inv->setObjectName(QStringLiteral("guild_invite"));
        right->addWidget(inv, 0, Qt::AlignTop);
    } else {
        Btn* out = new Btn(
            cardf, QStringLiteral("길드 나가기"), [a] { guild_leave(*a); }, false, 9, 0, 28, fill);
        out->setObjectName(QStringLiteral("guild_leave"));
        right->addWidget(out, 0, Qt::AlignTop);
    }
    row->addLayout(right);
    return outer;
}

void fill_body(App& app, QWidget* in, QVBoxLayout* box) {
    const QString& tab = app.guild_state().guild_tab;
    if (tab == QLatin1String("events")) {
        // This hook and the relay and discord ones may be unset; the tab then shows nothing but
        // the stretch added at the end.
        if (app.hooks.guild_events) app.hooks.guild_events(app, in);
    } else if (tab == QLatin1String("relay")) {
        if (app.hooks.guild_relay_tab) app.hooks.guild_relay_tab(app, in);
    } else if (tab == QLatin1String("ally")) {
        guild_ally_tab(app, in);
    } else if (tab == QLatin1String("discord")) {
        if (app.hooks.guild_discord_tab) app.hooks.guild_discord_tab(app, in);
    } else if (tab == QLatin1String("asks")) {
        // objects() skips entries that are not JSON objects, so the row builders can rely on
        // getting one.
        const QList<QJsonObject> asks = objects(list(*app.guild_state().guild, "asks"));
        if (asks.isEmpty()) {
            QLabel* none = label(in, QStringLiteral("가입 신청이 없습니다"), FAINT, 9, false, MAIN_BG);
            none->setObjectName(QStringLiteral("empty"));
            none->setAlignment(Qt::AlignCenter);
            none->setContentsMargins(0, 30, 0, 30);
            box->addWidget(none);
        }
        for (const QJsonObject& r : asks) box->addWidget(guild_ask_row(app, in, r));
    } else {
        // Whatever key was not matched above, "mates" included, ends up with the member list.
        for (const QJsonObject& m : objects(list(*app.guild_state().guild, "mates")))
            box->addWidget(guild_mate_row(app, in, m));
    }
    // Takes up the spare height, so a short list stays at the top of the scroll area.
    box->addStretch(1);
}

}  // namespace

// Returns key and label pairs in display order and may also rewrite guild_tab, so a caller has to
// run it before reading that field. With 12 members, 2 requests, 3 events and the relay on, a boss
// gets "길드원 12", "가입 신청 2", "일정 3", "게임 채팅", "동맹" and "디스코드".
QList<std::pair<QString, QString>> guild_tab_items(App& app) {
    // Without a guild an empty object stands in, so the member count reads 0 instead of
    // dereferencing an empty optional.
    const QJsonObject g = app.guild_state().guild ? *app.guild_state().guild : QJsonObject();
    const bool relay = truthy(obj(g, "relay"), "on");
    // A tab that is no longer offered (the relay switched off, a demotion) goes back to the members.
    if ((!relay && app.guild_state().guild_tab == QLatin1String("relay")) ||
        (!guild_boss(app) && app.guild_state().guild_tab == QLatin1String("asks")))
        app.guild_state().guild_tab = QStringLiteral("mates");
    QList<std::pair<QString, QString>> items;
    items.append({QStringLiteral("mates"), QStringLiteral("길드원 %1").arg(list(g, "mates").size())});
    if (guild_boss(app))
        items.append({QStringLiteral("asks"), QStringLiteral("가입 신청 %1").arg(list(g, "asks").size())});
    QString events = QStringLiteral("일정");
    // Zero events leave the bare word; the number appears from 1 upwards.
    if (const qsizetype n = guild_event_count(app); n > 0) events += QStringLiteral(" %1").arg(n);
    items.append({QStringLiteral("events"), events});
    if (relay) items.append({QStringLiteral("relay"), QStringLiteral("게임 채팅")});
    items.append({QStringLiteral("ally"), QStringLiteral("동맹")});
    items.append({QStringLiteral("discord"), QStringLiteral("디스코드")});
    return items;
}

void build_guild(App& app, QWidget* page) {
    // Nothing below may run without a guild, since head_card, the tab bar and fill_body
    // dereference the record.
    if (!app.guild_state().guild) return no_guild_view(app, page);
    QWidget* tabs_slot = page_head(page, QStringLiteral("길드"));
    // The slot in the page head stays hidden because this page puts its tab bar below the head
    // card.
    tabs_slot->hide();
    QVBoxLayout* col = column_of(page);
    col->addWidget(head_card(app, page));

    // Has to come before the tab bar and fill_body: it may move guild_tab back to the members, and
    // both must see the same tab.
    const auto items = guild_tab_items(app);
    auto* bar_row = new QWidget(page);
    set_bg(bar_row, MAIN_BG);
    auto* bl = new QHBoxLayout(bar_row);
    bl->setContentsMargins(20, 4, 20, 0);
    bl->setSpacing(8);
    App* a = &app;
    // The bar receives the current tab and the one drawn last time. The last argument ties the
    // number of open join requests to the "asks" tab.
    auto* bar =
        new TabBar(bar_row, items, app.guild_state().guild_tab,
                   [a](const QString& k) { guild_tab_to(*a, k); }, app.guild_state().guild_tab_prev, MAIN_BG,
                   10, {{QStringLiteral("asks"), int(list(*app.guild_state().guild, "asks").size())}});
    bar->setObjectName(QStringLiteral("guild_tabs"));
    // Updated only after the bar has read the old value. Going from mates to events passes events
    // with mates as the previous tab; a redraw after that passes events for both.
    app.guild_state().guild_tab_prev = app.guild_state().guild_tab;
    bl->addWidget(bar, 0, Qt::AlignBottom);
    bl->addStretch(1);
    // Both buttons share the right end of the bar row, one at a time: whoever gets the add button
    // on the events tab sees no delete button there.
    if (app.guild_state().guild_tab == QLatin1String("events") && guild_boss(app)) {
        Btn* add = new Btn(
            bar_row, QStringLiteral("+ 길드 일정 올리기"),
            [a] {
                if (a->hooks.guild_event_new) a->hooks.guild_event_new(*a);
            },
            true, 9, 0, 28, MAIN_BG);
        add->setObjectName(QStringLiteral("guild_event_new"));
        bl->addWidget(add, 0, Qt::AlignVCenter);
    } else if (app.guild_state().guild_rank == QLatin1String("master")) {
        Btn* del = new Btn(
            bar_row, QStringLiteral("길드 삭제"), [a] { guild_delete_open(*a); }, false, 9, 0, 28, MAIN_BG,
            RED);
        del->setObjectName(QStringLiteral("guild_delete"));
        bl->addWidget(del, 0, Qt::AlignVCenter);
    }
    col->addWidget(bar_row);
    col->addWidget(hline(page));

    auto* scroll = new Scroller(page, MAIN_BG);
    scroll->setObjectName(QStringLiteral("guild_body"));
    col->addWidget(scroll, 1);
    // The rows go into the scroller's inner widget and its layout, so the head card and tab bar
    // stay put while the list scrolls.
    fill_body(app, scroll->inner(), scroll->box());
}

QWidget* guild_mate_row(App& app, QWidget* parent, const QJsonObject& mate) {
    const QString nick = str(mate, "nick");
    const QString rank = rank_of(mate);
    const bool on = truthy(mate, "on");
    // The master's row has its own shade. The colour is passed to the row's dot, labels and
    // buttons, which would otherwise show as patches.
    const QString bg = rank == QLatin1String("master") ? T("#161d2c") : MAIN_BG;
    auto* wrap = new QWidget(parent);
    wrap->setObjectName(QStringLiteral("mate_row"));
    // Holds the full nick, while the name label shows bare(nick). The button handlers also use the
    // full one.
    wrap->setProperty("nick", nick);
    auto* wl = new QVBoxLayout(wrap);
    wl->setContentsMargins(0, 0, 0, 0);
    wl->setSpacing(0);
    auto* row = new AnchorRow(wrap, 50);
    set_bg(row, bg);
    wl->addWidget(row);
    wl->addWidget(hline(wrap));

    Dot* d = dot(row, on ? GREEN : T("#464b5f"), bg, 9);
    d->move(22 - 1, 21 - 1);
    QLabel* name = label(row, bare(nick), SILVER, 11, true, bg);
    // The label needs its real width here, because the rank is placed after it: a name 60 wide
    // puts the rank at x = 44 + 60 + 10 = 114.
    name->adjustSize();
    name->move(44, 7);
    nick_tip(name, nick);
    QLabel* role = label(row, rank_name(rank), rank_color(rank), 8, false, bg);
    role->setObjectName(QStringLiteral("mate_rank"));
    role->adjustSize();
    role->move(44 + name->width() + 10, 11);
    QString sub = on ? QStringLiteral("지금 접속 중") : QStringLiteral("접속 중이 아님");
    // A join date that to_local cannot give is left out, and the line then shows just the online
    // state.
    if (const std::optional<QDateTime> joined = to_local(str(mate, "joined")))
        sub += QStringLiteral(" · %1 가입").arg(ymd(*joined));
    QLabel* line = label(row, sub, FAINT, 8, false, bg);
    line->adjustSize();
    line->move(44, 29);

    // The user's own row gets no buttons, so messages, notes and the member menu are offered for
    // other members only.
    if (!app.is_me(nick)) {
        // A QPointer turns null when App is destroyed, so a late click does nothing instead of
        // using a dead object.
        QPointer<App> ap(&app);
        // The handler keeps its own copy of the member object, so the menu reflects the rank known
        // when the row was built, until the next redraw.
        Btn* more = new Btn(
            row, QStringLiteral("···"),
            [ap, mate] {
                if (ap) guild_mate_menu(*ap, mate);
            },
            false, 8, 0, 24, bg);
        more->setObjectName(QStringLiteral("mate_menu"));
        // The second number is the gap to the right edge, so 16, 64 and 124 set the three buttons
        // side by side from right to left. At y 13 a body of 24 is centred in the row of 50: (50 -
        // 24) / 2 = 13.
        row->anchor(more, 16, 13);
        Btn* note = new Btn(
            row, QStringLiteral("쪽지"),
            [ap, nick] {
                if (ap) open_note(*ap, nick);
            },
            false, 8, 0, 24, bg);
        row->anchor(note, 64, 13);
        Btn* msg = new Btn(
            row, QStringLiteral("메시지"),
            [ap, nick] {
                if (ap) open_msg(*ap, nick);
            },
            false, 8, 0, 24, bg);
        row->anchor(msg, 124, 13);
    }
    return wrap;
}

QWidget* guild_ask_row(App& app, QWidget* parent, const QJsonObject& ask) {
    const QString nick = str(ask, "nick");
    auto* wrap = new QWidget(parent);
    wrap->setObjectName(QStringLiteral("ask_row"));
    wrap->setProperty("nick", nick);
    auto* wl = new QVBoxLayout(wrap);
    wl->setContentsMargins(0, 0, 0, 0);
    wl->setSpacing(0);
    auto* row = new AnchorRow(wrap, 52);
    set_bg(row, MAIN_BG);
    wl->addWidget(row);
    wl->addWidget(hline(wrap));
    QLabel* name = label(row, bare(nick), SILVER, 11, true, MAIN_BG);
    name->adjustSize();
    name->move(24, 8);
    nick_tip(name, nick);
    QWidget* tag = srv_tag(row, nick);
    tag->adjustSize();
    // Centres the server tag on the name: with a name 20 high and a tag 14 high, y = 8 + (20 - 14)
    // / 2 = 11. Both sizes must be adjusted before this line.
    tag->move(24 + name->width() + 10, 8 + (name->height() - tag->height()) / 2);
    QLabel* word = label(row, str(ask, "word"), FAINT, 9, false, MAIN_BG);
    word->adjustSize();
    word->move(24, 30);
    QPointer<App> ap(&app);
    Btn* yes = new Btn(
        row, QStringLiteral("받기"),
        [ap, nick] {
            if (ap) guild_ask_answer(*ap, nick, true);
        },
        true, 9, 0, 28, MAIN_BG);
    yes->setObjectName(QStringLiteral("ask_yes"));
    // A body of 28 in the row of 52 is centred at (52 - 28) / 2 = 12.
    row->anchor(yes, 92, 12);
    Btn* no = new Btn(
        row, QStringLiteral("거절"),
        [ap, nick] {
            if (ap) guild_ask_answer(*ap, nick, false);
        },
        false, 9, 0, 28, MAIN_BG);
    no->setObjectName(QStringLiteral("ask_no"));
    row->anchor(no, 24, 12);
    return wrap;
}

// Stores the tab first, because the page is rebuilt from the state. guild_tab_prev is left alone
// here: build_guild still needs the old value for the tab bar.
void guild_tab_to(App& app, const QString& tab) {
    app.guild_state().guild_tab = tab;
    // The event list is requested anew whenever this tab is chosen; the page is shown without
    // waiting for the reply.
    if (tab == QLatin1String("events")) app.send({{"do", "guild_ev_list"}});
    app.show_page(QStringLiteral("guild"), true);
}

// Collects a name and hands it to guild_ask_send, which does the trimming and the empty check.
void guild_ask_open(App& app) {
    QPointer<App> ap(&app);
    new AskName(
        &app.kit(), QStringLiteral("길드 가입 신청"), QStringLiteral("들어갈 길드 이름을 적어 주세요"),
        [ap](const QString& name) {
            if (ap) guild_ask_send(*ap, name);
        },
        {}, 20, QStringLiteral("신청"));
}

void guild_ask_send(App& app, const QString& typed) {
    // Trimmed before the cut, so surrounding spaces do not use up the 20 characters. Input made of
    // spaces alone becomes empty and is dropped on the next line.
    const QString name = cut_code_points(typed.trimmed(), 20);
    if (name.isEmpty()) return;
    // The notice depends on send reporting success, so nothing is announced for a request that did
    // not go out.
    if (app.send({{"do", "guild_ask"}, {"name", name}, {"word", ""}}))
        app.notice(name + QStringLiteral(" 길드에 가입을 신청했습니다."), true);
}

// Accepting and refusing are the same request with a different flag. The row stays until a newer
// record is drawn.
void guild_ask_answer(App& app, const QString& nick, bool yes) {
    app.send({{"do", "guild_ask_ok"}, {"nick", nick}, {"yes", yes}});
}

void guild_invited(App& app, const QJsonObject& ev) {
    // Both texts go through a single arg() call, so a "%2" inside the inviter's name is not taken
    // for the second placeholder.
    const QString text = QStringLiteral("%1님이 %2 길드에 초대했습니다.\n들어가시겠습니까?")
                             .arg(str(ev, "by"), str(ev, "name"));
    // Kept as the raw JSON value, because the answer must return it unchanged and the key must
    // tell types apart: the number 7 gives "guild_invite [7]", the string "7" gives "guild_invite
    // ["7"]". The array is there because QJsonDocument takes an array or an object as its root.
    const QJsonValue id = ev.value("id");
    // One question per invitation: the same one again waits with the first.
    const QString key = QStringLiteral("guild_invite ") +
                        QString::fromUtf8(QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact));
    QPointer<App> ap(&app);
    // The answer arrives later through this callback, and a no is sent as well as a yes.
    app.boxes.put(key, BoxKind::question, QStringLiteral("길드 초대"), text, {}, [ap, id](bool yes) {
        if (ap) ap->send({{"do", "guild_invite_ok"}, {"id", id}, {"yes", yes}});
    });
}

void guild_notice_open(App& app) {
    QPointer<App> ap(&app);
    // The current notice is the starting text, so it can be edited rather than typed again.
    const QString now = app.guild_state().guild ? str(*app.guild_state().guild, "notice") : QString();
    new AskName(
        &app.kit(), QStringLiteral("길드 공지"), QStringLiteral("길드원 모두가 보는 공지입니다"),
        [ap](const QString& typed) {
            if (!ap) return;
            const QString text = cut_code_points(typed.trimmed(), 120);
            // Blank input sends nothing, so the existing notice stays.
            if (!text.isEmpty()) ap->send({{"do", "guild_notice"}, {"text", text}});
        },
        now, 120, QStringLiteral("저장"));
}

// The master is turned away here with the "master_out" text, before any question is asked. For the
// others the request carries no nick, which sets it apart from the one in guild_kick.
void guild_leave(App& app) {
    if (app.guild_state().guild_rank == QLatin1String("master"))
        return app.notice(GUILD_WHY().value(QStringLiteral("master_out")), false);
    const QString name = app.guild_state().guild ? str(*app.guild_state().guild, "name") : QString();
    if (main_ask(app, QStringLiteral("길드 나가기"), QStringLiteral("%1 길드에서 나가시겠습니까?").arg(name)))
        app.send({{"do", "guild_out"}});
}

// The rows depend on the user's role and the member's rank at the moment the menu opens. Another
// member's message and note rows are there for everyone; on the master's row they are the only
// ones.
QList<MenuItem> guild_mate_menu_rows(App& app, const QJsonObject& mate) {
    const QString nick = str(mate, "nick");
    const QString rank = rank_of(mate);
    QPointer<App> ap(&app);
    QList<MenuItem> rows;
    rows.append({QStringLiteral("메시지 보내기"), SILVER, [ap, nick] {
                     if (ap) open_msg(*ap, nick);
                 }});
    rows.append({QStringLiteral("쪽지 보내기"), SILVER, [ap, nick] {
                     if (ap) open_note(*ap, nick);
                 }});
    const bool master = app.guild_state().guild_rank == QLatin1String("master");
    if (master && rank != QLatin1String("master")) {
        // The one rank entry is a toggle: a vice can be set back to mate, and any other non-master
        // can be made vice.
        if (rank == QLatin1String("vice"))
            rows.append({QStringLiteral("길드원으로"), T("#96beff"), [ap, nick] {
                             if (ap) ap->send({{"do", "guild_rank"}, {"nick", nick}, {"rank", "mate"}});
                         }});
        else
            rows.append({QStringLiteral("부길드장 지정"), T("#96beff"), [ap, nick] {
                             if (ap) ap->send({{"do", "guild_rank"}, {"nick", nick}, {"rank", "vice"}});
                         }});
        rows.append({QStringLiteral("길드장 넘기기"), GOLD, [ap, nick] {
                         if (ap) guild_hand_over(*ap, nick);
                     }});
    }
    // Tested apart from the master check above, because removal follows guild_boss and not the
    // exact rank.
    if (guild_boss(app) && rank != QLatin1String("master"))
        rows.append({QStringLiteral("내보내기"), RED, [ap, nick] {
                         if (ap) guild_kick(*ap, nick);
                     }});
    return rows;
}

void guild_mate_menu(App& app, const QJsonObject& mate) {
    // Opens slightly right of and above the pointer: a cursor at (500, 300) gives (504, 290).
    const QPoint at = QCursor::pos() + QPoint(4, -10);
    new NameMenu(app, str(mate, "nick"), at.x(), at.y(), guild_mate_menu_rows(app, mate), true);
}

// Uses the same guild_rank request as the vice toggle, but asks first because the user loses the
// master role. The stored role is not touched here; it follows from a guild_rank event or a new
// record.
void guild_hand_over(App& app, const QString& nick) {
    if (main_ask(app, QStringLiteral("길드장 넘기기"),
                 QStringLiteral("%1님에게 길드장을 넘기시겠습니까?\n넘기면 나는 길드원이 됩니다.")
                     .arg(bare(nick))))
        app.send({{"do", "guild_rank"}, {"nick", nick}, {"rank", "master"}});
}

void guild_kick(App& app, const QString& nick) {
    // The question shows the bare name, while the request carries the full nick.
    if (main_ask(app, QStringLiteral("내보내기"),
                 QStringLiteral("%1님을 길드에서 내보낼까요?").arg(bare(nick))))
        app.send({{"do", "guild_out"}, {"nick", nick}});
}

void guild_delete_open(App& app) {
    // Both conditions matter: the window takes the name to be typed from the record, so it must
    // not open without one.
    if (app.guild_state().guild_rank != QLatin1String("master") || !app.guild_state().guild)
        return app.notice(GUILD_WHY().value(QStringLiteral("not_master")), false);
    new GuildDeleteWindow(app);
}

}  // namespace dorzan
