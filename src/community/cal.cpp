/*
 * Runs the calendar page and the guild's event tab on the state held in cal_state(). User actions
 * change the chosen month or day and redraw the page, open the editor, or send a request; incoming
 * events replace or drop the cached data, and redraw or ask again when the matching page is shown.
 * got_cal() keeps one month, filed under cal_ym. gev is optional: unset means the guild list has
 * not arrived, while an empty list means there are no events. Handlers that run later hold a
 * QPointer to the app and test it first.
 */
#include "community/cal.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "community/cal_edit_window.h"
#include "community/cal_state.h"
#include "community/guild.h"
#include "community/guild_kit.h"
#include "hub/app.h"
#include "hub/main_ask.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/click.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/toasts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// The guild event handlers redraw or ask again only when the page, the tab and the main view all
// match.
bool events_tab_shown(const App& app) {
    return shown_page(app) == QLatin1String("guild") && guild_shown_tab(app) == QLatin1String("events") &&
           main_view(app);
}

QString record_title(const QJsonObject& rec) {
    return str(rec, "title");
}

}  // namespace

QString CAL_BLUE() {
    return T("#78a0ff");
}
QString CAL_GREEN() {
    return T("#6ed296");
}

// Gives 0 both before the list has arrived and when it is empty.
qsizetype guild_event_count(const App& app) {
    return app.cal_state().gev ? list(*app.cal_state().gev, "list").size() : 0;
}

// A month that is not loaded yields an empty object, so callers need no check of their own.
QJsonObject cal_month_data(const App& app) {
    return app.cal_state().cal_data.value(app.cal_state().cal_ym);
}

namespace {

// Orders by time text, then puts "world" first among equal times; the stable sort keeps guild
// before own items as each_item() delivered them. An empty time comes first. Text order matches
// the clock only with two-digit hours: "9:00" would land after "10:00".
void sort_day(QList<CalItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const CalItem& a, const CalItem& b) {
        return std::pair(a.time, a.kind != QLatin1String("world")) <
               std::pair(b.time, b.kind != QLatin1String("world"));
    });
}

// Calls take(day, item) for each item of the loaded month, service first, then guild, then own.
template <class Take>
void each_item(const App& app, Take take) {
    const QJsonObject data = cal_month_data(app);
    const std::pair<const char*, QString> lists[] = {
        {"world", GOLD}, {"guild", CAL_GREEN()}, {"mine", CAL_BLUE()}};
    for (const auto& entry : lists) {
        const char* kind = entry.first;
        const QString& colour = entry.second;
        for (const QJsonValue& v : list(data, kind)) {
            if (!v.isObject()) continue;
            const QJsonObject rec = v.toObject();
            // The item is passed as a function that builds it, so a caller can look at the day
            // first. It refers to this loop's locals and must be called before take returns.
            take(str(rec, "day"), [&] {
                return CalItem{colour, str(rec, "time"), str(rec, "title"), QString::fromLatin1(kind), rec};
            });
        }
    }
}

}  // namespace

QHash<QString, QList<CalItem>> cal_items_by_day(const App& app) {
    QHash<QString, QList<CalItem>> out;
    each_item(app, [&](const QString& d, auto make) { out[d].push_back(make()); });
    // Sorted once after grouping, not at each insertion. Days without items have no key.
    for (QList<CalItem>& items : out) sort_day(items);
    return out;
}

QList<CalItem> cal_items_of(const App& app, const QString& day) {
    // The grid asks for each of its cells in turn: the month is grouped once and kept while the
    // month's data (compared by identity first, so an unchanged month costs nothing) and the
    // theme's colours stay the same. The result depends on nothing else.
    struct Grouped {
        QJsonObject data;
        QString gold, green, blue;
        QHash<QString, QList<CalItem>> by_day;
    };
    // One copy per thread, so no lock is needed. It outlives a single call and is checked against
    // the current data each time.
    thread_local std::optional<Grouped> memo;
    const QJsonObject data = cal_month_data(app);
    const QString green = CAL_GREEN(), blue = CAL_BLUE();
    // The items carry their colour, so a theme switch has to rebuild them even when the month's
    // data is unchanged.
    if (!memo || memo->gold != GOLD || memo->green != green || memo->blue != blue || memo->data != data)
        memo = Grouped{data, GOLD, green, blue, cal_items_by_day(app)};
    // A day without items gives an empty list and adds no key.
    return memo->by_day.value(day);
}

// Pads the hour so that sort_day() can compare times as text: "9:05" becomes "09:05", while
// "19:30", "930" and an empty text stay as typed. Only the form is checked, not the range.
QString cal_time_text(const QString& typed) {
    static const QRegularExpression short_time(QStringLiteral("^\\d{1,2}:\\d{2}$"));
    return short_time.match(typed).hasMatch() ? typed.rightJustified(5, QLatin1Char('0')) : typed;
}

QString cal_day_title(const QString& day, bool brackets) {
    const QDate d = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    // A day that cannot be parsed is shown as it came.
    if (!d.isValid()) return day;
    // QDate counts Monday as 1 and Sunday as 7; the remainder makes Sunday 0, so WEEK_NAMES is
    // read as starting on Sunday.
    const QString week = WEEK_NAMES[d.dayOfWeek() % 7];
    const QString md = QStringLiteral("%1월 %2일").arg(d.month()).arg(d.day());
    return brackets ? md + QStringLiteral(" (") + week + QStringLiteral(")")
                    : md + ' ' + week + QStringLiteral("요일");
}

QString cal_today_text() {
    return text_now().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Moves the month by step and selects today if that lands in the current month, otherwise the
// first. From "2026-12" a step of 1 gives "2027-01" and selects "2027-01-01".
void cal_move(App& app, int step) {
    QDate first =
        QDate::fromString(app.cal_state().cal_ym + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    // An unreadable cal_ym falls back to the current month, and the next line then sets the day to
    // 1 in either case.
    if (!first.isValid()) first = text_now().date();
    first = QDate(first.year(), first.month(), 1).addMonths(step);
    app.cal_state().cal_ym = first.toString(QStringLiteral("yyyy-MM"));
    const QDate today = text_now().date();
    app.cal_state().cal_day = (today.year() == first.year() && today.month() == first.month())
                                  ? cal_today_text()
                                  : first.toString(QStringLiteral("yyyy-MM-dd"));
    // The cached month is no longer the one shown, so it goes before the page is drawn again.
    app.cal_state().cal_data.clear();
    app.show_page(QStringLiteral("cal"), true);
}

void cal_today(App& app) {
    const QString ym = text_now().date().toString(QStringLiteral("yyyy-MM"));
    // Must compare before cal_ym is overwritten. Within the same month the loaded data stays
    // usable and is kept.
    if (ym != app.cal_state().cal_ym) app.cal_state().cal_data.clear();
    app.cal_state().cal_ym = ym;
    app.cal_state().cal_day = cal_today_text();
    app.show_page(QStringLiteral("cal"), true);
}

void cal_pick(App& app, const QString& day) {
    app.cal_state().cal_day = day;
    app.show_page(QStringLiteral("cal"), true);
}

// An empty day means the day selected in the calendar.
void cal_edit_open(App& app, const QJsonObject& rec, const QString& kind, const QString& day) {
    // Deleted at once, not just closed, so two editors never share the cal_win slot.
    if (app.cal_state().cal_win) delete app.cal_state().cal_win.data();
    app.cal_state().cal_win =
        new CalEditWindow(app, rec, kind, day.isEmpty() ? app.cal_state().cal_day : day);
}

void cal_delete(App& app, const QJsonObject& rec, const QString& kind) {
    // The app can go away while the question is open, so ap is tested before anything is sent.
    QPointer<App> ap(&app);
    const bool yes = main_ask(app, QStringLiteral("일정 지우기"),
                              QStringLiteral("'") + record_title(rec) + QStringLiteral("' 일정을 지울까요?"));
    if (!yes || !ap) return;
    // The cached record stays until an incoming event replaces or drops it; cal_done() reports the
    // outcome.
    ap->send({{"do", kind == QLatin1String("guild") ? "guild_ev_del" : "cal_del"}, {"id", rec.value("id")}});
}

void got_cal(App& app, const QJsonObject& ev) {
    const QString ym = str(ev, "ym");
    // Drops a late answer: if the user has moved from October to November meanwhile, October's
    // data must not redraw the page.
    if (ym != app.cal_state().cal_ym) return;
    app.cal_state().cal_data.clear();
    app.cal_state().cal_data.insert(ym, ev);
    if (shown_page(app) == QLatin1String("cal") && main_view(app)) app.show_page(QStringLiteral("cal"), true);
}

// The cached month is stale either way. A shown calendar asks for it again and got_cal() redraws
// it; a hidden one only forgets it.
void got_cal_changed(App& app, const QJsonObject&) {
    app.cal_state().cal_data.clear();
    if (shown_page(app) == QLatin1String("cal"))
        app.send({{"do", "cal_month"}, {"ym", app.cal_state().cal_ym}});
}

void got_cal_remind(App& app, const QJsonObject& ev) {
    const QString title =
        QStringLiteral("📅 ") +
        (str(ev, "kind") == QLatin1String("guild") ? QStringLiteral("길드 일정") : QStringLiteral("일정")) +
        QStringLiteral(" · ") + str(ev, "title");
    // The toast's handler runs later, so it must not hold a plain reference to the app.
    QPointer<App> ap(&app);
    app.toasts().show(QStringLiteral("달력"), str(ev, "when") + QStringLiteral(" 시작합니다"), title,
                      [ap](const QString&) {
                          if (ap) ap->show_page(QStringLiteral("cal"));
                      });
    play_ding();
}

void got_guild_ev(App& app, const QJsonObject& ev) {
    // Stored even while the tab is hidden. Once set, even to an empty list, guild_events() stops
    // drawing its loading line.
    app.cal_state().gev = QJsonObject{{"list", list(ev, "list")}};
    if (events_tab_shown(app)) app.show_page(QStringLiteral("guild"), true);
}

// A shown tab keeps its old list on screen until the new one arrives; a hidden one drops it, so
// the next drawing starts with the loading line.
void got_guild_ev_changed(App& app, const QJsonObject&) {
    if (events_tab_shown(app))
        app.send({{"do", "guild_ev_list"}});
    else
        app.cal_state().gev.reset();
}

// Handles the replies to saving, deleting and rsvp requests. A successful rsvp gives no notice,
// and whatever else is not a save is reported as a deletion.
void cal_done(App& app, const QJsonObject& reply) {
    const QString what = str(reply, "what");
    const bool save = what == QLatin1String("cal_save") || what == QLatin1String("guild_ev_save");
    auto* win = qobject_cast<CalEditWindow*>(app.cal_state().cal_win.data());
    // Read before answered(), which may change it. Only an editor that was waiting for this save
    // is closed below; one opened since then stays with its input.
    const bool was_pending = win && win->pending();
    if (save && win) win->answered();
    if (truthy(reply, "ok")) {
        if (save) {
            app.notice(QStringLiteral("일정을 저장했습니다."), true);
            if (was_pending) win->close();
        } else if (what != QLatin1String("guild_ev_rsvp")) {
            app.notice(QStringLiteral("일정을 지웠습니다."), true);
        }
        return;
    }
    // A reason CAL_WHY does not list gets the general text. An open editor shows it in its own
    // note, otherwise it becomes a notice.
    const QString text = CAL_WHY.value(str(reply, "why"), QStringLiteral("하지 못했습니다."));
    if (win)
        win->note()->setText(text);
    else
        app.notice(text, false);
}

QMessageBox* gev_who_open(App& app, const QStringList& yes, const QStringList& no) {
    const QString none = QStringLiteral("없음");
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("참석 · 불참"),
                                QStringLiteral("참석 : ") + (yes.isEmpty() ? none : yes.join(", ")) +
                                    QStringLiteral("\n\n불참 : ") + (no.isEmpty() ? none : no.join(", ")),
                                QMessageBox::Ok, main_view(app));
    box->setObjectName(QStringLiteral("gev_who_box"));
    // Names appear exactly as written; with Qt's automatic format a name that looks like markup
    // would be rendered as such.
    box->setTextFormat(Qt::PlainText);
    // The box frees itself on closing, so the returned pointer is good only until then.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Opened without a nested loop: the click that asked returns at once.
    box->open();
    return box;
}

// Appends the tab's content to parent: a loading line while gev is unset, otherwise an empty-list
// line or one card per event, followed by the note.
void guild_events(App& app, QWidget* parent) {
    auto* col = qobject_cast<QVBoxLayout*>(parent->layout());
    if (!col) {
        col = new QVBoxLayout(parent);
        col->setContentsMargins(0, 0, 0, 0);
    }
    if (!app.cal_state().gev) {
        auto* wait = label(parent, QStringLiteral("불러오는 중…"), FAINT, 9);
        wait->setObjectName(QStringLiteral("gev_loading"));
        wait->setAlignment(Qt::AlignCenter);  // as the other tabs' empty lines, not against the edge
        col->addSpacing(30);
        col->addWidget(wait);
        col->addSpacing(30);
        return;
    }
    // Decides whether the hint about adding events and each card's edit and delete buttons are
    // drawn.
    const bool officer = guild_boss(app);
    QList<QJsonObject> events;
    for (const QJsonValue& v : list(*app.cal_state().gev, "list"))
        if (v.isObject()) events << v.toObject();
    if (events.isEmpty()) {
        auto* none =
            label(parent,
                  QStringLiteral("올라온 길드 일정이 없습니다") +
                      (officer ? QStringLiteral(" · [+ 길드 일정 올리기] 로 올려 보세요") : QString()),
                  FAINT, 9);
        none->setObjectName(QStringLiteral("gev_none"));
        none->setAlignment(Qt::AlignCenter);
        col->addSpacing(30);
        col->addWidget(none);
        col->addSpacing(30);
    }
    QPointer<App> ap(&app);
    for (const QJsonObject& e : events) {
        auto* card = new QFrame(parent);
        card->setObjectName(QStringLiteral("gev_card"));
        card->setStyleSheet(
            QStringLiteral("QFrame#gev_card{background:%1;border:1px solid %2;}").arg(T("#12151f"), LINE));
        QHBoxLayout* cl = bare_row(card);
        // The 1-pixel margins leave the card's border visible, which the filled child widgets
        // would otherwise cover.
        cl->setContentsMargins(1, 1, 10, 1);
        auto* bar = new QWidget(card);
        bar->setFixedWidth(4);
        set_bg(bar, CAL_GREEN());
        cl->addWidget(bar);
        cl->addSpacing(10);
        auto* body = new QWidget(card);
        set_bg(body, T("#12151f"));
        auto* bl = new QVBoxLayout(body);
        bl->setContentsMargins(0, 8, 0, 8);
        bl->setSpacing(3);
        auto* first = new QWidget(body);
        QHBoxLayout* fl = bare_row(first, 8);
        fl->addWidget(label(first, cal_day_title(str(e, "day"), true), DIM, 9));
        const QString time = str(e, "time");
        fl->addWidget(label(first, time.isEmpty() ? QStringLiteral("하루 종일") : time, GOLD, 9, true));
        fl->addWidget(label(first, str(e, "title"), SILVER, 11, true));
        fl->addStretch(1);
        bl->addWidget(first);
        if (!str(e, "word").isEmpty()) bl->addWidget(label(body, str(e, "word"), DIM, 8));
        QStringList yes, no;
        // Entries that are not strings are left out here, so the counts in the line below equal
        // the names listed in the box.
        for (const QJsonValue& v : list(e, "yes"))
            if (v.isString()) yes << bare(v.toString());
        for (const QJsonValue& v : list(e, "no"))
            if (v.isString()) no << bare(v.toString());
        auto* who =
            label(body, QStringLiteral("참석 %1 · 불참 %2 · 누르면 이름 보기").arg(yes.size()).arg(no.size()),
                  T("#96beff"), 8);
        who->setObjectName(QStringLiteral("gev_who"));
        // The handler keeps its own copies of both lists, so the box shows the names that were
        // counted even if gev has been replaced since.
        on_click(who, [ap, yes, no] {
            if (ap) gev_who_open(*ap, yes, no);
        });
        bl->addWidget(who);
        cl->addWidget(body, 1);
        const QString me = str(e, "me");
        const QJsonValue id = e.value("id");
        for (const auto& [text, answer] :
             {std::pair(QStringLiteral("참석"), true), std::pair(QStringLiteral("불참"), false)}) {
            // The flag passed after the handler is true for the answer in "me"; any value other
            // than "yes" or "no" leaves it false on both buttons. The init capture is needed
            // because C++17 lambdas cannot capture a structured binding directly.
            auto* b = new Btn(
                card, text,
                [ap, id, yes = answer] {
                    if (ap) ap->send({{"do", "guild_ev_rsvp"}, {"id", id}, {"yes", yes}});
                },
                me == (answer ? QLatin1String("yes") : QLatin1String("no")), 9, 0, 26, T("#12151f"));
            cl->addWidget(b, 0, Qt::AlignVCenter);
        }
        if (officer) {
            // The handler captures the whole record by value, since the loop's list is gone by the
            // time of the click.
            cl->addWidget(new Btn(
                              card, QStringLiteral("고치기"),
                              [ap, e] {
                                  if (ap) cal_edit_open(*ap, e, QStringLiteral("guild"));
                              },
                              false, 9, 0, 26, T("#12151f")),
                          0, Qt::AlignVCenter);
            cl->addWidget(new Btn(
                              card, QStringLiteral("지우기"),
                              [ap, e] {
                                  if (ap) cal_delete(*ap, e, QStringLiteral("guild"));
                              },
                              false, 9, 0, 26, T("#12151f"), RED),
                          0, Qt::AlignVCenter);
        }
        col->addWidget(card);
        col->addSpacing(6);
    }
    // Also added below the empty-list line, but not below the loading line, where the function has
    // already returned.
    auto* note = label(
        parent,
        QStringLiteral("· 시작 30분 전에 참석한 길드원에게 알림 (PC · 휴대폰) · 지난 일정은 7일 뒤 사라짐 "
                       "· 참석하면 내 달력에도 들어감"),
        FAINT, 8);
    note->setWordWrap(true);
    col->addWidget(note);
}

}  // namespace dorzan
