#pragma once
// What chat needs of the people feature (the nickname menu, friend requests, blocking), through
// one replaceable set of calls until that feature fills them.
#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>
#include <functional>

namespace dorzan {

class App;

struct MenuItem {
    QString text;
    QString colour;
    std::function<void()> run;
};

struct PeopleSeam {
    // The nickname menu at a screen point; nick empty: no name in its head; profile: its profile
    // row comes first.
    std::function<void(App&, const QString& nick, QPoint at, const QList<MenuItem>& rows, bool profile)>
        name_menu;
    std::function<void(App&, const QString& nick)> friend_add;
    std::function<void(App&, const QString& nick)> block;
};
PeopleSeam& people_seam();

void chat_name_menu(App& app, const QString& nick, QPoint at, const QList<MenuItem>& rows, bool profile);
void chat_friend_add(App& app, const QString& nick);
void chat_block(App& app, const QString& nick);
// The nicknames in the friends record's blocked list.
QSet<QString> chat_blocked(const App& app);

}  // namespace dorzan
