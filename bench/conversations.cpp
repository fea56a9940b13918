// Opening a message or room window on a log of 1,000 entries (shown, scrolled to the end and
// painted), one arriving line into that open window, and the conversation list with 200
// conversations, on a hub with the main window open.
#include "community/conversations.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include "bench_hub.h"
#include "community/message_window.h"
#include "community/msg_state.h"
#include "community/room_state.h"
#include "community/room_window.h"
#include "hub/app.h"
#include "shell/main_shell.h"
#include "shell/page_routing.h"
#include "ui/anim.h"
#include "ui/chat_view.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {

using Hub = bench::DataHub;

// Only the leading number changes, so texts stay nearly equal in length while no two entries are
// the same.
QString line(int i) {
    return QStringLiteral("%1번째 줄: 오늘 저녁에 보스 같이 가실래요? 자리 하나 남았어요").arg(i);
}

// processEvents() alone leaves objects passed to deleteLater() waiting, so their deletion is sent
// first. Without it, dropped widgets could pile up from round to round.
void flush() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The log is filled once, outside the timed loop. Each round times the opening and one paint,
// while teardown runs with the clock paused.
void BM_MessageWindowOpen(benchmark::State& state) {
    Hub hub;
    App& app = *hub.app;
    for (int i = 0; i < 1000; ++i)
        app.msg_state().msg_log["LT바람"].append(
            QJsonObject{{"text", line(i)}, {"mine", i % 3 == 0}, {"at", "2026-12-15T09:00:00Z"}});
    for (auto _ : state) {
        open_msg(app, "LT바람");
        auto* w = qobject_cast<MessageWindow*>(app.msg_state().msg_windows.value("LT바람").data());
        // repaint() paints at once instead of queueing an update, so the painting falls inside the
        // timed part.
        w->body()->repaint();
        state.PauseTiming();
        delete w;
        // The emptied map leaves no entry for this key, so the next round opens from the same
        // starting point.
        app.msg_state().msg_windows.clear();
        flush();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MessageWindowOpen)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("conversations.message_window_1000", "BM_MessageWindowOpen", 250, "ms", "cpu");

void BM_RoomWindowOpen(benchmark::State& state) {
    Hub hub;
    App& app = *hub.app;
    app.room_state().rooms["1"] =
        QJsonObject{{"members", QJsonArray{"LT하늘", "LT바람", "WF달빛", "MD새벽"}}};
    // Every tenth entry has an empty sender: 10 gets "", 3 gets LT하늘 and 4 gets LT바람.
    for (int i = 0; i < 1000; ++i)
        app.room_state().room_log["1"].append(
            QJsonObject{{"who", i % 10 == 0 ? "" : (i % 3 ? "LT바람" : "LT하늘")},
                        {"text", line(i)},
                        {"at", "2026-12-15T09:00:00Z"}});
    for (auto _ : state) {
        auto* w = new RoomWindow(app, "1");
        // The window is constructed directly here, so the benchmark enters it in room_windows
        // itself.
        app.room_state().room_windows["1"] = w;
        w->body()->repaint();
        state.PauseTiming();
        delete w;
        app.room_state().room_windows.clear();
        flush();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RoomWindowOpen)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("conversations.room_window_1000", "BM_RoomWindowOpen", 250, "ms", "cpu");

// One window stays open for all rounds, and nothing resets the log between them, so the 1,000
// entries are the starting size.
void BM_LineIntoOpenWindow(benchmark::State& state) {
    Hub hub;
    App& app = *hub.app;
    for (int i = 0; i < 1000; ++i)
        app.msg_state().msg_log["LT바람"].append(QJsonObject{{"text", line(i)}, {"mine", false}});
    open_msg(app, "LT바람");
    auto* w = qobject_cast<MessageWindow*>(app.msg_state().msg_windows.value("LT바람").data());
    int i = 0;
    for (auto _ : state) {
        app.on_event(
            {{"ev", "msg"}, {"from", "LT바람"}, {"text", line(++i)}, {"at", "2026-12-15T09:00:00Z"}});
        w->body()->repaint();
    }
}
BENCHMARK(BM_LineIntoOpenWindow)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("conversations.arriving_line", "BM_LineIntoOpenWindow", 3, "ms", "cpu");

void BM_BuildChats(benchmark::State& state) {
    Hub hub;
    App& app = *hub.app;
    for (int i = 0; i < 200; ++i) {
        const QString key = QStringLiteral("LT사람%1").arg(i);
        note_chat(app, key, line(i), i % 2 == 0, "2026-12-15T09:00:00Z", i % 3 == 0);
    }
    // The first visit is left out of the timing; the rounds then ask for the page already showing.
    app.show_page("chats");
    for (auto _ : state) {
        app.show_page("chats", true);
        // Timed here, unlike in the window benchmarks, so deleting what a rebuild replaced counts
        // as part of its cost.
        flush();
    }
}
BENCHMARK(BM_BuildChats)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("conversations.build_chats_200", "BM_BuildChats", 50, "ms", "cpu");

}  // namespace

DORZAN_BENCH_MAIN()
