#pragma once
// The megaphone feed's rules and hub operations: line parts, matching, the rows to show, the
// subscription, live lines, searching and paging, and the events that answer them.
#include <QJsonObject>
#include <QList>
#include <QString>

#include "market/horn_state.h"

namespace dorzan {

class App;

inline constexpr int HORN_SHOW = 200;  // lines a server's page shows before more are asked

struct HornParts {
    QString sender, ch, msg, cnt;
};
// Splits a line's text into sender, channel, message and head count (each empty when absent).
HornParts horn_parts(const QJsonObject& line);
HornParts horn_parts(const QString& n, const QString& m);
// The local time of a line as "HH:MM:SS", empty when the time cannot be read.
QString horn_clock(const QString& t);

// Sends `horns` unless already subscribed on this connection; marks it only on a live send.
void ask_horns(App& app, const QString& srv);
// Shows another server's tab (by a forced entry, which subscribes it).
void set_horn_srv(App& app, const QString& srv);
// A key in the search box: the search runs 300 ms after the last one.
void horn_typed(App& app);
void horn_refind(App& app);
// The line is not hidden and holds every word of the search.
bool horn_match(const App& app, const HornLine& line);
// The rows of a server, newest first: matching buffered lines and the search's found lines.
QList<HornLine> horn_rows(const App& app, const QString& srv);
// How many rows horn_rows gives for the shown server (kept by live lines, not recounted).
int horn_row_count(App& app);
void horn_find_ask(App& app, const QString& srv, const QString& text, qint64 before = 0);
void horn_more_ask(App& app, const QString& srv);
void got_horn(App& app, const QString& srv, const QList<HornLine>& lines);
// The state line's text and colour for the shown server.
QPair<QString, QString> horn_state_text(const App& app);
QString horn_note(const App& app, int n);

// The event branches.
void got_horn_hist(App& app, const QJsonObject& ev);
void got_horn_event(App& app, const QJsonObject& ev);
void got_horn_more(App& app, const QJsonObject& ev);
void got_horn_found(App& app, const QJsonObject& ev);
void got_horn_wipe(App& app, const QJsonObject& ev);

// The shown megaphone page, or nothing.
class HornPage;
HornPage* horn_page(const App& app);
// Rebuilds the shown page in place (the search box stays as it is); closes the small popup.
void horn_rebuild(App& app);
// The same, on the next turn of the event loop.
void horn_rebuild_soon(App& app);

}  // namespace dorzan
