// Bursts from the service: 500 events of one list kind queued as the link delivers them, with the
// page they feed shown, handled by one poll pass and the posted work it leaves (deferred deletes,
// queued calls). The goal is the main thread's CPU time of that pass: at most 1 s per kind.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <functional>

#include "bench_hub.h"
#include "hub/app.h"
#include "shell/floating_menus.h"
#include "shell/main_view.h"
#include "shell/shell_state.h"

using namespace dorzan;

namespace {

// The table in kinds() pairs each event kind with the page it feeds and a function that makes the
// i-th event. BM_burst takes a row number as its argument, shows that page, queues BURST events
// while the clock is paused, then times one poll and the settling after it. Row order ties the
// parts together: args() and the goals both count through the table, so BM_burst/0 and the first
// goal mean the same row. All kinds run in one hub, held by g_app.
constexpr int BURST = 500;

// UTC text to the second, ending in Z, so many events of one burst carry the same time and differ
// by other fields.
QString now_iso() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// Serves twice: as the guild the hub holds before each kind is measured, and as the event of the
// "guild" kind, whose burst therefore repeats one identical record 500 times.
QJsonObject guild_record() {
    const QJsonArray mates = bench::guild_mates(30);
    return {{"ev", "guild"},        {"ok", true},           {"id", 501},
            {"name", "류트상회"},   {"server", "류트"},     {"rank", "master"},
            {"mates", mates},       {"asks", QJsonArray{}}, {"relay", QJsonObject{{"on", true}}},
            {"ally", QJsonObject{}}};
}

// The event function gets the position in the burst, 0 to BURST - 1, and varies its content by it.
// An empty prepare means nothing more is shown, and BM_burst tests for that before calling it.
struct Kind {
    const char* name;
    const char* page;
    std::function<QJsonObject(int)> event;
    std::function<void(App&)> prepare = {};  // what else shows while the burst comes
};

// A window of 100 people sliding over 300: event 250 lists 250 to 299 and then 0 to 49.
// Neighbouring lists share 99 names, yet no two in a row are equal.
QJsonObject who_list(int i) {
    QJsonArray people;
    for (int j = 0; j < 100; ++j)
        people.append(QJsonObject{{"nick", QStringLiteral("LT접속%1").arg((i + j) % 300)}, {"srv", "류트"}});
    return {{"ev", "who"}, {"srv", ""}, {"total", 300}, {"list", people}};
}

const std::vector<Kind>& kinds() {
    // Built on the first call, which comes before main, when the benchmark and goals register. It
    // then stays in place, so references to its rows remain valid.
    static const std::vector<Kind> k{
        {"msg", "chats",
         [](int i) {
             // Sixty senders take turns: message 60 comes from sender 0 again, so a burst spreads
             // over 60 conversations with 8 or 9 messages each.
             return QJsonObject{{"ev", "msg"},
                                {"from", QStringLiteral("WF보낸이%1").arg(i % 60)},
                                {"text", QStringLiteral("%1번째 메시지: 오늘 보스 가실래요?").arg(i)},
                                {"at", now_iso()}};
         }},
        {"chat", "chat",
         [](int i) {
             // Every seventh line, from i = 0, comes from the signed-in nick, so the burst mixes
             // own lines with another person's. Ids rise within the burst.
             return QJsonObject{{"ev", "chat"},
                                {"id", 100000 + i},
                                {"ch", "전체"},
                                {"from", i % 7 ? "WF달빛" : "LT하늘"},
                                {"text", QStringLiteral("안녕하세요 %1").arg(i)},
                                {"at", now_iso()}};
         }},
        {"guild_chat", "gchat",
         [](int i) {
             // The sender is one of the 30 members that guild_record() lists.
             return QJsonObject{{"ev", "guild_chat"},
                                {"id", 200000 + i},
                                {"from", "LT길드원3"},
                                {"srv", "LT"},
                                {"text", QStringLiteral("길드 이야기 %1").arg(i)},
                                {"at", now_iso()}};
         }},
        {"horn", "horn",
         [](int i) {
             // The name is needed twice, as its own field and as the prefix of the text before " :
             // ", and the two have to agree.
             const QString name = QStringLiteral("이름%1").arg(i % 37);
             return QJsonObject{{"ev", "horn"},
                                {"srv", "류트"},
                                {"list", QJsonArray{QJsonObject{
                                             {"id", 300000 + i},
                                             {"n", name},
                                             {"m", name + " : [채널 3] 같이 가실 분 " + QString::number(i)},
                                             {"t", now_iso()}}}}};
         }},
        {"online", "chat",
         [](int i) {
             // The total grows by one per event, from 300 to 799, so each event brings a number
             // that differs from the last.
             return QJsonObject{{"ev", "online"},
                                {"n", 300 + i},
                                {"chan", QJsonObject{{"전체", 300 + i}, {"류트", 40 + i % 9}}}};
         }},
        {"who", "home", who_list,
         [](App& a) {
             // Toggling would act on a popup left open by an earlier round, so it is done only
             // when none is up.
             if (!a.shell_state().popup) toggle_online(a);
         }},
        {"friends", "friends",
         [](int i) {
             QJsonArray f;
             // The 40 nicks stay the same while their online marks shift: friend 0 is on for
             // events 0, 3 and 6. Each list therefore changes who is online without changing who
             // is listed.
             for (int j = 0; j < 40; ++j)
                 f.append(QJsonObject{{"nick", QStringLiteral("LT친구%1").arg(j)}, {"on", (i + j) % 3 == 0}});
             return QJsonObject{{"ev", "friends"},
                                {"friends", f},
                                {"incoming", QJsonArray{}},
                                {"outgoing", QJsonArray{}},
                                {"blocked", QJsonArray{}}};
         }},
        {"notes", "inbox",
         [](int i) {
             // Ids step by 100 per event and a list holds 30, so event 2 has 200 to 229 and no two
             // lists of a burst share an id.
             QJsonArray l;
             for (int j = 0; j < 30; ++j)
                 l.append(QJsonObject{{"id", i * 100 + j},
                                      {"from", "WF별빛"},
                                      {"text", "쪽지 내용입니다"},
                                      {"at", now_iso()},
                                      {"read", j % 2 == 0}});
             return QJsonObject{{"ev", "notes"}, {"box", "in"}, {"list", l}};
         }},
        {"party", "party",
         [](int i) {
             // The opposite of the notes: ids 1 to 20 return in each event and only the word
             // changes, so the same parties arrive with new text.
             QJsonArray a;
             for (int j = 0; j < 20; ++j) {
                 const QString by = QStringLiteral("LT모집%1").arg(j);
                 a.append(QJsonObject{{"id", j + 1},
                                      {"where", "브리 레흐"},
                                      {"by", by},
                                      {"need", 4},
                                      {"mates", QJsonArray{by, "LT가"}},
                                      {"word", QStringLiteral("딜러 구해요 %1").arg(i)},
                                      {"at", 1800000000 - j * 60},
                                      {"asks", QJsonArray{}}});
             }
             return QJsonObject{{"ev", "party"}, {"list", a}};
         }},
        {"trade", "trade",
         [](int i) {
             // Each event brings 20 new ids, with times falling by 600 from one entry to the next,
             // so the list comes newest first.
             QJsonArray l;
             for (int j = 0; j < 20; ++j)
                 l.append(QJsonObject{{"id", i * 100 + j},
                                      {"item", "롱 소드"},
                                      {"memo", "귓 주세요"},
                                      {"nick", "WF별빛"},
                                      {"at", 1800000000.0 - 600.0 * j},
                                      {"price", 1000000.0 + j}});
             return QJsonObject{{"ev", "trade"}, {"list", l}, {"more", true}, {"page", 0}};
         }},
        {"guild", "guild", [](int) { return guild_record(); }},
        {"cal", "cal",
         [](int i) {
             // Days are padded to two digits, so j = 0 gives 2026-12-01 and j = 9 gives
             // 2026-12-10.
             QJsonArray mine;
             for (int j = 0; j < 10; ++j)
                 mine.append(QJsonObject{{"id", i * 100 + j},
                                         {"day", QStringLiteral("2026-12-%1").arg(1 + j, 2, 10, QChar('0'))},
                                         {"title", "보스 가기"},
                                         {"time", "21:00"}});
             return QJsonObject{{"ev", "cal"},
                                {"ym", "2026-12"},
                                {"world", QJsonArray{}},
                                {"guild", QJsonArray{}},
                                {"mine", mine}};
         }},
    };
    return k;
}

// Filled by run_shown before the benchmarks run and reset there while the QApplication still
// exists.
std::unique_ptr<App> g_app;

void BM_burst(benchmark::State& st) {
    const Kind& k = kinds()[size_t(st.range(0))];
    st.SetLabel(k.name);
    App& app = *g_app;
    app.on_event(guild_record());
    for (auto _ : st) {
        st.PauseTiming();
        // Going by way of home leaves the page shown in the previous round before it is opened
        // again.
        app.show_page("home");
        app.show_page(k.page);
        if (k.prepare) k.prepare(app);
        // Work left by opening the page is finished while the clock is paused, so it does not
        // count towards the burst.
        bench::settle();
        // The events are made and only queued here, so building their JSON stays out of the
        // measured time.
        for (int i = 0; i < BURST; ++i) app.q.put("event", {k.event(i)});
        st.ResumeTiming();
        app.poll();
        // Timed on purpose: the deletes and calls the poll leaves behind are part of what the
        // burst costs the main thread.
        bench::settle();
    }
}

void args(benchmark::internal::Benchmark* b) {
    for (size_t i = 0; i < kinds().size(); ++i) b->Arg(int(i));
}
BENCHMARK(BM_burst)->Apply(args)->Iterations(3)->Unit(benchmark::kMillisecond);

// One goal per kind, in the order of the table.
const bool goals_set = [] {
    // The first row becomes goal "bursts.msg_500" on "BM_burst/0". The 500 is plain text here, so
    // it has to follow BURST if that changes.
    for (size_t i = 0; i < kinds().size(); ++i)
        bench::goal({std::string("bursts.") + kinds()[i].name + "_500", "BM_burst/" + std::to_string(i), 1000,
                     "ms", "cpu"});
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    return bench::run_shown(argc, argv, g_app);
}
