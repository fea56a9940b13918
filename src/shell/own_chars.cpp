/*
 * Works out the account's characters from the stored main name, the current nickname and the
 * alternates array, and builds the menu rows, the limit check and the requests on that list. The
 * list is derived anew at each call, so a changed alternates array shows the next time it is asked
 * for. Switching and removing send a request and leave the stored names as they are; the
 * alternates array is replaced when the "alts" event arrives.
 */
#include "shell/own_chars.h"

#include <QHash>
#include <QWidget>

#include "community/name_menu.h"
#include "hub/app.h"
#include "hub/main_ask.h"
#include "shell/account_delete.h"
#include "shell/alt_window.h"
#include "shell/home_page.h"
#include "shell/page_routing.h"
#include "shell/shell_state.h"
#include "ui/texts.h"
#include "ui/theme.h"

namespace dorzan {

QString alt_why(const QString& why) {
    static const QHash<QString, QString> t{
        {"main", QStringLiteral("본캐는 부계정으로 등록할 수 없습니다.")},
        {"taken", QStringLiteral("이미 다른 계정의 부계정입니다.")},
        {"too_many", QStringLiteral("부계정은 %1개까지 등록할 수 있습니다.").arg(ALT_MAX)},
        {"member", QStringLiteral("이미 도르잔에 가입한 캐릭터라 부계정으로 등록할 수 없습니다.")},
        {"bad_name", QStringLiteral("닉네임은 한글 · 영문 · 숫자 16자까지입니다.")},
        {"other_server", QStringLiteral("다른 서버 캐릭터가 외쳤습니다. 서버를 확인해 주세요.")},
        {"other_name", QStringLiteral("다른 캐릭터가 외쳤습니다. 닉네임을 확인해 주세요.")},
        {"busy", QStringLiteral("서버가 바쁩니다. 잠시 뒤 다시 해 주세요.")},
    };
    return t.value(why, QStringLiteral("등록하지 못했습니다."));
}

QString account_delete_why(const QString& why) {
    static const QHash<QString, QString> t{
        {"guild_master", QStringLiteral("길드장은 길드를 넘기거나 지운 뒤에 탈퇴할 수 있습니다.")},
        {"confirm", QStringLiteral("닉네임이 맞지 않습니다.")},
        {"is_admin", QStringLiteral("관리자 계정은 지울 수 없습니다.")},
    };
    return t.value(why, QStringLiteral("지우지 못했습니다."));
}

QString alt_fail_text(const QString& why, const QString& chr) {
    // With an empty chr there is no name to put in the line, so other_name then falls through to
    // the general text of alt_why.
    if (why == QLatin1String("other_name") && !chr.isEmpty())
        return "'" + chr + QStringLiteral("' 캐릭터가 외쳤습니다. 닉네임을 확인해 주세요.");
    return alt_why(why);
}

// With main empty and nick "B", alts ["C"] gives "B", while alts ["B"] gives an empty text: the
// current character is known to be an alternate, but nobody knows of whom.
QString known_main(const QString& main, const QString& nick, const QJsonArray& alts) {
    if (!main.isEmpty()) return main;
    // Without a main from the service, the current character is the main unless it is an alternate.
    for (const QJsonValue& v : alts)
        if (v.isString() && v.toString() == nick) return {};
    return nick;
}

QString known_main(const App& app) {
    return known_main(app.me.main, app.me.nick, app.shell_state().alts);
}

// The current nickname gets in only as the main or through alts. Main "A", nick "B" and alts ["B",
// "A", "", 5, "B"] give A, B; with alts empty the result is A alone.
QStringList my_chars(const QString& main, const QString& nick, const QJsonArray& alts) {
    QStringList out;
    const QString head = known_main(main, nick, alts);
    if (!head.isEmpty()) out << head;
    for (const QJsonValue& v : alts) {
        const QString a = v.isString() ? v.toString() : QString();
        if (!a.isEmpty() && !out.contains(a)) out << a;
    }
    return out;
}

QStringList my_chars(const App& app) {
    return my_chars(app.me.main, app.me.nick, app.shell_state().alts);
}

// my_chars puts a known main at the head, so one entry is taken off; with the main unknown, all
// entries are alternates. A main and three alternates count as 3, which reaches ALT_MAX.
int alt_count(const App& app) {
    return int(my_chars(app).size()) - (known_main(app).isEmpty() ? 0 : 1);
}

std::vector<CharRow> char_menu_rows(const App& app) {
    std::vector<CharRow> rows;
    const QString main = known_main(app);
    for (const QString& c : my_chars(app)) {
        const bool cur = c == app.me.nick;
        const QString text = (cur ? QStringLiteral("✓ ") : QStringLiteral("    ")) + bare(c) + " · " +
                             world_of(c) + " · " +
                             (c == main ? QStringLiteral("본캐") : QStringLiteral("부계정"));
        // The nickname is captured by value because the row outlives the loop. Choosing the ticked
        // row does nothing, since alt_use returns early for the current character.
        rows.push_back({text, cur ? GREEN : SILVER, [c](App& a) { alt_use(a, c); }});
    }
    rows.push_back({QStringLiteral("+ 부계정 등록"), T("#96beff"), [](App& a) { alt_add_open(a); }});
    rows.push_back({QStringLiteral("내 프로필 고치기"), T("#96beff"), [](App& a) { profile_edit_open(a); }});
    return rows;
}

void char_menu(App& app, std::optional<QPoint> at) {
    QPoint p = at ? *at + QPoint(4, 12) : QPoint(200, 50);
    // The default point counts from the root's corner and must become a screen position; without a
    // root it is used as it stands.
    if (!at && app.root) p += app.root->mapToGlobal(QPoint(0, 0));
    QList<MenuItem> items;
    // A menu row can be chosen after the application object has gone, so each action holds a
    // guarded pointer and does nothing once that is null.
    QPointer<App> ap(&app);
    for (CharRow& r : char_menu_rows(app))
        items.append({r.text, r.colour, [ap, run = r.run] {
                          if (ap) run(*ap);
                      }});
    new NameMenu(app, app.me.nick, p.x(), p.y(), items, false, 230, QStringLiteral("캐릭터 바꾸기"));
}

void alt_use(App& app, const QString& nick) {
    if (nick.isEmpty() || nick == app.me.nick) return;
    app.send({{"do", "alt_use"}, {"nick", nick}});
}

void alt_add_open(App& app) {
    // The limit is tested before the window, so at three alternates the notice appears even if a
    // registration window is already open.
    if (alt_count(app) >= ALT_MAX) {
        app.notice(QStringLiteral("부계정은 %1개까지 등록할 수 있습니다.").arg(ALT_MAX), false);
        return;
    }
    // One window at a time: the registration events are passed to the window held in this handle,
    // so a second one would cut the first off from its answers.
    if (app.shell_state().alt_window) {
        app.shell_state().alt_window->raise();
        app.shell_state().alt_window->activateWindow();
        return;
    }
    app.shell_state().alt_window = new AltWindow(app);
}

void alt_del(App& app, const QString& nick) {
    const QString text = bare(nick) + QStringLiteral(" 을(를) 내 캐릭터에서 뺄까요?\n") +
                         QStringLiteral("그 캐릭터의 프로필도 지워집니다. 전투기록은 본캐에 남습니다.");
    QPointer<App> ap(&app);
    const bool yes = main_ask(app, QStringLiteral("부계정 빼기"), text);
    // The guard is tested once main_ask has returned, because the application object may have gone
    // while the question was open.
    if (ap && yes) ap->send({{"do", "alt_del"}, {"nick", nick}});
}

// Only the typed text loses its whitespace, so " ab c " is compared as "abc". The cleaned text is
// handed out even when the answer is no. An empty entry or an unknown main is refused before the
// comparison, so two empty texts can't count as a match.
bool delete_confirm_ok(const QString& typed, const QString& main_nick, QString* cleaned) {
    QString t;
    for (const QChar c : typed)
        if (!c.isSpace()) t += c;
    if (cleaned) *cleaned = t;
    return !t.isEmpty() && !main_nick.isEmpty() && (t == bare(main_nick) || t == main_nick);
}

}  // namespace dorzan
