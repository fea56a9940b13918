#pragma once
// The texts and rules of sign-up and verification that need no window: the refusal reasons, the
// nickname rule, the countdown line and the texts of a shout that did not fit.
#include <QString>
#include <QtGlobal>

namespace dorzan {

// The sign-up refusal text of a reason; "가입하지 못했습니다." for a reason the table does not know.
QString signup_why(const QString& why);

// The typed nickname with every whitespace character removed.
QString signup_clean_name(const QString& typed);
// 1 to 16 characters, each an ASCII digit, an ASCII letter or a Hangul syllable (가 to 힣).
bool signup_name_ok(const QString& name);

// Epoch seconds when a word handed out now with `left` seconds runs out (missing or negative: now).
qint64 word_until(qint64 now, double left);

struct CountdownLine {
    QString text;
    bool expired = false;  // shown in RED and the countdown stops
};
// "남은 시간 1 : 05" while time is left, else the expiry text.
CountdownLine countdown_line(qint64 until, qint64 now);

// The state line after a shout that did not fit, on the sign-up screen (without the "● ").
QString signup_shout_text(const QString& why, const QString& chr, const QString& srv, const QString& name,
                          const QString& chosen_srv);
// The same on the verification screen; `extra` is the shouting character, else its server.
QString verify_shout_text(const QString& why, const QString& extra);

}  // namespace dorzan
