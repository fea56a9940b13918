/*
 * Runs one WebSocket at a time under three timers. open() discards any earlier socket and starts
 * the opening timer; a connection replaces that timer with a repeating ping, and a ping can start
 * the wait for its pong. Time-outs, errors and disconnects all go through end(), where ended_ lets
 * only the first of them report. drop() sets the same flag, so a discarded socket stays silent.
 */
#include "hub/ws_conn.h"

#include <QWebSocket>

#include "hub/link.h"
#include "ui/ssl.h"

namespace dorzan {

WsConn::WsConn(QObject* parent, Calls calls) : QObject(parent), calls_(std::move(calls)) {
    // Coarse timers may fire 5% early.
    open_timer_.setTimerType(Qt::PreciseTimer);
    open_timer_.setSingleShot(true);
    connect(&open_timer_, &QTimer::timeout, this, [this] { end(QStringLiteral("opening timed out")); });
    connect(&ping_timer_, &QTimer::timeout, this, [this] {
        if (!sock_) return;
        sock_->ping();
        // A wait already running keeps its deadline. With the default gap and time-out, both 20000
        // ms, restarting it at each ping could put the deadline off again and again.
        if (!pong_timer_.isActive()) pong_timer_.start(ping_timeout_);
    });
    pong_timer_.setSingleShot(true);
    connect(&pong_timer_, &QTimer::timeout, this, [this] { end(QStringLiteral("no answer to ping")); });
}

WsConn::~WsConn() {
    drop();
}

void WsConn::open(const WsSettings& s) {
    drop();
    // This has to follow drop(), which leaves ended_ true.
    opened_ = ended_ = false;
    error_.clear();
    ping_timeout_ = s.ping_timeout;
    // The wait counts from here: a process's first socket can take a few hundred ms to make.
    open_timer_.start(s.open_timeout);
    sock_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    sock_->setMaxAllowedIncomingMessageSize(quint64(s.max_message));
    sock_->setMaxAllowedIncomingFrameSize(quint64(s.max_message));
    if (s.url.scheme() == QLatin1String("wss")) sock_->setSslConfiguration(ssl_or_own(s.ssl));
    connect(sock_, &QWebSocket::connected, this, [this] {
        if (ended_) return;
        open_timer_.stop();
        opened_ = true;
        ping_timer_.start();
        if (calls_.opened) calls_.opened();
    });
    connect(sock_, &QWebSocket::textMessageReceived, this, [this](const QString& m) {
        if (!ended_ && calls_.text) calls_.text(m);
    });
    connect(sock_, &QWebSocket::disconnected, this, [this] { end(error_); });
    connect(sock_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                if (!sock_) return;
                error_ = sock_->errorString();
                // A failed opening never says disconnected; an open socket does, after this.
                if (!opened_ || sock_->state() == QAbstractSocket::UnconnectedState) end(error_);
            });
    connect(sock_, &QWebSocket::pong, this, [this](quint64, const QByteArray&) { pong_timer_.stop(); });
    ping_timer_.setInterval(s.ping_gap);
    sock_->open(s.url);
}

void WsConn::send(const QString& text) {
    // Text given before the opening or after the end is discarded, not queued.
    if (is_open()) sock_->sendTextMessage(text);
}

void WsConn::end(const QString& error) {
    if (!sock_ || ended_) return;
    // Set before the callback, so signals raised while it runs cannot report a second end.
    ended_ = true;
    const int code = int(sock_->closeCode());
    open_timer_.stop();
    ping_timer_.stop();
    pong_timer_.stop();
    if (calls_.ended) calls_.ended(error, code);  // may drop the socket, or this
}

void WsConn::drop() {
    ended_ = true;
    open_timer_.stop();
    ping_timer_.stop();
    pong_timer_.stop();
    drop_socket(sock_, this);
}

}  // namespace dorzan
