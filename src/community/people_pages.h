#pragma once
// The friends page (four lists) and the inbox page (received and sent notes with a reading pane),
// and their selection steps.
#include <QJsonObject>
#include <QString>

class QWidget;

namespace dorzan {

class App;

void build_friends(App& app, QWidget* page);
void build_inbox(App& app, QWidget* page);

void set_friend_tab(App& app, const QString& tab);
void set_inbox_box(App& app, const QString& box);
void pick_note(App& app, const QJsonObject& note);
void delete_all_notes(App& app);
void delete_note(App& app, const QJsonObject& note);

}  // namespace dorzan
