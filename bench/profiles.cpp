// The own profile event to a rebuilt home card (warm and cold medal caches), the editing form and
// one pick, an awards window of 600 awards with a wheel step, and a medal picker's redraw. The form
// is built on a shown card, so its layout and paint count.
#include <QJsonArray>
#include <QVBoxLayout>

#include "bench_hub.h"
#include "community/awards.h"
#include "community/profile_form.h"
#include "community/profile_state.h"
#include "hub/app.h"
#include "shell/home_page.h"
#include "shell/page_routing.h"
#include "ui/medal_state.h"
#include "ui/medals.h"
#include "ui/scroller.h"

using namespace dorzan;

namespace {

using Hub = bench::DataHub;

const char* const BOSSES[] = {"브리 레흐 3관", "브리 레흐 4관", "탈라 가흐", "크롬 바스 심연"};

// Four awards share a month, one per boss, and months run backwards from 2026-12. With n = 14 that
// is four each for 12, 11 and 10, then two for 2026-09; with n = 600 the last is 2014-07. The year
// is "20" plus 26 - i / 48, which keeps two digits only while n is at most 816.
QJsonArray awards(int n) {
    QJsonArray out;
    for (int i = 0; i < n; ++i) {
        const int m = 12 - (i / 4) % 12;
        const QString month = QStringLiteral("20%1-%2").arg(26 - i / 48).arg(m, 2, 10, QLatin1Char('0'));
        // Comparing as text gives date order because the month is padded to two digits. Only the
        // first 12 awards, 2026-12 to 2026-10, get "flag".
        out.append(QJsonObject{{"month", month},
                               {"boss", BOSSES[i % 4]},
                               {"size", i % 4 + 1},
                               {"rank", i % 3 + 1},
                               {"secs", 300 + i},
                               {"style", month >= "2026-10" ? "flag" : "old"}});
    }
    return out;
}

QJsonObject profile(int n_awards) {
    QJsonObject clear;
    for (const char* b : BOSSES)
        clear[b] = QJsonObject{{"n", 12}, {"sizes", QJsonObject{{"4", QJsonObject{{"n", 9}, {"ok", 301}}}}}};
    // The rank doubles as the index into BOSSES, so the three crowns take entries 1 to 3 and entry
    // 0 has none.
    QJsonArray crowns;
    for (int r = 1; r <= 3; ++r)
        crowns.append(QJsonObject{{"rank", r}, {"size", 4}, {"boss", BOSSES[r]}, {"month", "2026-12"}});
    return {{"ev", "profile"},
            {"nick", "LT하늘"},
            {"main", "엘나"},
            {"sub", "세바"},
            {"word", "저녁마다 보스 돕니다"},
            {"times", QJsonArray{"저녁"}},
            {"places", QJsonArray{"마그 멜"}},
            {"awards", awards(n_awards)},
            {"medal", "none"},
            {"crowns", crowns},
            {"clear", clear}};
}

// Frees objects waiting in deleteLater() first, since no event loop runs here to do it, then
// handles the remaining events, such as layout and paint requests.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The first event, sent before the loop, builds a card once, so the warm run does not time the
// first filling of the caches. The cold run empties both medal caches before each turn with the
// clock stopped, so only refilling them is counted.
void card_rebuilt(benchmark::State& state, bool cold) {
    Hub hub;
    App& app = *hub.app;
    const QJsonObject p = profile(14);
    app.on_event(p);
    settle();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            app.medal_state().rank_icons.clear();
            app.medal_state().glow_imgs.clear();
            state.ResumeTiming();
        }
        app.on_event(p);
        settle();
    }
}
void BM_CardRebuiltWarm(benchmark::State& state) {
    card_rebuilt(state, false);
}
void BM_CardRebuiltCold(benchmark::State& state) {
    card_rebuilt(state, true);
}
BENCHMARK(BM_CardRebuiltWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardRebuiltCold)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("profile.card_rebuilt_warm", "BM_CardRebuiltWarm", 30, "ms", "cpu");
DORZAN_GOAL("profile.card_rebuilt_cold", "BM_CardRebuiltCold", 80, "ms", "cpu");

// `card` is declared after `hub` and so is destroyed before it, while the App that the forms refer
// to still exists.
void BM_FormBuilt(benchmark::State& state) {
    Hub hub;
    App& app = *hub.app;
    app.profile_state().my_profile = profile(14);
    QWidget card;
    auto* col = new QVBoxLayout(&card);
    card.resize(760, 640);
    card.show();
    settle();
    for (auto _ : state) {
        auto* f = new ProfileForm(app, &card, app.profile_state().my_profile, {}, "#12151f");
        col->addWidget(f);
        f->show();
        // Layout has to run before repaint(), so that the form is painted at its final size.
        settle();
        f->repaint();
        state.PauseTiming();
        // Deleting the form also takes it out of the card's layout, so each turn adds to an empty
        // column. The draft is cleared so that nothing stored there reaches the next form.
        delete f;
        app.profile_state().profile_draft = {};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FormBuilt)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("profile.form_built_shown", "BM_FormBuilt", 25, "ms", "cpu");

void BM_FormPick(benchmark::State& state) {
    Hub hub;
    App& app = *hub.app;
    // The card owns the form and frees it. It is never shown, so a pick is timed without any
    // painting.
    QWidget card;
    auto* f = new ProfileForm(app, &card, profile(0), {}, "#12151f");
    for (auto _ : state) f->pick("main", "알스");
}
BENCHMARK(BM_FormPick)->Unit(benchmark::kMicrosecond);
DORZAN_GOAL("profile.form_pick", "BM_FormPick", 1, "ms", "cpu");

void BM_AwardsWindow600(benchmark::State& state) {
    Hub hub;
    App& app = *hub.app;
    const QJsonObject p = profile(600);
    for (auto _ : state) {
        auto* w = new AwardsWindow(app, p);
        settle();
        // Only building and settling the window are timed; tearing it down is not.
        state.PauseTiming();
        delete w;
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AwardsWindow600)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("awards.window_600", "BM_AwardsWindow600", 250, "ms", "wall");

void BM_AwardsWheelStep(benchmark::State& state) {
    Hub hub;
    App& app = *hub.app;
    auto* w = new AwardsWindow(app, profile(600));
    settle();
    qint64 ms = 0;
    int dir = -120, steps = 0;
    for (auto _ : state) {
        // The scroller gets its time from the caller: each step is placed 1000 after the one
        // before, however fast the loop really runs.
        w->scroller()->wheel(dir, ms += 1000);
        w->repaint();
        // Fifty steps one way, then fifty back, so a long run keeps moving instead of resting at
        // the end of the list.
        if (++steps % 50 == 0) dir = -dir;
    }
    delete w;
}
BENCHMARK(BM_AwardsWheelStep)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("awards.wheel_step", "BM_AwardsWheelStep", 8, "ms", "cpu");

void BM_PickerChoose(benchmark::State& state) {
    Hub hub;
    App& app = *hub.app;
    const QJsonObject p = profile(14);
    auto* picker = new MedalPicker(app, p);
    settle();
    // awards() gives the same first entry on every call, so this key belongs to an award that the
    // picker's profile holds.
    const QString a = medal_key(awards(14)[0].toObject());
    bool flip = false;
    for (auto _ : state) {
        // The profile starts with the medal "none", so the first turn picks the award and the
        // turns then alternate. Each choice thus differs from the one before it.
        picker->choose((flip = !flip) ? a : QStringLiteral("none"));
        picker->repaint();
        settle();
    }
    delete picker;
}
BENCHMARK(BM_PickerChoose)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("awards.picker_choose", "BM_PickerChoose", 16, "ms", "cpu");

}  // namespace

DORZAN_BENCH_MAIN()
