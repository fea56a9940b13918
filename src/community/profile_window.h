#pragma once
// A player's profile window: one per full nickname, kept in the hub's `profile_wins`, rebuilt by
// every profile that arrives for it.
#include <QJsonObject>
#include <QString>

#include "ui/child_window.h"

class QVBoxLayout;

namespace dorzan {

class App;
class Scroller;

class ProfileWindow : public ChildWindow {
    Q_OBJECT
  public:
    ProfileWindow(App& app, const QString& nick);
    const QString& nick() const { return nick_; }
    QWidget* body() const { return body_; }
    void fill(const QJsonObject& info);

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void footer(QVBoxLayout* col, const QJsonObject& info, bool mine);
    App& app_;
    QString nick_;
    Scroller* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* foot_ = nullptr;
};

}  // namespace dorzan
