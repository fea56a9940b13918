#pragma once
// The sign-up path of the stand-in: a `signup` frame gets a one-time word, the in-game shout is
// reported a little later, then the account key is handed out.
#include <QJsonObject>
#include <QString>
#include <functional>

#include "peer.h"

namespace dorzan::peer {

struct SignupScript {
    QString word = QStringLiteral("도르잔-4821");
    int left = 300;       // seconds the word stays valid
    int shout_ms = 3000;  // until the shout is "seen" in the game
    QString code = QStringLiteral("signup-key-0001");
    bool moved = false;
    QString refuse;                                            // a `signup_fail` reason instead of a word
    std::function<void(const QJsonObject& signup)> on_signup;  // the first frame, as sent
};

// Answers the frames of sign-up connections; returns false for frames it does not serve.
bool serve_signup(Conn& c, const Frame& f, const SignupScript& script);

}  // namespace dorzan::peer
