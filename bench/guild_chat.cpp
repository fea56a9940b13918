// Guild chat with many lines held: one live line, a poll pass of many lines, a forced rebuild and
// scrolling, through the hub into the open page; and the guild page of a large guild (offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>

#include "bench_hub.h"
#include "chat_view_steps.h"
#include "community/gchat.h"
#include "hub/app.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "target.h"
#include "ui/chat_view.h"
#include "ui/theme.h"

using namespace dorzan;

namespace {

// Feeds chat events into one shared app and measures how long the open chat page takes to absorb
// and paint them, next to a goal for each bench. The chat benches open the page, load lines with
// hold(), then send events or scroll, and repaint the list that view() finds at that moment. Ids
// come from g_id, which keeps growing through the whole run, so no later bench sends an id again.
// The benches use g_app without a check, so it must be filled before the first one starts.
std::unique_ptr<App> g_app;
qint64 g_id = 1;

// Just the member list grows with the argument. The five asks and the relay settings stay fixed,
// so records of 12 and 200 members differ in nothing else.
QJsonObject guild_record(int members) {
    const QJsonArray mates = bench::guild_mates(members);
    QJsonArray asks;
    for (int i = 0; i < 5; ++i)
        asks.append(QJsonObject{{"nick", QStringLiteral("LT새내기%1").arg(i)}, {"word", ""}});
    return {
        {"ev", "guild"},
        {"ok", true},
        {"id", 501},
        {"name", "류트상회"},
        {"server", "류트"},
        {"rank", "master"},
        {"mates", mates},
        {"asks", asks},
        {"relay",
         QJsonObject{{"on", true}, {"use", true}, {"ai_tag", true}, {"senders", QJsonArray{"LT길드원1"}}}}};
}

// Every fifth line calls the user, every ninth came through the game.
QJsonObject line(qint64 id, int i) {
    const QString text = i % 5 == 0 ? QStringLiteral("@하늘 길게 쓴 길드 줄입니다 %1 ").arg(i).repeated(6)
                                    : QStringLiteral("길드 이야기 %1").arg(i);
    // Remainders of i choose the variant, so the mix repeats exactly. With i = 45 the line calls
    // the user and came through the game (45 divides by 5 and 9), has dev "phone" (by 3), and is
    // from LT길드원3 because 45 % 7 is 3.
    QJsonObject o{{"ev", "guild_chat"},
                  {"id", double(id)},
                  {"from", i % 7 == 0 ? "LT하늘" : "LT길드원3"},
                  {"srv", "LT"},
                  {"text", text},
                  {"at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                  {"dev", i % 3 == 0 ? "phone" : "pc"}};
    if (i % 5 == 0) o["tags"] = QJsonArray{"LT하늘"};
    if (i % 9 == 0) {
        o["game"] = true;
        o["by"] = "LT길드원1";
        o["ai"] = true;
    }
    return o;
}

// Loads n lines as one history answer instead of n live events. Ids rise through the list, so the
// oldest line comes first.
void hold(int n) {
    QJsonArray l;
    for (int i = 0; i < n; ++i) {
        QJsonObject o = line(g_id++, i);
        // The entries sit inside a guild_hist event, so they carry no event name of their own.
        o.remove("ev");
        l.append(o);
    }
    g_app->on_event({{"ev", "guild_hist"}, {"list", l}, {"before", 0}, {"more", true}});
}

// Looked up anew on each call, because a rebuild can replace the panel and a kept pointer would
// then dangle. Gives null while there is no panel, so open_gchat() has to come first.
ChatView* view() {
    GchatPanel* p = gchat_panel(*g_app);
    return p ? p->list : nullptr;
}

void open_gchat() {
    g_app->show_page("gchat", true);
    bench::settle();
}

void BM_live_line(benchmark::State& st) {
    open_gchat();
    hold(int(st.range(0)));
    for (auto _ : st) {
        g_app->on_event(line(g_id++, int(g_id)));
        view()->repaint();
    }
}
BENCHMARK(BM_live_line)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("gchat.live_line_100", "BM_live_line/100", 2, "ms", "cpu");
DORZAN_GOAL("gchat.live_line_5000", "BM_live_line/5000", 2, "ms", "cpu");

void BM_poll_pass(benchmark::State& st) {
    open_gchat();
    hold(5000);
    for (auto _ : st) {
        // One repaint follows the whole thousand, so the 300 ms goal leaves about 0.3 ms for a
        // line.
        for (int i = 0; i < 1000; ++i) g_app->on_event(line(g_id++, i));
        view()->repaint();
    }
}
// Each round adds 1000 lines, so a fixed count keeps the total sent the same on fast and slow
// machines.
BENCHMARK(BM_poll_pass)->Unit(benchmark::kMillisecond)->Iterations(5);
DORZAN_GOAL("gchat.poll_pass_1000", "BM_poll_pass", 300, "ms", "cpu");

// A guild record while the page is shown: the whole page is built again, newest lines in view.
void BM_forced_rebuild(benchmark::State& st) {
    open_gchat();
    hold(5000);
    const QJsonObject rec = guild_record(12);
    for (auto _ : st) {
        g_app->on_event(rec);
        // Runs the work the record has queued, so that it is counted and the repaint shows the new
        // page.
        QApplication::processEvents();
        view()->repaint();
    }
    st.counters["at_end"] = view()->at_end() ? 1 : 0;
}
BENCHMARK(BM_forced_rebuild)->Unit(benchmark::kMillisecond)->Iterations(10);
DORZAN_GOAL("gchat.forced_rebuild_5000", "BM_forced_rebuild", 300, "ms", "cpu");

// The page built again through the router, as the relay's switches and a channel change do.
void BM_show_page_forced(benchmark::State& st) {
    open_gchat();
    hold(5000);
    for (auto _ : st) {
        g_app->show_page("gchat", true);
        QApplication::processEvents();
        view()->repaint();
        st.PauseTiming();
        // Settling happens off the clock, so leftovers of one rebuild are not charged to the next.
        bench::settle();
        st.ResumeTiming();
    }
    st.counters["at_end"] = view()->at_end() ? 1 : 0;
}
BENCHMARK(BM_show_page_forced)->Unit(benchmark::kMillisecond)->Iterations(10);
DORZAN_GOAL("gchat.show_page_forced_5000", "BM_show_page_forced", 300, "ms", "cpu");

void BM_wheel_notch(benchmark::State& st) {
    open_gchat();
    hold(5000);
    // Hands over the function and not its result, so the helper can ask for the current list.
    bench::wheel_notches(st, view);
}
BENCHMARK(BM_wheel_notch)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("gchat.wheel_notch_5000", "BM_wheel_notch", 8, "ms", "cpu");

void BM_page_scroll(benchmark::State& st) {
    open_gchat();
    hold(5000);
    bench::page_scrolls(st, view);
}
BENCHMARK(BM_page_scroll)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("gchat.page_scroll_5000", "BM_page_scroll", 8, "ms", "cpu");

// The guild page as master with 200 members, built and painted.
void BM_guild_page_200(benchmark::State& st) {
    // Nothing here sends the small record again afterwards; a bench added below this one would
    // start with 200 members.
    g_app->on_event(guild_record(200));
    for (auto _ : st) {
        g_app->show_page("guild", true);
        main_view(*g_app)->repaint();
        st.PauseTiming();
        bench::settle();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_guild_page_200)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("gchat.guild_page_200", "BM_guild_page_200", 120, "ms", "cpu");

}  // namespace

int main(int argc, char** argv) {
    // The callback already uses g_app, so run_shown has to fill it before making the call.
    return bench::run_shown(argc, argv, g_app, [] { g_app->on_event(guild_record(12)); });
}
