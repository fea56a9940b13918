/*
 * Runs a local server that answers HTTP and WebSocket clients on one port, with or without TLS,
 * and records what they send. Each accepted socket is inspected first: an upgrade goes on to the
 * WebSocket server and becomes a Conn, anything else is answered from the registered routes and
 * closed. Requests and frames pile up in lists that the waiting and query methods read. It all
 * runs on the caller's event loop, so traffic moves only while that loop is processed, which the
 * waiting methods do themselves. The port and the addresses built from it are meaningful only
 * after a successful listen.
 */
#include "peer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace dorzan::peer {

namespace {
// Lets pending socket events run, then sleeps 1 ms so that a polling loop does not keep a core
// busy.
void pump(int ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    QThread::msleep(1);
}

// An unlisted code still gets a well-formed status line: 403 is sent as "403 Status".
QByteArray status_text(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}
}  // namespace

// Needs the openssl program on the path and a writable `dir`, where both files stay. A failed
// start, a run over 30 seconds, a non-zero exit or an unreadable result gives nullopt.
std::optional<Tls> make_test_cert(const QString& dir) {
    const QString crt = dir + "/peer.crt", key = dir + "/peer.key";
    QProcess p;
    p.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", crt, "-days",
                        "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return std::nullopt;
    QFile c(crt), k(key);
    if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly)) return std::nullopt;
    Tls t{QSslCertificate(c.readAll(), QSsl::Pem), QSslKey(k.readAll(), QSsl::Rsa, QSsl::Pem)};
    if (t.cert.isNull() || t.key.isNull()) return std::nullopt;
    return t;
}

// Port 0 makes the system choose. The socket closes on return, so the number is released, not
// reserved.
quint16 free_port() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool Conn::open() const {
    return ws_ && ws_->state() == QAbstractSocket::ConnectedState;
}

void Conn::send(const QJsonObject& o) {
    send_text(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

void Conn::send_text(const QString& text) {
    if (ws_) ws_->sendTextMessage(text);
}

// The flush pushes the "kicked" frame out before closing begins, so the client can learn the
// reason first. An empty `why` leaves the key out.
void Conn::kick(const QString& why) {
    QJsonObject o{{"ev", "kicked"}};
    if (!why.isEmpty()) o["why"] = why;
    send(o);
    if (ws_) ws_->flush();
    close();
}

void Conn::close() {
    if (ws_) ws_->close();
}

// Unlike close, cuts the connection without a closing handshake, as a lost network would.
void Conn::drop() {
    if (ws_) ws_->abort();
}

Peer::Peer(QObject* parent) : QObject(parent) {}

// The sockets are children of this object and are deleted by the QObject base after members such
// as conns_ are gone, so they are cut off while those still exist.
Peer::~Peer() {
    for (auto& c : conns_)
        if (c->socket()) c->socket()->abort();
}

bool Peer::listen(quint16 port, std::optional<Tls> tls) {
    tls_ = tls.has_value();
    if (tls_) {
        auto* s = new QSslServer(this);
        QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
        cfg.setLocalCertificate(tls->cert);
        cfg.setPrivateKey(tls->key);
        cfg.setPeerVerifyMode(QSslSocket::VerifyNone);
        s->setSslConfiguration(cfg);
        tcp_ = s;
    } else {
        tcp_ = new QTcpServer(this);
    }
    // Never listens itself and gets sockets from on_tcp. It stays non-secure under TLS too,
    // because QSslServer has already done the encryption by then.
    ws_server_ = new QWebSocketServer(QStringLiteral("peer"), QWebSocketServer::NonSecureMode, this);
    QObject::connect(ws_server_, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* ws = ws_server_->nextPendingConnection()) on_ws(ws);
    });
    // A TLS connection is pending only once its handshake is done.
    auto take = [this] {
        while (QTcpSocket* s = tcp_->nextPendingConnection()) on_tcp(s);
    };
    // Both signals lead to the same loop, which drains the queue until null, so a second signal
    // for one connection does no harm.
    QObject::connect(tcp_, &QTcpServer::newConnection, this, take);
    QObject::connect(tcp_, &QTcpServer::pendingConnectionAvailable, this, take);
    return tcp_->listen(QHostAddress::LocalHost, port);
}

quint16 Peer::port() const {
    return tcp_ ? tcp_->serverPort() : 0;
}

QUrl Peer::url() const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? "wss" : "ws").arg(port()));
}

QString Peer::web_base() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? "https" : "http").arg(port());
}

void Peer::route(const QString& path, HttpReply reply) {
    // Wraps the fixed reply in a handler, so serve_http has just one kind of route to call.
    routes_.insert(path, [reply](const HttpRequest&) { return reply; });
}

void Peer::route(const QString& path, HttpHandler handler) {
    routes_.insert(path, std::move(handler));
}

void Peer::route_prefix(const QString& prefix, HttpHandler handler) {
    prefixes_.append({prefix, std::move(handler)});
}

// Plain requests are answered here; WebSocket upgrades go to the WebSocket server untouched.
void Peer::on_tcp(QTcpSocket* s) {
    auto look = [this, s] {
        // Peeks instead of reading, because the WebSocket server must still find the whole
        // handshake in the socket. Until the blank line arrives, nothing is decided and the next
        // readyRead looks again.
        const QByteArray seen = s->peek(64 * 1024);
        const int end = seen.indexOf("\r\n\r\n");
        if (end < 0) return;
        // Without this, later body bytes or frames would run the inspection again on a socket that
        // has been handed over.
        QObject::disconnect(s, &QTcpSocket::readyRead, this, nullptr);
        const QByteArray head = seen.left(end).toLower();
        if (head.contains("\nupgrade: websocket")) {
            ws_server_->handleConnection(s);
            return;
        }
        serve_http(s, seen.left(end + 4));
    };
    QObject::connect(s, &QTcpSocket::readyRead, this, look);
    QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    // Bytes that came in before the connect above may raise no further readyRead, so they are
    // looked at now.
    if (s->bytesAvailable()) look();
}

void Peer::serve_http(QTcpSocket* s, const QByteArray& head) {
    HttpRequest req;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    const QString target = QString::fromUtf8(first.value(1));
    // Drops the query: "/a?x=1" is routed, counted and delayed as "/a".
    req.path = target.section('?', 0, 0);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray l = lines[i].trimmed();
        const int c = l.indexOf(':');
        if (c > 0) req.headers.insert(l.left(c).trimmed().toLower(), l.mid(c + 1).trimmed());
    }
    const int length = req.headers.value("content-length").toInt();
    // Takes the head off the socket, so what remains is body and can be compared with `length`,
    // which is 0 without the header.
    s->read(head.size());
    // Runs on each readyRead until the body is complete. The request is recorded and counted
    // before its handler runs, and one that ends in 404 counts too.
    auto finish = [this, s, req, length]() mutable {
        if (s->bytesAvailable() < length) return;
        QObject::disconnect(s, &QTcpSocket::readyRead, this, nullptr);
        req.body = s->read(length);
        requests << req;
        hits_[req.path] += 1;
        HttpReply r{404, "text/plain", "not found"};
        if (auto it = routes_.constFind(req.path); it != routes_.constEnd()) {
            r = (*it)(req);
        } else {
            const QPair<QString, HttpHandler>* best = nullptr;
            // An exact route wins over prefixes, and among these the longest: "/a/b/c" takes
            // "/a/b/" before "/a/". Equal lengths go to the one registered first.
            for (const auto& p : prefixes_)
                if (req.path.startsWith(p.first) && (!best || p.first.size() > best->first.size())) best = &p;
            if (best) r = best->second(req);
        }
        int wait = delays_.value(req.path, -1);
        // Only keys ending in a slash act as prefixes, and the first match is used, not the
        // longest. An exact entry of 0 skips this search and answers at once.
        for (auto it = delays_.constBegin(); wait < 0 && it != delays_.constEnd(); ++it)
            if (it.key().endsWith('/') && req.path.startsWith(it.key())) wait = it.value();
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + " " + status_text(r.status) + "\r\n";
        out += "Content-Type: " + r.type + "\r\nContent-Length: " + QByteArray::number(r.body.size()) +
               "\r\nConnection: close\r\n\r\n" + r.body;
        if (wait > 0) {
            // The handler has already run, so only the reply is held back. With the socket as
            // context, the timer is dropped if the client leaves and the socket is deleted.
            QTimer::singleShot(wait, s, [s, out] {
                s->write(out);
                s->disconnectFromHost();
            });
            return;
        }
        s->write(out);
        s->disconnectFromHost();
    };
    if (s->bytesAvailable() >= length)
        finish();
    else
        QObject::connect(s, &QTcpSocket::readyRead, this, finish);
}

void Peer::on_ws(QWebSocket* ws) {
    ws->setParent(this);
    // Entries stay in conns_ after a disconnect, so the index remains valid for the callback and
    // for Frame::conn.
    const int index = int(conns_.size());
    conns_.push_back(std::make_unique<Conn>(this, ws, index));
    QObject::connect(ws, &QWebSocket::textMessageReceived, this, [this, index](const QString& text) {
        Frame f;
        f.conn = index;
        f.text = text;
        const QJsonDocument d = QJsonDocument::fromJson(text.toUtf8());
        // Text that is not a JSON object is still recorded, with an empty `obj`.
        if (d.isObject()) f.obj = d.object();
        frames << f;
        Conn& c = *conns_[std::size_t(index)];
        // The automatic answers go out before on_frame runs, so whatever that callback sends comes
        // after them.
        if (f.kind() == QLatin1String("hello") && hello_reply)
            c.send(*hello_reply);
        else if (f.kind() == QLatin1String("ping") && auto_pong)
            c.send({{"ev", "pong"}});
        if (on_frame) on_frame(c, f);
    });
}

bool Peer::wait_connections(int n, int ms) {
    QDeadlineTimer dl(ms);
    while (connections() < n && !dl.hasExpired()) pump(10);
    return connections() >= n;
}

// Moves a cursor through `frames` without removing anything. Frames of all connections share this
// one order.
std::optional<Frame> Peer::next_frame(int ms) {
    QDeadlineTimer dl(ms);
    while (taken_ >= frames.size() && !dl.hasExpired()) pump(10);
    if (taken_ >= frames.size()) return std::nullopt;
    return frames[taken_++];
}

// Takes the next frame whatever its kind, so a mismatch uses it up and gives nullopt just like a
// timeout.
std::optional<QJsonObject> Peer::expect(const QString& kind, int ms) {
    auto f = next_frame(ms);
    if (!f || f->kind() != kind) return std::nullopt;
    return f->obj;
}

// Looks at every recorded frame, those already taken included, and does not wait for new ones.
QList<QJsonObject> Peer::of_kind(const QString& kind) const {
    QList<QJsonObject> out;
    for (const Frame& f : frames)
        if (f.kind() == kind) out << f.obj;
    return out;
}

}  // namespace dorzan::peer
