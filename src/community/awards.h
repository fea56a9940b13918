#pragma once
// Season awards in profiles: the award line, the profile's awards block, the awards window by
// season, and the picker of the representative medal with its request and result.
#include <QJsonObject>
#include <QString>
#include <QWidget>

#include "ui/child_window.h"
#include "ui/medals.h"

class QVBoxLayout;

namespace dorzan {

class App;

// "2026-10|탈라 가흐|2|1": the award's month, boss, size and rank.
QString medal_key(const Award& award);
// "10월 시즌"; "0월 시즌" for a month too short to read.
QString award_season(const Award& award);
// The day the award was given, the first of the next month: "11월 1일".
QString award_given(const Award& award);
// The rank text's colour; SILVER outside 1 to 3.
QString RANK_FG(int rank);

// The profile's awards, wrong-typed entries left out.
QList<Award> awards_of(const QJsonObject& profile);

// One award line: picture, season, boss, size and rank, record time and award day, and at the
// right the "대표" chip or, in the user's own view, the "대표로" chip that picks it at once.
QWidget* award_row(App& app, QWidget* parent, const Award& award, const QString& bg, bool mine,
                   bool representative, int px = 30);
// The profile's first three awards and the link to all of them; nullptr without awards.
QWidget* awards_block(App& app, QWidget* parent, const QJsonObject& profile, const QString& bg, bool mine,
                      int margin = 0);

// Sends medal_pick with a key or "none".
void medal_pick(App& app, const QString& key);
void medal_pick_done(App& app, const QJsonObject& reply);

class Scroller;

// Every award of a profile, by season, newest first.
class AwardsWindow : public ChildWindow {
    Q_OBJECT
  public:
    AwardsWindow(App& app, const QJsonObject& profile);
    Scroller* scroller() const { return scroll_; }

  private:
    Scroller* scroll_ = nullptr;
};

// Chooses the representative medal among the first 11 awards, or none.
class MedalPicker : public ChildWindow {
    Q_OBJECT
  public:
    static constexpr int MEDAL_PICK_CELLS = 11;
    MedalPicker(App& app, const QJsonObject& profile);
    void draw();
    void choose(const QString& key);
    void save();
    const QString& pick() const { return pick_; }
    QWidget* body() const { return body_; }

  private:
    App& app_;
    QJsonObject got_;
    QString pick_;
    QWidget* body_ = nullptr;
};

}  // namespace dorzan
