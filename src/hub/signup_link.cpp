/*
 * Runs each sign-up connection on a thread of its own and passes the JSON objects it receives to
 * the owner's callback. start() retires the previous connection, takes a new token and launches a
 * thread whose SignupConn registers itself, opens the socket and sends the first frame. send() and
 * close() reach that object through calls queued to its thread. One mutex guards the token, the
 * flags and the connection map; threads_ is used outside it, so calls to start() must not overlap.
 */
#include "hub/signup_link.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>
#include <QWebSocketProtocol>

#include "hub/link.h"
#include "hub/ws_conn.h"

namespace dorzan {

// One sign-up connection on its own thread and event loop.
class SignupConn : public QObject {
  public:
    SignupConn(SignupLink* link, quint64 token, QEventLoop* loop, QJsonObject first)
        : link_(link),
          token_(token),
          loop_(loop),
          first_(std::move(first)),
          ws_(this, {[this] { on_open(); }, [this](const QString& m) { on_text(m); },
                     [this](const QString& error, int code) { on_closed(error, code); }}) {}
    ~SignupConn() override { ws_.drop(); }

    void open() {
        const SignupLinkOptions& o = link_->opt_;
        ws_.open({o.url, o.ssl, o.max_message, o.open_timeout, o.ping_gap, o.ping_timeout});
    }

    void send_text(const QByteArray& text) { ws_.send(QString::fromUtf8(text)); }

    // Asked by close(): the socket goes and the loop ends; nothing more is reported.
    void shut() { finish(); }

  private:
    void on_open() {
        opened_ = true;
        // Requests accepted from here on are queued to this thread, so they follow the first frame
        // sent below.
        link_->set_open(token_, true);
        ws_.send(QString::fromUtf8(json_text(first_)));
    }

    void on_text(const QString& msg) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(msg.toUtf8(), &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject()) return;  // skipped
        link_->tell(token_, doc.object());
    }

    void on_closed(const QString& error, int code) {
        // A close frame from the service ends quietly; a broken or refused connection is a failure.
        const bool orderly =
            opened_ && error.isEmpty() && code != QWebSocketProtocol::CloseCodeAbnormalDisconnection;
        // A refused connection never set opened_, so it is reported as a failure even when its
        // error text is empty.
        if (orderly) return finish();
        fail(error.isEmpty() ? QStringLiteral("connection lost") : error);
    }

    void fail(const QString& text) {
        if (done_) return;
        link_->tell(token_, {{"ev", "signup_fail"}, {"why", "down"}, {"text", text}});
        finish();
    }

    void finish() {
        if (done_) return;
        // Set before the socket is dropped, so a close report arriving during drop() is ignored.
        done_ = true;
        ws_.drop();
        link_->set_open(token_, false);
        loop_->quit();
    }

    SignupLink* link_;
    quint64 token_;
    QEventLoop* loop_;
    QJsonObject first_;
    WsConn ws_;
    bool opened_ = false, done_ = false;
};

SignupLink::SignupLink(Out out, SignupLinkOptions opt) : out_(std::move(out)), opt_(std::move(opt)) {}

SignupLink::~SignupLink() {
    close();
    // Waits without the lock, because the ending threads need it in set_open() and leave().
    for (auto& t : threads_) t->wait();
}

quint64 SignupLink::start(const QString& srv, const QString& name, const QString& fp) {
    close();
    quint64 token;
    {
        std::lock_guard l(lock_);
        // close() has already counted once: from 0 the first start returns 2, and 1 belongs to no
        // connection.
        token = ++token_;
        alive_ = true;
        open_ = false;
    }
    reap();
    QJsonObject first{{"do", "signup"}, {"srv", srv}, {"name", name}, {"fp", fp}, {"ver", opt_.version}};
    std::unique_ptr<QThread> t(QThread::create([this, token, first] {
        // Declared before the connection, so it outlives the object that holds a pointer to it.
        QEventLoop loop;
        {
            SignupConn c(this, token, &loop, first);
            enrol(token, &c);
            // The timer fires only inside exec(); a failure while opening can then quit a loop
            // that is already running.
            QTimer::singleShot(0, &c, [&c] { c.open(); });
            loop.exec();
            // Must come before the connection is destroyed: others post to it under the lock, and
            // only while it is in the map.
            leave(token);
        }
    }));
    t->start();
    threads_.push_back(std::move(t));
    return token;
}

bool SignupLink::send(const QJsonObject& obj) {
    std::lock_guard l(lock_);
    SignupConn* c = conns_.value(token_, nullptr);
    if (!alive_ || !open_ || !c) return false;
    const QByteArray text = json_text(obj);
    // True means the request was queued, not that it was sent.
    return QMetaObject::invokeMethod(
        c, [c, text] { c->send_text(text); }, Qt::QueuedConnection);
}

void SignupLink::close() {
    std::lock_guard l(lock_);
    ++token_;  // from here on nothing stamped with an older token is handed on
    alive_ = false;
    open_ = false;
    for (SignupConn* c : std::as_const(conns_))
        QMetaObject::invokeMethod(
            c, [c] { c->shut(); }, Qt::QueuedConnection);
}

bool SignupLink::alive() const {
    std::lock_guard l(lock_);
    return alive_;
}

bool SignupLink::current(quint64 token) const {
    std::lock_guard l(lock_);
    return alive_ && token == token_;
}

quint64 SignupLink::token() const {
    std::lock_guard l(lock_);
    return token_;
}

void SignupLink::tell(quint64 token, const QJsonObject& ev) {
    // Checked and handed on under the lock, so a close() in between cannot let one through.
    std::lock_guard l(lock_);
    // The callback runs with the lock held, so it must not call this object's locking methods, or
    // it deadlocks.
    if (alive_ && token == token_ && out_) out_(ev, token);
}

void SignupLink::enrol(quint64 token, SignupConn* c) {
    std::lock_guard l(lock_);
    conns_.insert(token, c);
    // Closed before the thread got going: end at once.
    if (token != token_)
        QMetaObject::invokeMethod(
            c, [c] { c->shut(); }, Qt::QueuedConnection);
}

void SignupLink::leave(quint64 token) {
    std::lock_guard l(lock_);
    conns_.remove(token);
}

void SignupLink::set_open(quint64 token, bool open) {
    std::lock_guard l(lock_);
    if (token == token_) open_ = open;  // an older connection's end leaves the newer one alone
}

// Threads still winding down stay listed until a later start or the destructor.
void SignupLink::reap() {
    std::erase_if(threads_, [](const std::unique_ptr<QThread>& t) { return t->isFinished(); });
}

}  // namespace dorzan
