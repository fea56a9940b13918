// The megaphone feed under load: events through the router into an open page. Main-thread CPU
// time, its goals printed at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "bench_hub.h"
#include "hub/app.h"
#include "market/horn_feed.h"
#include "market/horn_list.h"
#include "market/horn_page.h"
#include "market/horn_state.h"
#include "shell/main_shell.h"
#include "shell/page_routing.h"
#include "target.h"
#include "ui/anim.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {

// Sends batches of generated megaphone lines through the app into the open horn page and measures
// the CPU time of single events, bursts, scrolling and page builds. Each bench makes its own Hub,
// loads a history with hist(), and reads a Stopwatch around the calls under test. The results go
// two ways: to the benchmark library as manual time in seconds, and in milliseconds into the
// shared g, from which print_targets() prints the goals. Ids come from one counter, so batches
// never overlap, even between benches.
qint64 g_id = 1;

// Names repeat after 37 ids, so id 38 gives 이름1 again. The text of every line holds both 브리 and
// 딜러, the words BM_LiveOnABusyWeek searches for, so that search has to deal with lines that all
// contain them.
QJsonArray batch(int n, const QString& word = {}) {
    QJsonArray a;
    for (int i = 0; i < n; ++i) {
        const qint64 id = g_id++;
        const QString name = QString("이름%1").arg(id % 37);
        // Prepending puts the newest line first: a first batch of three comes out with ids 3, 2,
        // 1.
        a.prepend(QJsonObject{{"id", id},
                              {"n", name},
                              {"m", name + " : [채널 3] 브리 레흐 같이 가실 분 딜러 구해요 " + word +
                                        QString::number(id) + " 아주 길게 적어서 줄이 바뀌는 거뿔 [2/4명]"},
                              {"t", "2026-12-15T10:00:00Z"}});
    }
    return a;
}

struct Hub {
    std::unique_ptr<App> app;
    Hub() {
        app = bench::main_hub({.verified = true});
        // The alert is set for the same server the events name, but its word does not occur in the
        // generated text.
        app->horn_state().horn_alert.words = {"쌍검"};
        app->horn_state().horn_alert.srv = {"류트"};
        app->root->resize(1100, 760);
        // The page must be shown before list() is used, since that goes through horn_page()
        // without a check.
        app->show_page("horn");
        QApplication::processEvents();
    }
    HornList* list() const { return horn_page(*app)->list(); }
    void ev(const QJsonObject& e) { app->on_event(e); }
    void hist(const QJsonArray& l) {
        ev({{"ev", "horn_hist"}, {"srv", "류트"}, {"list", l}, {"more", true}, {"ok", true}});
    }
};

using bench::Stopwatch;

double ms(const Stopwatch& t) {
    return t.cpu_ms();
}

// Each figure stays empty until its bench has run, so a filtered run prints no goals for benches
// it left out. Most hold the last round's value; scroll keeps the worst step of all rounds.
struct Figures {
    std::optional<double> append100, pass50, worst_event, scroll, live_plain, live_search, build200,
        build1000;
    bool rebuilt = false;
} g;

void BM_Append100(benchmark::State& st) {
    Hub h;
    h.hist(batch(150));
    for (auto _ : st) {
        // The event is built before the stopwatch starts, so making the JSON is not counted.
        const QJsonObject e{{"ev", "horn"}, {"srv", "류트"}, {"list", batch(100)}};
        Stopwatch t;
        h.ev(e);
        h.list()->repaint();
        // The library wants seconds: 20 ms is passed as 0.02.
        st.SetIterationTime(ms(t) / 1000);
        g.append100 = ms(t);
    }
}
BENCHMARK(BM_Append100)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_FiftyEventsOnePass(benchmark::State& st) {
    Hub h;
    h.hist(batch(150));
    for (auto _ : st) {
        std::vector<QJsonObject> evs;
        for (int i = 0; i < 50; ++i) evs.push_back({{"ev", "horn"}, {"srv", "류트"}, {"list", batch(10)}});
        // Remembered to notice a rebuild: if the page has another list object after the pass, the
        // events did not simply extend the old one.
        HornList* before = h.list();
        Stopwatch all;
        double worst = 0;
        for (const auto& e : evs) {
            Stopwatch t;
            h.ev(e);
            worst = std::max(worst, ms(t));
        }
        h.list()->repaint();
        st.SetIterationTime(ms(all) / 1000);
        g.pass50 = ms(all);
        g.worst_event = worst;
        // Once set it stays set, so a rebuild in an early pass still shows at the end.
        g.rebuilt = g.rebuilt || h.list() != before;
    }
}
BENCHMARK(BM_FiftyEventsOnePass)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ScrollStep1000(benchmark::State& st) {
    Hub h;
    h.app->horn_state().horn_show["류트"] = 1000;
    h.hist(batch(1000));
    // Starting halfway leaves room to scroll both ways, and the alternating direction keeps the
    // view near there.
    h.list()->scroll_to(h.list()->content_height() / 2);
    h.list()->repaint();
    int dir = 1;
    for (auto _ : st) {
        Stopwatch t;
        h.list()->wheel(120 * dir);
        h.list()->repaint();
        dir = -dir;
        st.SetIterationTime(ms(t) / 1000);
        g.scroll = std::max(g.scroll.value_or(0), ms(t));
    }
}
BENCHMARK(BM_ScrollStep1000)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_LiveOnABusyWeek(benchmark::State& st) {
    Hub h;
    h.hist(batch(100000));
    for (const bool search : {false, true}) {
        h.app->horn_state().horn_find = search ? "브리 딜러" : "";
        // The search text was written straight into the state, so the list is rebuilt here, off
        // the clock, before live lines are timed against it.
        horn_rebuild(*h.app);
        double worst = 0;
        for (int i = 0; i < 5; ++i) {
            const QJsonObject e{{"ev", "horn"}, {"srv", "류트"}, {"list", batch(5)}};
            Stopwatch t;
            h.ev(e);
            worst = std::max(worst, ms(t));
        }
        (search ? g.live_search : g.live_plain) = worst;
    }
    // The measuring is done above; this single round just reports the search figure to the
    // library.
    for (auto _ : st) st.SetIterationTime(*g.live_search / 1000);
}
BENCHMARK(BM_LiveOnABusyWeek)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BuildPage(benchmark::State& st) {
    Hub h;
    const QJsonArray l = batch(1000);
    h.hist(l);
    for (const int window : {200, 1000}) {
        h.app->horn_state().horn_show["류트"] = window;
        // Leaves the page first, so that the timed call really switches to it and does not find it
        // already open.
        h.app->show_page("home");
        Stopwatch t;
        h.app->show_page("horn");
        h.list()->repaint();
        (window == 200 ? g.build200 : g.build1000) = ms(t);
    }
    for (auto _ : st) st.SetIterationTime(*g.build1000 / 1000);
}
BENCHMARK(BM_BuildPage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void print_targets() {
    const auto t = [](const char* name, double limit, const std::optional<double>& v) {
        if (v) bench::print_target(name, limit, "ms", *v);
    };
    t("horn.append_100", 20, g.append100);
    t("horn.pass_50_events", 150, g.pass50);
    t("horn.worst_event_of_50", 5, g.worst_event);
    // Printed just when the burst bench ran; otherwise the initial false would read as a goal that
    // was met.
    if (g.pass50) bench::print_target("horn.rebuilds_in_pass", 0, "", g.rebuilt ? 1 : 0);
    t("horn.scroll_step_1000_worst", 8, g.scroll);
    t("horn.live_5_on_100k", 2, g.live_plain);
    t("horn.live_5_on_100k_search", 10, g.live_search);
    t("horn.page_200", 100, g.build200);
    t("horn.page_1000", 200, g.build1000);
}

}  // namespace

// The figures exist only after the benches, so printing is passed in as a function and not called
// here.
int main(int argc, char** argv) {
    return bench::run(argc, argv, print_targets);
}
