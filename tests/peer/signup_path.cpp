/*
 * Answers a sign-up in two steps: the word at once, the key later from a timer. A `signup` frame
 * marks its socket with a property, and `verify_new` is served only on a marked socket. Other
 * frames return false, leaving them to the caller.
 */
#include "signup_path.h"

#include <QPointer>
#include <QTimer>

namespace dorzan::peer {

bool serve_signup(Conn& c, const Frame& f, const SignupScript& script) {
    const QString k = f.kind();
    if (k != QLatin1String("signup") &&
        !(k == QLatin1String("verify_new") && c.socket() && c.socket()->property("signup").toBool()))
        return false;
    QWebSocket* ws = c.socket();
    if (k == QLatin1String("signup")) {
        if (ws) ws->setProperty("signup", true);
        if (script.on_signup) script.on_signup(f.obj);
        if (!script.refuse.isEmpty()) {
            c.send({{"ev", "signup_fail"}, {"why", script.refuse}});
            return true;
        }
    }
    c.send({{"ev", "verify"}, {"word", script.word}, {"left", script.left}});
    // The shout, then the key, on this connection only and only while it is open.
    QPointer<QWebSocket> guard(ws);
    Conn* conn = &c;
    // Copied because the timer fires after this call has returned.
    const SignupScript s = script;
    QTimer::singleShot(s.shout_ms, ws, [guard, conn, s] {
        if (!guard || !conn->open()) return;
        conn->send({{"ev", "signup_done"}, {"code", s.code}, {"moved", s.moved}});
    });
    return true;
}

}  // namespace dorzan::peer
