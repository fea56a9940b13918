/*
 * Builds the friends page from the lists in `people_state`: a row of tabs, then a scrolled list
 * for the tab named by `friend_tab`. Each person becomes a fixed-height row whose buttons send a
 * request or open a menu or a message. Nothing here edits the lists: a tab click changes
 * `friend_tab` and shows the page again, and new lists reach the page by the same kind of rebuild.
 */
#include <QCursor>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QVBoxLayout>

#include "community/friends.h"
#include "community/name_menu.h"
#include "community/people_pages.h"
#include "community/people_state.h"
#include "hub/app.h"
#include "hub/hooks.h"
#include "shell/home_page.h"
#include "shell/page_routing.h"
#include "shell/presence.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/texts.h"
#include "ui/tips.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// `strong` comes last with a default, so the button lists below can leave it out for ordinary
// buttons.
struct RowButton {
    QString text;
    std::function<void()> action;
    bool strong = false;
};

// Keeps the stored order and drops entries that are not objects, so the row code can read fields
// without checking the type again.
QList<QJsonObject> objects(const QJsonArray& rows) {
    QList<QJsonObject> out;
    for (const QJsonValue& v : rows)
        if (v.isObject()) out << v.toObject();
    return out;
}

QLabel* section(QWidget* parent, const QString& text) {
    QLabel* l = label(parent, text, DIM, 8, false, MAIN_BG);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setContentsMargins(24, 8, 0, 2);
    return l;
}

QLabel* empty_text(QWidget* parent, const QString& text) {
    QLabel* l = label(parent, text, FAINT, 9, false, MAIN_BG);
    l->setObjectName(QStringLiteral("empty"));
    l->setAlignment(Qt::AlignCenter);
    l->setContentsMargins(0, 30, 0, 30);
    return l;
}

// One 53-px row: mark, name with its server tag, a line, the buttons at the right.
QWidget* person_row(QWidget* parent, const QString& nick, bool online, bool mob, bool dim_name,
                    const QString& line, const QString& line_colour, const QList<RowButton>& buttons) {
    // Two ways of placing are mixed: mark, name, tag and line are moved by hand, and only the
    // buttons belong to the layout. The fixed height gives the hand-set positions a stable frame.
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("person_row"));
    row->setProperty("nick", nick);
    set_bg(row, MAIN_BG);
    row->setFixedHeight(53);
    QWidget* mark = presence_mark(row, MAIN_BG, online, mob);
    // The mark for someone online by mobile starts 2 px further left and 4 px higher than the
    // other marks.
    mark->move(online && mob ? QPoint(20, 17) : QPoint(22, 21));
    QLabel* name = label(row, bare(nick), dim_name ? DIM : SILVER, 10, true, MAIN_BG);
    // The label must take its final size first, because the tag's position is computed from its
    // width: a name 80 px wide puts the tag at 42 + 80 + 6 = 128.
    name->adjustSize();
    name->move(42, 5);
    nick_tip(name, nick);
    QWidget* tag = srv_tag(row, nick);
    tag->adjustSize();
    tag->move(42 + name->width() + 6, 5 + 8);
    // An empty colour means the ordinary faint one, which is why most callers pass {}.
    QLabel* sub = label(row, line, line_colour.isEmpty() ? FAINT : line_colour, 8, false, MAIN_BG);
    sub->setObjectName(QStringLiteral("line"));
    sub->adjustSize();
    sub->move(42, 29);

    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 10, 18, 0);
    h->setSpacing(2);
    // The stretch takes the free width, so however many buttons a row has, they end at the 18-px
    // right margin.
    h->addStretch(1);
    for (const RowButton& b : buttons) {
        Btn* btn = new Btn(row, b.text, b.action, b.strong, 8, 0, 26, MAIN_BG);
        h->addWidget(btn, 0, Qt::AlignTop);
    }
    return row;
}

QFrame* row_line(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    set_bg(line, LINE);
    return line;
}

void friend_menu(App& app, const QString& nick) {
    // The menu opens relative to the pointer at the time of the click: with the pointer at (400,
    // 300) it is asked for at (250, 308).
    const QPoint at = QCursor::pos();
    // The actions run after this function has returned, so they hold the app's address and their
    // own copy of the nickname instead of the reference parameter.
    App* a = &app;
    new NameMenu(app, nick, at.x() - 150, at.y() + 8,
                 {{QStringLiteral("친구 삭제"), SILVER, [a, nick] { friend_remove(*a, nick); }},
                  {QStringLiteral("차단하기"), RED, [a, nick] { block(*a, nick); }}});
}

}  // namespace

// Expects a page whose layout is vertical once page_head has run; the casts below do not check
// this.
void build_friends(App& app, QWidget* page) {
    QWidget* tabs = page_head(page, QStringLiteral("친구"));
    const FriendLists& f = app.people_state().friends;
    // The first strings are the values `friend_tab` can take from a click, and they also name the
    // buttons. They must match the comparisons further down.
    const QList<std::pair<QString, QString>> names{
        // Counted as the rows are: entries that are not records are skipped by both.
        {"friends", QStringLiteral("친구 %1").arg(objects(f.friends).size())},
        {"incoming", QStringLiteral("받은 신청 %1").arg(objects(f.incoming).size())},
        {"outgoing", QStringLiteral("보낸 신청")},
        {"blocked", QStringLiteral("차단 목록")},
    };
    App* a = &app;
    auto* tl = static_cast<QHBoxLayout*>(tabs->layout());
    tl->setSpacing(4);
    for (const auto& [key, text] : names) {
        // A plain copy, because a structured binding cannot be captured by name in a lambda before
        // C++20.
        const QString k = key;
        Btn* b = new Btn(
            tabs, text, [a, k] { set_friend_tab(*a, k); }, app.people_state().friend_tab == key, 9, 0, 28,
            MAIN_BG);
        b->setObjectName(QStringLiteral("tab_") + key);
        tl->addWidget(b);
    }
    tl->addStretch(1);

    auto* scroll = new Scroller(page, MAIN_BG);
    scroll->setObjectName(QStringLiteral("friends_list"));
    page->layout()->addWidget(scroll);
    // Gives the list the page's spare height, so the head keeps its own size and the rows scroll.
    static_cast<QVBoxLayout*>(page->layout())->setStretchFactor(scroll, 1);
    QWidget* in = scroll->inner();
    QVBoxLayout* box = scroll->box();
    // The rule is drawn below person rows only, recognised by object name; section heads and empty
    // texts get none. Renaming the rows would silently lose the rules.
    auto add = [&](QWidget* w) {
        box->addWidget(w);
        if (w->objectName() == QLatin1String("person_row")) box->addWidget(row_line(in));
    };

    // The last branch serves both "friends" and a value that matches no other tab, so an unknown
    // tab still shows a list.
    const QString& tab = app.people_state().friend_tab;
    if (tab == QLatin1String("incoming")) {
        const auto rows = objects(f.incoming);
        if (rows.isEmpty()) add(empty_text(in, QStringLiteral("받은 친구 신청이 없습니다.")));
        for (const QJsonObject& r : rows) {
            const QString nick = str(r, "nick");
            // Requests carry no presence here: both flags are false whatever the person's real
            // state, and the line tells the time of the request instead.
            add(person_row(
                in, nick, false, false, false,
                when_short(str(r, "at")) + QStringLiteral(" · 친구 신청을 보냈습니다"), {},
                {{QStringLiteral("수락"), [a, nick] { act(*a, QStringLiteral("friend_accept"), nick); },
                  true},
                 {QStringLiteral("거절"), [a, nick] { act(*a, QStringLiteral("friend_reject"), nick); }}}));
        }
    } else if (tab == QLatin1String("outgoing")) {
        const auto rows = objects(f.outgoing);
        if (rows.isEmpty()) add(empty_text(in, QStringLiteral("보낸 친구 신청이 없습니다.")));
        for (const QJsonObject& r : rows) {
            const QString nick = str(r, "nick");
            add(person_row(in, nick, false, false, false,
                           when_short(str(r, "at")) + QStringLiteral(" · 수락을 기다리는 중"), {},
                           {{QStringLiteral("신청 취소"),
                             [a, nick] { act(*a, QStringLiteral("friend_cancel"), nick); }}}));
        }
    } else if (tab == QLatin1String("blocked")) {
        const auto rows = objects(f.blocked);
        if (rows.isEmpty()) add(empty_text(in, QStringLiteral("차단한 사람이 없습니다.")));
        for (const QJsonObject& r : rows) {
            const QString nick = str(r, "nick");
            add(person_row(in, nick, false, false, false,
                           when_short(str(r, "at")) + QStringLiteral(" · 차단함"), {},
                           {{QStringLiteral("차단 풀기"), [a, nick] { unblock(*a, nick); }}}));
        }
    } else {
        QList<QJsonObject> on, off;
        // The conditional picks the list to append to, so each group keeps the stored order. With
        // five friends, two of them online, the tab counts 5 and the heads 2 and 3.
        for (const QJsonObject& r : objects(f.friends)) (truthy(r, "online") ? on : off) << r;
        if (on.isEmpty() && off.isEmpty())
            add(empty_text(
                in,
                QStringLiteral("아직 친구가 없습니다. 접속자 목록에서 이름을 눌러 친구 신청을 해 보세요.")));
        if (!on.isEmpty()) add(section(in, QStringLiteral("접속 중 %1").arg(on.size())));
        for (const QJsonObject& r : on) {
            const QString nick = str(r, "nick");
            // Mobile only matters for people online: it picks the mark, the text and the colour
            // together. Offline rows below pass false for it.
            const bool mob = truthy(r, "mob");
            add(person_row(in, nick, true, mob, false,
                           mob ? QStringLiteral("모바일로 접속 중") : QStringLiteral("접속 중"),
                           mob ? MOBILE : GREEN,
                           {{QStringLiteral("메시지"), [a, nick] { open_msg(*a, nick); }, true},
                            {QStringLiteral("쪽지"), [a, nick] { open_note(*a, nick); }},
                            {QStringLiteral("···"), [a, nick] { friend_menu(*a, nick); }}}));
        }
        if (!off.isEmpty()) add(section(in, QStringLiteral("오프라인 %1").arg(off.size())));
        for (const QJsonObject& r : off) {
            const QString nick = str(r, "nick");
            // Offline friends get a dimmed name, the last-seen text and no message button; a note
            // can still be written.
            add(person_row(in, nick, false, false, true, seen_text(str(r, "seen")), {},
                           {{QStringLiteral("쪽지"), [a, nick] { open_note(*a, nick); }},
                            {QStringLiteral("···"), [a, nick] { friend_menu(*a, nick); }}}));
        }
    }
    // Takes the height left below a short list, so the rows stay at the top instead of spreading
    // out.
    box->addStretch(1);
}

// The tab is stored first because the rebuild reads it. The lists are not requested again; the
// page is drawn from those already held.
void set_friend_tab(App& app, const QString& tab) {
    app.people_state().friend_tab = tab;
    app.show_page("friends", true);
}

}  // namespace dorzan
