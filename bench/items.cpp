// Item data layer: the suggestion index over 50,000 names and its search per keystroke, icons from
// the stand-in at 20 ms an answer, one draw of 200 arrivals, the card content of a 30-line item.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QUrl>
#include <cstdio>
#include <random>

#include "demo_icons.h"
#include "hub/app.h"
#include "market/icon_slots.h"
#include "market/icons.h"
#include "market/item_card.h"
#include "market/item_state.h"
#include "market/item_suggest.h"
#include "peer.h"
#include "target.h"
#include "ui/image_ops.h"

using namespace dorzan;

namespace {

QStringList fifty_thousand() {
    static const QStringList parts = {
        "소울",   "스톤",     "롱",     "소드", "고대", "마법",   "가루",     "축복받은", "드래곤", "비늘",
        "나이트", "브레이커", "실린더", "포션", "체력", "마나",   "스태미나", "허브",     "염색",   "앰플",
        "조각",   "결정",     "정령",   "하프", "류트", "만돌린", "장갑",     "신발"};
    // The fixed seed gives the same sequence on every platform, so index50k() and BM_suggest_index
    // work on equal names.
    std::mt19937 rng(7);
    QStringList out;
    for (int i = 0; i < 50000; ++i) {
        QStringList w;
        const int n = 1 + int(rng() % 3);
        for (int k = 0; k < n; ++k) w << parts[int(rng() % parts.size())];
        // About one name in five joins its words with a hyphen. The number sticks to the last
        // word: i = 100 ends in 3. A one-word name has just 28 × 97 = 2716 possible forms, so the
        // list holds repeats.
        out << w.join(rng() % 5 == 0 ? "-" : " ") + QString::number(i % 97);
    }
    return out;
}

// Built at the first call and then shared by the eight query lengths; that call comes before the
// timed loop, so the build is not counted as search time.
const SuggestIndex& index50k() {
    static const SuggestIndex idx = suggest_index(fifty_thousand());
    return idx;
}

void BM_suggest_index(benchmark::State& s) {
    const QStringList names = fifty_thousand();
    for (auto _ : s) benchmark::DoNotOptimize(suggest_index(names));
}
BENCHMARK(BM_suggest_index)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("items.suggest_index_50k", "BM_suggest_index", 150, "ms", "cpu");

// Queries of 1 to 8 letters: the start of a name, of a later word, and letters no name has.
void BM_suggest_find(benchmark::State& s) {
    const SuggestIndex& idx = index50k();
    const int n = int(s.range(0));
    // The second query starts at the last word of its name. left(n) gives what there is when fewer
    // than n letters remain, so for larger n a query can be shorter than the bench's number.
    const QStringList queries = {idx[123].letters.left(n),
                                 idx[4567].letters.mid(idx[4567].starts.back()).left(n),
                                 QString("ㅋㅋㅋㅋㅋㅋㅋㅋ").left(n)};
    std::size_t found = 0, i = 0;
    // Takes the three queries in turn, so the time is an average over hits and misses. The sum of
    // the result sizes is kept so that the searches cannot be optimized away.
    for (auto _ : s) found += std::size_t(suggest_find(idx, queries[int(i++ % 3)]).size());
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_suggest_find)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);
DORZAN_GOAL("items.suggest_find_1_letters", "BM_suggest_find/1", 2, "ms", "cpu");
DORZAN_GOAL("items.suggest_find_2_letters", "BM_suggest_find/2", 2, "ms", "cpu");
DORZAN_GOAL("items.suggest_find_3_letters", "BM_suggest_find/3", 2, "ms", "cpu");
DORZAN_GOAL("items.suggest_find_4_letters", "BM_suggest_find/4", 2, "ms", "cpu");
DORZAN_GOAL("items.suggest_find_5_letters", "BM_suggest_find/5", 2, "ms", "cpu");
DORZAN_GOAL("items.suggest_find_6_letters", "BM_suggest_find/6", 2, "ms", "cpu");
DORZAN_GOAL("items.suggest_find_7_letters", "BM_suggest_find/7", 2, "ms", "cpu");
DORZAN_GOAL("items.suggest_find_8_letters", "BM_suggest_find/8", 2, "ms", "cpu");

// Members are destroyed in reverse order, so the app goes before the server it talks to. Keep web
// declared first.
struct Hub {
    peer::Peer web;
    std::unique_ptr<App> app;
    Hub() {
        peer::demo_icon_routes(web);
        web.delay("/icons/", 20);
        web.listen();
        AppOptions o;
        o.autostart = false;
        o.link.url = web.url();
        o.send_hook = [](const QJsonObject&) { return true; };
        app = std::make_unique<App>(o);
    }
    // Handles what is queued in the app on the calling thread until the queue is empty.
    void pump() {
        while (auto n = app->q.take()) app->handle(*n);
    }
};

// 200 files with six workers against answers that take 20 ms each; each path is asked once.
void BM_icons_200(benchmark::State& s) {
    // The round number is part of each file name, so no round can be served with pictures of an
    // earlier one.
    int round = 0;
    for (auto _ : s) {
        s.PauseTiming();
        Hub hub;
        QStringList files;
        for (int i = 0; i < 200; ++i) files << QString("r%1_%2.png").arg(round).arg(i);
        ++round;
        s.ResumeTiming();
        hub.app->item_state().icons->want(files);
        QElapsedTimer t;
        t.start();
        // Stops at the first file still missing, so most checks during the wait are short.
        auto all_in = [&] {
            for (const QString& f : files)
                if (!hub.app->item_state().icons->has_raw(f)) return false;
            return true;
        };
        // The queue holds a bounded number ahead: what it let go is asked for again as it drains.
        while (!all_in() && t.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Asks for the whole list each time, including files already there or on their way;
            // the hit count below shows whether that led to repeated requests.
            hub.app->item_state().icons->want(files);
        }
        s.PauseTiming();
        int twice = 0;
        // Counts paths whose number of requests is anything but one, so a file that was never
        // asked for counts too.
        for (const QString& f : files) twice += hub.web.hits("/icons/" + f) != 1;
        s.counters["asked_twice"] = twice;
        // The goal reads this wall time because the work is mostly waiting, which CPU time would
        // miss. Six workers need at least 34 turns of 20 ms for 200 files, so 680 ms is the floor
        // under the 1000 ms goal. If the 20 s limit ends the wait, the value is at least 20000.
        // The last round's figure is the one kept.
        s.counters["wall_ms"] = double(t.elapsed());
        hub.app.reset();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_icons_200)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
DORZAN_GOAL("items.icons_200_six_workers", "BM_icons_200", 1000, "ms", "wall_ms");
DORZAN_GOAL("items.icons_asked_twice", "BM_icons_200", 0, "", "asked_twice");

// One draw of 200 arrivals into their waiting labels (pictures decoded and scaled in the pass).
void BM_icon_draw_200(benchmark::State& s) {
    Hub hub;
    QStringList files;
    for (int i = 0; i < 200; ++i) files << QString("d%1.png").arg(i);
    // Fetching is just preparation here, so the answers come without the delay.
    hub.web.delay("/icons/", 0);
    hub.app->item_state().icons->want(files);
    while (true) {
        bool all = true;
        for (const QString& f : files) all = all && hub.app->item_state().icons->has_raw(f);
        if (all) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        hub.app->item_state().icons->want(files);
    }
    // Clears what the arrivals have queued, so that it is not left over when the timed rounds
    // start.
    hub.pump();
    for (auto _ : s) {
        s.PauseTiming();
        // Dropping the small pictures makes every round decode and scale again; the raw files
        // stay, so nothing is fetched anew.
        hub.app->item_state().icons->small.clear();
        hub.app->item_state().icon_new.clear();
        auto page = std::make_unique<QWidget>();
        QList<QLabel*> labels;
        for (const QString& f : files) {
            auto* l = new QLabel("힌트", page.get());
            // Each file needs both entries: the label that waits for it and the mark that it has
            // just arrived. The QPointer turns null when the page deletes its label, so an entry
            // left behind would not dangle.
            hub.app->item_state().icon_wait[f].append({QPointer<QLabel>(l), 34});
            hub.app->item_state().icon_new.insert(f);
            labels << l;
        }
        s.ResumeTiming();
        icon_draw(*hub.app);
        s.PauseTiming();
        // Without this check, a draw that skipped labels would merely look fast.
        for (QLabel* l : labels)
            if (l->pixmap().isNull()) s.SkipWithError("a label was left without its picture");
        page.reset();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_icon_draw_200)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("items.icon_draw_200", "BM_icon_draw_200", 20, "ms", "cpu");

QJsonObject thirty_lines() {
    QJsonArray opts;
    // An omitted sub type or description becomes an empty string and an omitted second value
    // becomes JSON null, so each option has all five keys.
    auto o = [&](const QString& t, const QJsonValue& v, const QString& sub = {}, const QJsonValue& v2 = {},
                 const QString& desc = {}) {
        opts << QJsonObject{{"option_type", t},
                            {"option_value", v},
                            {"option_sub_type", sub},
                            {"option_value2", v2},
                            {"option_desc", desc}};
    };
    o("공격", 30, {}, 60);
    o("부상률", 0, {}, 40);
    o("크리티컬", "30%");
    o("밸런스", "70%");
    o("내구력", 18, {}, 20);
    o("피어싱 레벨", 2);
    o("인챈트", "축복받은 (랭크 8)", "접두", {}, "최대 공격력 10 증가,체력 20 증가,솜씨 5 증가");
    o("인챈트", "자이언트 (랭크 9)", "접미", {}, "최대 공격력 5 증가,방어 2 증가");
    o("일반 개조", 5, {}, 5);
    o("장인 개조", "최대 공격력 5 증가,크리티컬 3% 증가");
    o("특별 개조", 7, "R");
    // Both places in the text take the same number: i = 3 gives "솜씨(6레벨:6 증가)" with sub type "3".
    for (int i = 1; i <= 6; ++i)
        o("세공 옵션", QString("솜씨(%1레벨:%1 증가)").arg(i * 2), QString::number(i));
    o("에르그", 25, "B", 50);
    o("세트 효과", "힘", {}, 3);
    o("아이템 색상", "10,20,30");
    o("아이템 색상", "200,100,50");
    return {
        {"disp", "축복받은 자이언트 드래곤 블레이드"}, {"cat", "검"}, {"price", 123456789}, {"opts", opts}};
}

void BM_fill_item_info_30(benchmark::State& s) {
    Hub hub;
    const QJsonObject it = thirty_lines();
    for (auto _ : s) {
        auto panel = std::make_unique<QWidget>();
        fill_item_info(*hub.app, panel.get(), it);
        // Sizing the panel is timed as well, since it makes the layout work out the size of its
        // content.
        panel->adjustSize();
        s.PauseTiming();
        panel.reset();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_fill_item_info_30)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("items.fill_item_info_30", "BM_fill_item_info_30", 15, "ms", "cpu");

}  // namespace

int main(int argc, char** argv) {
    // The platform is chosen when QApplication is constructed, so the variable must be set before
    // that. A value given from outside wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qa(argc, argv);
    dorzan::images_on_calling_thread();  // as the client runs its picture work
    // QApplication has by now taken Qt's own options out of argc and argv, and the benchmark
    // library gets the rest.
    dorzan::bench::run_benchmarks(&argc, argv);
    benchmark::Shutdown();
    return 0;
}
