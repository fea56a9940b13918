#pragma once
// The party finder: state held by the hub.
#include <QJsonArray>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace dorzan {

struct PartyState {
    QJsonArray parties;  // PartyPost objects as the service sent them
    QString party_q;     // the trimmed destination search
    bool party_open_only = false;
    std::optional<QPair<QString, QString>> party_gone;  // (destination, reason) of a vanished party
    bool hp_on = true;
    QPointer<QWidget> party_win;      // the posting window
    QPointer<QWidget> party_ask_win;  // the request window
    QPointer<QWidget> hp_win;         // the megaphone party popup
    bool party_redraw_due = false;    // a redraw is asked for at the end of this pass
};

}  // namespace dorzan
