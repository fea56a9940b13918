#include "hub/signup_link.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include "hub/link.h"
#include "ui/ssl.h"

namespace dorzan {

// One sign-up connection on its own thread and event loop.
class SignupConn : public QObject {
  public:
    SignupConn(SignupLink* link, quint64 token, QEventLoop* loop, QJsonObject first)
        : link_(link), token_(token), loop_(loop), first_(std::move(first)) {
        open_timer_.setSingleShot(true);
        connect(&open_timer_, &QTimer::timeout, this, [this] { fail(QStringLiteral("opening timed out")); });
        ping_timer_.setInterval(link_->opt_.ping_gap);
        connect(&ping_timer_, &QTimer::timeout, this, [this] {
            if (!sock_) return;
            sock_->ping();
            if (!pong_timer_.isActive()) pong_timer_.start(link_->opt_.ping_timeout);
        });
        pong_timer_.setSingleShot(true);
        connect(&pong_timer_, &QTimer::timeout, this, [this] { fail(QStringLiteral("no answer to ping")); });
    }
    ~SignupConn() override { teardown(); }

    void open() {
        const SignupLinkOptions& o = link_->opt_;
        sock_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        sock_->setMaxAllowedIncomingMessageSize(quint64(o.max_message));
        sock_->setMaxAllowedIncomingFrameSize(quint64(o.max_message));
        if (o.url.scheme() == QLatin1String("wss")) sock_->setSslConfiguration(ssl_or_own(o.ssl));
        connect(sock_, &QWebSocket::connected, this, [this] { on_open(); });
        connect(sock_, &QWebSocket::textMessageReceived, this, [this](const QString& m) { on_text(m); });
        connect(sock_, &QWebSocket::disconnected, this, [this] { on_closed(); });
        connect(sock_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this](QAbstractSocket::SocketError) {
                    if (!sock_) return;
                    error_ = sock_->errorString();
                    if (!opened_ || sock_->state() == QAbstractSocket::UnconnectedState) on_closed();
                });
        connect(sock_, &QWebSocket::pong, this, [this](quint64, const QByteArray&) { pong_timer_.stop(); });
        open_timer_.start(o.open_timeout);
        sock_->open(o.url);
    }

    void send_text(const QByteArray& text) {
        if (sock_ && opened_) sock_->sendTextMessage(QString::fromUtf8(text));
    }

    // Asked by close(): the socket goes and the loop ends; nothing more is reported.
    void shut() { finish(); }

  private:
    void on_open() {
        open_timer_.stop();
        opened_ = true;
        link_->set_open(token_, true);
        ping_timer_.start();
        sock_->sendTextMessage(QString::fromUtf8(json_text(first_)));
    }

    void on_text(const QString& msg) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(msg.toUtf8(), &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject()) return;  // skipped
        link_->tell(token_, doc.object());
    }

    void on_closed() {
        if (!sock_) return;
        // A close frame from the service ends quietly; a broken or refused connection is a failure.
        const bool orderly = opened_ && error_.isEmpty() &&
                             sock_->closeCode() != QWebSocketProtocol::CloseCodeAbnormalDisconnection;
        if (orderly) return finish();
        fail(error_.isEmpty() ? QStringLiteral("connection lost") : error_);
    }

    void fail(const QString& text) {
        if (done_) return;
        link_->tell(token_, {{"ev", "signup_fail"}, {"why", "down"}, {"text", text}});
        finish();
    }

    void teardown() {
        open_timer_.stop();
        ping_timer_.stop();
        pong_timer_.stop();
        drop_socket(sock_, this);
    }

    void finish() {
        if (done_) return;
        done_ = true;
        teardown();
        link_->set_open(token_, false);
        loop_->quit();
    }

    SignupLink* link_;
    quint64 token_;
    QEventLoop* loop_;
    QJsonObject first_;
    QWebSocket* sock_ = nullptr;
    bool opened_ = false, done_ = false;
    QString error_;
    QTimer open_timer_, ping_timer_, pong_timer_;
};

SignupLink::SignupLink(Out out, SignupLinkOptions opt) : out_(std::move(out)), opt_(std::move(opt)) {}

SignupLink::~SignupLink() {
    close();
    for (auto& t : threads_) t->wait();
}

quint64 SignupLink::start(const QString& srv, const QString& name, const QString& fp) {
    close();
    quint64 token;
    {
        std::lock_guard l(lock_);
        token = ++token_;
        alive_ = true;
        open_ = false;
    }
    reap();
    QJsonObject first{{"do", "signup"}, {"srv", srv}, {"name", name}, {"fp", fp}, {"ver", opt_.version}};
    std::unique_ptr<QThread> t(QThread::create([this, token, first] {
        QEventLoop loop;
        {
            SignupConn c(this, token, &loop, first);
            enrol(token, &c);
            QTimer::singleShot(0, &c, [&c] { c.open(); });
            loop.exec();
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

void SignupLink::reap() {
    std::erase_if(threads_, [](const std::unique_ptr<QThread>& t) { return t->isFinished(); });
}

}  // namespace dorzan
