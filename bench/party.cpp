// The party page under load: events through the router into the shown page. Main-thread CPU
// time, its goals printed at the end.
#include "market/party.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench_hub.h"
#include "hub/app.h"
#include "market/party_page.h"
#include "market/party_state.h"
#include "shell/main_shell.h"
#include "shell/page_routing.h"
#include "target.h"
#include "ui/anim.h"
#include "ui/platform_services.h"
#include "ui/widgets.h"

using namespace dorzan;

namespace {

const QStringList PLACES{"브리 레흐", "탈라 가흐", "글렌 베르나", "크롬 바스", "마그 멜", "몽환의 라비"};

// The fields follow from i alone, so parties(1, i)[0] equals entry i of parties(200). Ids start at
// 1, `at` falls by 60 per entry, and `need` alternates between 4 and 8.
QJsonArray parties(int n, int from = 0) {
    QJsonArray a;
    for (int i = from; i < from + n; ++i) {
        const QString by = QString("LT모집%1").arg(i);
        QJsonObject p{{"id", i + 1},
                      {"where", PLACES[i % PLACES.size()]},
                      {"by", by},
                      {"need", 4 + (i % 2) * 4},
                      {"mates", QJsonArray{by, "LT가", "LT나"}},
                      {"word", "딜러 구해요 · 첫 트 아님"},
                      {"at", 1800000000 - i * 60},
                      {"asks", QJsonArray{}}};
        if (i % 5 == 0) {
            p["horn"] = true;
            p["roles"] = "힐러";
            p["horn_text"] = "원문 거뿔";
        }
        a.append(p);
    }
    return a;
}

using bench::Stopwatch;

double ms(const Stopwatch& t) {
    return t.cpu_ms();
}

// Each iteration overwrites the figures, so the last one's are printed, except `scroll`, which
// keeps the worst step of all iterations. `ran` stays false when a filter skips the benchmark, and
// then no targets are printed.
struct Figures {
    double build100 = 0, more100 = 0, scroll = 0, key = 0, pass50 = 0;
    bool ran = false;
} g;

struct Hub {
    std::unique_ptr<App> app;
    Hub() {
        app = bench::main_hub({.verified = true});
        app->root->resize(1100, 900);
        // Lets the resize take effect before anything is timed.
        QApplication::processEvents();
    }
};

void BM_PartyPage(benchmark::State& st) {
    Hub h;
    App& app = *h.app;
    for (auto _ : st) {
        app.party_state().parties = parties(100);
        // Moves off the party page that the previous iteration left open, so the timed call starts
        // from another page.
        app.show_page("home");
        Stopwatch t;
        app.show_page("party", true);
        party_page(app)->repaint();
        g.build100 = ms(t);

        t.start();
        // Ids 1 to 100 are already held; 101 to 200 are new.
        app.on_event({{"ev", "party"}, {"list", parties(200)}});
        QApplication::processEvents();
        party_page(app)->repaint();
        g.more100 = ms(t);

        PartyList* list = party_page(app)->list();
        // From the middle a step has room both ways. The jump is not timed, as the stopwatch
        // restarts for each step.
        list->scroll_to(list->content_height() / 2);
        for (int i = 0; i < 20; ++i) {
            t.start();
            list->wheel(i % 2 ? 120 : -120);
            list->repaint();
            g.scroll = std::max(g.scroll, ms(t));
        }

        t.start();
        party_find(app, "크롬");
        party_page(app)->repaint();
        g.key = ms(t);
        // An untimed reset, so the next measurement runs without the search word.
        party_find(app, "");

        t.start();
        // These repeat ids 1 to 50 with the content already held. Events are processed and the
        // page painted once after all fifty, so work they queue is counted together.
        for (int i = 0; i < 50; ++i) {
            QJsonObject p = parties(1, i)[0].toObject();
            p["ev"] = "party_one";
            app.on_event(p);
        }
        QApplication::processEvents();
        party_page(app)->repaint();
        g.pass50 = ms(t);
        // Manual time is given in seconds, once per iteration. The library reports only the first
        // build; the other figures go out through print_targets().
        st.SetIterationTime(g.build100 / 1000);
        g.ran = true;
    }
}
BENCHMARK(BM_PartyPage)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void print_targets() {
    if (!g.ran) return;
    bench::print_target("party.page_100", 50, "ms", g.build100);
    bench::print_target("party.more_100_cards", 20, "ms", g.more100);
    bench::print_target("party.scroll_step_worst", 8, "ms", g.scroll);
    bench::print_target("party.search_key", 10, "ms", g.key);
    bench::print_target("party.pass_50_party_one", 100, "ms", g.pass50);
}

}  // namespace

int main(int argc, char** argv) {
    return bench::run(argc, argv, print_targets);
}
