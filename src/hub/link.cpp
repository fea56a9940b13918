/*
 * Keeps the connection to the service alive on a thread of its own and reports to the hub through
 * a NoteQueue. Link is the side other threads call; each start creates a LinkGeneration that
 * connects, says hello, listens, and waits to retry until it is stopped or replaced. Both share
 * the generation number gen_, the state and the live_ map under lock_. Notes and state changes
 * from a generation whose number is no longer current are dropped, so an old thread may wind down
 * while a new one already runs.
 */
#include "hub/link.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <optional>

#include "hub/app_const.h"
#include "hub/note_queue.h"
#include "hub/ws_conn.h"
#include "ui/json_util.h"
#include "ui/platform_services.h"
#include "ui/ssl.h"

namespace dorzan {

// The caller's pointer is cleared and the receiver disconnected before abort, so the signals abort
// raises cannot come back into the receiver. deleteLater allows the call from inside one of the
// socket's own signals.
void drop_socket(QWebSocket*& sock, QObject* receiver) {
    if (!sock) return;
    QWebSocket* s = sock;
    sock = nullptr;
    s->disconnect(receiver);
    s->abort();
    s->deleteLater();
}

// A timer started just now has the current reading of Qt's reference clock as its start, so values
// taken on different threads can be compared.
qint64 link_clock_ms() {
    QElapsedTimer t;
    t.start();
    return t.msecsSinceReference();
}

QByteArray json_text(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray json_ascii(const QJsonObject& o) {
    const QString text = QString::fromUtf8(json_text(o));
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            out += char(c.unicode());
        else
            out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QChar('0')).toLatin1();
    }
    return out;
}

QString link_state_name(LinkState s) {
    switch (s) {
        case LinkState::idle:
            return QStringLiteral("idle");
        case LinkState::connecting:
            return QStringLiteral("connecting");
        case LinkState::live:
            return QStringLiteral("live");
        case LinkState::waiting:
            return QStringLiteral("waiting");
        case LinkState::stopped:
            return QStringLiteral("stopped");
    }
    return {};
}

// One generation: its connections one after the other, on its own thread and event loop.
class LinkGeneration : public QObject {
  public:
    LinkGeneration(Link* link, int gen, QEventLoop* loop, LinkOptions opt)
        : link_(link),
          gen_(gen),
          loop_(loop),
          opt_(std::move(opt)),
          ws_(this, {[this] { on_open(); }, [this](const QString& m) { on_text(m); },
                     [this](const QString& error, int code) { on_closed(error, code); }}) {
        watch_.setInterval(opt_.timing.step);
        QObject::connect(&watch_, &QTimer::timeout, this, [this] { on_step(); });
        // Coarse timers may fire 5% early: 750 ms on the 15 s wait for the hello reply.
        hello_timer_.setTimerType(Qt::PreciseTimer);
        hello_timer_.setSingleShot(true);
        QObject::connect(&hello_timer_, &QTimer::timeout, this,
                         [this] { fail(QStringLiteral("no reply to hello")); });
    }
    ~LinkGeneration() override { teardown(); }

    // Starts one connection attempt, both the first and each retry. The reason kept from an
    // earlier kick is cleared, or a later plain disconnection would be reported with it.
    void next() {
        if (link_->over(gen_)) return finish();
        const LinkOptions& o = opt_;
        phase_ = Phase::opening;
        kick_.clear();
        link_->set_state(gen_, LinkState::connecting);
        watch_.start();
        stamp(QStringLiteral("open"));
        const LinkTiming& t = o.timing;
        ws_.open({o.url, o.ssl, t.max_message, t.open_timeout, t.ws_ping_gap, t.ws_ping_timeout});
    }

    // Runs on the link thread after Link::send posted it. The connection may have ended in
    // between, in which case the frame is dropped.
    void send_text(const QByteArray& text) {
        if (phase_ == Phase::listening) ws_.send(QString::fromUtf8(text));
    }

    void check_over() {
        if (link_->over(gen_)) on_step();
    }

    // The hello reply accepted: from here on a request reaches the server. Any thread.
    bool greeted() const { return greeted_.load(); }

  private:
    enum class Phase { opening, hello, listening, waiting, finished };

    void on_open() {
        if (phase_ != Phase::opening) return;
        // From here close() can reach this object, but Link::send still refuses until greeted_ is
        // set.
        if (!link_->set_live(gen_, this)) return end({}, {});  // ended before the hello went out
        phase_ = Phase::hello;
        QJsonObject hello{{"do", "hello"}, {"lic", link_->lic()}, {"fp", link_->fp()}, {"ver", opt_.version}};
        ws_.send(QString::fromLatin1(json_ascii(hello)));
        hello_timer_.start(opt_.timing.hello_wait);
        stamp(QStringLiteral("hello"));
    }

    void on_text(const QString& msg) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(msg.toUtf8(), &err);
        const bool is_obj = err.error == QJsonParseError::NoError && doc.isObject();
        if (phase_ == Phase::hello) {
            hello_timer_.stop();
            if (!is_obj) return fail(QStringLiteral("hello reply is not a JSON object"));
            const QJsonObject reply = doc.object();
            // Only the JSON value true counts as acceptance; 1 or "true" is a refusal. A refusal
            // yields two notes: "busy" gives hello_fail and then down with a retry, "too_many"
            // gives hello_fail and then stopped.
            if (reply.value("ok") != QJsonValue(true)) {
                QString why = str(reply, "why");
                if (why.isEmpty()) why = QStringLiteral("bad_hello");
                link_->tell(gen_, QStringLiteral("hello_fail"), {why});
                return end(why, {});
            }
            phase_ = Phase::listening;
            greeted_ = true;  // before the note: the hub sends as soon as it reads it
            link_->tell(gen_, QStringLiteral("hello"), {reply});
            since_.start();
            return;
        }
        if (phase_ != Phase::listening || !is_obj) return;  // frames that are not objects are skipped
        const QJsonObject ev = doc.object();
        // The reason is only remembered here. The connection ends when the socket closes, and
        // on_closed then passes it to end.
        if (str(ev, "ev") == QLatin1String("kicked")) {
            kick_ = str(ev, "why");
            if (kick_.isEmpty()) kick_ = QStringLiteral("gone");
        }
        link_->tell(gen_, QStringLiteral("event"), {ev});
    }

    void on_closed(const QString& error, int code) {
        // Qt 6.4 checks UTF-8 per frame, so a character split across frames of one message is refused.
        if (code == QWebSocketProtocol::CloseCodeWrongDatatype)
            diag(QStringLiteral(
                "서버 연결이 1007 로 닫혔습니다 : 잘못된 UTF-8, 또는 프레임 사이에서 나뉜 글자"));
        // The phase decides what a close means: before the greeting it is an error, afterwards an
        // end with a reason. The default text is not in the reason table, so a plain disconnection
        // is retried.
        switch (phase_) {
            case Phase::opening:
                return fail(error.isEmpty() ? QStringLiteral("could not connect") : error);
            case Phase::hello:
                return fail(error.isEmpty() ? QStringLiteral("closed before the hello reply") : error);
            case Phase::listening:
                return end(kick_.isEmpty() ? QStringLiteral("끊겼습니다") : kick_, {});
            default:
                return;
        }
    }

    void on_step() {
        const LinkTiming& t = opt_.timing;
        if (link_->over(gen_)) {
            // end returns at once while waiting, so the wait has to be cut short through finish
            // directly.
            if (phase_ == Phase::waiting) return finish();
            if (phase_ != Phase::finished) return end({}, {});
            return;
        }
        // Measured on a clock, not by counting steps: coarse timers may fire a little early.
        if (phase_ == Phase::listening) {
            // The ping goes out on the first step at or after beat_gap, so it can be late by about
            // one step.
            if (since_.elapsed() >= t.beat_gap) {
                since_.start();
                ws_.send(QStringLiteral("{\"do\":\"ping\"}"));
                stamp(QStringLiteral("ping"));
            }
        } else if (phase_ == Phase::waiting) {
            if (since_.elapsed() >= t.retry_gap) next();
        }
    }

    void fail(const QString& error) { end({}, error); }

    void stamp(const QString& what) const {
        if (opt_.stamp) opt_.stamp(what, link_clock_ms());
    }

    // The end of one connection, then the retry loop's decision.
    void end(const std::optional<QString>& reason, const std::optional<QString>& error) {
        // One failure can be reported more than once, for example by a timeout and a later close;
        // only the first may start the wait. teardown then comes before any note, so send already
        // refuses when the hub reads "down".
        if (phase_ == Phase::waiting || phase_ == Phase::finished) return;
        teardown();
        if (error) {
            if (link_->over(gen_)) return finish();
            link_->tell(gen_, QStringLiteral("down"), {*error});
        }
        if (link_->over(gen_)) return finish();
        const QString why = reason.value_or(QString());
        // On the error path the reason is empty, so no second "down" follows. A missing hello
        // reply thus gives one "down" with its error text and then the wait.
        if (is_stop_why(why)) {
            link_->tell(gen_, QStringLiteral("stopped"), {why});
            // Must come after the "stopped" note: it raises gen_, and tell drops notes of a
            // generation that is no longer current.
            link_->stop_if_current(gen_);
            return finish();
        }
        if (!why.isEmpty()) link_->tell(gen_, QStringLiteral("down"), {why});
        link_->set_state(gen_, LinkState::waiting);
        phase_ = Phase::waiting;
        since_.start();
    }

    void teardown() {
        greeted_ = false;
        hello_timer_.stop();
        link_->drop_live(gen_);
        ws_.drop();
    }

    // Quitting the loop lets run return, which ends the thread.
    void finish() {
        teardown();
        phase_ = Phase::finished;
        watch_.stop();
        loop_->quit();
    }

    Link* link_;
    int gen_;
    QEventLoop* loop_;
    const LinkOptions opt_;  // as they were when this generation started
    WsConn ws_;
    Phase phase_ = Phase::opening;
    QString kick_;
    QTimer watch_, hello_timer_;
    QElapsedTimer since_;  // the beat's or the retry wait's start
    std::atomic<bool> greeted_{false};
};

Link::Link(NoteQueue* out, LinkOptions opt) : out_(out), opt_(std::move(opt)) {}

// The threads use this Link, so they must be gone before its members are. close comes first
// because join only waits and does not ask a generation to end.
Link::~Link() {
    close();
    join();
}

void Link::set_options(LinkOptions opt) {
    opt_ = std::move(opt);
}

void Link::start(const QString& lic, const QString& fp) {
    // Called before the lock is taken, since a std::mutex cannot be locked twice by one thread.
    // Both calls raise the number: from 4, close makes it 5 and the new generation gets 6. The old
    // thread is not waited for.
    close();
    int g;
    {
        std::lock_guard<std::mutex> l(lock_);
        lic_ = lic;
        fp_ = fp;
        g = ++gen_;
        state_ = int(LinkState::connecting);
    }
    reap();
    // Each generation keeps the options it was started with.
    std::unique_ptr<QThread> t(QThread::create([this, g, o = opt_] { run(g, o); }));
    t->start();
    threads_.push_back(std::move(t));
}

void Link::close() {
    std::lock_guard<std::mutex> l(lock_);
    ++gen_;
    state_ = int(LinkState::idle);
    // Posted under the lock: an entry leaves `live` under it before its object goes away.
    for (LinkGeneration* g : std::as_const(live_))
        QMetaObject::invokeMethod(
            g, [g] { g->check_over(); }, Qt::QueuedConnection);
}

// True means the frame was queued for the link thread, not that it was sent. Holding the lock
// keeps the generation alive until the call is posted, because its destructor needs the same lock
// to leave live_.
bool Link::send(const QJsonObject& obj) {
    std::lock_guard<std::mutex> l(lock_);
    LinkGeneration* g = live_.value(gen_.load(), nullptr);
    // Before the hello reply the frame would be dropped on the link thread.
    if (!g || !g->greeted()) return false;
    const QByteArray text = json_text(obj);
    return QMetaObject::invokeMethod(
        g, [g, text] { g->send_text(text); }, Qt::QueuedConnection);
}

// An accepted greeting outranks the stored state, as no code here stores `live` when the hello
// reply arrives.
LinkState Link::state() const {
    std::lock_guard<std::mutex> l(lock_);
    const LinkGeneration* g = live_.value(gen_.load(), nullptr);
    if (g && g->greeted()) return LinkState::live;
    return LinkState(state_.load());
}

QString Link::lic() const {
    std::lock_guard<std::mutex> l(lock_);
    return lic_;
}

QString Link::fp() const {
    std::lock_guard<std::mutex> l(lock_);
    return fp_;
}

void Link::join() {
    for (auto& t : threads_) t->wait();
    threads_.clear();
}

// Removes only finished threads, because a QThread object must not be destroyed while it runs.
void Link::reap() {
    std::erase_if(threads_, [](const std::unique_ptr<QThread>& t) { return t->isFinished(); });
}

void Link::tell(int gen, const QString& kind, const QJsonArray& args) {
    // Checked and queued under the lock: once start or close has moved on, nothing of gen follows.
    std::lock_guard<std::mutex> l(lock_);
    if (gen == gen_.load()) out_->put(Note{kind, args, gen, link_clock_ms()});
}

bool Link::set_live(int gen, LinkGeneration* g) {
    std::lock_guard<std::mutex> l(lock_);
    if (gen != gen_.load()) return false;
    live_.insert(gen, g);
    return true;
}

int Link::live_count() const {
    std::lock_guard<std::mutex> l(lock_);
    return int(live_.size());
}

void Link::drop_live(int gen) {
    std::lock_guard<std::mutex> l(lock_);
    live_.remove(gen);
}

void Link::set_state(int gen, LinkState s) {
    std::lock_guard<std::mutex> l(lock_);
    if (gen == gen_.load()) state_ = int(s);
}

// The check and the change share one lock, so a start() that came first keeps its own state
// instead of having it overwritten with stopped.
bool Link::stop_if_current(int gen) {
    std::lock_guard<std::mutex> l(lock_);
    if (gen != gen_.load()) return false;
    ++gen_;
    state_ = int(LinkState::stopped);
    return true;
}

void Link::run(int gen, LinkOptions opt) {
    QEventLoop loop;
    {
        // Created here so that the object and its timers belong to the link thread. The inner
        // block destroys it before the loop it points to.
        LinkGeneration g(this, gen, &loop, std::move(opt));
        // Posted rather than called directly: next may finish at once, and a quit issued before
        // exec would have no effect, leaving the loop running.
        QTimer::singleShot(0, &g, [&g] { g.next(); });
        loop.exec();
    }
    drop_live(gen);
}

}  // namespace dorzan
