#include "hub/start_trace.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace dorzan {

namespace {

FILE* trace_file = nullptr;
std::mutex trace_mu;

long long ns_of(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Stamps after the paint of a top-level window: the zero timer fires once the backing store
// has been flushed to the window system in the same pass.
class PaintWatch : public QObject {
  public:
    PaintWatch(QObject* parent, QByteArray main_class)
        : QObject(parent), main_class_(std::move(main_class)) {}

    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() != QEvent::Paint || done_) return false;
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w) return false;
        if (!first_) {
            first_ = true;
            QTimer::singleShot(0, this, [] { start_mark("first_frame"); });
            if (main_class_.isEmpty()) done_ = true;
        }
        // A window covered by its children paints only them: any part of the main view counts.
        if (!main_class_.isEmpty() && in_main(w)) {
            done_ = true;
            QTimer::singleShot(0, this, [] { start_mark("main_up"); });
        }
        return false;
    }

  private:
    bool in_main(const QWidget* w) const {
        for (; w; w = w->parentWidget())
            if (main_class_ == w->metaObject()->className()) return true;
        return false;
    }

    QByteArray main_class_;
    bool first_ = false;
    bool done_ = false;
};

}  // namespace

bool start_trace_on() {
    return trace_file != nullptr;
}

void start_mark(const char* name) {
    if (!trace_file) return;
    std::lock_guard lk(trace_mu);
    std::fprintf(trace_file, "%s %lld %lld\n", name, ns_of(CLOCK_MONOTONIC), ns_of(CLOCK_PROCESS_CPUTIME_ID));
    std::fflush(trace_file);
}

void start_trace_begin(QApplication& qapp, const char* main_class) {
    const QByteArray path = qgetenv("DORZAN_START_TRACE");
    if (path.isEmpty() || trace_file) return;
    trace_file = std::fopen(path.constData(), "a");
    if (!trace_file) return;
    start_mark("qapp");
    qapp.installEventFilter(new PaintWatch(&qapp, QByteArray(main_class ? main_class : "")));
}

}  // namespace dorzan
