/*
 * Builds the staff pages for the member list and the moderators and handles the replies they
 * depend on. Both draw from member_state, which holds the last reply, the member query and the
 * values the appoint form starts with. A filter, sort or page button changes the query and sends
 * it, and got_members then stores the reply and redraws the page if it is shown. Block, delete and
 * memo actions end in member_result, which asks for the list again, while changes to moderators
 * end in mod_set_result. Callbacks hold the app through a QPointer, because widgets and dialogs
 * may outlast it.
 */
#include "community/members.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "community/member_state.h"
#include "community/staff_tools.h"
#include "hub/app.h"
#include "hub/main_ask.h"
#include "hub/servers.h"
#include "ui/btn.h"
#include "ui/click.h"
#include "ui/dialogs.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/text_cut.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

// The first value is the word sent in requests and the second the text shown. The order here sets
// that of the check boxes, of the chips in each row and of the permissions sent.
const std::array<PermName, 5> MOD_PERM_NAMES = {{
    {"report", "신고 처리"},
    {"guild", "길드 승인"},
    {"rank", "기록 검증"},
    {"ask", "문의 처리"},
    {"gset", "길드 설정"},
}};

namespace {

QWidget* head(QWidget* page, const QString& title, const QString& sub) {
    auto* h = new QWidget(page);
    QHBoxLayout* hl = hrow(h, 24, 16, 24, 8, 10);
    hl->addWidget(label(h, title, SILVER, 13, true));
    hl->addWidget(label(h, sub, DIM, 9), 0, Qt::AlignBottom);
    hl->addStretch(1);
    return h;
}

// Sets one field of the member query, back to the first page, and asks.
void mem_set(App& app, const char* key, const QJsonValue& v) {
    app.member_state().mem_opt[key] = v;
    // A narrower query may have fewer pages: someone on the third page who searches for one name
    // would otherwise ask for a page past the end.
    app.member_state().mem_opt["page"] = 0;
    members_ask(app);
}

// A cell that holds n average characters of its font.
QLabel* cell(QWidget* parent, const QString& s, const QString& fg, int size, int chars, bool bold = false) {
    QLabel* l = label(parent, s, fg, size, bold);
    // A count of 0 leaves the width free, which the memo column uses so that it can stretch.
    if (chars > 0) width_chars(l, chars);
    return l;
}

// Switches the block on or off, depending on the flag in the row's data. Unblocking is sent at
// once, while blocking cuts the member's connections and so needs a yes first.
void block(App& app, const QJsonObject& m) {
    const QString nick = str(m, "nick");
    if (truthy(m, "blocked")) {
        app.send({{"do", "member_block"}, {"nick", nick}, {"on", false}});
        return;
    }
    // The dialog may outlast the app, so the pointer is tested before app is used again. The other
    // functions here that ask something do the same.
    QPointer<App> ap(&app);
    const bool yes = sys_ask(
        app, "막기",
        bare(nick) + " 님을 막을까요?\n접속 중이면 PC · 휴대폰 모두 바로 끊기고 다시 들어올 수 없습니다.");
    if (ap && yes) app.send({{"do", "member_block"}, {"nick", nick}, {"on", true}});
}

void memo_edit(App& app, const QJsonObject& m) {
    const QString nick = str(m, "nick");
    QPointer<App> ap(&app);
    const auto memo = ask_text(app.root, "메모", bare(nick) + " 님 메모 · 제작자만 보여요", "📝",
                               str(m, "memo"), 200, "저장", "비우고 저장하면 메모를 지워요", true);
    // No value means there is nothing to save, whereas an empty text is a valid answer that clears
    // the memo and is still sent.
    if (!ap || !memo) return;
    // Trimming comes before the cut, so spaces at the ends do not use up any of the 200.
    app.send({{"do", "member_memo"}, {"nick", nick}, {"memo", cut_code_points(memo->trimmed(), 200)}});
}

// The full nick goes into the request, while the question shows the bare form. Nothing is removed
// from the list here: member_result asks for a new one when the answer comes.
void wipe(App& app, const QJsonObject& m) {
    const QString nick = str(m, "nick"), b = bare(nick);
    QPointer<App> ap(&app);
    const bool yes = main_ask(
        app, "계정 삭제 · " + b, b + " 님의 계정을 지울까요? 되돌릴 수 없습니다.",
        "· 지워짐 : 친구 · 차단 · 쪽지 · 대화방 · 길드 가입 · 프로필 · 부계정 · 달력 · 전투기록 · 알림 등록\n"
        "· 순위 기록 : 순위표에는 남지만 이름이 '확인 불가 사용자' 로 바뀝니다\n"
        "· 접속 중이면 PC · 휴대폰 모두 바로 끊깁니다\n"
        "· 같은 닉네임으로 다시 가입할 수 있습니다 (막힌 계정 · 채팅 금지는 다시 적용)");
    if (ap && yes) app.send({{"do", "member_delete"}, {"nick", nick}});
}

// Adds one member and a line below it. The cells must keep the order and the character counts of
// the heads table in build_members, or the columns no longer match their titles.
void member_row(App& app, QWidget* parent, QVBoxLayout* into, const QJsonObject& m) {
    const bool blocked = truthy(m, "blocked"), online = truthy(m, "online");
    const QString role = str(m, "role"), nick = str(m, "nick");
    auto* r = new QWidget(parent);
    set_bg(r, blocked ? T("#1a1216") : MAIN_BG);
    QHBoxLayout* rl = hrow(r, 20, 4, 20, 4, 4);
    auto* dot_cell = new QWidget(r);
    width_chars(dot_cell, 3);
    QHBoxLayout* dl = hrow(dot_cell);
    dl->addWidget(dot(dot_cell, online ? GREEN : T("#3a3f52")), 0, Qt::AlignCenter);
    rl->addWidget(dot_cell);
    QLabel* nl = cell(r, bare(nick), blocked ? DIM : T("#eef1f8"), 9, 13, true);
    on_click(nl, [ap = QPointer<App>(&app), nick] {
        if (ap) profile_open(*ap, nick);
    });
    rl->addWidget(nl);
    rl->addWidget(cell(r, str(m, "srv"), T("#96beff"), 8, 6));
    // Keeps the first ten characters, as many as the cell is made for.
    rl->addWidget(cell(r, str(m, "joined").left(10), DIM, 8, 10));
    rl->addWidget(cell(r, online ? QString("접속 중") : seen_text(str(m, "seen")), SILVER, 8, 11));
    rl->addWidget(
        cell(r, truthy(m, "verified") ? "인증" : "미인증", truthy(m, "verified") ? GREEN : FAINT, 8, 6));
    rl->addWidget(cell(r, truthy(m, "app") ? "폰" : "", T("#7fd3e0"), 8, 6));
    // The texts add up, so a blocked moderator reads "막힘 운영자", the longest of the usual
    // combinations.
    QString role_text = blocked ? QString("막힘 ") : QString();
    if (role == "admin") role_text += "관리자";
    if (role == "mod") role_text += "운영자";
    QLabel* role_l = cell(r, role_text, blocked ? RED : GOLD, 8, 7);
    // Widens the cell where needed so that the longest role text fits with 4 px to spare. The
    // header applies the same rule to its role column.
    role_l->setFixedWidth(
        std::max(role_l->width(), QFontMetrics(role_l->font()).horizontalAdvance("막힘 운영자") + 4));
    rl->addWidget(role_l);
    QLabel* memo = cell(r, str(m, "memo"), GOLD, 8, 0);
    // A label normally asks for the full width of its text. The small minimum lets a long memo be
    // cut off instead of pushing the buttons out of the row.
    memo->setMinimumWidth(10);
    rl->addWidget(memo, 1);
    QPointer<App> ap(&app);
    // Rows of admins get no delete button.
    if (role != "admin")
        rl->addWidget(new Btn(
            r, "삭제",
            [ap, m] {
                if (ap) wipe(*ap, m);
            },
            false, 8, 0, 22, {}, RED));
    rl->addWidget(new Btn(
        r, "메모",
        [ap, m] {
            if (ap) memo_edit(*ap, m);
        },
        false, 8, 0, 22));
    // Both buttons call block with the row's own copy of the member, so the click does the
    // opposite of the state drawn here.
    rl->addWidget(blocked ? new Btn(
                                r, "풀기",
                                [ap, m] {
                                    if (ap) block(*ap, m);
                                },
                                true, 8, 0, 22, {}, SILVER)
                          : new Btn(
                                r, "막기",
                                [ap, m] {
                                    if (ap) block(*ap, m);
                                },
                                false, 8, 0, 22, {}, RED));
    into->addWidget(r);
    into->addWidget(hline(parent, T("#1c2030")));
}

}  // namespace

// Turns the reason code of a refused request into a text for the user. An unknown or missing code
// gets the general last line.
QString mod_why(const QString& why) {
    if (why == "no_user") return "그 닉네임으로 가입한 사람이 없습니다.";
    if (why == "is_admin") return "관리자는 운영자로 바꿀 수 없습니다.";
    if (why == "not_admin") return "운영자 관리는 제작자만 할 수 있습니다.";
    if (why == "no_guild") return "없어진 길드입니다. 목록을 새로 불러와 주세요.";
    if (why == "busy") return "서버가 잠시 대답하지 않습니다.";
    return "하지 못했습니다.";
}

// Sends the whole stored query each time, so changing one field keeps the other filters. The
// answer is stored by got_members.
void members_ask(App& app) {
    const QJsonObject& o = app.member_state().mem_opt;
    app.send({{"do", "members"},
              {"q", o.value("q")},
              {"srv", o.value("srv")},
              {"sort", o.value("sort")},
              {"only", o.value("only")},
              {"page", o.value("page")}});
}

// Pages count from 0. With 200 per page, a total of 450 on page 2 gives first = 401 and last =
// min(450, 600) = 450. A total of 0 gives 0~0 instead of starting at 1. The casts make the
// products 64-bit, so a large page number does not overflow an int.
QString members_range(qint64 total, int page) {
    const qint64 first = total == 0 ? 0 : qint64(page) * MEMBERS_PER_PAGE + 1;
    const qint64 last = std::min(total, (qint64(page) + 1) * MEMBERS_PER_PAGE);
    return thousands(total) + "명 중 " + QString::number(first) + "~" + QString::number(last);
}

// Builds the page from top to bottom: figures, search bar, column titles, rows and the page
// buttons. Before the first reply it stops after the titles with a loading text.
void build_members(App& app, QWidget* page) {
    QVBoxLayout* col = vcol(page);
    col->addWidget(head(page, "가입자", "제작자만 보입니다"));
    QPointer<App> ap(&app);
    // An empty object stands in until the first reply, so the upper part can be built without
    // special cases.
    const QJsonObject mp = app.member_state().members.value_or(QJsonObject{});
    const QJsonObject stats = obj(mp, "stats");

    auto* boxes = new QWidget(page);
    QHBoxLayout* bx = hrow(boxes, 20, 0, 20, 8, 8);
    struct Stat {
        const char* key;
        const char* text;
        QString colour;
    };
    const Stat st[] = {{"all", "전체", T("#eef1f8")},
                       {"today", "오늘 가입", GREEN},
                       {"online", "접속 중", T("#78a0ff")},
                       {"app", "앱 연동", T("#7fd3e0")}};
    for (const Stat& s : st) {
        auto* b = new QFrame(boxes);
        b->setObjectName("stat_box");
        b->setStyleSheet(
            QString("QFrame#stat_box{background:%1;border:1px solid %2;}").arg(T("#12151f"), LINE));
        QVBoxLayout* bl = vcol(b, 12, 8, 12, 8, 2);
        bl->addWidget(label(b, thousands(inum(stats, s.key)), s.colour, 12, true));
        bl->addWidget(label(b, s.text, DIM, 8));
        bx->addWidget(b, 1);
    }
    col->addWidget(boxes);

    const QJsonObject& o = app.member_state().mem_opt;
    auto* bar = new QWidget(page);
    QHBoxLayout* fl = hrow(bar, 20, 0, 20, 8, 6);
    Entry* find = entry(bar, str(o, "q"), 22);
    // Shared by the Enter key and the button. The field is captured as a plain pointer, which
    // works because both triggers are tied to bar, the parent of the field.
    auto search = [ap, find] {
        if (ap) mem_set(*ap, "q", find->text().trimmed());
    };
    QObject::connect(find, &QLineEdit::returnPressed, bar, search);
    fl->addWidget(find);
    fl->addWidget(new Btn(bar, "찾기", search));
    for (const QString& s : SERVER_BUTTONS) {
        // The "전체" button stands for an empty srv, which is also the starting value in
        // MemberState, so it is the one lit at first.
        const QString val = s == "전체" ? QString() : s;
        fl->addWidget(new Btn(
            bar, s,
            [ap, val] {
                if (ap) mem_set(*ap, "srv", val);
            },
            str(o, "srv") == val));
    }
    fl->addSpacing(12);
    fl->addWidget(new Btn(
        bar, "최근 접속순",
        [ap] {
            if (ap) mem_set(*ap, "sort", "seen");
        },
        str(o, "sort") == "seen"));
    fl->addWidget(new Btn(
        bar, "가입일순",
        [ap] {
            if (ap) mem_set(*ap, "sort", "join");
        },
        str(o, "sort") == "join"));
    const bool only = str(o, "only") == "blocked";
    fl->addWidget(new Btn(
        bar, "막힘만",
        [ap, only] {
            // A second click switches the filter off, because the closure sends the opposite of
            // the state it was drawn with.
            if (ap) mem_set(*ap, "only", only ? "" : "blocked");
        },
        only));
    fl->addStretch(1);
    col->addWidget(bar);

    auto* hdr = new QWidget(page);
    set_bg(hdr, T("#12151f"));
    QHBoxLayout* hl = hrow(hdr, 20, 5, 20, 5, 4);
    // Titles with their widths in characters. They repeat the counts used in member_row, so a
    // change to one needs the same change in the other.
    const std::pair<const char*, int> heads[] = {{"", 3},       {"닉네임", 13},      {"서버", 6},
                                                 {"가입", 10},  {"마지막 접속", 11}, {"거뿔", 6},
                                                 {"휴대폰", 6}, {"역할", 7}};
    for (const auto& [h, n] : heads) {
        QLabel* c = cell(hdr, h, DIM, 8, n);
        // Only the role column has the count 7, so the number serves to find it. Giving another
        // column a width of 7 would widen that one too.
        if (n == 7)
            c->setFixedWidth(
                std::max(c->width(), QFontMetrics(FONT(8)).horizontalAdvance("막힘 운영자") + 4));
        hl->addWidget(c);
    }
    hl->addWidget(label(hdr, "메모", DIM, 8), 1);
    col->addWidget(hdr);

    if (!app.member_state().members || list(mp, "list").isEmpty()) {
        QLabel* l = label(page, app.member_state().members ? "해당하는 가입자가 없습니다." : "불러오는 중…",
                          FAINT, 9);
        l->setContentsMargins(24, 14, 0, 0);
        col->addWidget(l);
        // Only a missing reply ends the page here. An empty result goes on to the footer, so the
        // way back to the previous page stays available.
        if (!app.member_state().members) {
            col->addStretch(1);
            return;
        }
    }
    auto* sc = new Scroller(page);
    for (const QJsonValue& v : list(mp, "list")) member_row(app, sc->inner(), sc->box(), v.toObject());
    sc->box()->addStretch(1);
    col->addWidget(sc, 1);

    // The page number comes from the reply, not from the query, so the buttons move relative to
    // what is on screen.
    const int pg = inum<int>(mp, "page");
    auto* foot = new QWidget(page);
    QHBoxLayout* ft = hrow(foot, 20, 6, 20, 8, 6);
    QLabel* range = label(
        foot,
        members_range(inum(mp, "total"), pg) + " · 닉네임을 누르면 프로필 · 막으면 접속이 바로 끊깁니다",
        FAINT, 8);
    range->setObjectName("members_range");
    ft->addWidget(range);
    ft->addStretch(1);
    // Makes the click handler for a step of d pages: on page 2, -1 asks for page 1. It writes the
    // query itself, since mem_set would put the page back to 0. There is no back button on page 0,
    // so the number does not go below 0.
    auto go_page = [ap, pg](int d) {
        return [ap, pg, d] {
            if (!ap) return;
            ap->member_state().mem_opt["page"] = qint64(pg) + d;
            members_ask(*ap);
        };
    };
    if (pg > 0) ft->addWidget(new Btn(foot, "‹ 이전", go_page(-1), false, 8, 0, 24));
    if (truthy(mp, "more")) ft->addWidget(new Btn(foot, "다음 200명 ›", go_page(1), false, 8, 0, 24));
    col->addWidget(foot);
}

// Walks the table instead of the input, so the result has a fixed order, unknown words fall out
// and a repeated word appears once. For example, {"gset", "report"} becomes ["report", "gset"].
QJsonArray mod_perm_order(const QStringList& words) {
    QJsonArray out;
    for (const PermName& p : MOD_PERM_NAMES)
        if (words.contains(p.word)) out.append(QString::fromLatin1(p.word));
    return out;
}

namespace {

// Checks the appoint form and sends it. Either failed check leaves the form and its stored
// starting values unchanged.
void mod_go(App& app, QLineEdit* nick_in, const QList<QCheckBox*>& boxes) {
    const QString nick = nick_in->text().trimmed();
    QStringList words;
    for (QCheckBox* b : boxes)
        if (b->isChecked()) words << b->property("word").toString();
    if (nick.isEmpty()) return app.notice("닉네임을 넣어 주세요.", false);
    // An empty list must not go out from here, because mod_set without permissions is the very
    // request the dismiss button sends.
    if (words.isEmpty())
        return app.notice("할 수 있는 일을 하나 이상 골라 주세요. (해제는 목록의 [해제])", false);
    // Clears the starting values, so the next time the page is built the form is empty again.
    app.member_state().mod_pick_nick.clear();
    app.member_state().mod_pick_perms.clear();
    app.send({{"do", "mod_set"}, {"nick", nick}, {"perms", mod_perm_order(words)}});
}

// Adds one moderator with a chip for each known permission, lit if held. The permissions are also
// kept as a list for the edit button.
void mod_row(App& app, QWidget* parent, QVBoxLayout* into, const QJsonObject& m) {
    const QString nick = str(m, "nick");
    QStringList held;
    for (const QJsonValue& v : list(m, "perms")) held << v.toString();
    auto* r = new QWidget(parent);
    QHBoxLayout* rl = hrow(r, 20, 6, 20, 6, 6);
    rl->addWidget(cell(r, bare(nick), SILVER, 10, 12, true));
    rl->addWidget(srv_tag(r, nick, 8));
    for (const PermName& p : MOD_PERM_NAMES) {
        const bool on = held.contains(p.word);
        rl->addWidget(
            chip(r, p.text, on ? T("#1e2640") : T("#15171f"), on ? T("#96beff") : T("#50566c"), {}, 8));
    }
    rl->addStretch(1);
    QString when;
    // The time is in seconds. Values that are not numbers, or are 1e11 and above, leave the date
    // blank. That also keeps out present-day times in milliseconds, which are above 1e12.
    if (const QJsonValue at = m.value("at"); at.isDouble() && std::abs(at.toDouble()) < 1e11)
        when = QDateTime::fromSecsSinceEpoch(sat_int(at.toDouble())).toLocalTime().toString("MM월 dd일");
    rl->addWidget(label(r, when, FAINT, 8));
    QPointer<App> ap(&app);
    rl->addWidget(new Btn(
        r, "권한 고치기",
        [ap, nick, held] {
            if (!ap) return;
            // Editing sends nothing yet. It stores this moderator as the form's starting values
            // and shows the page again, where build_mods reads them. The change goes out when the
            // form is submitted.
            ap->member_state().mod_pick_nick = nick;
            ap->member_state().mod_pick_perms = held;
            ap->show_page("mods", true);
        },
        false, 8, 0, 24));
    rl->addWidget(new Btn(
        r, "해제",
        [ap, nick] {
            if (!ap) return;
            const bool yes = sys_ask(*ap, "운영자 해제", bare(nick) + " 님을 운영자에서 해제할까요?");
            // Dismissing has no request of its own: it is mod_set with an empty list of
            // permissions.
            if (ap && yes) ap->send({{"do", "mod_set"}, {"nick", nick}, {"perms", QJsonArray{}}});
        },
        false, 8, 0, 24, {}, RED));
    into->addWidget(r);
    into->addWidget(hline(parent, T("#1c2030")));
}

}  // namespace

// Puts the appoint form above the list of moderators. The form does not need the list, so it is
// there and usable while the list is still loading.
void build_mods(App& app, QWidget* page) {
    QVBoxLayout* col = vcol(page);
    col->addWidget(head(page, "운영자 관리", "운영자는 고른 일만 할 수 있습니다 · 지정 · 해제는 제작자만"));
    QPointer<App> ap(&app);
    auto* wrap = new QWidget(page);
    QVBoxLayout* wl = vcol(wrap, 20, 0, 20, 10, 0);
    // The border is a 1-px margin of LINE: a style sheet here would restyle the entry inside.
    auto* edge = new QWidget(wrap);
    set_bg(edge, LINE);
    // This call gives edge its layout, so it has to come before form is added through
    // edge->layout().
    vcol(edge, 1, 1, 1, 1);
    auto* form = new QWidget(edge);
    edge->layout()->addWidget(form);
    const QString form_bg = T("#12151f");
    set_bg(form, form_bg);
    QVBoxLayout* fl = vcol(form, 14, 10, 14, 10, 6);
    fl->addWidget(label(form, "운영자 지정", DIM, 9));
    QWidget* first = row_in(form, fl, 8);
    Entry* nick_in = entry(first, app.member_state().mod_pick_nick, 24);
    nick_in->setObjectName("mod_nick");
    first->layout()->addWidget(nick_in);
    first->layout()->addWidget(label(first, "예) LT하늘", FAINT, 8));
    QList<QCheckBox*> boxes;
    QWidget* second = row_in(form, fl, 10);
    second->layout()->addWidget(label(second, "할 수 있는 일", FAINT, 8));
    for (const PermName& p : MOD_PERM_NAMES) {
        auto* b = new QCheckBox(QString::fromUtf8(p.text), second);
        b->setObjectName(QString("perm_") + p.word);
        // mod_go reads this property to learn which permission a ticked box stands for, so the
        // visible text can change freely.
        b->setProperty("word", QString::fromLatin1(p.word));
        b->setFont(FONT(9));
        b->setChecked(app.member_state().mod_pick_perms.contains(p.word));
        b->setStyleSheet(
            QString("QCheckBox{color:%1;background:%2;}"
                    "QCheckBox::indicator{width:13px;height:13px;background:%3;border:1px solid %4;}"
                    "QCheckBox::indicator:checked{background:%5;}")
                .arg(SILVER, form_bg, T("#1a1f30"), LINE, BTN_ON));
        boxes << b;
        second->layout()->addWidget(b);
    }
    static_cast<QHBoxLayout*>(second->layout())->addStretch(1);
    // Made only after the loop above, because the closure copies the list of boxes. Made earlier,
    // it would hold an empty list and mod_go would find nothing ticked.
    first->layout()->addWidget(new Btn(
        first, "지정하기",
        [ap, nick_in, boxes] {
            if (ap) mod_go(*ap, nick_in, boxes);
        },
        true));
    static_cast<QHBoxLayout*>(first->layout())->addStretch(1);
    wl->addWidget(edge);
    col->addWidget(wrap);
    col->addWidget(hline(page, LINE));
    // Either case ends the page, as there is no footer to build. A missing list shows the loading
    // text, an empty one says that there are no moderators.
    if (!app.member_state().mods || app.member_state().mods->isEmpty()) {
        QLabel* l =
            label(page, app.member_state().mods ? "아직 운영자가 없습니다." : "불러오는 중…", FAINT, 9);
        l->setContentsMargins(24, 14, 0, 0);
        col->addWidget(l);
        col->addStretch(1);
        return;
    }
    auto* sc = new Scroller(page);
    for (const QJsonValue& v : *app.member_state().mods) mod_row(app, sc->inner(), sc->box(), v.toObject());
    sc->box()->addStretch(1);
    col->addWidget(sc, 1);
}

// Keeps the whole reply, since the page also needs its figures, total, page number and the flag
// for further pages.
void got_members(App& app, const QJsonObject& ev) {
    app.member_state().members = ev;
    redraw_if_shown(app, "members");
}

void got_mods(App& app, const QJsonObject& ev) {
    // Even an empty list gives mods a value, and that is what turns the loading text into the one
    // for no moderators.
    app.member_state().mods = list(ev, "list");
    redraw_if_shown(app, "mods");
}

// Reports how a block, memo or delete request ended. Success or not, it then asks for the members
// again with the stored query, so the same filters and page are kept.
void member_result(App& app, const QJsonObject& r) {
    const QString what = str(r, "what"), why = str(r, "why"), n = bare(str(r, "nick"));
    if (!truthy(r, "ok")) {
        // The general text stays for any reason not listed below.
        QString t = "하지 못했습니다.";
        if (why == "is_admin") t = "관리자는 막거나 지울 수 없습니다.";
        if (why == "no_user") t = "그 닉네임이 없습니다.";
        if (why == "guild_master") t = n + " 님은 길드장입니다. 길드를 넘기거나 지운 뒤에 지울 수 있습니다.";
        if (why == "not_admin") t = "제작자만 할 수 있습니다.";
        app.notice(t, false);
    } else if (what == "member_delete") {
        app.notice(n + " 님의 계정을 지웠습니다.");
    } else if (what == "member_memo") {
        app.notice(n + " 님 메모를 저장했습니다.");
    } else {
        // What is neither a deletion nor a memo is treated as a block, and "on" tells whether it
        // was set or lifted.
        app.notice(n + " 님을 " + (truthy(r, "on") ? "막았습니다" : "풀어 주었습니다") + ".");
    }
    members_ask(app);
}

void mod_set_result(App& app, const QJsonObject& r) {
    const QString n = bare(str(r, "nick"));
    if (!truthy(r, "ok")) return app.notice(mod_why(str(r, "why")), false);
    // On success `why` tells what was done: "set" for an appointment, anything else for a
    // dismissal. On failure the same field holds the code that mod_why translates.
    app.notice(n +
               (str(r, "why") == "set" ? " 님을 운영자로 정했습니다." : " 님을 운영자에서 해제했습니다."));
}

}  // namespace dorzan
