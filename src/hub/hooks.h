#pragma once
// Calls of the hub into features that live in other folders. Each feature fills its own slots
// from its registration function (see features.h); an empty slot does nothing.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace dorzan {

class App;

struct Hooks {
    std::function<void(App&)> lost_rooms;                     // group rooms given up
    std::function<void(App&, const QString&)> icon_soon;      // an item icon arrived
    std::function<void(App&, const QString&)> ask_horns;      // megaphone lines of a server
    std::function<QStringList(App&)> chat_channels;           // public chat channel keys
    std::function<void(App&, const QJsonArray&)> notes_show;  // patch notes
    std::function<void(App&, const QJsonObject&)> notes_box;  // one inbox box arrived
    std::function<void(App&)> char_switched;                  // after a character switch greeting
    std::vector<std::function<void(App&)>> on_quit;           // before the link closes, in order
};

}  // namespace dorzan
