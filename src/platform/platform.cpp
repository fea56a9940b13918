/*
 * Keeps the one Platform object the process uses, with two helpers beside it. platform() builds
 * the system's implementation on first use and stores it in slot(), where set_platform can replace
 * it. capture_buffer gives a grab its memory, and HotkeyWake lets another thread end a hotkey
 * loop, its flag and callback guarded by one mutex.
 */
#include "platform/platform.h"

#include <QWidget>

#if defined(_WIN32)
#include "platform/win32_platform.h"
#elif defined(__linux__)
#include "platform/x11/x11_platform.h"
#endif

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace dorzan {

unsigned char* capture_buffer(Capture& c, int width, int height) {
    c.width = width;
    c.height = height;
    // Widened before multiplying so that a large size does not overflow int; 1920 × 1080 gives
    // 8,294,400 bytes.
    const qsizetype n = static_cast<qsizetype>(width) * height * 4;
    if (c.bgra.size() != n) {
        c.bgra = QByteArray(n, Qt::Uninitialized);
#if defined(__linux__)
        // A reader wakes once a second and walks megabytes of capture: after the sleep every 4 KB
        // page costs a page-table walk of its own, 2 MB pages few. A hint only; the pages are not
        // touched yet, so the first grab's faults can take large ones.
        constexpr quintptr HUGE_PAGE = quintptr(2) << 20;
        // The start is rounded up and the end down, so the hint covers only whole 2 MB pages
        // inside this buffer; a buffer holding none gets no call.
        const auto a = (reinterpret_cast<quintptr>(c.bgra.data()) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
        const auto b = (reinterpret_cast<quintptr>(c.bgra.data()) + quintptr(n)) & ~(HUGE_PAGE - 1);
        if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_HUGEPAGE);
#endif
    }
    // The non-const data() detaches: a buffer still shared with another QByteArray is copied here,
    // and the other holder's pixels stay as they were.
    return reinterpret_cast<unsigned char*>(c.bgra.data());
}

bool HotkeyWake::arm(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(m_);
    if (stopped_) return false;
    wake_ = std::move(wake);
    return true;
}

void HotkeyWake::disarm() {
    std::lock_guard<std::mutex> lock(m_);
    wake_ = nullptr;
}

void HotkeyWake::stop() {
    std::lock_guard<std::mutex> lock(m_);
    if (stopped_) return;
    stopped_ = true;
    // Runs under the mutex, so disarm() cannot return while the wake-up is running. The wake-up
    // must not call back into this object, as the mutex is not recursive.
    if (wake_) wake_();
}

bool HotkeyWake::stopped() {
    std::lock_guard<std::mutex> lock(m_);
    return stopped_;
}

namespace {
// Neutral answers where no layer of our own serves the system.
class NullPlatform : public Platform {
  public:
    std::optional<QVector<WindowRecord>> list_windows() override { return std::nullopt; }
    std::optional<Capture> grab(int, int, int, int) override { return std::nullopt; }
    std::uintptr_t native_handle(QWidget* w) override {
        return w ? static_cast<std::uintptr_t>(w->winId()) : 0;
    }
    std::uintptr_t foreground_window() override { return 0; }
    std::int64_t window_process(std::uintptr_t) override { return 0; }
    void flash(QWidget*) override {}
    bool set_owner(QWidget*, QWidget*) override { return false; }
    std::optional<WorkArea> work_area() override { return std::nullopt; }
    void dark_title(QWidget*, bool, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    bool has_compositor() override { return false; }
    void enable_dpi_awareness() override {}
    void set_hidden_attribute(const QString&) override {}
    void play_wav_async(const QString&) override {}
    bool open_link(const QString&) override { return false; }
    bool no_activate_window(QWidget*) override { return false; }
};

std::unique_ptr<Platform>& slot() {
    static std::unique_ptr<Platform> p;
    return p;
}
}  // namespace

Platform& platform() {
    auto& p = slot();
    if (!p) {
#if defined(_WIN32)
        p = std::make_unique<Win32Platform>();
#elif defined(__linux__)
        p = std::make_unique<X11Platform>();
#else
        p = std::make_unique<NullPlatform>();
#endif
    }
    return *p;
}

void set_platform(std::unique_ptr<Platform> p) {
    // Destroys the previous object, so references taken from platform() earlier end here.
    slot() = std::move(p);
}

}  // namespace dorzan
