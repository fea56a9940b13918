#pragma once
// What the service's two WebSocket connections (the main link and sign-up) share: the socket with
// its size limits and trust store, the opening time-out, the transport's own ping with the time-out
// of its answer, and one report of the socket's end, whatever ended it.
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>

class QWebSocket;

namespace dorzan {

struct WsSettings {
    QUrl url;                              // ws:// or wss://
    std::optional<QSslConfiguration> ssl;  // wss only; the program's own (make_ssl) when unset
    qint64 max_message = 8 * 1024 * 1024;  // incoming messages and frames
    int open_timeout = 10000;
    int ping_gap = 20000;  // the transport's ping, from the opening on
    int ping_timeout = 20000;
};

class WsConn : public QObject {
  public:
    struct Calls {
        std::function<void()> opened;
        std::function<void(const QString& text)> text;
        // Once per open(): the socket closed or failed, the opening timed out or a ping went
        // unanswered. `error` is "" for a close without a socket error; `code` the close code.
        std::function<void(const QString& error, int code)> ended;
    };
    WsConn(QObject* parent, Calls calls);
    ~WsConn() override;

    void open(const WsSettings& s);
    bool is_open() const { return sock_ && opened_ && !ended_; }
    void send(const QString& text);
    void drop();  // the socket goes without a report

  private:
    void end(const QString& error);

    Calls calls_;
    QWebSocket* sock_ = nullptr;
    bool opened_ = false, ended_ = false;
    QString error_;
    int ping_timeout_ = 0;
    QTimer open_timer_, ping_timer_, pong_timer_;
};

}  // namespace dorzan
