// The public chat page with many lines held: one live line, a poll pass of many lines, a page
// build, and scrolling, all through the hub into the open page (offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QPixmap>

#include "bench_hub.h"
#include "chat_view_steps.h"
#include "community/chat.h"
#include "community/chat_state.h"
#include "hub/app.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "target.h"
#include "ui/chat_view.h"
#include "ui/theme.h"

using namespace dorzan;

namespace {

// Chat lines are made as service events and handed to on_event, and repaint() then paints the list
// at once, so layout and drawing fall inside the measured time. Most benchmarks first call hold()
// to send a long history, then repeat one action on the list that view() finds. The hub is shared
// and lines from earlier benchmarks are not cleared, except by BM_memory, which needs an empty
// start.
std::unique_ptr<App> g_app;
// Runs on across all benchmarks, so a line sent later does not reuse an earlier id.
qint64 g_id = 1;

QJsonObject line(qint64 id, int i) {
    const QString text = i % 5 == 0 ? QStringLiteral("@하늘 길게 쓴 줄입니다 %1 ").arg(i).repeated(6)
                                    : QStringLiteral("안녕하세요 %1").arg(i);
    QJsonObject o{{"ev", "chat"}, {"id", double(id)},
                  {"ch", "전체"}, {"from", i % 7 == 0 ? "LT하늘" : "WF달빛"},
                  {"text", text}, {"at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
    if (i % 5 == 0) o["tags"] = QJsonArray{"LT하늘"};
    return o;
}

// Sends one history event holding n lines, not n live ones, so filling the log is a single step.
void hold(int n) {
    QJsonArray l;
    for (int i = 0; i < n; ++i) l.append(line(g_id++, i));
    g_app->on_event({{"ev", "chat_hist"}, {"ch", "전체"}, {"list", l}});
}

// Null when there is no chat panel. The benchmarks use the result directly, so the chat page has
// to be showing. They ask again at each step because a page build can replace the list.
ChatView* view() {
    ChatPanel* p = chat_panel(*g_app);
    return p ? p->list : nullptr;
}

long rss_kb() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // A line such as "VmRSS:   51200 kB" loses its label and padding, and the first word gives
    // 51200. The result is 0 where the file cannot be opened.
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void BM_live_line(benchmark::State& st) {
    hold(int(st.range(0)));
    for (auto _ : st) {
        g_app->on_event(line(g_id++, int(g_id)));
        view()->repaint();
    }
}
BENCHMARK(BM_live_line)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("chat.live_line_100", "BM_live_line/100", 2, "ms", "cpu");
// The same 2 ms as with 100 lines held: the cost of one new line must not grow with the log.
DORZAN_GOAL("chat.live_line_5000", "BM_live_line/5000", 2, "ms", "cpu");

void BM_poll_pass(benchmark::State& st) {
    hold(5000);
    for (auto _ : st) {
        for (int i = 0; i < 1000; ++i) g_app->on_event(line(g_id++, i));
        // One repaint follows all 1000 lines, as when a single poll pass delivers them together.
        view()->repaint();
    }
}
BENCHMARK(BM_poll_pass)->Unit(benchmark::kMillisecond)->Iterations(5);
DORZAN_GOAL("chat.poll_pass_1000", "BM_poll_pass", 300, "ms", "cpu");

void BM_page_build(benchmark::State& st) {
    hold(5000);
    for (auto _ : st) {
        g_app->show_page("chat", true);
        QApplication::processEvents();
        view()->repaint();
    }
}
BENCHMARK(BM_page_build)->Unit(benchmark::kMillisecond)->Iterations(10);
DORZAN_GOAL("chat.page_build_5000", "BM_page_build", 300, "ms", "cpu");

void BM_wheel_notch(benchmark::State& st) {
    hold(5000);
    bench::wheel_notches(st, view);
}
BENCHMARK(BM_wheel_notch)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("chat.wheel_notch_5000", "BM_wheel_notch", 8, "ms", "cpu");

void BM_page_scroll(benchmark::State& st) {
    hold(5000);
    bench::page_scrolls(st, view);
}
BENCHMARK(BM_page_scroll)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("chat.page_scroll_5000", "BM_page_scroll", 8, "ms", "cpu");

void BM_memory(benchmark::State& st) {
    g_app->show_page("home", true);
    // Leaving the chat page and emptying its buffer puts the baseline before any lines are held.
    g_app->chat_state().chat_buf.clear();
    QApplication::processEvents();
    const long empty = rss_kb();
    for (auto _ : st) {
        g_app->show_page("chat", true);
        hold(5000);
        // Every row laid out once, as after scrolling through the whole log.
        view()->to_top();
        // Goes down one screen at a time until the offset stops changing, which marks the end.
        // Starting from -1 makes the first step run even at offset 0.
        for (int before = -1; view()->offset() != before;) {
            before = view()->offset();
            view()->scroll_by(view()->height());
            view()->repaint();
        }
    }
    // Kilobytes to megabytes: a growth of 51200 gives 50, under the goal of 60.
    st.counters["MB_above_empty"] = double(rss_kb() - empty) / 1024.0;
}
BENCHMARK(BM_memory)->Unit(benchmark::kMillisecond)->Iterations(1);
DORZAN_GOAL("chat.memory_5000", "BM_memory", 60, "MB", "MB_above_empty");

}  // namespace

int main(int argc, char** argv) {
    return bench::run_shown(argc, argv, g_app, [] { g_app->show_page("chat"); });
}
