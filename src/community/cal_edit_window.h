#pragma once
// The edit window of a personal item or a guild event: one at a time, kept in the hub's cal_win.
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include "ui/child_window.h"

class QLabel;

namespace dorzan {

class App;
class Btn;
class Entry;

class CalEditWindow : public ChildWindow {
    Q_OBJECT
  public:
    CalEditWindow(App& app, const QJsonObject& rec, const QString& kind, const QString& day);
    void pick(int remind);
    void save();
    // The result of this window's save arrived, or its send failed.
    void answered() { pending_ = false; }
    bool pending() const { return pending_; }
    int remind() const { return remind_; }
    QLabel* note() const { return note_; }
    Entry* title_field() const { return title_; }
    Entry* day_field() const { return day_; }
    Entry* time_field() const { return time_; }
    Entry* text_field() const { return text_; }

  private:
    App& app_;
    QJsonObject rec_;
    QString kind_;
    int remind_ = 10;
    bool pending_ = false;
    Entry *title_, *day_, *time_, *text_;
    QLabel* note_;
    QList<QPair<int, Btn*>> remind_btns_;
};

}  // namespace dorzan
