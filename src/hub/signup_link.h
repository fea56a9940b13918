#pragma once
// The short-lived second WebSocket that only sign-up uses. Each start gets a token of its own;
// only the connection of the current token may hand events on, and the end of an older one
// never touches the newer one's state.
#include <QJsonObject>
#include <QMap>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThread;

namespace dorzan {

class SignupConn;

struct SignupLinkOptions {
    QUrl url;  // the service's address, the same as the main link's
    // Trust store of wss connections; the program's own (make_ssl) when unset. Even an empty
    // QSslConfiguration loads the TLS library, which a plain loopback link never needs.
    std::optional<QSslConfiguration> ssl;
    QString version;  // `ver` of the `signup` frame
    int open_timeout = 10000;
    int ping_gap = 20000;  // the transport's own ping
    int ping_timeout = 20000;
    qint64 max_message = 8 * 1024 * 1024;
};

class SignupLink {
  public:
    // Called on the connection's thread for every event of the current connection.
    using Out = std::function<void(const QJsonObject& ev, quint64 token)>;

    SignupLink(Out out, SignupLinkOptions opt);
    ~SignupLink();  // closes and joins every connection's thread
    SignupLink(const SignupLink&) = delete;
    SignupLink& operator=(const SignupLink&) = delete;

    // Closes any previous connection and opens a new one; returns its token.
    quint64 start(const QString& srv, const QString& name, const QString& fp);
    // Hands one request to the open connection; false when there is none.
    bool send(const QJsonObject& obj);
    void close();
    bool alive() const;
    // Whether events stamped with this token still belong to the open connection.
    bool current(quint64 token) const;
    quint64 token() const;

  private:
    friend class SignupConn;
    void tell(quint64 token, const QJsonObject& ev);
    void enrol(quint64 token, SignupConn* c);
    void leave(quint64 token);
    void set_open(quint64 token, bool open);
    void reap();

    Out out_;
    SignupLinkOptions opt_;
    mutable std::mutex lock_;
    quint64 token_ = 0;
    bool alive_ = false;
    bool open_ = false;                 // the current connection's socket is open
    QMap<quint64, SignupConn*> conns_;  // every running connection, by token
    std::vector<std::unique_ptr<QThread>> threads_;
};

}  // namespace dorzan
