#pragma once
// A hostile stand-in of the service on a bare QTcpServer: it speaks the WebSocket framing by hand
// so a test can send exact bytes (bad bits, bad sizes, half frames, resets).
#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>
#include <optional>

namespace dorzan::hostile {

// One frame read from the client (already unmasked).
struct Frame {
    int opcode = 0;
    bool fin = true;
    QByteArray payload;
    qint64 at = 0;  // ms on the peer's clock
    QJsonObject obj() const;
    int close_code() const;  // for a close frame, else -1
};

// Frame bytes as the server sends them (never masked).
QByteArray frame(int opcode, const QByteArray& payload, bool fin = true, int rsv = 0);
QByteArray text_frame(const QByteArray& utf8);
QByteArray header_only(int opcode, quint64 length);  // a header announcing `length` bytes

enum class Upgrade { ok, bad_accept, http_500, http_404, silent, trickle };

struct Conn {
    QPointer<QTcpSocket> sock;
    QByteArray in;
    bool upgraded = false;
    bool closed = false;
    qint64 opened = 0, ended = -1;
    QList<Frame> frames;
};

class RawPeer : public QObject {
  public:
    RawPeer();
    ~RawPeer() override;
    bool listen();
    QUrl url() const;
    qint64 now() const { return clock_.elapsed(); }

    // Behaviour, set before the client connects.
    Upgrade upgrade = Upgrade::ok;
    std::optional<QByteArray> hello_answer;  // raw text answered to `hello`, none = silence
    // Runs once the hello answer went out (or at once after the upgrade when there is no answer).
    std::function<void(RawPeer&, Conn&)> after_hello;
    bool answer_pings = true;  // the transport's ping
    // Every connection is reset when its upgrade request arrives. Not at the accept: a connection reset
    // before Qt saw it open is tried once more inside the same attempt, so accepts would not count attempts.
    bool reset_on_request = false;

    QList<Conn*> conns() const { return conns_; }
    Conn* last() const { return conns_.isEmpty() ? nullptr : conns_.last(); }
    int attempts() const { return int(conns_.size()); }
    void send(Conn& c, const QByteArray& bytes);
    void reset(Conn& c);  // TCP reset (linger 0)
    void fin(Conn& c);    // plain TCP close, no close frame
    QList<Frame> texts(const Conn& c) const;

  private:
    void on_conn();
    void on_read(Conn* c);
    void answer_upgrade(Conn* c, const QByteArray& key);
    void parse_frames(Conn* c);

    QTcpServer server_;
    QElapsedTimer clock_;
    QList<Conn*> conns_;
};

}  // namespace dorzan::hostile
