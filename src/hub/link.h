#pragma once
// The server link: one WebSocket connection to the service, kept alive across drops. Each
// connection attempt belongs to a generation with its own thread, event loop and socket; notes of
// a generation that is over never reach the hub's queue.
#include <QJsonObject>
#include <QMap>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QWebSocket;

class QThread;

namespace dorzan {

// Aborts a connection's socket and lets it go once its signals are done; clears the pointer first so
// that nothing reaches it again.
void drop_socket(QWebSocket*& sock, QObject* receiver);

class NoteQueue;
class LinkGeneration;

// Every wait of the link, in milliseconds; tests shrink them.
struct LinkTiming {
    int open_timeout = 10000;  // opening the socket
    int hello_wait = 15000;    // the first frame after `hello`
    int ws_ping_gap = 20000;   // the transport's own ping
    int ws_ping_timeout = 20000;
    int beat_gap = 25000;  // the application `ping`
    int retry_gap = 5000;  // before a new attempt after a drop
    int step = 100;        // waits are made of steps this long
    qint64 max_message = 8 * 1024 * 1024;
};

// Milliseconds on the monotonic clock (the one QElapsedTimer reads); any thread.
qint64 link_clock_ms();

struct LinkOptions {
    QUrl url;  // the service's address (ws:// or wss://)
    // Trust store of wss connections; the program's own (make_ssl) when unset. Even an empty
    // QSslConfiguration loads the TLS library, which a plain loopback link never needs.
    std::optional<QSslConfiguration> ssl;
    QString version;  // `ver` of `hello`
    LinkTiming timing;
    // Tests: called on the link's thread as an attempt opens its socket ("open"), as the hello
    // leaves ("hello") and as each beat leaves ("ping"), with link_clock_ms().
    std::function<void(const QString& what, qint64 at)> stamp;
};

enum class LinkState { idle, connecting, live, waiting, stopped };
QString link_state_name(LinkState s);

class Link {
  public:
    explicit Link(NoteQueue* out, LinkOptions opt = {});
    ~Link();  // closes and joins every generation's thread
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    void set_options(LinkOptions opt);  // for the next start; running generations keep theirs
    const LinkOptions& options() const { return opt_; }

    void start(const QString& lic, const QString& fp);
    void close();
    bool over(int gen) const { return gen != gen_.load(); }
    int gen() const { return gen_.load(); }
    // Hands one request to the live socket's thread; false without a live connection.
    bool send(const QJsonObject& obj);
    LinkState state() const;
    QString lic() const;
    QString fp() const;
    // Connections that have greeted and are not torn down yet (one at most).
    int live_count() const;
    // Waits for every finished or ending generation's thread (used when the hub goes away).
    void join();

  private:
    friend class LinkGeneration;
    void tell(int gen, const QString& kind, const QJsonArray& args);
    bool set_live(int gen, LinkGeneration* g);
    void drop_live(int gen);
    void set_state(int gen, LinkState s);
    bool stop_if_current(int gen);
    void run(int gen, LinkOptions opt);
    void reap();

    NoteQueue* out_;
    LinkOptions opt_;
    QString lic_, fp_;
    std::atomic<int> gen_{0};
    std::atomic<int> state_{int(LinkState::idle)};
    mutable std::mutex lock_;
    QMap<int, LinkGeneration*> live_;
    std::vector<std::unique_ptr<QThread>> threads_;
};

// Frame texts: `hello` with non-ASCII escaped, every later frame with it as it is.
QByteArray json_ascii(const QJsonObject& o);
QByteArray json_text(const QJsonObject& o);

}  // namespace dorzan
