#pragma once
// Who is online in the demo, shared by the demo files that answer about people.
#include <QJsonArray>
#include <QStringList>

namespace dorzan::peer {

// About forty {nick, mob} records over the five servers; the online friends among them.
const QJsonArray& demo_online_people();
// Their nicknames, and those online by phone only.
QStringList demo_online_nicks(bool mobile_only = false);

}  // namespace dorzan::peer
