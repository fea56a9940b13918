#pragma once
// The invitation window: pick up to nine people online for a new room with a partner, or for an
// existing room. The hub keeps the one open in `invite_win`.
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "ui/child_window.h"

class QLabel;

namespace dorzan {

class App;
class HintEntry;
class Scroller;

class InviteWindow : public ChildWindow {
    Q_OBJECT
  public:
    // Tests shorten the search delay by this factor.
    static inline double time_scale = 1.0;

    // target: a room id (`room` true) or a one-to-one partner.
    InviteWindow(App& app, const QString& target, bool room);
    ~InviteWindow() override;

    void typed();
    void ask();
    QSet<QString> skip() const;
    void show_people(const QJsonObject& reply);
    void render();
    void toggle(const QString& nick);
    void invite();

    const QStringList& people() const { return people_; }
    const QStringList& picked() const { return picked_; }
    HintEntry* search() const { return search_; }
    QLabel* count_label() const { return count_; }
    Scroller* rows() const { return list_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    QWidget* row(QWidget* parent, const QString& nick, bool is_friend);
    App& app_;
    QString target_;
    bool room_;
    QStringList people_, picked_;
    QTimer search_timer_;
    HintEntry* search_ = nullptr;
    Scroller* list_ = nullptr;
    QLabel* count_ = nullptr;
};

// The handler of `who` for the invitation window: only tag "invite", dropped without a window.
void invite_who(App& app, const QJsonObject& ev);

}  // namespace dorzan
