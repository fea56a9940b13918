// The guild's deletion and invitation windows.
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "community/friends.h"
#include "community/guild.h"
#include "community/guild_kit.h"
#include "community/guild_state.h"
#include "hub/app.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/layout.h"
#include "ui/pill.h"
#include "ui/scroller.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {}  // namespace

// Holds the two guild windows: one deletes the guild after its name is typed, the other finds
// people and invites them. The delete window checks the name itself and closes once the request is
// sent. The invite window runs a loop: typing starts a timer, the timer sends a "who" request,
// ginvite_who passes the reply to show_people, and render rebuilds the list. Invitation marks live
// in a map by nick, set by invite and by the hub's event handlers, which find the window through
// ginvite_win.
GuildDeleteWindow::GuildDeleteWindow(App& app)
    : ChildWindow(&app.kit(), QStringLiteral("길드 삭제"), 360, 300),
      app_(app),
      name_(app.guild_state().guild ? str(*app.guild_state().guild, "name") : QString()) {
    setObjectName(QStringLiteral("guild_delete_window"));
    setAttribute(Qt::WA_DeleteOnClose);
    const int n = app.guild_state().guild ? int(list(*app.guild_state().guild, "mates").size()) : 0;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 14);
    col->setSpacing(6);
    col->addWidget(left_label(this, QStringLiteral("%1 길드를 삭제합니다").arg(name_), RED, 11, true));
    col->addWidget(
        left_label(this,
                   QStringLiteral("길드원 %1명이 모두 길드에서 나오고,\n공지 · 가입 신청 · 길드 채팅이 "
                                  "사라집니다.\n되돌릴 수 없습니다.")
                       .arg(n),
                   DIM, 9));
    col->addSpacing(6);
    col->addWidget(left_label(this, QStringLiteral("확인을 위해 길드 이름을 적어 주세요"), SILVER, 9));
    entry_ = hint_entry(this, name_);
    entry_->setObjectName(QStringLiteral("delete_name"));
    entry_->setMaximumWidth(QWIDGETSIZE_MAX);
    entry_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Enter and the delete button both lead to go(), so the name check cannot be bypassed by
    // either.
    connect(entry_, &QLineEdit::returnPressed, this, &GuildDeleteWindow::go);
    col->addWidget(entry_);
    col->addStretch(1);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    Btn* cancel = new Btn(this, QStringLiteral("취소"), [this] { QWidget::close(); });
    foot->addWidget(cancel);
    Btn* del = new Btn(
        this, QStringLiteral("삭제"), [this] { go(); }, false, 9, 0, 28, {}, RED);
    del->setObjectName(QStringLiteral("delete_go"));
    foot->addWidget(del);
    col->addLayout(foot);
    show();
    entry_->setFocus(Qt::OtherFocusReason);
}

void GuildDeleteWindow::go() {
    const QString typed = entry_->value();
    // The comparison is exact, case and spaces included, against the name taken when the window
    // opened.
    if (typed != name_) return app_.notice(GUILD_WHY().value(QStringLiteral("name_diff")), false);
    // Closes only when the request went out. After a failed send the window stays with the typed
    // name, ready for another try.
    if (app_.send({{"do", "guild_delete"}, {"name", typed}}))
        QWidget::close();
    else
        app_.notice(QStringLiteral("연결이 끊겨 있습니다."), false);
}

// Maps a mark to its text and a colour name, which render() turns into the actual colour. A mark
// missing from this table makes the row show the invite button.
const QMap<QString, std::pair<QString, QString>>& GuildInviteWindow::STATE() {
    static const QMap<QString, std::pair<QString, QString>> t = {
        {"wait", {QStringLiteral("보내는 중"), "DIM"}},
        {"sent", {QStringLiteral("보냄"), "DIM"}},
        {"no", {QStringLiteral("거절함"), "RED"}},
    };
    return t;
}

GuildInviteWindow::GuildInviteWindow(App& app)
    : ChildWindow(&app.kit(), QStringLiteral("길드원 초대"), 380, 520),
      app_(app),
      server_(world_of(app.main_nick())) {
    setObjectName(QStringLiteral("guild_invite_window"));
    // Single shot, so one pause in typing leads to one request.
    search_timer_.setSingleShot(true);
    connect(&search_timer_, &QTimer::timeout, this, &GuildInviteWindow::ask);
    const QJsonObject g = app.guild_state().guild ? *app.guild_state().guild : QJsonObject();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 14, 16, 12);
    col->setSpacing(4);
    col->addWidget(left_label(this, str(g, "name"), GUILD_GREEN, 13, true));
    col->addWidget(left_label(
        this, QStringLiteral("%1 · 길드원 %2명").arg(server_).arg(list(g, "mates").size()), DIM, 9));
    col->addWidget(left_label(
        this, QStringLiteral("지금 접속 중인 %1 서버 사람만 초대할 수 있습니다").arg(server_), FAINT, 8));
    col->addSpacing(4);
    search_ = hint_entry(this, QStringLiteral("닉네임으로 찾기"), [this] { typed(); });
    search_->setObjectName(QStringLiteral("ginvite_search"));
    search_->setMaximumWidth(QWIDGETSIZE_MAX);
    search_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    col->addWidget(search_);
    col->addSpacing(4);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("ginvite_frame"));
    frame->setStyleSheet(QStringLiteral("QFrame#ginvite_frame { background: %1; border: 1px solid %2; }")
                             .arg(CMT_BG, FIELD_LINE));
    auto* fl = new QVBoxLayout(frame);
    fl->setContentsMargins(1, 1, 1, 1);
    list_ = new Scroller(frame, CMT_BG);
    fl->addWidget(list_);
    col->addWidget(frame, 1);
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(0, 6, 0, 0);
    foot->addStretch(1);
    foot->addWidget(new Btn(this, QStringLiteral("닫기"), [this] { close(); }));
    col->addLayout(foot);

    // Drawn before the first reply, so the list starts with the empty text until show_people fills
    // it.
    render();
    show();
    ask();
}

void GuildInviteWindow::typed() {
    // Starting a running timer restarts it. With a time_scale of 1, keys at 0, 100 and 200 ms lead
    // to one request at about 500 ms. max() keeps the interval from going below zero.
    search_timer_.start(std::max(0, int(300 * time_scale)));
}

void GuildInviteWindow::ask() {
    // ask() is also called directly, so a pending timer is stopped to avoid a second request.
    search_timer_.stop();
    // The tag lets ginvite_who tell this window's replies from other "who" replies.
    app_.send({{"do", "who"}, {"srv", server_}, {"q", search_->value()}, {"tag", "ginvite"}});
}

void GuildInviteWindow::show_people(const QJsonObject& reply) {
    // Gathers everyone who must not be offered: blocked names, the user's own two nicks and the
    // current members.
    QSet<QString> never = blocked_names(app_);
    never << app_.me.nick << app_.me.main;
    if (app_.guild_state().guild)
        for (const QJsonValue& v : list(*app_.guild_state().guild, "mates"))
            never << str(v.toObject(), "nick");
    people_.clear();
    for (const QJsonValue& v : list(reply, "list")) {
        if (!v.isObject()) continue;
        const QString n = str(v.toObject(), "nick");
        // Keeps the reply's order and the first of any duplicates: a, b, a with b blocked leaves
        // just a.
        if (n.isEmpty() || never.contains(n) || people_.contains(n)) continue;
        people_ << n;
    }
    render();
}

void GuildInviteWindow::render() {
    if (!list_) return;
    list_->clear();
    QWidget* in = list_->inner();
    QVBoxLayout* box = list_->box();
    if (people_.isEmpty()) {
        QLabel* none = label(in, QStringLiteral("초대할 수 있는 사람이 없습니다"), FAINT, 9, false, CMT_BG);
        none->setObjectName(QStringLiteral("empty"));
        none->setContentsMargins(0, 24, 0, 24);
        box->addWidget(none);
    }
    for (const QString& nick : people_) {
        auto* row = new QWidget(in);
        row->setObjectName(QStringLiteral("ginvite_row"));
        row->setProperty("nick", nick);
        row->setFixedHeight(36);
        set_bg(row, CMT_BG);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 0, 12, 0);
        h->setSpacing(6);
        h->addWidget(dot(row, GREEN, CMT_BG, 7), 0, Qt::AlignVCenter);
        h->addWidget(label(row, bare(nick), SILVER, 9, false, CMT_BG), 0, Qt::AlignVCenter);
        h->addWidget(srv_tag(row, nick), 0, Qt::AlignVCenter);
        h->addStretch(1);
        // Marks are kept apart from people_, so someone already invited still shows the mark when
        // a later search lists them again.
        const QString state = states_.value(nick);
        if (STATE().contains(state)) {
            // STATE() is const, so [] returns the pair by value; binding it to a const reference
            // keeps it alive for this block.
            const auto& [text, colour] = STATE()[state];
            QLabel* l = label(row, text, colour == QLatin1String("RED") ? RED : DIM, 9, false, CMT_BG);
            l->setObjectName(QStringLiteral("ginvite_state"));
            h->addWidget(l, 0, Qt::AlignVCenter);
        } else {
            Btn* b = new Btn(
                row, QStringLiteral("초대"), [this, nick] { invite(nick); }, true, 9, 0, 24, CMT_BG);
            b->setObjectName(QStringLiteral("ginvite_go"));
            h->addWidget(b, 0, Qt::AlignVCenter);
        }
        box->addWidget(row);
        auto* line = new QFrame(in);
        line->setFixedHeight(1);
        set_bg(line, LINE);
        box->addWidget(line);
    }
    box->addStretch(1);
}

void GuildInviteWindow::invite(const QString& nick) {
    // "wait" is set once the request is out and stays until the result handler or a refusal event
    // calls mark() again.
    if (app_.send({{"do", "guild_invite"}, {"nick", nick}}))
        mark(nick, QStringLiteral("wait"));
    else
        app_.notice(QStringLiteral("연결이 끊겨 있습니다."), false);
}

void GuildInviteWindow::mark(const QString& nick, const QString& state) {
    // An empty state removes the entry, and the redraw then offers the invite button once more.
    if (state.isEmpty())
        states_.remove(nick);
    else
        states_[nick] = state;
    render();
}

void GuildInviteWindow::close() {
    // Cleared only if it still points here, so closing an older window cannot drop a newer one.
    if (app_.guild_state().ginvite_win == this) app_.guild_state().ginvite_win.clear();
    hide();
    // Deletion waits for the event loop, because close() can be called from the window's own
    // button or close event.
    deleteLater();
}

void GuildInviteWindow::closeEvent(QCloseEvent* e) {
    // Qt's own close is refused so that the title bar takes the same path as the button and clears
    // ginvite_win.
    e->ignore();
    close();
}

GuildInviteWindow* ginvite_window(const App& app) {
    // The state stores a plain QWidget pointer; the cast gives null when no window is open, and
    // callers must check for that.
    return qobject_cast<GuildInviteWindow*>(app.guild_state().ginvite_win.data());
}

void guild_invite_open(App& app) {
    // The old window goes first, so one invite window is tracked at a time and the new one starts
    // without marks.
    if (GuildInviteWindow* w = ginvite_window(app)) w->close();
    app.guild_state().ginvite_win = new GuildInviteWindow(app);
}

void ginvite_who(App& app, const QJsonObject& ev) {
    if (str(ev, "tag") != QLatin1String("ginvite")) return;
    // A reply that arrives after the window was closed is dropped.
    if (GuildInviteWindow* w = ginvite_window(app)) w->show_people(ev);
}

}  // namespace dorzan
