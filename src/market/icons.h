#pragma once
// Item icons: downloaded by up to six workers when first needed, kept in memory for the run (bytes
// in a bounded map, pictures scaled once per size class), never written to disk. Waiting files
// queue in order of need: what is shown before what is about to be, the queue bounded.
#include <QByteArray>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThread;
class QEventLoop;
class QNetworkAccessManager;

namespace dorzan {

class NoteQueue;

inline constexpr int HANDS = 6;
inline constexpr qint64 ICON_RAW_CAP = 32LL * 1024 * 1024;  // bytes kept at most, least recently used go
inline constexpr qint64 ICON_BODY_MAX = 2LL * 1024 * 1024;  // a larger body is no picture
inline constexpr int ICON_BAD_MAX = 2;                      // fresh downloads of undecodable bytes
inline constexpr int ICON_SMALL_BOX = 60;                   // boxes up to this share the small picture
inline constexpr int ICON_QUEUE_MAX = 48;                   // files waiting for a hand; the least needed go
inline constexpr int ICON_AHEAD_ROWS = 10;                  // rows downloaded ahead on either side of a view

struct IconOptions {
    QString url;                           // the icon folder, ending in "/icons/"
    NoteQueue* q = nullptr;                // where arrivals are told (`icon`, file)
    std::optional<QSslConfiguration> ssl;  // the program's own trust store (make_ssl) when unset
    int timeout_ms = 10000;
    qint64 raw_cap = ICON_RAW_CAP;
    // Full addresses only on this machine (a hub without a server, or one talking to a local stand-in).
    bool local_only = false;
};

// A file is a full address when it begins with "http://" or "https://" (any case); else a name.
bool icon_full_address(const QString& file);
// The address of a file; empty for a name with a ".." segment, and with local_only for a full
// address off this machine.
QString icon_address(const QString& url, const QString& file, bool local_only = false);

class Icons {
  public:
    explicit Icons(IconOptions opt);
    ~Icons();  // stops and joins the workers
    Icons(const Icons&) = delete;
    Icons& operator=(const Icons&) = delete;

    // The picture of a file for a box (null when not in memory yet: the file is then queued).
    QPixmap load(const QString& file, int box);
    // Downloads ahead of need, after everything shown, the first file the nearest.
    void want(const QStringList& files);
    // Files shown now, in order: ahead of everything queued.
    void need(const QStringList& files);
    // Queues one shown file after those shown already, unless it is stored or downloading.
    void fetch(const QString& file);
    // Aborts the downloads in flight and joins every worker; later fetches do nothing.
    void stop();

    // Main thread only.
    QHash<QString, QPixmap> small, big;

    // Views for tests and benchmarks.
    bool has_raw(const QString& file) const;
    bool is_busy(const QString& file) const;
    qint64 raw_bytes() const;
    int hands_started() const { return int(hands_.size()); }
    // Workers of every pool whose thread is still running.
    static int hands_running() { return running_; }
    std::vector<QString> queued() const;  // waiting files, the next first
    int asked() const { return asked_; }  // files ever put on the queue
    bool dead(const QString& file) const { return dead_.contains(file); }

  private:
    struct Hand;
    struct Stored {
        QByteArray bytes;
        std::list<QString>::iterator at;  // place in the use order
    };
    bool admit(const QString& file);  // main thread: a file that may be asked for at all
    void place(const QStringList& files, bool shown, bool front);
    void work(Hand* hand);
    void download(Hand* hand, QNetworkAccessManager& nam, const QString& file);
    void store(const QString& file, const QByteArray& bytes);  // under lock
    void drop_raw(const QString& file);                        // under lock

    IconOptions opt_;
    mutable std::mutex lock_;  // raw, use order, busy
    QHash<QString, Stored> raw_;
    std::list<QString> use_;  // least recently used first
    qint64 raw_total_ = 0;
    QSet<QString> busy_;

    mutable std::mutex jobs_m_;  // taken inside lock_ when both are held
    std::condition_variable jobs_cv_;
    std::deque<QString> now_, ahead_;  // shown files first, then the look-ahead
    int asked_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<std::unique_ptr<Hand>> hands_;
    static inline std::atomic<int> running_{0};

    // Main thread only.
    QHash<QString, int> bad_;  // decoding failures per file
    QSet<QString> dead_;       // files that count as missing for the run
    QSet<QString> refused_;    // names with a ".." segment, told once
};

}  // namespace dorzan
