// The recorder's hub side on the main thread: a poll draining 50 worker notes (live lines on the
// records page, finished fights sent as fight_log), and the records page built for a day of 300
// runs (every answer and click rebuilds it), with groups open and shut.
#include <QJsonArray>
#include <QWidget>

#include "bench_hub.h"
#include "fights/fight_state.h"
#include "fights/recorder.h"
#include "fights/records.h"
#include "hub/worker_pipe.h"

using namespace dorzan;
using namespace dorzan::bench;

namespace {

const char* const BOSSES[] = {"브리 레흐 3관", "브리 레흐 4관", "탈라 가흐", "크롬 바스 심연"};

// 300 runs of one day, newest first: failure streaks between clears, every ranking state.
QJsonObject day_of_300() {
    QJsonArray logs;
    for (int i = 0; i < 300; ++i) {
        const bool clear = i % 5 == 4;
        QJsonObject r{{"id", 10000 + i},
                      {"at", 1765000000 - 120 * i},
                      {"boss", QString::fromUtf8(BOSSES[(i / 10) % 4])},
                      {"result", clear ? "clear" : "fail"},
                      {"secs", 100.0 + i % 250 + 0.25}};
        if (i % 3) r["size"] = 1 + i % 4;
        if (clear && i % 4 == 0) r["status"] = "ok";
        if (clear && i % 4 == 1) r["status"] = "no", r["reason"] = "끝 그림에 보스 이름이 안 보입니다";
        if (clear && i % 4 == 2) r["near"] = 90.0 + i % 250;
        if (i % 37 == 0) r["alt"] = "LT구름";
        logs.append(r);
    }
    QJsonObject sizes{{"4", QJsonObject{{"n", 4}, {"ok", 301.5}, {"best", 299.0}}},
                      {"2", QJsonObject{{"n", 1}, {"best", 355.2}}}};
    QJsonObject summary;
    for (const char* b : BOSSES) summary[QString::fromUtf8(b)] = QJsonObject{{"n", 75}, {"sizes", sizes}};
    return {{"ev", "fight_mine"},
            {"summary", summary},
            {"alt_of", ""},
            {"days", QJsonArray{QJsonObject{{"d", "2026-12-15"}, {"n", 300}},
                                QJsonObject{{"d", "2026-12-14"}, {"n", 12}}}},
            {"day", "2026-12-15"},
            {"day_sum", QJsonObject{{"clear", 60}, {"fail", 240}}},
            {"logs", logs}};
}

void BM_FightPage300(benchmark::State& st) {
    DataHub h({"", true});
    App& app = *h.app;
    app.show_page("fight", true);
    const QJsonObject day = day_of_300();
    got_fight_mine(app, day);
    settle();
    bool open = false;
    for (auto _ : st) {
        // Every other round with the failure groups opened, as a user clicking through them.
        st.PauseTiming();
        app.fight_state().fight_open.clear();
        if ((open = !open))
            for (int i = 0; i < 300; i += 5) app.fight_state().fight_open.insert(QString::number(10000 + i));
        st.ResumeTiming();
        got_fight_mine(app, day);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // its layout too
        st.PauseTiming();
        settle();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_FightPage300)->Unit(benchmark::kMillisecond)->Iterations(20);
DORZAN_GOAL("records.page_300_runs", "BM_FightPage300", 150, "ms", "cpu");

void BM_FightPoll50(benchmark::State& st) {
    DataHub h({"", true});
    App& app = *h.app;
    app.show_page("fight", true);
    got_fight_mine(app, day_of_300());
    settle();
    app.fight_state().fight_q = std::make_shared<FrameQueue>();
    app.fight_state().fight_poll_gap = 3600 * 1000;  // the next turn never comes within the run
    int k = 0;
    for (auto _ : st) {
        st.PauseTiming();
        for (int i = 0; i < 50; ++i, ++k) {
            if (i % 25 == 24)
                app.fight_state().fight_q->put({{"kind", k % 2 ? "clear" : "fail"},
                                                {"boss", "탈라 가흐"},
                                                {"font", "나눔고딕"},
                                                {"secs", 120.5 + i},
                                                {"near_secs", 110.0},
                                                {"shots", QJsonObject{}}});
            else
                app.fight_state().fight_q->put({{"kind", "now"},
                                                {"game", true},
                                                {"boss", "탈라 가흐"},
                                                {"secs", 0.5 * k},
                                                {"hp", 100 - i}});
        }
        st.ResumeTiming();
        fight_poll(app);
    }
}
BENCHMARK(BM_FightPoll50)->Unit(benchmark::kMicrosecond)->Iterations(200);
DORZAN_GOAL("records.poll_50_notes", "BM_FightPoll50", 2, "ms", "cpu");

}  // namespace

DORZAN_BENCH_MAIN()
