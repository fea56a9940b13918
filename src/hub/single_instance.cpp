#include "hub/single_instance.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>

#include "hub/note_queue.h"

namespace dorzan {

namespace {
std::unique_ptr<QTcpServer> try_bind(quint16 port) {
    // QTcpServer binds with exclusive address use on Windows.
    auto s = std::make_unique<QTcpServer>();
    s->setListenBacklogSize(4);
    if (!s->listen(QHostAddress::LocalHost, port)) return nullptr;
    return s;
}
}  // namespace

bool is_wake(const QByteArray& first64) {
    const QByteArray word = QByteArray(ONE_WORD).chopped(1);  // without its line feed
    return first64.left(64).startsWith(word);
}

OneResult one_instance(bool wait, const OneOptions& opt) {
    OneResult r;
    if (wait) {
        for (int i = 0; i < opt.attempts; ++i) {
            if ((r.server = try_bind(opt.port))) return r;
            QThread::msleep(opt.gap_ms);
        }
    }
    if ((r.server = try_bind(opt.port))) return r;
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, opt.port);
    if (!s.waitForConnected(opt.connect_timeout_ms)) return r;
    s.write(ONE_WORD, qstrlen(ONE_WORD));
    s.waitForBytesWritten(opt.connect_timeout_ms);
    s.disconnectFromHost();
    if (s.state() != QAbstractSocket::UnconnectedState) s.waitForDisconnected(opt.connect_timeout_ms);
    r.woke = true;
    return r;
}

OneListener::OneListener(std::unique_ptr<QTcpServer> server, NoteQueue* out, int read_timeout_ms)
    : server_(std::move(server)), out_(out), read_timeout_ms_(read_timeout_ms) {
    server_->setParent(nullptr);
    // The server belongs to the listener's thread from now on.
    thread_.reset(QThread::create([this] { run(); }));
    server_->moveToThread(thread_.get());
    thread_->start();
}

OneListener::~OneListener() {
    stop_ = true;
    thread_->wait();
}

void OneListener::run() {
    // Blocking waits in short steps, so that stopping never waits for a slow peer.
    constexpr int STEP = 100;
    QTcpServer& srv = *server_;
    while (!stop_) {
        bool timed_out = false;
        // One wait may accept several connections; the later ones are already pending here.
        if (!srv.hasPendingConnections() && !srv.waitForNewConnection(STEP, &timed_out)) {
            if (timed_out) continue;
            break;  // accepting failed
        }
        std::unique_ptr<QTcpSocket> c(srv.nextPendingConnection());
        if (!c) continue;
        c->setParent(nullptr);
        QByteArray got;
        QDeadlineTimer dl(read_timeout_ms_);
        while (!stop_ && got.size() < 64 && !dl.hasExpired()) {
            if (c->bytesAvailable() == 0 && !c->waitForReadyRead(STEP)) {
                if (c->state() != QAbstractSocket::ConnectedState) break;
                continue;
            }
            got += c->read(64 - got.size());
        }
        if (is_wake(got)) out_->put(QStringLiteral("wake"));
        c->abort();
    }
    server_.reset();  // in its own thread
}

}  // namespace dorzan
