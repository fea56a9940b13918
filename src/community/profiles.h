#pragma once
// Profiles: opening a player's profile window, the event `profile` and the result of saving, and
// the parts the window and the home card share (the own card, the crown lines, the clear record).
#include <QJsonObject>
#include <QString>
#include <functional>
#include <utility>

class QWidget;
class QHBoxLayout;
class QVBoxLayout;

namespace dorzan {

class App;

// The user's own profile as loaded, nothing before it arrives.
const QJsonObject* my_profile(const App& app);
// The home card's profile editing: whether it edits; its start (a fresh draft unless it edits
// already); its end; the form it shows (nothing: none).
bool profile_editing(const App& app);
void profile_edit_begin(App& app);
void profile_edit_end(App& app);
void profile_form_shown(App& app, QWidget* form);

// The profile window of a full nickname: the open one raised, else a new one; asked either way.
void open_profile_window(App& app, const QString& nick);

void got_profile(App& app, const QJsonObject& ev);
void profile_set_done(App& app, const QJsonObject& reply);

// The profile's crowns of this month, by rank and size, one line each.
QWidget* crown_lines(App& app, QWidget* parent, const QJsonObject& info, const QString& bg);

// Whether the profile carries a clear summary (an object that is not empty).
bool has_clear(const QJsonObject& info);
// The clear summary in its public view, in a rounded box.
QWidget* clear_box(QWidget* parent, const QJsonObject& info);

// The own card on the home page, view mode: head, word, info rows, awards or crowns, clears.
void profile_view(App& app, QWidget* card, const QJsonObject& info, const QString& card_colour,
                  std::function<void()> edit);

// Shared by the window and the card.
namespace profile_parts {
// Main, sub arcana and guild as the second line; alternate chip first when `alt` is set.
QWidget* avatar(QWidget* parent, const QString& nick, int side, int font_size);
// "주 활동 시간" and "자주 가는 곳" with their values.
void info_rows(QVBoxLayout* into, QWidget* parent, const QJsonObject& info);
// "주 " / "부 " arcana chips into a row.
void arcana_chips(QWidget* parent, QHBoxLayout* row, const QJsonObject& info);
QStringList texts_of(const QJsonObject& info, const char* key);
// The name line: medal, name, server tag and the presence dot; the caller adds the rest and the stretch.
std::pair<QWidget*, QHBoxLayout*> name_line(App& app, QWidget* parent, const QString& nick, int size,
                                            const QString& bg, const QString& dot_colour);
}  // namespace profile_parts

}  // namespace dorzan
