/*
 * Draws a page of past fights and handles the clicks on it. fight_ask sends the request,
 * got_fight_mine stores the whole reply in the shared FightState, and build_fight draws from that
 * stored reply. A click changes FightState first, then asks the service again (another day) or
 * rebuilds from what is already held (filter, folds, party size). The handlers here redraw by
 * building the page anew, so a choice that must outlast a redraw belongs in FightState, not in a
 * widget. Button callbacks hold copies of their data and a QPointer to App, because the stored
 * reply can be replaced while they exist.
 */
#include "fights/records.h"

#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "community/name_menu.h"
#include "fights/fight_state.h"
#include "fights/recorder.h"
#include "fights/size_table.h"
#include "hub/app.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/click.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/pill.h"
#include "ui/round_box.h"
#include "ui/scroller.h"
#include "ui/texts.h"
#include "ui/tips.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// Does nothing while another page is shown, so a late reply cannot pull the user over here. The
// true is the force flag, under which the page's registered request step skips fight_ask; without
// it a reply would rebuild the page, ask again and bring the next reply.
void records_rebuild(App& app) {
    if (shown_page(app) == "fight") app.show_page("fight", true);
}

// Any result other than "clear", a missing one included, counts as a failure in grouping, colours
// and the ranking state.
bool is_clear(const QJsonObject& run) {
    return str(run, "result") == "clear";
}

// Takes seconds since the epoch, drops the fraction and gives local time. A value that is not a
// number is read as 0, so the row still gets a clock text.
QString clock_of(const QJsonValue& at) {
    const double t = at.isDouble() ? at.toDouble() : 0.0;
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t)).toString("HH:mm");
}

// The order matters: without a recorder process the last note says nothing about now, so it is not
// looked at.
QWidget* status_tag(App& app, QWidget* parent) {
    if (!app.fight_state().fight_proc) return tag_label(parent, "● 인식 꺼짐", RED, T("#3a2028"));
    // Looking for the window needs a note that has "game" with a false value; a note without that
    // key falls through to the last tag.
    if (app.fight_state().fight_now.contains("game") && !truthy(app.fight_state().fight_now, "game"))
        return tag_label(parent, "● 인식 켜짐 · 케르노아 창을 찾는 중", GOLD, T("#2e2818"));
    return tag_label(parent, "● 인식 켜짐 · 케르노아 창 찾음", GREEN, T("#1c3128"));
}

// Turns the state chosen by run_end into a widget, or nullptr when the row has nothing to show
// there; draw_log checks for that before adding it.
QWidget* right_end(App& app, QWidget* parent, const QJsonObject& run) {
    const QJsonObject mate = obj(run, "mate_sub");
    QPointer<App> ap(&app);
    switch (run_end(app, run)) {
        case RunEnd::mate_ok:
            return tag_label(parent, "파티원 " + bare(str(mate, "nick")) + " · 순위 인정", GREEN,
                             T("#12151f"));
        case RunEnd::mate_wait:
            return tag_label(parent, "파티원 " + bare(str(mate, "nick")) + " 신청 · 검증 대기", GOLD,
                             T("#12151f"));
        case RunEnd::alt_run:
            return label(parent, "부계정 판 · 순위 등록 안 됨", FAINT, 8);
        case RunEnd::alt_login:
            return label(parent, "부계정으로 접속 중 · 순위 등록 안 됨", FAINT, 8);
        case RunEnd::ok:
            return tag_label(parent, "순위 인정 · " + QString::number(inum(run, "size")) + "인", GREEN,
                             T("#1c3128"));
        case RunEnd::no: {
            QString t = "순위 인정 실패";
            if (!str(run, "reason").isEmpty()) t += " · " + str(run, "reason");
            return tag_label(parent, t, RED, T("#3a2028"));
        }
        case RunEnd::wait:
            return tag_label(parent, "검증 대기", GOLD, T("#2e2818"));
        case RunEnd::submit: {
            // The callback keeps its own copy of the run, as the next reply replaces the stored
            // records. The hook is tested before the call because it may not be set.
            auto* b = new Btn(
                parent, "순위 등록",
                [ap, run] {
                    if (ap && ap->hooks.rank_submit_open) ap->hooks.rank_submit_open(*ap, run);
                },
                true, 8, 0, 22);
            b->setObjectName("submit");
            return b;
        }
        case RunEnd::no_pictures:
            return label(parent, "그림 없음 (지난 실행)", FAINT, 8);
        case RunEnd::none:
            break;
    }
    return nullptr;
}

// Adds one run as a row and a thin line under it. It serves single runs as well as the unfolded
// runs of a group.
void draw_log(App& app, QWidget* parent, QVBoxLayout* box, const QJsonObject& run) {
    auto* row = new QWidget(parent);
    row->setObjectName("run");
    QHBoxLayout* h = hrow(row, 4, 5, 4, 5, 8);
    QLabel* when = label(row, when_text(run.value("at")), DIM, 9);
    // Fixed character widths keep the columns in line from row to row; draw_group uses the same 13
    // and 14 for its first two columns.
    width_chars(when, 13);
    h->addWidget(when);
    QLabel* boss = label(row, str(run, "boss"), SILVER, 9);
    width_chars(boss, 14);
    h->addWidget(boss);
    if (!str(run, "alt").isEmpty())
        h->addWidget(
            chip(row, "부계정 · " + bare(str(run, "alt")), T("#2a2238"), T("#c8aaff"), T("#5a4a80"), 8));
    const bool clear = is_clear(run);
    QLabel* res = label(row, clear ? "클리어" : "실패", clear ? GREEN : RED, 9);
    width_chars(res, 6);
    h->addWidget(res);
    h->addWidget(size_chip(app, row, run));
    QString time = fmt_secs(num(run, "secs"));
    // The time spent on the last stretch is the whole time less the moment in "near". With secs
    // 95.0 and near 88.5 the row adds 6.5. Failures and runs without a numeric "near" show the
    // plain time.
    if (clear && run.value("near").isDouble())
        time += "   5%→0% " + QString::asprintf("%.1f", num(run, "secs") - num(run, "near")) + "초";
    h->addWidget(label(row, time, clear ? SILVER : FAINT, 9));
    h->addStretch(1);
    if (QWidget* end = right_end(app, row, run)) h->addWidget(end);
    box->addWidget(row);
    box->addWidget(hline(parent, T("#1c2030")));
}

// Draws the fold row for several failures and, when unfolded, each of them below it. The group
// must hold at least one run, since front() and back() are read unchecked; build_fight passes
// groups of two or more.
void draw_group(App& app, QWidget* parent, QVBoxLayout* box, const FightGroup& g) {
    // A group has no id of its own, so the id of its first run stands for it in fight_open. The
    // fold state thus survives a rebuild as long as that run stays first.
    const QString key = fight_id_text(g.runs.front().value("id"));
    const bool open = app.fight_state().fight_open.contains(key);
    auto* row = new QWidget(parent);
    row->setObjectName("group");
    QHBoxLayout* h = hrow(row, 4, 5, 4, 5, 8);
    // Runs come newest first, so the span starts with the back of the list and ends with the
    // front.
    QLabel* span = label(
        row, clock_of(g.runs.back().value("at")) + " ~ " + clock_of(g.runs.front().value("at")), DIM, 9);
    width_chars(span, 13);
    h->addWidget(span);
    QLabel* boss = label(row, str(g.runs.front(), "boss"), SILVER, 9);
    width_chars(boss, 14);
    h->addWidget(boss);
    QLabel* n = label(row, "실패 " + QString::number(g.runs.size()) + "번", RED, 9);
    width_chars(n, 8);
    h->addWidget(n);
    double longest = 0;
    for (const QJsonObject& r : g.runs) longest = std::max(longest, num(r, "secs"));
    h->addWidget(label(row, "가장 오래 버틴 판 " + fmt_secs(longest), FAINT, 9));
    h->addStretch(1);
    QPointer<App> ap(&app);
    auto* b = new Btn(
        row, open ? "접기" : "펼치기",
        [ap, key] {
            if (ap) fight_toggle(*ap, key);
        },
        false, 8, 0, 22);
    b->setObjectName("toggle");
    h->addWidget(b);
    box->addWidget(row);
    box->addWidget(hline(parent, T("#1c2030")));
    if (open)
        for (const QJsonObject& r : g.runs) draw_log(app, parent, box, r);
}

}  // namespace

// Walks the list once, collecting neighbouring failures against one boss and closing the
// collection at the first run that does not fit. Failures on A, A, then a clear on A, then
// failures on A and B give four groups: two failures, the clear, one failure on A, one on B. The
// order of the runs is kept, and an empty list gives no groups.
std::vector<FightGroup> fight_groups(const QJsonArray& logs) {
    std::vector<FightGroup> out;
    FightGroup open;
    open.failures = true;
    // Stores a copy and empties only the runs, so the failures flag stays true for the next
    // collection. An empty collection is not stored, which makes the call harmless between two
    // clears.
    auto close = [&] {
        if (!open.runs.empty()) out.push_back(open);
        open.runs.clear();
    };
    for (const QJsonValue& v : logs) {
        const QJsonObject run = v.toObject();
        const bool fail = !is_clear(run);
        // The first failure opens a collection for whichever boss it has; later ones must match
        // the boss of the last run in it.
        if (fail && (open.runs.empty() || str(open.runs.back(), "boss") == str(run, "boss"))) {
            open.runs.push_back(run);
            continue;
        }
        // Reached by a clear or by a failure against another boss. The collection has to be stored
        // before this run is, or the groups would come out in the wrong order.
        close();
        if (fail)
            open.runs.push_back(run);
        else
            out.push_back(FightGroup{{run}, false});
    }
    // Failures at the end of the list have no later run to close them and would be lost without
    // this call.
    close();
    return out;
}

// The order of the tests decides. For a clear without a status of its own, a mate's submission
// comes first, then a run played on an alt, then being logged in as an alt now; a clear with both
// "mate_sub" and "alt" therefore shows the mate's submission. The pictures are looked up last,
// when no known status has settled the matter.
RunEnd run_end(const App& app, const QJsonObject& run) {
    const bool clear = is_clear(run);
    const QString status = str(run, "status");
    // Missing, null and empty are taken alike as a run that has not been submitted.
    const bool no_status = !run.contains("status") || run.value("status").isNull() || status.isEmpty();
    // Any mate status other than "ok" is shown as still waiting.
    if (clear && no_status && run.value("mate_sub").isObject())
        return str(obj(run, "mate_sub"), "status") == "ok" ? RunEnd::mate_ok : RunEnd::mate_wait;
    if (clear && no_status && !str(run, "alt").isEmpty()) return RunEnd::alt_run;
    // "alt_of" belongs to the whole reply, not to one run, so it takes the submit button from all
    // clears that got this far.
    if (clear && no_status && app.fight_state().fight_data &&
        !str(*app.fight_state().fight_data, "alt_of").isEmpty())
        return RunEnd::alt_login;
    if (status == "ok") return RunEnd::ok;
    if (status == "no") return RunEnd::no;
    if (status == "wait") return RunEnd::wait;
    // Without local pictures there is nothing to submit, so the row explains that in place of a
    // button.
    if (clear && fight_shots_of(app, run.value("id"))) return RunEnd::submit;
    if (clear) return RunEnd::no_pictures;
    return RunEnd::none;
}

// Because the list is newest first, the older day is at the next index and the newer one at the
// index before. For C, B, A and the shown day B, found at index 1, the result is A and C. At
// either end that side is empty, and a day not in the list gives two empty texts.
std::pair<QString, QString> fight_arrows(const QJsonArray& days, const QString& day) {
    for (int i = 0; i < days.size(); ++i) {
        if (str(days[i].toObject(), "d") != day) continue;
        const QString older = i + 1 < days.size() ? str(days[i + 1].toObject(), "d") : QString();
        const QString newer = i > 0 ? str(days[i - 1].toObject(), "d") : QString();
        return {older, newer};
    }
    return {};
}

// Shows the party size of a run and, until the run has a status, lets the user change it. Sizes
// outside 1 to 4, such as the 0 of an unset one, appear as unknown.
Pill* size_chip(App& app, QWidget* parent, const QJsonObject& one) {
    const int size = inum<int>(one, "size");
    const bool known = size >= 1 && size <= 4;
    // A status means the run was submitted, and its size then follows from the mates named there.
    // The chip gets neither the hand cursor nor a click handler.
    const bool fixed = !str(one, "status").isEmpty();
    Pill* p = known
                  ? new Pill(parent, " " + QString::number(size) + "인 ", SILVER, T("#1a1f2e"), T("#2e344a"),
                             8, false, 9, 2, {}, fixed ? std::nullopt : std::optional(Qt::PointingHandCursor))
                  : new Pill(parent, "인원 ?", GOLD, T("#221e14"), T("#6a5a30"), 8, false, 9, 2, {},
                             fixed ? std::nullopt : std::optional(Qt::PointingHandCursor));
    p->setObjectName("size_chip");
    if (fixed) {
        hover_tip(p, "순위 등록한 판은 파티원 수로 정해집니다");
        return p;
    }
    hover_tip(p, "눌러서 몇 인인지 고릅니다");
    QPointer<App> ap(&app);
    on_click_at(p, [ap, one](QPoint at) {
        if (!ap) return;
        QList<MenuItem> rows;
        for (int n = 1; n <= 4; ++n)
            rows.append({QString::number(n) + "인", SILVER, [ap, one, n] {
                             // App is checked again here, as the choice is made some time after
                             // the click that opened the menu.
                             if (ap) fight_set_size(*ap, one, n);
                         }});
        new NameMenu(*ap, "몇 인 클리어?", at.x() + 4, at.y() - 10, rows, false);
    });
    return p;
}

// The folds are dropped because their keys belong to runs of the day being left. The day must be
// set before fight_ask, which reads it from the state; the page is redrawn when the reply arrives.
void fight_go_day(App& app, const QString& day) {
    app.fight_state().fight_day = day;
    app.fight_state().fight_open.clear();
    fight_ask(app);
}

// No request is needed: the stored reply holds clears and failures alike, and build_fight leaves
// out the failures while drawing.
void fight_set_filter(App& app, const QString& filter) {
    app.fight_state().fight_filter = filter;
    records_rebuild(app);
}

void fight_toggle(App& app, const QString& key) {
    if (app.fight_state().fight_open.contains(key))
        app.fight_state().fight_open.remove(key);
    else
        app.fight_state().fight_open.insert(key);
    records_rebuild(app);
}

// Changes the stored record before sending, so the rebuilt page shows the chosen size without
// waiting for an answer.
void fight_set_size(App& app, const QJsonObject& one, int size) {
    if (app.fight_state().fight_data) {
        QJsonArray logs = list(*app.fight_state().fight_data, "logs");
        for (int i = 0; i < logs.size(); ++i) {
            QJsonObject r = logs[i].toObject();
            // Ids are compared as JSON values, so a number and the same digits as text do not
            // match. The id comes from the same reply and so keeps its type.
            if (r.value("id") != one.value("id")) continue;
            r["size"] = size;
            // The object and the array are both copies; each has to be written back, the run into
            // the array and the array into the reply, for the change to count.
            logs[i] = r;
        }
        (*app.fight_state().fight_data)["logs"] = logs;
    }
    app.send({{"do", "fight_size"}, {"id", one.value("id")}, {"size", size}});
    records_rebuild(app);
}

// Replaces the stored reply as a whole. The day it names is taken over, so later requests ask for
// the same day even when the first one named none; an empty day leaves the earlier choice alone.
void got_fight_mine(App& app, const QJsonObject& ev) {
    app.fight_state().fight_data = ev;
    if (!str(ev, "day").isEmpty()) app.fight_state().fight_day = str(ev, "day");
    records_rebuild(app);
}

// Ties the service's id of a new record to the number the fight had on this machine. The pair is
// kept only when fight_local knows that number, so an answer about a fight not held here adds
// nothing. The records are asked for again in either case, as the list has grown.
void got_fight_logged(App& app, const QJsonObject& ev) {
    const QJsonValue local = ev.value("local");
    const QString id = fight_id_text(ev.value("id"));
    if (!id.isEmpty() && local.isDouble() && app.fight_state().fight_local.contains(local.toInt()))
        app.fight_state().fight_ids.insert(id, local.toInt());
    fight_ask(app);
}

// Success needs no word, because fight_set_size has already shown the new size.
void fight_size_result(App& app, const QJsonObject& r) {
    if (!truthy(r, "ok")) app.notice("순위 등록한 판은 인원을 바꿀 수 없습니다.", false);
}

// Builds the page from top to bottom out of FightState. The head with the recorder's status is
// drawn in any case; the rest needs a stored reply.
void build_fight(App& app, QWidget* page) {
    QVBoxLayout* col = vcol(page);
    QPointer<App> ap(&app);

    auto* head = new QWidget(page);
    QHBoxLayout* hl = hrow(head, 24, 16, 24, 6, 10);
    hl->addWidget(label(head, "전투기록", SILVER, 13, true));
    QWidget* tag = status_tag(app, head);
    tag->setObjectName("fight_status");
    hl->addWidget(tag);
    hl->addStretch(1);
    QLabel* now = label(head, fight_now_text(app.fight_state().fight_now), T("#78c8f0"), 9);
    now->setObjectName("fight_now");
    hl->addWidget(now);
    // Kept in the shared state so that the live line can be reached after this build. The page's
    // side step clears it, and it is set before the early return below, so it is there while the
    // records are still loading.
    app.fight_state().fight_now_lbl = now;
    col->addWidget(head);

    auto* body = new QWidget(page);
    QVBoxLayout* bl = vcol(body, 24, 4, 24, 10, 8);
    col->addWidget(body, 1);
    if (!app.fight_state().fight_data) {
        QLabel* l = label(body, "불러오는 중…", FAINT, 9);
        l->setObjectName("fight_loading");
        bl->addWidget(l);
        bl->addStretch(1);
        return;
    }
    // This is a reference into the shared state, not a copy: fight_data must not be replaced while
    // the page is being built. The button callbacks below capture values of their own.
    const QJsonObject& data = *app.fight_state().fight_data;
    if (!str(data, "alt_of").isEmpty()) {
        auto* note = new QWidget(body);
        note->setObjectName("alt_note");
        note->setAttribute(Qt::WA_StyledBackground);
        note->setStyleSheet(
            QString("#alt_note { background: %1; border: 1px solid %2; }").arg(T("#1c1830"), T("#5a4a80")));
        QVBoxLayout* nl = vcol(note, 10, 6, 10, 6, 2);
        nl->addWidget(
            label(note, "지금 부계정 " + bare(app.me.nick) + " 으로 접속 중입니다", T("#c8aaff"), 9, true));
        nl->addWidget(label(note,
                            "· 전투 기록은 본캐 " + bare(str(data, "alt_of")) +
                                " 의 기록으로 쌓이고, 아래 표도 본캐 기록입니다",
                            SILVER, 8));
        nl->addWidget(label(note, "· 부계정으로 돈 판은 순위 등록을 할 수 없습니다", SILVER, 8));
        bl->addWidget(note);
    }

    auto* card = new RoundBox(body, T("#12151f"), LINE, 12, 6, true);
    card->setObjectName("summary");
    auto* grid = new QWidget(card->inner());  // the table's own container, laid out by its grid
    set_bg(grid, T("#12151f"));
    card->box()->addWidget(grid);
    size_table(grid, obj(data, "summary"), T("#12151f"), true);
    bl->addWidget(card);

    // The day row.
    const QJsonArray days = list(data, "days");
    // The day named in the reply wins over the one asked for, so the heading matches the runs
    // under it.
    const QString day =
        str(data, "day").isEmpty() ? app.fight_state().fight_day.value_or(QString()) : str(data, "day");
    const auto [older, newer] = fight_arrows(days, day);
    auto* dayrow = new QWidget(body);
    QHBoxLayout* dl = hrow(dayrow, 0, 4, 0, 0, 6);
    dl->addWidget(label(dayrow, "날짜별 전투", SILVER, 10, true));
    // With no day on its side the arrow stays in place, faint and without effect, so the row does
    // not shift when the user reaches either end.
    auto arrow = [&](const QString& text, const QString& to, const char* name) {
        auto* b = new Btn(
            dayrow, text,
            [ap, to] {
                if (ap && !to.isEmpty()) fight_go_day(*ap, to);
            },
            false, 10, 28, 24, {}, to.isEmpty() ? FAINT : SILVER, 4);
        b->setObjectName(name);
        dl->addWidget(b);
    };
    arrow("‹", older, "older");
    QLabel* dlab = label(dayrow, day_label(day), T("#9fb8ff"), 10, true);
    dlab->setObjectName("day");
    dl->addWidget(dlab);
    arrow("›", newer, "newer");
    int shown_days = 0;
    for (const QJsonValue& v : days) {
        const QString d = str(v.toObject(), "d");
        if (d == day || d.isEmpty()) continue;
        // The count is compared before it is raised: 0 to 4 each draw a button and the sixth
        // candidate ends the loop. The shown day and empty entries were skipped above and do not
        // use up a place.
        if (shown_days++ == 5) break;
        auto* b = new Btn(
            dayrow, short_day(d) + " · " + QString::number(inum(v.toObject(), "n")),
            [ap, d] {
                if (ap) fight_go_day(*ap, d);
            },
            false, 8, 0, 22);
        b->setObjectName("day_btn");
        dl->addWidget(b);
    }
    dl->addStretch(1);
    for (const auto& [key, text] : {std::pair{"all", "전체"}, std::pair{"clear", "클리어만"}}) {
        const QString k = QString::fromLatin1(key);
        auto* b = new Btn(
            dayrow, QString::fromUtf8(text),
            [ap, k] {
                if (ap) fight_set_filter(*ap, k);
            },
            app.fight_state().fight_filter == k, 8, 0, 22);
        b->setObjectName("filter_" + k);
        dl->addWidget(b);
    }
    bl->addWidget(dayrow);

    // The day's totals.
    const QJsonObject sum = obj(data, "day_sum");
    auto* totals = new QWidget(body);
    totals->setObjectName("totals");
    totals->setAttribute(Qt::WA_StyledBackground);
    totals->setStyleSheet(
        QString("#totals { background: %1; border: 1px solid %2; }").arg(T("#12151f"), LINE));
    QHBoxLayout* tl = hrow(totals, 10, 5, 10, 5, 12);
    tl->addWidget(label(totals, "클리어 " + QString::number(inum(sum, "clear")), GREEN, 9, true));
    tl->addWidget(label(totals, "실패 " + QString::number(inum(sum, "fail")), RED, 9, true));
    // A day without a best clear has no such object, and the text is then left out.
    if (sum.value("best").isObject()) {
        const QJsonObject best = obj(sum, "best");
        QString t = "·  가장 빠른 클리어 : " + str(best, "boss") + " " + fmt_secs(num(best, "secs"));
        if (inum(best, "size") > 0) t += " (" + QString::number(inum(best, "size")) + "인)";
        tl->addWidget(label(totals, t, SILVER, 9));
    }
    tl->addStretch(1);
    bl->addWidget(totals);

    bl->addWidget(hline(body, LINE));
    auto* sc = new Scroller(body);
    sc->setObjectName("runs");
    bl->addWidget(sc, 1);
    QVBoxLayout* box = sc->box();
    const QJsonArray logs = list(data, "logs");
    if (logs.isEmpty()) {
        QLabel* l =
            label(sc->inner(), "아직 기록된 전투가 없습니다 · 도르잔을 켜 둔 채 던전을 돌면 저절로 쌓입니다",
                  FAINT, 9);
        l->setObjectName("fight_empty");
        box->addWidget(l);
    }
    // The filter is applied after grouping, so clears still separate the failures around them
    // whichever filter is set.
    for (const FightGroup& g : fight_groups(logs)) {
        if (!g.failures) {
            draw_log(app, sc->inner(), box, g.runs.front());
            continue;
        }
        if (app.fight_state().fight_filter == "clear") continue;
        // A single failure is drawn as an ordinary row, since a fold around one run would hide it
        // for nothing.
        if (g.runs.size() == 1)
            draw_log(app, sc->inner(), box, g.runs.front());
        else
            draw_group(app, sc->inner(), box, g);
    }
    // Takes up the spare height, so that a short list stays at the top.
    box->addStretch(1);
    QLabel* foot =
        label(body, "프로그램을 끄면 확인 그림이 지워져, 그 판은 순위 등록을 할 수 없습니다", FAINT, 8);
    foot->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bl->addWidget(foot);
}

// Sends a null day until one has been chosen or learned from a reply; got_fight_mine then takes
// over the day that the answer names.
void fight_ask(App& app) {
    app.send(
        {{"do", "fight_mine"},
         {"day", app.fight_state().fight_day ? QJsonValue(*app.fight_state().fight_day) : QJsonValue()}});
}

}  // namespace dorzan
