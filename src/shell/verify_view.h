#pragma once
// The verification screen in the root window: asks for a word over the main link and waits for
// the character to shout it.
#include "shell/signup_word.h"

namespace dorzan {

class VerifyView : public WordScreen {
    Q_OBJECT
  public:
    VerifyView(SignupHost& host, QWidget* root);
    ~VerifyView() override;

    void show_word(const QString& word, double left);
    void again();
    void fail(const QString& why, const QString& extra);
    void verified();
    void close();
};

// The main character's nickname without its two-letter server code (whole when that short).
QString verify_nick_shown(const QString& main_nick);

}  // namespace dorzan
