#pragma once
// The staff's fix window on an accepted ranking record: its members corrected (same count) or the
// record withdrawn from the rankings.
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "ui/child_window.h"

class QLabel;

namespace dorzan {

class App;
class Entry;

// The typed members: "·" counts as ",", parts stripped, empty ones dropped; a name starting with a
// server code has the code upper-cased, every other name gets `head` before it.
QStringList rank_fix_names(const QString& text, const QString& head);
// The note for a refused fix or withdrawal.
QString rank_fix_why(const QString& why);

class RankFixWindow : public ChildWindow {
    Q_OBJECT
  public:
    RankFixWindow(App& app, const QJsonObject& row, const QJsonObject& list);
    void save();
    void undo();
    void result(const QString& what, bool ok, const QString& why);
    Entry* entry() const { return entry_; }
    QString note() const;

  private:
    App& app_;
    QJsonObject row_, list_;
    QStringList members_;
    Entry* entry_ = nullptr;
    QLabel* note_ = nullptr;
};

void rank_fix_open(App& app, const QJsonObject& row, const QJsonObject& list);
// The result row of rank_fix and rank_undo.
void rank_fix_result(App& app, const QJsonObject& r);

}  // namespace dorzan
