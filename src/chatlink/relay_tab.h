#pragma once
// The relay tab of the guild page and the line-correction dialog, with the two decisions they show
// (the status of this PC and the change check of a correction) as plain functions.
#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <optional>

namespace dorzan {

class App;

inline const QString RELAY_CARD_BG = QStringLiteral("#12151f");

// The state word's text in the tab; empty for "linking" and for an unknown word.
QString relay_st_text(const QString& st);

struct RelayStatusIn {
    QString st, why;
    std::optional<QJsonObject> done;  // the last link {hit, n, learned}
    std::optional<QJsonObject> cal;   // the stored calibration
    bool use = true, share = false, capable = false;
};

struct RelayStatus {
    QString text, colour, border, sub;  // colours of the run's theme
    bool progress = false;              // the progress box replaces the text
    bool recal = false;                 // "다시 연동" beside the sub-line
};

RelayStatus relay_status(const RelayStatusIn& in);
RelayStatusIn relay_status_in(const App& app);

struct RelayChange {
    QString text, colour;
    bool savable = false;
};

// a: the line as read; b: the entry. Counts in code points, spaces ignored.
RelayChange relay_change(const QString& a, const QString& b);

// The guild relay record's `use` as the tab reads it: on when missing.
bool relay_tab_use(const QJsonObject& relay);

void guild_relay_tab(App& app, QWidget* parent);
void relay_link_cards(App& app, QWidget* parent);
// Opens a correction dialog for a guild chat line; returns it (tests).
QWidget* relay_fix_dialog(App& app, const QJsonObject& line);
// Where the dialog goes over the main window's frame: centred, a third down the free height.
QPoint relay_fix_place(const QRect& main, const QSize& dialog);

}  // namespace dorzan
