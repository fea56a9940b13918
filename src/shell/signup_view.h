#pragma once
// The sign-up screen in the root window: step one asks for the game server and the nickname,
// step two shows the word to shout over the sign-up connection.
#include <QJsonObject>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

#include "shell/signup_word.h"
#include "ui/widgets.h"

class QLabel;

namespace dorzan {

class Btn;
class Entry;
class SignupLink;

class SignupView : public WordScreen {
    Q_OBJECT
  public:
    SignupView(SignupHost& host, QWidget* root);
    ~SignupView() override;

    void step_one(const QString& note = {});
    void pick(const QString& srv);
    void go();
    void step_two();
    void back_one();
    void got(const QJsonObject& ev);
    void done(bool moved);
    void close();

    SignupLink& link() { return *link_; }
    int step() const { return step_; }
    const QString& srv() const { return srv_; }
    const QString& name() const { return name_; }
    QString note_text() const;
    Entry* name_field() const { return name_var_; }
    const std::vector<std::pair<QString, Btn*>>& srv_btns() const { return srv_btns_; }

  private:
    QString srv_;
    QString name_;
    int step_ = 0;
    std::unique_ptr<SignupLink> link_;
    std::vector<std::pair<QString, Btn*>> srv_btns_;
    QPointer<Entry> name_var_;
    QPointer<QLabel> note_;
};

}  // namespace dorzan
