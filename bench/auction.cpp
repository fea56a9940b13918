// Auction page: an answer of 200 listings handled and the page built with every group unfolded,
// paging, a selection change, and a keystroke with the suggestion list open over 50,000 names.
#include <QJsonArray>
#include <QKeyEvent>
#include <random>

#include "hub/app.h"
#include "icon_hub.h"
#include "market/auc_state.h"
#include "market/auc_texts.h"
#include "market/auction_page.h"
#include "market/item_state.h"
#include "market/item_suggest.h"
#include "market/suggest_box.h"
#include "shell/page_routing.h"

using namespace dorzan;

namespace {

// Drives one shared auction page through the same entry points the program uses, namely on_event,
// auc_go_page, auc_pick and key events sent to the name box. Each benchmark prepares its input
// before the timed loop, so the loop covers the page's own work. The page is built on first use
// and kept between benchmarks, so what one leaves in its state is there for the next. Each goal
// names a benchmark and the measure it is held to: CPU time or a counter.
QJsonObject answer200() {
    // The fixed seed gives the same prices and counts on each run, so timings compare like with
    // like.
    std::mt19937 rng(3);
    QJsonArray rows;
    for (int i = 0; i < 200; ++i) {
        QJsonArray opts;
        opts << QJsonObject{{"option_type", "공격"}, {"option_value", 10}, {"option_value2", 40}}
             << QJsonObject{{"option_type", "인챈트"},
                            {"option_sub_type", "접두"},
                            {"option_value", "축복받은 (랭크 8)"}};
        rows << QJsonObject{{"name", "롱 소드"},
                            {"disp", "축복받은 롱 소드"},
                            {"price", double(rng() % 2000000000u)},
                            {"count", 1 + int(rng() % 3)},
                            {"expire", "2030-01-01T00:00:00Z"},
                            {"cat", "검"},
                            {"opts", opts},
                            {"img", QString("b%1.png").arg(i)}};
    }
    QJsonObject cats;
    // Each subcategory in the tree gets a count of 3, so no entry of the unfolded groups goes
    // without a number.
    for (const AucGroup& g : AUC_TREE())
        for (const QString& s : g.subs) cats[s] = 3;
    return {{"ev", "auction"}, {"list", rows}, {"total", 523}, {"shown", 200}, {"cats", cats}};
}

// The hook fills the hub's state first. The constructor body then unfolds the groups and sets the
// search text before show_page, so the first build already contains both.
struct Page : bench::IconHub {
    Page()
        : IconHub({.before = [](App& a) {
              a.auc_state().metal_max = QJsonObject{{"솜씨", 6}};
              a.item_state().wish_data = QJsonArray{};
              a.auc_state().auc_names = QJsonArray{};
              a.auc_state().auc_names_at = 1e12;
          }}) {
        for (const AucGroup& g : AUC_TREE()) app->auc_state().auc_open.insert(g.name);
        app->auc_state().auc_q = "소드";
        app->show_page("auction");
    }
};

std::unique_ptr<Page> g_page;  // dropped before the application goes
// Built on first call, not as a global object, because widgets need the QApplication that run()
// creates before the benchmarks start.
Page& page() {
    if (!g_page) g_page = std::make_unique<Page>();
    return *g_page;
}

void BM_answer_200_built(benchmark::State& s) {
    Page& p = page();
    const QJsonObject ev = answer200();
    for (auto _ : s) {
        p.app->on_event(ev);
        QCoreApplication::processEvents();  // the old content goes
    }
}
BENCHMARK(BM_answer_200_built)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("auction.answer_200_built", "BM_answer_200_built", 40, "ms", "cpu");

void BM_paging(benchmark::State& s) {
    Page& p = page();
    p.app->on_event(answer200());
    int n = 0;
    for (auto _ : s) {
        // Pages go 1, 0, 1, 0, so two rounds in a row ask for different pages and neither repeats
        // the one already shown.
        auc_go_page(*p.app, (++n) % 2);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_paging)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("auction.paging", "BM_paging", 30, "ms", "cpu");

void BM_selection(benchmark::State& s) {
    Page& p = page();
    p.app->on_event(answer200());
    // Posted work from the answer runs before the count, so it is not mistaken for widgets made by
    // picking.
    QCoreApplication::processEvents();
    const int before = int(p.app->auc_state().auc_view->findChildren<QWidget*>().size());
    int n = 0;
    // Rows go 1, 2 up to 9 and then 0, so each pick differs from the one before it.
    for (auto _ : s) auc_pick(*p.app, (++n) % 10);
    const int after = int(p.app->auc_state().auc_view->findChildren<QWidget*>().size());
    // A net difference: a widget made and destroyed again within the loop does not show here.
    s.counters["widgets_made"] = after - before;
}
BENCHMARK(BM_selection)->Unit(benchmark::kMicrosecond);
DORZAN_GOAL("auction.selection_widgets_made", "BM_selection", 0, "", "widgets_made");
DORZAN_GOAL("auction.selection", "BM_selection", 1, "ms", "cpu");

void BM_keystroke_50k(benchmark::State& s) {
    Page& p = page();
    static const QStringList words = {"소울", "스톤", "롱",     "소드", "고대",
                                      "마법", "가루", "드래곤", "비늘", "포션"};
    std::mt19937 rng(11);
    QStringList names;
    // The running number at the end keeps all 50,000 names distinct although ten words give only
    // 100 pairs.
    for (int i = 0; i < 50000; ++i)
        names << words[int(rng() % words.size())] + " " + words[int(rng() % words.size())] +
                     QString::number(i);
    p.app->auc_state().auc_index = suggest_index(names);
    auto* box = qobject_cast<AucNameBox*>(p.app->auc_state().auc_box.data());
    box->set_value("소울 스");
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    // One release before the loop opens the list, so the timed rounds measure refreshing it and
    // not its first appearance.
    QCoreApplication::sendEvent(box, &up);
    for (auto _ : s) QCoreApplication::sendEvent(box, &up);
    SuggestBox* list = suggest_box(*p.app);
    // Without a list both counters read 0, which tells a fast run that found nothing from a real
    // one.
    s.counters["found"] = list ? double(list->names().size()) : 0;
    s.counters["rows_shown"] = list ? double(std::min<int>(int(list->names().size()), SuggestBox::ROWS)) : 0;
    // The page is shared, so the list is closed and does not stay open over a later benchmark.
    suggest_close(*p.app);
}
BENCHMARK(BM_keystroke_50k)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("auction.keystroke_50k", "BM_keystroke_50k", 5, "ms", "cpu");

}  // namespace

DORZAN_BENCH_MAIN_KEEPING(g_page)
