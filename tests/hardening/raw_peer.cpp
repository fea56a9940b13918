/*
 * Plays the server end of a WebSocket over loopback TCP, building and parsing the frames by hand.
 * Bytes from a client gather in its connection's buffer: before the upgrade they are searched for
 * the end of the HTTP request, afterwards they are cut into frames, recorded and, where
 * configured, answered. Socket signals drive it, so it needs a running event loop. Connection
 * records stay listed after their sockets close, which keeps them readable, and are freed in the
 * destructor.
 */
#include "raw_peer.h"

#include <sys/socket.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTimer>
#include <QtEndian>

namespace dorzan::hostile {

QJsonObject Frame::obj() const {
    return QJsonDocument::fromJson(payload).object();
}

int Frame::close_code() const {
    if (opcode != 8 || payload.size() < 2) return -1;
    // Network byte order: payload bytes 0x03 0xE8 give 1000. The quint8 casts stop a signed char
    // such as 0xE8 from turning negative.
    return (quint8(payload[0]) << 8) | quint8(payload[1]);
}

static QByteArray header(int opcode, quint64 len, bool fin, int rsv) {
    QByteArray h;
    h += char((fin ? 0x80 : 0) | ((rsv & 7) << 4) | (opcode & 0x0f));
    // The shortest length form is chosen: 5 fits the second byte, 300 becomes 126, 0x01, 0x2C, and
    // 65536 or more takes 127 plus eight bytes.
    if (len < 126) {
        h += char(len);
    } else if (len < 65536) {
        h += char(126);
        h += char(len >> 8);
        h += char(len & 0xff);
    } else {
        h += char(127);
        for (int i = 7; i >= 0; --i) h += char((len >> (8 * i)) & 0xff);
    }
    return h;
}

QByteArray frame(int opcode, const QByteArray& payload, bool fin, int rsv) {
    return header(opcode, quint64(payload.size()), fin, rsv) + payload;
}
QByteArray text_frame(const QByteArray& utf8) {
    return frame(1, utf8);
}
QByteArray header_only(int opcode, quint64 length) {
    return header(opcode, length, true, 0);
}

RawPeer::RawPeer() {
    clock_.start();
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { on_conn(); });
}

RawPeer::~RawPeer() {
    for (Conn* c : conns_) {
        // abort() can emit disconnected, whose handler writes to the record, so it must come
        // before the delete.
        if (c->sock) c->sock->abort();
        delete c;
    }
}

bool RawPeer::listen() {
    return server_.listen(QHostAddress::LocalHost, 0);
}

QUrl RawPeer::url() const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server_.serverPort()));
}

void RawPeer::on_conn() {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        auto* c = new Conn;
        c->sock = s;
        c->opened = now();
        s->setParent(this);
        conns_ << c;
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, c] { on_read(c); });
        QObject::connect(s, &QTcpSocket::disconnected, this, [this, c] {
            c->closed = true;
            c->ended = now();
        });
    }
}

void RawPeer::send(Conn& c, const QByteArray& bytes) {
    if (c.sock) {
        c.sock->write(bytes);
        c.sock->flush();
    }
}

void RawPeer::reset(Conn& c) {
    if (!c.sock) return;
    struct linger lg {
        1, 0
    };
    ::setsockopt(int(c.sock->socketDescriptor()), SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    // Flush first, since abort() discards whatever Qt still has buffered.
    c.sock->flush();
    c.sock->abort();
}

void RawPeer::fin(Conn& c) {
    if (c.sock) {
        c.sock->flush();
        c.sock->disconnectFromHost();
    }
}

QList<Frame> RawPeer::texts(const Conn& c) const {
    QList<Frame> out;
    for (const Frame& f : c.frames)
        if (f.opcode == 1) out << f;
    return out;
}

void RawPeer::on_read(Conn* c) {
    if (!c->sock) return;
    if (reset_on_request && !c->upgraded) return reset(*c);
    c->in += c->sock->readAll();
    if (!c->upgraded) {
        const int end = c->in.indexOf("\r\n\r\n");
        // A request may arrive in pieces; what came so far stays buffered for the next read.
        if (end < 0) return;
        const QByteArray head = c->in.left(end);
        c->in.remove(0, end + 4);
        QByteArray key;
        for (const QByteArray& line : head.split('\n')) {
            const QByteArray l = line.trimmed();
            // Header names match in any case, but the key is cut from the untouched line because
            // base64 is case-sensitive; 18 is the length of the lowercase prefix.
            if (l.toLower().startsWith("sec-websocket-key:")) key = l.mid(18).trimmed();
        }
        answer_upgrade(c, key);
        return;
    }
    parse_frames(c);
}

void RawPeer::answer_upgrade(Conn* c, const QByteArray& key) {
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
            .toBase64();
    const QByteArray good =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        accept + "\r\n\r\n";
    switch (upgrade) {
        case Upgrade::silent:
            return;
        case Upgrade::http_500:
            return send(*c, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
        case Upgrade::http_404:
            return send(*c, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        case Upgrade::bad_accept:
            return send(*c,
                        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n");
        case Upgrade::trickle: {
            // One byte a second: the answer never completes in time.
            auto* t = new QTimer(c->sock);
            // Shared so that the remainder survives between ticks. The full answer is 129 bytes,
            // over two minutes at this pace, and upgraded stays false throughout.
            auto left = std::make_shared<QByteArray>(good);
            QObject::connect(t, &QTimer::timeout, c->sock, [this, c, left] {
                if (left->isEmpty()) return;
                send(*c, left->left(1));
                left->remove(0, 1);
            });
            t->start(1000);
            return;
        }
        case Upgrade::ok:
            break;
    }
    send(*c, good);
    c->upgraded = true;
    if (!hello_answer && after_hello) after_hello(*this, *c);
    // Frames that arrived in the same read as the request may get no further readyRead, so they
    // are parsed now.
    if (!c->in.isEmpty()) parse_frames(c);
}

void RawPeer::parse_frames(Conn* c) {
    for (;;) {
        QByteArray& b = c->in;
        // Nothing is removed from the buffer until a whole frame is there, so each early return
        // lets the next read start again at the same header.
        if (b.size() < 2) return;
        const quint8 b0 = quint8(b[0]), b1 = quint8(b[1]);
        quint64 len = b1 & 0x7f;
        int at = 2;
        if (len == 126) {
            if (b.size() < 4) return;
            len = qFromBigEndian<quint16>(b.constData() + 2);
            at = 4;
        } else if (len == 127) {
            if (b.size() < 10) return;
            len = qFromBigEndian<quint64>(b.constData() + 2);
            at = 10;
        }
        const bool masked = b1 & 0x80;
        const int mask_at = at;
        if (masked) at += 4;
        // A masked 300-byte payload has its mask at offset 4 and its data at 8, so 308 bytes are
        // needed.
        if (quint64(b.size()) < at + len) return;
        Frame f;
        f.opcode = b0 & 0x0f;
        f.fin = b0 & 0x80;
        f.at = now();
        f.payload = b.mid(at, qsizetype(len));
        if (masked)
            for (qsizetype i = 0; i < f.payload.size(); ++i)
                f.payload[i] = char(f.payload[i] ^ b[mask_at + (i & 3)]);
        // Only after unmasking, which still reads the mask from this buffer.
        b.remove(0, at + qsizetype(len));
        c->frames << f;
        // Counted after the append, so it holds just for the connection's first text frame,
        // whatever that text says.
        const bool first_text = f.opcode == 1 && texts(*c).size() == 1;
        if (f.opcode == 9 && answer_pings) send(*c, frame(10, f.payload));  // the transport ping
        if (first_text && hello_answer) {
            send(*c, text_frame(*hello_answer));
            if (after_hello) after_hello(*this, *c);
        }
    }
}

}  // namespace dorzan::hostile
