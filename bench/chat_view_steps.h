#pragma once
// What the chat pages' benchmarks share: a wheel notch and a one-page scroll of the open page's
// chat view, back to the end at the top.
#include <benchmark/benchmark.h>

#include <functional>

#include "ui/chat_view.h"

namespace dorzan::bench {

inline void wheel_notches(benchmark::State& st, const std::function<ChatView*()>& view) {
    qint64 ms = 0;
    for (auto _ : st) {
        view()->wheel(120, ms += 1000);
        view()->repaint();
        if (view()->offset() == 0) view()->to_bottom();
    }
}

inline void page_scrolls(benchmark::State& st, const std::function<ChatView*()>& view) {
    for (auto _ : st) {
        view()->scroll_by(-view()->height());
        view()->repaint();
        if (view()->offset() == 0) view()->to_bottom();
    }
}

}  // namespace dorzan::bench
