/*
 * Downloads icons on worker threads, keeps their raw bytes under a cap and scales them into
 * pixmaps on request. load tries the pixmap cache, then the raw bytes, and otherwise queues the
 * file through place. A worker takes it in work, fetches and stores it in download and puts an
 * `icon` note on the queue; a later load then finds the bytes. lock_ guards the raw store and
 * busy_, jobs_m_ the two queues, and lock_ is taken first where both are held. The pixmap caches
 * have no lock, so load stays on the GUI thread.
 */
#include "market/icons.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImageReader>
#include <QJsonArray>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "hub/note_queue.h"
#include "ui/image_ops.h"
#include "ui/platform_services.h"
#include "ui/ssl.h"

namespace dorzan {

// One worker and the handle for ending its download. loop points into that thread's stack, hence
// the mutex around setting, clearing and using it.
struct Icons::Hand {
    std::unique_ptr<QThread> thread;
    std::mutex m;
    QEventLoop* loop = nullptr;  // the download in flight, guarded by m
};

bool icon_full_address(const QString& file) {
    return file.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           file.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Gives the address to download, or an empty string for a file that is not to be asked for.
QString icon_address(const QString& url, const QString& file, bool local_only) {
    if (icon_full_address(file)) {
        if (!local_only) return file;
        const QString host = QUrl(file).host();
        return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ? file : QString();
    }
    // Backslashes count as separators, so a\..\b is refused like a/../b; a name such as a..b
    // passes, as only whole segments are compared.
    for (const QString& seg : QString(file).replace('\\', '/').split('/'))
        if (seg == QLatin1String("..")) return {};
    return url + QString::fromLatin1(QUrl::toPercentEncoding(file, "/"));
}

Icons::Icons(IconOptions opt) : opt_(std::move(opt)) {}

Icons::~Icons() {
    stop();
}

void Icons::stop() {
    stop_ = true;
    {
        // Taking the mutex after setting stop_ also means no worker can be between its test of
        // stop_ and its sleep when the notify comes.
        std::lock_guard<std::mutex> g(jobs_m_);
        now_.clear();
        ahead_.clear();
    }
    jobs_cv_.notify_all();
    for (auto& h : hands_) {
        std::lock_guard<std::mutex> g(h->m);
        // Queued, so it runs on the worker's thread and waits there if exec() has not begun; a
        // direct quit() would be lost then.
        if (h->loop) QMetaObject::invokeMethod(h->loop, "quit", Qt::QueuedConnection);
    }
    for (auto& h : hands_) h->thread->wait();
    hands_.clear();
}

bool Icons::has_raw(const QString& file) const {
    std::lock_guard<std::mutex> g(lock_);
    return raw_.contains(file);
}

bool Icons::is_busy(const QString& file) const {
    std::lock_guard<std::mutex> g(lock_);
    return busy_.contains(file);
}

qint64 Icons::raw_bytes() const {
    std::lock_guard<std::mutex> g(lock_);
    return raw_total_;
}

// The caller holds lock_, as for store.
void Icons::drop_raw(const QString& file) {
    auto it = raw_.find(file);
    if (it == raw_.end()) return;
    raw_total_ -= it->bytes.size();
    // store passes use_.front() as file, so the reference may dangle after this erase; what
    // follows uses only the iterator.
    use_.erase(it->at);
    raw_.erase(it);
}

// use_ runs from least to most recently used. With a cap of 100 and 60 and 30 held, storing 25
// makes 115, so the 60 leaves and 55 remain. The newest file stays even when it alone exceeds the
// cap.
void Icons::store(const QString& file, const QByteArray& bytes) {
    drop_raw(file);
    use_.push_back(file);
    raw_.insert(file, Stored{bytes, std::prev(use_.end())});
    raw_total_ += bytes.size();
    while (raw_total_ > opt_.raw_cap && use_.size() > 1) drop_raw(use_.front());
}

QPixmap Icons::load(const QString& file, int box) {
    if (file.isEmpty() || box <= 0) return {};
    // Both caches are keyed by file alone: in each, a picture keeps the box size it was first made
    // for.
    QHash<QString, QPixmap>& cache = box > ICON_SMALL_BOX ? big : small;
    if (auto it = cache.constFind(file); it != cache.constEnd()) return *it;
    QByteArray bytes;
    bool found = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        auto it = raw_.find(file);
        if (it != raw_.end()) {
            bytes = it->bytes;
            // Marks the file as just used; splice moves the node without invalidating the stored
            // iterator.
            use_.splice(use_.end(), use_, it->at);
            found = true;
        }
    }
    if (!found) {
        fetch(file);
        return {};
    }
    QBuffer buf(&bytes);
    QImageReader reader(&buf);
    QImage img = reader.read();
    if (img.isNull()) {
        {
            std::lock_guard<std::mutex> g(lock_);
            // Has to go before the new fetch, since place passes over files whose bytes are held.
            drop_raw(file);
        }
        diag(QString("아이콘 : %1 · 열지 못함 QImageReader %2").arg(file, reader.errorString()));
        if (++bad_[file] > ICON_BAD_MAX)
            dead_.insert(file);
        else
            fetch(file);
        return {};
    }
    // Premultiplied already: the resize filters it so, and one conversion is spared.
    img = img.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // The longer side fills the box: 64x32 in a box of 48 gives 48x24. For 128x2 in a box of 32
    // the height comes to 0.5, floors to 0 and is raised to 1.
    const double s = double(box) / std::max(img.width(), img.height());
    const QSize to(std::max(1, int(std::floor(img.width() * s))),
                   std::max(1, int(std::floor(img.height() * s))));
    QPixmap pic = QPixmap::fromImage(to == img.size() ? img : resize_aa(img, to));
    cache.insert(file, pic);
    return pic;
}

void Icons::want(const QStringList& files) {
    place(files, false, true);
}

void Icons::need(const QStringList& files) {
    place(files, true, true);
}

// Joins the end of now_, so files asked for one by one are served in that order; want and need go
// to the front.
void Icons::fetch(const QString& file) {
    place({file}, true, false);
}

std::vector<QString> Icons::queued() const {
    std::lock_guard<std::mutex> g(jobs_m_);
    std::vector<QString> out(now_.begin(), now_.end());
    out.insert(out.end(), ahead_.begin(), ahead_.end());
    return out;
}

bool Icons::admit(const QString& file) {
    if (file.isEmpty() || stop_ || dead_.contains(file)) return false;
    if (!icon_address(opt_.url, file, opt_.local_only).isEmpty()) return true;
    // Remembered so that a refused file is logged once, however often it is asked for.
    if (!refused_.contains(file)) {
        refused_.insert(file);
        diag(QString("아이콘 : %1 · 받지 않음 (경로 밖)").arg(file));
    }
    return false;
}

void Icons::place(const QStringList& files, bool shown, bool front) {
    QStringList ok;
    for (const QString& f : files)
        if (admit(f)) ok << f;
    if (ok.isEmpty()) return;
    {
        std::lock_guard<std::mutex> g(lock_);
        std::lock_guard<std::mutex> j(jobs_m_);
        std::deque<QString>& into = shown ? now_ : ahead_;
        size_t at = front ? 0 : into.size();
        auto take_out = [&](std::deque<QString>& from, const QString& f) {
            const auto it = std::find(from.begin(), from.end(), f);
            if (it == from.end()) return false;
            // Taking out an entry before the insertion point shifts it: appending x to [x, y]
            // starts at 2, drops to 1 and gives [y, x].
            if (&from == &into && size_t(it - from.begin()) < at) --at;
            from.erase(it);
            return true;
        };
        for (const QString& f : ok) {
            if (raw_.contains(f)) continue;
            if (!shown && std::find(now_.begin(), now_.end(), f) != now_.end())
                continue;  // shown stays shown
            // A single | runs both calls, so the file leaves whichever queue holds it. One that is
            // busy but in neither queue is with a worker.
            const bool queued = take_out(now_, f) | take_out(ahead_, f);
            if (!queued) {
                if (busy_.contains(f)) continue;  // downloading
                busy_.insert(f);
                ++asked_;
            }
            into.insert(into.begin() + qsizetype(at++), f);
        }
        // The least needed leave: the farthest look-ahead, then the shown files asked for longest ago.
        while (now_.size() + ahead_.size() > size_t(ICON_QUEUE_MAX)) {
            std::deque<QString>& from = ahead_.empty() ? now_ : ahead_;
            // Without this, a dropped file would look like a running download and never be queued
            // again.
            busy_.remove(from.back());
            from.pop_back();
        }
    }
    jobs_cv_.notify_all();
    // Threads start with the first admitted file; after stop() admit refuses everything, so none
    // starts again.
    while (int(hands_.size()) < HANDS) {
        auto h = std::make_unique<Hand>();
        Hand* raw = h.get();
        h->thread.reset(QThread::create([this, raw] { work(raw); }));
        h->thread->setObjectName("icon hand");
        h->thread->start();
        hands_.push_back(std::move(h));
    }
}

void Icons::work(Hand* hand) {
    ++running_;
    struct Leaving {
        ~Leaving() { --running_; }
    } leaving;
    // Made here so its sockets live on this thread.
    QNetworkAccessManager nam;
    for (;;) {
        QString file;
        {
            std::unique_lock<std::mutex> g(jobs_m_);
            jobs_cv_.wait(g, [this] { return stop_ || !now_.empty() || !ahead_.empty(); });
            if (stop_) return;
            std::deque<QString>& from = now_.empty() ? ahead_ : now_;
            file = from.front();
            from.pop_front();
        }
        download(hand, nam, file);
        std::lock_guard<std::mutex> g(lock_);
        // Removed only after the bytes are stored, so place cannot queue the file twice; after a
        // failure it may be asked for again.
        busy_.remove(file);
    }
}

namespace {
QString head_text(const QByteArray& body) {
    QString out;
    for (const char c : body.left(16)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && u != '\\' && u != '\'')
            out += QChar(u);
        else
            out += QString("\\x%1").arg(u, 2, 16, QChar('0'));
    }
    return "b'" + out + "'";
}

// Looks at the first four bytes only; a damaged PNG passes here and shows up in load.
bool is_png(const QByteArray& body) {
    return body.size() >= 4 && static_cast<unsigned char>(body[0]) == 0x89 && body.mid(1, 3) == "PNG";
}

bool reads_as_picture(const QByteArray& body) {
    QByteArray copy = body;
    QBuffer buf(&copy);
    QImageReader reader(&buf);
    return reader.canRead() && !reader.read().isNull();
}
}  // namespace

void Icons::download(Hand* hand, QNetworkAccessManager& nam, const QString& file) {
    const bool full = icon_full_address(file);
    const QUrl url(icon_address(opt_.url, file, opt_.local_only));
    QNetworkRequest req(url);
    req.setTransferTimeout(opt_.timeout_ms);
    if (url.scheme() == QLatin1String("https")) req.setSslConfiguration(ssl_or_own(opt_.ssl));
    if (full) req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/5.0"));

    QEventLoop loop;
    {
        std::lock_guard<std::mutex> g(hand->m);
        // Tested under the hand's mutex: either stop() finds the loop and posts its quit, or this
        // sees stop_ and leaves.
        if (stop_) return;
        hand->loop = &loop;
    }
    std::unique_ptr<QNetworkReply> reply(nam.get(req));
    bool too_big = false;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 got, qint64) {
        if (got > ICON_BODY_MAX && !too_big) {
            // abort() ends the reply with an error of its own; the flag lets the size be reported
            // instead.
            too_big = true;
            reply->abort();
        }
    });
    if (!reply->isFinished()) loop.exec();
    {
        std::lock_guard<std::mutex> g(hand->m);
        hand->loop = nullptr;
    }
    if (!reply->isFinished()) reply->abort();  // stopping: nothing is told
    if (stop_) return;
    if (too_big) {
        diag(QString("아이콘 : %1 · 그림이 아님 (%2 바이트 넘음)").arg(file).arg(ICON_BODY_MAX));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        const char* kind = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
        diag(QString("아이콘 : %1 · %2 %3")
                 .arg(file, QString::fromLatin1(kind ? kind : "NetworkError"), reply->errorString()));
        return;
    }
    const QByteArray body = reply->readAll();
    // Relative files have to begin as PNG, while full addresses may give any format Qt can read.
    if (body.size() > ICON_BODY_MAX || !(is_png(body) || (full && reads_as_picture(body)))) {
        diag(QString("아이콘 : %1 · 그림이 아님 (%2)").arg(file, head_text(body)));
        return;
    }
    {
        // Stored before the note is put, so whoever acts on the note finds the bytes.
        std::lock_guard<std::mutex> g(lock_);
        store(file, body);
    }
    if (opt_.q) opt_.q->put(QStringLiteral("icon"), QJsonArray{file});
}

}  // namespace dorzan
