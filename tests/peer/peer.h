#pragma once
// The loopback stand-in of the service: WebSocket (ws, or wss with a certificate made at test
// time) and plain web paths on one port, scripted by each test. A second Peer serves the
// remote-procedure path on its own port.
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>
#include <QWebSocket>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

class QWebSocketServer;

namespace dorzan::peer {

struct HttpRequest {
    QByteArray method;
    QString path;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
};

struct HttpReply {
    int status = 200;
    QByteArray type = "application/json";
    QByteArray body;
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

struct Tls {
    QSslCertificate cert;
    QSslKey key;
};
// A self-signed certificate for 127.0.0.1, made with openssl in `dir`.
std::optional<Tls> make_test_cert(const QString& dir);

// One frame a client sent.
struct Frame {
    int conn = 0;     // index of the connection, from 0
    QString text;     // as received
    QJsonObject obj;  // empty when the text is not a JSON object
    QString kind() const { return obj.value("do").toString(); }
};

class Peer;

// One WebSocket connection of a client.
class Conn {
  public:
    Conn(Peer* peer, QWebSocket* ws, int index) : peer_(peer), ws_(ws), index_(index) {}
    int index() const { return index_; }
    bool open() const;
    void send(const QJsonObject& o);
    void send_text(const QString& text);
    void kick(const QString& why);  // {ev: kicked, why} then a clean close; no `why` when empty
    void close();                   // a clean WebSocket close
    void drop();                    // the TCP connection cut without a close frame
    QWebSocket* socket() const { return ws_; }

  private:
    Peer* peer_;
    QPointer<QWebSocket> ws_;
    int index_;
};

class Peer : public QObject {
  public:
    explicit Peer(QObject* parent = nullptr);
    ~Peer() override;

    bool listen(quint16 port = 0, std::optional<Tls> tls = std::nullopt);
    quint16 port() const;
    QUrl url() const;          // ws:// or wss:// 127.0.0.1 and the port
    QString web_base() const;  // http:// or https:// 127.0.0.1 and the port

    // Web paths (exact match on the path without its query).
    void route(const QString& path, HttpReply reply);
    void route(const QString& path, HttpHandler handler);
    // Paths under a prefix (ending in "/") that no exact route takes; the longest prefix wins.
    void route_prefix(const QString& prefix, HttpHandler handler);
    // Answers to a path (or every path under a prefix ending in "/") wait this long.
    void delay(const QString& path, int ms) { delays_.insert(path, ms); }
    int hits(const QString& path) const { return hits_.value(path); }
    QList<HttpRequest> requests;  // every web request, in order

    // The answer to `hello`, sent at once when set; without it the test answers itself.
    std::optional<QJsonObject> hello_reply;
    bool auto_pong = true;  // {"do":"ping"} -> {"ev":"pong"}
    // Called for every frame after the automatic answers (the hand-run scenario uses it).
    std::function<void(Conn&, const Frame&)> on_frame;

    int connections() const { return int(conns_.size()); }
    Conn* conn(int i) { return i >= 0 && i < int(conns_.size()) ? conns_[std::size_t(i)].get() : nullptr; }
    Conn* last() { return conn(connections() - 1); }
    bool wait_connections(int n, int ms = 5000);

    QList<Frame> frames;  // every frame received
    // The next frame not yet taken by next_frame or expect, waiting up to ms.
    std::optional<Frame> next_frame(int ms = 5000);
    // The next frame, which must be a request of this kind.
    std::optional<QJsonObject> expect(const QString& kind, int ms = 5000);
    // Frames of a kind received so far.
    QList<QJsonObject> of_kind(const QString& kind) const;

  private:
    friend class Conn;
    void on_tcp(QTcpSocket* s);
    void on_ws(QWebSocket* ws);
    void serve_http(QTcpSocket* s, const QByteArray& head);

    QTcpServer* tcp_ = nullptr;
    QWebSocketServer* ws_server_ = nullptr;
    bool tls_ = false;
    QHash<QString, HttpHandler> routes_;
    QList<QPair<QString, HttpHandler>> prefixes_;
    QHash<QString, int> delays_;
    QHash<QString, int> hits_;
    std::vector<std::unique_ptr<Conn>> conns_;
    int taken_ = 0;
};

// A free loopback port at the moment of asking.
quint16 free_port();

}  // namespace dorzan::peer
