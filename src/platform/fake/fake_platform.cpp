/*
 * Answers platform calls from public fields and logs actions as text in `calls`, where the order
 * of different actions can be compared. Some methods also keep the raw argument in a list of their
 * own. Widget pointers are stored without ownership. FakePlatformScope hands the instance to
 * set_platform and keeps a plain pointer for access.
 */
#include "platform/fake/fake_platform.h"

#include <QWidget>

namespace dorzan {

// The position and size do not affect the frame returned. With frames A and B queued, three grabs
// give A, B, B; an empty queue gives nothing, though the call is still logged.
std::optional<Capture> FakePlatform::grab(int, int, int width, int height) {
    calls << QStringLiteral("grab:%1x%2").arg(width).arg(height);
    if (frames.empty()) return std::nullopt;
    Capture c = frames.front();
    if (frames.size() > 1) frames.pop_front();
    return c;
}

std::uintptr_t FakePlatform::native_handle(QWidget* w) {
    // A stable made-up handle per top-level window.
    return w ? reinterpret_cast<std::uintptr_t>(w->window()) : 0;
}

void FakePlatform::flash(QWidget* w) {
    calls << "flash";
    flashed << w;
}

bool FakePlatform::set_owner(QWidget* win, QWidget* owner) {
    calls << "set_owner";
    owners.push_back({win, owner});
    return owner_reads_back;
}

void FakePlatform::dark_title(QWidget*, bool dark, std::uint32_t caption, std::uint32_t text,
                              std::uint32_t border) {
    // Colours are padded to six hex digits, so 0x0a is logged as 00000a.
    calls << QStringLiteral("dark_title:%1:%2:%3:%4")
                 .arg(dark ? 1 : 0)
                 .arg(caption, 6, 16, QChar('0'))
                 .arg(text, 6, 16, QChar('0'))
                 .arg(border, 6, 16, QChar('0'));
}

void FakePlatform::set_hidden_attribute(const QString& path) {
    calls << "hidden:" + path;
    hidden << path;
}

void FakePlatform::play_wav_async(const QString& path) {
    calls << "wav:" + path;
    wavs << path;
}

bool FakePlatform::open_link(const QString& link) {
    calls << "open:" + link;
    links << link;
    return link_opens;
}

bool FakePlatform::no_activate_window(QWidget*) {
    calls << "no_activate";
    return true;
}

void FakePlatform::click_through(QWidget* w, bool on) {
    calls << QStringLiteral("click_through:%1:%2").arg(w ? w->objectName() : QString()).arg(on ? 1 : 0);
}

bool FakePlatform::push_layered(std::uintptr_t, const unsigned char*, int w, int h, int x, int y,
                                QString* error) {
    // A failed push returns before the record, so `pushes` holds successful ones only.
    if (push_fails) {
        if (error) *error = QStringLiteral("UpdateLayeredWindow 5");
        return false;
    }
    pushes << QStringLiteral("%1x%2@%3,%4").arg(w).arg(h).arg(x).arg(y);
    return true;
}

// Runs on the overlay's hotkey thread: touches nothing but its own flag.
void FakePlatform::hotkey_loop(const std::function<void(const char*)>& note, HotkeyWake&) {
    if (hotkey_fails) note("fail");
}

FakePlatformScope::FakePlatformScope() {
    auto p = std::make_unique<FakePlatform>();
    // Taken before the move, which leaves p null.
    fake_ = p.get();
    set_platform(std::move(p));
}

FakePlatformScope::~FakePlatformScope() {
    set_platform(nullptr);
}

}  // namespace dorzan
