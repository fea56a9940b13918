/*
 * Keeps each server's megaphone lines in a buffer, newest first, and brings the page up to date
 * from it. Events fill horn_buf and, for searches, horn_found, keyed by server and text; horn_rows
 * merges the two through the filter of hidden senders and search words. Live lines are added to
 * the shown list in place, while the other events rebuild the page. Two shared values must keep in
 * step with the lines: horn_show, a server's row window, and horn_count, a cached row count that
 * is either adjusted or marked invalid.
 */
#include "market/horn_feed.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>

#include "hub/app.h"
#include "market/horn_alert.h"
#include "market/horn_page.h"
#include "market/horn_state.h"
#include "shell/page_routing.h"
#include "ui/json_util.h"
#include "ui/texts.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// A channel in brackets at the very start of the text, and a head count in brackets at its end.
const QRegularExpression HORN_CH(QStringLiteral("^#?\\[(채널\\s*\\d+)\\]\\s*"),
                                 QRegularExpression::UseUnicodePropertiesOption);
const QRegularExpression HORN_CNT(QStringLiteral("\\[(\\d+\\s*/\\s*\\d+\\s*명)\\]\\s*$"),
                                  QRegularExpression::UseUnicodePropertiesOption);

QStringList search_words(const QString& find) {
    return find.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Senders are hidden per server, and the pair is built with the shown server, so the lines passed
// here should belong to it. The words may occur in any order and inside longer words; an empty
// list lets through each line that is not hidden.
bool matches(const App& app, const HornLine& l, const QStringList& words) {
    if (app.horn_state().horn_hidden.contains({app.horn_state().horn_srv, l.n})) return false;
    for (const QString& w : words)
        if (!l.low.contains(w)) return false;
    return true;
}

QList<HornLine> lines_of(const QJsonArray& arr) {
    QList<HornLine> out;
    out.reserve(arr.size());
    for (const QJsonValue& v : arr) out << HornLine::of(v);
    return out;
}

bool shown_on(const App& app, const QString& srv) {
    return shown_page(app) == QLatin1String("horn") && app.horn_state().horn_srv == srv;
}

// Lines a history keeps room for in front: a live line goes in there without the buffer being moved
// (past them the list grows its front room with its size).
constexpr qsizetype HORN_ROOM = 4096;

// With 300 lines the list gets 4396 places, is filled to that size, then loses the 4096 blanks in
// front and keeps their room. Reserving for both parts first saves the append from reallocating.
QList<HornLine> with_room_in_front(QList<HornLine> lines) {
    QList<HornLine> out;
    out.reserve(HORN_ROOM + lines.size());
    out.resize(HORN_ROOM);
    out.append(std::move(lines));
    out.remove(0, HORN_ROOM);  // dropping a list's first items frees their places in front
    return out;
}

// A server without an entry has the first window of HORN_SHOW rows, so removing its entry resets
// the window.
int window_of(const App& app, const QString& srv) {
    return app.horn_state().horn_show.value(srv, HORN_SHOW);
}

}  // namespace

// The channel is looked for at the very start, so the sender prefix must go first. For n "Abc" and
// m "Abc : #[채널 3] raid [2 / 8명]" this gives ch "채널 3", cnt "2/8명" with its spaces removed, and
// msg "raid".
HornParts horn_parts(const QString& n, const QString& m) {
    HornParts p;
    p.sender = n;
    QString msg = m;
    const QString prefix = n + QStringLiteral(" : ");
    if (!n.isEmpty() && msg.startsWith(prefix)) msg = msg.mid(prefix.size());
    if (const auto ch = HORN_CH.match(msg); ch.hasMatch()) {
        p.ch = ch.captured(1);
        msg = msg.mid(ch.capturedLength(0));
    }
    if (const auto cnt = HORN_CNT.match(msg); cnt.hasMatch()) {
        p.cnt = cnt.captured(1).remove(QRegularExpression(QStringLiteral("\\s")));
        msg = msg.left(cnt.capturedStart(0));
        while (!msg.isEmpty() && msg.back().isSpace()) msg.chop(1);
    }
    p.msg = msg;
    return p;
}

HornParts horn_parts(const QJsonObject& line) {
    return horn_parts(str(line, "n"), str(line, "m"));
}

HornLine HornLine::of(const QJsonValue& v) {
    HornLine l;
    l.raw = v.toObject();
    l.id = inum(l.raw, "id");
    l.n = str(l.raw, "n");
    l.m = str(l.raw, "m");
    l.t = str(l.raw, "t");
    // low covers the sender and the whole text, so a search also finds a channel or a head count;
    // msg_low has just the message part.
    l.low = (l.n + QLatin1Char(' ') + l.m).toLower();
    const HornParts p = horn_parts(l.n, l.m);
    l.ch = p.ch;
    l.msg = p.msg;
    l.cnt = p.cnt;
    l.msg_low = p.msg.toLower();
    return l;
}

QString horn_clock(const QString& t) {
    const auto at = to_local(t);
    return at ? at->toString(QStringLiteral("HH:mm:ss")) : QString();
}

// ---- subscribing and the tabs

void ask_horns(App& app, const QString& srv) {
    if (app.horn_state().horn_asked.contains(srv)) return;
    if (app.send({{"do", "horns"}, {"srv", srv}})) app.horn_state().horn_asked.insert(srv);
}

void set_horn_srv(App& app, const QString& srv) {
    app.horn_state().horn_srv = srv;
    app.horn_state().horn_count.valid = false;
    app.show_page(QStringLiteral("horn"), true);
}

// ---- matching and rows

bool horn_match(const App& app, const HornLine& line) {
    return matches(app, line, search_words(app.horn_state().horn_find));
}

// Without a search the buffer's own order is returned. With one, found lines are added behind the
// buffered ones, so the result is sorted by id, highest first, and by time between equal ids. The
// id set keeps a line held in both places from showing twice.
QList<HornLine> horn_rows(const App& app, const QString& srv) {
    const QStringList words = search_words(app.horn_state().horn_find);
    QList<HornLine> out;
    QSet<qint64> ids;
    const QList<HornLine> buf = app.horn_state().horn_buf.value(srv);
    for (const HornLine& l : buf)
        if (matches(app, l, words)) {
            out << l;
            ids.insert(l.id);
        }
    if (app.horn_state().horn_find.isEmpty()) return out;
    const auto box = app.horn_state().horn_found.constFind({srv, app.horn_state().horn_find});
    if (box == app.horn_state().horn_found.constEnd()) return out;
    for (const HornLine& l : box->list)
        if (!ids.contains(l.id) && matches(app, l, words)) {
            out << l;
            ids.insert(l.id);
        }
    std::stable_sort(out.begin(), out.end(), [](const HornLine& a, const HornLine& b) {
        return a.id != b.id ? a.id > b.id : a.t > b.t;
    });
    return out;
}

// The cached count holds for one server and one search text, and a change of either brings a
// recount. The hidden list is not part of that check, so code that changes it must clear valid.
int horn_row_count(App& app) {
    HornState::Count& c = app.horn_state().horn_count;
    if (!c.valid || c.srv != app.horn_state().horn_srv || c.find != app.horn_state().horn_find) {
        c.srv = app.horn_state().horn_srv;
        c.find = app.horn_state().horn_find;
        c.n = int(horn_rows(app, app.horn_state().horn_srv).size());
        c.valid = true;
    }
    return c.n;
}

// ---- live lines

void got_horn(App& app, const QString& srv, const QList<HornLine>& lines) {
    QList<HornLine>& buf = app.horn_state().horn_buf[srv];
    // The lines come newest first, so they are put in from the back: 12, 11 onto a buffer starting
    // at 10 gives 12, 11, 10.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) buf.prepend(*it);
    horn_alert_check(app, srv, lines);

    // The note's count follows the new lines without a recount.
    const QStringList words = search_words(app.horn_state().horn_find);
    HornState::Count& c = app.horn_state().horn_count;
    const bool counted =
        c.valid && c.srv == srv && c.find == app.horn_state().horn_find && app.horn_state().horn_srv == srv;
    if (counted) {
        const auto box = app.horn_state().horn_found.constFind({srv, app.horn_state().horn_find});
        const bool found =
            !app.horn_state().horn_find.isEmpty() && box != app.horn_state().horn_found.constEnd();
        // A line the search has already delivered is in the count, since horn_rows merges both
        // sources by id, so it is not added again.
        for (const HornLine& l : lines)
            if (matches(app, l, words) && !(found && box->ids.contains(l.id))) ++c.n;
    } else if (c.srv == srv) {
        c.valid = false;
    }

    HornPage* page = horn_page(app);
    if (!page || !shown_on(app, srv)) return;
    HornList* list = page->list();
    // Read before the append, which makes the content longer and could turn a list resting at its
    // end into one that is not.
    const bool at_end = list->at_end();
    std::vector<HornRow> rows;
    // The page shows the newest line at the bottom, the reverse of the buffer's order.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (matches(app, *it, words)) rows.push_back(horn_row(app, *it));
    if (!rows.empty()) list->append(std::move(rows));
    list->trim(window_of(app, srv));
    if (at_end) list->to_bottom();
    page->set_note(horn_note(app, horn_row_count(app)));
}

void got_horn_event(App& app, const QJsonObject& ev) {
    got_horn(app, str(ev, "srv"), lines_of(list(ev, "list")));
}

// ---- searching

void horn_typed(App& app) {
    if (app.horn_state().horn_wait) {
        app.horn_state().horn_wait->stop();
        app.horn_state().horn_wait->deleteLater();
    }
    auto* t = new QTimer(&app);
    t->setSingleShot(true);
    t->setInterval(300);
    QPointer<App> ap(&app);
    QObject::connect(t, &QTimer::timeout, &app, [ap, t] {
        t->deleteLater();
        if (ap) horn_refind(*ap);
    });
    app.horn_state().horn_wait = t;
    t->start();
}

// A waiting timer is cancelled first, so a direct call is not followed by a second search. When
// the timer itself led here, it is asked to delete itself twice, which still deletes it once. The
// new text is stored before the request and the rebuild, since both work from it.
void horn_refind(App& app) {
    if (app.horn_state().horn_wait) {
        app.horn_state().horn_wait->stop();
        app.horn_state().horn_wait->deleteLater();
    }
    app.horn_state().horn_wait.clear();
    HornPage* page = horn_page(app);
    if (!page || shown_page(app) != QLatin1String("horn")) return;
    app.horn_state().horn_find = page->search()->value();
    app.horn_state().horn_show.remove(app.horn_state().horn_srv);
    horn_find_ask(app, app.horn_state().horn_srv, app.horn_state().horn_find);
    horn_rebuild(app);
    page->search()->setFocus();
}

// before is 0 for the first batch of a search, otherwise the lowest id held, so that older lines
// are asked for. The first batch is requested once per server and text for as long as the box
// exists; later ones are sent on each call.
void horn_find_ask(App& app, const QString& srv, const QString& text, qint64 before) {
    if (text.isEmpty()) return;
    HornSearch& box = app.horn_state().horn_found[{srv, text}];
    if (before == 0 && box.asked) return;
    box.asked = true;
    app.send({{"do", "horn_find"}, {"srv", srv}, {"q", text}, {"before", before}});
}

// The answer is filed under the text it was asked for, even if the search has moved on; the page
// is rebuilt only when that text is still the current one. An answer with older lines also widens
// the window, say from 200 to 400, or the new rows could stay out of view.
void got_horn_found(App& app, const QJsonObject& ev) {
    const QString srv = str(ev, "srv"), q = str(ev, "q");
    const qint64 before = inum(ev, "before");
    auto it = app.horn_state().horn_found.find({srv, q});
    if (it == app.horn_state().horn_found.end()) {
        it = app.horn_state().horn_found.insert({srv, q}, HornSearch{});
        it->asked = true;
    }
    for (const HornLine& l : lines_of(list(ev, "list")))
        if (!it->ids.contains(l.id)) {
            it->ids.insert(l.id);
            it->list << l;
        }
    it->more = truthy(ev, "more");
    if (before != 0) app.horn_state().horn_show[srv] = window_of(app, srv) + HORN_SHOW;
    if (app.horn_state().horn_count.srv == srv) app.horn_state().horn_count.valid = false;
    HornPage* page = horn_page(app);
    if (!page || !shown_on(app, srv) || app.horn_state().horn_find != q) return;
    const bool had_text = !page->search()->value().isEmpty();
    app.horn_state().horn_keep_top = before != 0;
    horn_rebuild(app);
    if (had_text) page->search()->setFocus();
}

// ---- older lines

void horn_more_ask(App& app, const QString& srv) {
    // Rows already held are shown before more are asked for: with 450 rows and a window of 200,
    // the window becomes 400 and nothing is sent. The count belongs to the shown server, so srv
    // should be that one.
    const int window = window_of(app, srv);
    if (horn_row_count(app) > window) {
        app.horn_state().horn_show[srv] = window + HORN_SHOW;
        app.horn_state().horn_keep_top = true;
        horn_rebuild(app);
        return;
    }
    if (!app.horn_state().horn_find.isEmpty()) {
        const auto box = app.horn_state().horn_found.constFind({srv, app.horn_state().horn_find});
        if (box == app.horn_state().horn_found.constEnd() || box->list.isEmpty()) return;
        qint64 low = box->list.first().id;
        for (const HornLine& l : box->list) low = std::min(low, l.id);
        horn_find_ask(app, srv, app.horn_state().horn_find, low);
        return;
    }
    const QList<HornLine> buf = app.horn_state().horn_buf.value(srv);
    if (buf.isEmpty()) return;
    qint64 low = buf.first().id;
    for (const HornLine& l : buf) low = std::min(low, l.id);
    if (low != 0) app.send({{"do", "horn_more"}, {"srv", srv}, {"before", low}});
}

// Older lines go to the back of the buffer, which keeps it newest first when the event's list is
// ordered that way. Lines already held are skipped by id.
void got_horn_more(App& app, const QJsonObject& ev) {
    const QString srv = str(ev, "srv");
    QList<HornLine>& buf = app.horn_state().horn_buf[srv];
    QSet<qint64> held;
    for (const HornLine& l : buf) held.insert(l.id);
    for (const HornLine& l : lines_of(list(ev, "list")))
        if (!held.contains(l.id)) {
            held.insert(l.id);
            buf << l;
        }
    app.horn_state().horn_more[srv] = truthy(ev, "more");
    app.horn_state().horn_show[srv] = window_of(app, srv) + HORN_SHOW;
    if (app.horn_state().horn_count.srv == srv) app.horn_state().horn_count.valid = false;
    if (!shown_on(app, srv)) return;
    app.horn_state().horn_keep_top = true;
    horn_rebuild(app);
}

// A history replaces the server's buffer, so what was built on the old one goes too: the window,
// the row count and the found lines. With its box gone, a search text is sent again the next time
// it is asked for.
void got_horn_hist(App& app, const QJsonObject& ev) {
    const QString srv = str(ev, "srv");
    app.horn_state().horn_more[srv] = truthy(ev, "more");
    app.horn_state().horn_show.remove(srv);
    for (auto it = app.horn_state().horn_found.begin(); it != app.horn_state().horn_found.end();)
        it = it.key().first == srv ? app.horn_state().horn_found.erase(it) : std::next(it);
    app.horn_state().horn_buf[srv] = with_room_in_front(lines_of(list(ev, "list")));
    app.horn_state().horn_ok[srv] = {truthy(ev, "ok"), str(ev, "at")};
    if (app.horn_state().horn_count.srv == srv) app.horn_state().horn_count.valid = false;
    if (shown_on(app, srv)) horn_rebuild(app);
}

// The lines go, but horn_asked and horn_ok stay, so the subscription marks and the state text are
// kept.
void got_horn_wipe(App& app, const QJsonObject&) {
    app.horn_state().horn_found.clear();
    for (auto it = app.horn_state().horn_buf.begin(); it != app.horn_state().horn_buf.end(); ++it)
        it->clear();
    app.horn_state().horn_more.clear();
    app.horn_state().horn_show.clear();
    app.horn_state().horn_count.valid = false;
    if (shown_page(app) == QLatin1String("horn")) horn_rebuild(app);
}

// ---- texts

QPair<QString, QString> horn_state_text(const App& app) {
    const auto it = app.horn_state().horn_ok.constFind(app.horn_state().horn_srv);
    if (it == app.horn_state().horn_ok.constEnd()) return {QStringLiteral("불러오는 중…"), FAINT};
    if (it->first) return {QStringLiteral("● 실시간"), GREEN};
    return {QStringLiteral("● 투르벤에서 불러오지 못했습니다"), RED};
}

QString horn_note(const App& app, int n) {
    if (!app.horn_state().horn_find.isEmpty())
        return QStringLiteral("찾은 거뿔 %1개 · 목요일 오전 7시 이후 전체에서 찾습니다").arg(n);
    const QString more =
        n > HORN_SHOW ? QStringLiteral(" · 그중 최신 %1개만 보입니다. 찾기로 좁혀 보세요").arg(HORN_SHOW)
                      : QString();
    return QStringLiteral("최근 %1개%2 · 새 거뿔이 아래로 들어옵니다").arg(n).arg(more);
}

// ---- the page

HornPage* horn_page(const App& app) {
    return qobject_cast<HornPage*>(app.horn_state().horn_view.data());
}

void horn_rebuild(App& app) {
    if (shown_page(app) != QLatin1String("horn")) return;
    HornPage* page = horn_page(app);
    if (!page) return;
    kw_pop_close(app);
    page->redraw();
}

// Waiting one turn lets a click handler finish before the widgets under it are replaced.
void horn_rebuild_soon(App& app) {
    QPointer<App> ap(&app);
    QTimer::singleShot(0, &app, [ap] {
        if (ap) horn_rebuild(*ap);
    });
}

}  // namespace dorzan
