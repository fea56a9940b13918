#pragma once
// The bundle self-test (DORZAN_SELFTEST=1): libraries first (exit 3), then the reader's fonts (exit 4).
#include <QString>
#include <functional>

namespace dorzan {

struct SelfTestChecks {
    std::function<bool()> freetype, arrays, grabber;
    std::function<QString(const QString&)> find;  // a shipped file's path, empty when missing
};
SelfTestChecks default_selftest_checks();
int selftest(const SelfTestChecks& checks = default_selftest_checks());

}  // namespace dorzan
