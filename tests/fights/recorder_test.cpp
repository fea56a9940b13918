// The hub's side of the recorder: notes to fight_log requests, the live line, the pictures of a
// record, the party of the moment, and the worker's start, watchdog and stop with a scripted stub.
#include "fights/recorder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <system_error>

#include "community/people_fixture.h"
#include "fights/fight_state.h"
#include "fights/fight_worker.h"
#include "hub/worker_pipe.h"
#include "hub/workers.h"
#include "market/party_state.h"

using namespace dorzan;

namespace {

class Recorder : public test::PeopleFixture {
  protected:
    // near is a QJsonValue so that a test can pass something other than a number; the shots are
    // empty because most log checks need no pictures.
    QJsonObject clear_note(double secs, QJsonValue near = 117.5) const {
        return {{"kind", "clear"}, {"boss", "탈라 가흐"}, {"font", "나눔고딕"},
                {"secs", secs},    {"near_secs", near},   {"shots", QJsonObject{}}};
    }
    QString shots() const { return QDir(fight_folder()).filePath("확인"); }
    // Makes the folder on demand and returns the full path. The content is just three bytes and no
    // real image, so it suits only checks on a file's presence and place. The file is closed when
    // f goes out of scope, before the caller uses the path.
    QString touch(const QString& name) const {
        QDir().mkpath(shots());
        const QString p = QDir(shots()).filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png");
        return p;
    }
    // Only fills in the spawn settings; fight_start() has to follow. The stub gets its script in
    // the first message, and the short poll and watch gaps let restarts come quickly enough for a
    // test.
    void use_stub(const QJsonArray& script) {
        app->fight_state().fight_spawn.program = qEnvironmentVariable("DORZAN_TEST_BIN") + "/fight_stub";
        app->fight_state().fight_spawn.args = worker_args("script");
        app->fight_state().fight_spawn.first = {{"script", script}};
        app->fight_state().fight_poll_gap = 20;
        app->fight_state().fight_watch_gap = 40;
    }
};

}  // namespace

// Each note gets the next local number whether or not the link is up, so notes 1 and 2 go out at
// once while 3 and 4 wait and keep their numbers.
TEST_F(Recorder, NotesBecomeFightLogsAndOfflineOnesGoUpAfterTheGreeting) {
    // The user is in this party of three, and that is where the size of 3 in the request comes
    // from.
    app->party_state().parties =
        QJsonArray{QJsonObject{{"mates", QJsonArray{"LT바람", "LT하늘", "LT구름"}}, {"at", 10}}};
    fight_note(*app, clear_note(245.254));
    QJsonObject fail{{"kind", "fail"},     {"boss", "브리 레흐 3관"},
                     {"font", "케르옛체"}, {"secs", 60.0},
                     {"hp", 37.0},         {"diag", QJsonObject{{"last", 37.0}}},
                     {"near_secs", 12.0}};
    fight_note(*app, fail);
    ASSERT_EQ(sent.size(), 2);
    // Compares the whole object, so an extra field fails too. The time is rounded to hundredths,
    // 245.254 to 245.25, and a note without diag sends an explicit null.
    EXPECT_EQ(sent[0], (QJsonObject{{"do", "fight_log"},
                                    {"local", 1},
                                    {"size", 3},
                                    {"boss", "탈라 가흐"},
                                    {"result", "clear"},
                                    {"secs", 245.25},
                                    {"near_secs", 117.5},
                                    {"font", "나눔고딕"},
                                    {"diag", QJsonValue()}}));
    EXPECT_EQ(sent[1].value("local").toInt(), 2);
    // The failed fight's note carried 12.0, yet the request has null. isNull() is false for an
    // absent key, so the field must be there.
    EXPECT_TRUE(sent[1].value("near_secs").isNull());
    EXPECT_EQ(sent[1].value("diag").toObject().value("last").toDouble(), 37.0);
    // Read after both notes: the failed fight has not replaced the notice of the clear. 245.25
    // seconds are 4 minutes and 5.25 seconds.
    EXPECT_EQ(mv->notice_text(), "탈라 가흐 클리어 · 4:05.25 — 전투기록에서 순위 등록을 할 수 있습니다");

    // Offline: kept in order, sent again with the same numbers once greeted; wrong types read as missing.
    sent.clear();
    link_up = false;
    // A boss that is a number and times that are texts must not stop the note from being kept;
    // below, they come out as an empty name and a null time.
    fight_note(*app, {{"kind", "clear"}, {"boss", 5}, {"secs", "x"}, {"near_secs", "y"}});
    fight_note(*app, clear_note(130));
    EXPECT_EQ(app->fight_state().fight_unsent.size(), 2);
    link_up = true;
    sent.clear();
    // Runs the greeting's handlers directly. Others may send requests of their own here, which is
    // why the loop picks out the fight logs by name.
    app->hooks.greeted.run(*app);
    QList<int> locals;
    for (const QJsonObject& r : sent)
        if (r.value("do") == "fight_log") locals << r.value("local").toInt();
    EXPECT_EQ(locals, (QList<int>{3, 4}));
    EXPECT_TRUE(app->fight_state().fight_unsent.isEmpty());
    EXPECT_EQ(sent[0].value("boss").toString(), "");
    EXPECT_TRUE(sent[0].value("secs").isNull());
    // Sending empties only the waiting list; all four fights stay in the local one.
    EXPECT_EQ(app->fight_state().fight_local.size(), 4);
}

// First the text alone, then the label that shows it. Seconds are cut, so 59.996 reads 0:59 and
// never runs ahead to 1:00, while health is rounded, 7.5 to 8. A vanished bar takes the place of
// the health figure even if one is given, a null figure leaves that part out, and no boss gives an
// empty line.
TEST_F(Recorder, TheLiveLine) {
    struct Case {
        QJsonObject now;
        const char* text;
    };
    const Case cases[] = {
        {{{"kind", "now"}, {"game", true}, {"boss", QJsonValue()}}, ""},
        {{{"boss", "탈라 가흐"}, {"secs", 245.25}, {"hp", 42.37}},
         "지금 : 탈라 가흐 기록 중 · 4:05 · 체력 42%"},
        {{{"boss", "탈라 가흐"}, {"secs", 59.996}, {"hp", 7.5}}, "지금 : 탈라 가흐 기록 중 · 0:59 · 체력 8%"},
        {{{"boss", "탈라 가흐"}, {"secs", 3.0}, {"hp", 42.0}, {"gone", true}},
         "지금 : 탈라 가흐 기록 중 · 0:03 · 막대 안 보임"},
        {{{"boss", "탈라 가흐"}, {"secs", 1.0}, {"hp", QJsonValue()}}, "지금 : 탈라 가흐 기록 중 · 0:01"},
    };
    for (const Case& c : cases) EXPECT_EQ(fight_now_text(c.now), QString::fromUtf8(c.text));

    // Shown in place on the fight page only; another page keeps the note for later.
    app->show_page("fight");
    flush();
    ASSERT_TRUE(app->fight_state().fight_now_lbl);
    // Kept to show that the note changes the text of the same label, not a newly built one.
    QWidget* page_lbl = app->fight_state().fight_now_lbl;
    fight_note(*app, {{"kind", "now"}, {"game", true}, {"boss", "탈라 가흐"}, {"secs", 5.0}, {"hp", 90.0}});
    EXPECT_EQ(static_cast<QLabel*>(page_lbl)->text(), "지금 : 탈라 가흐 기록 중 · 0:05 · 체력 90%");
    EXPECT_EQ(app->fight_state().fight_now_lbl.data(), page_lbl);  // changed, not rebuilt
    app->show_page("home");
    flush();
    // The fight page is not open now, so the note can only be stored; the page built next has to
    // take its first text from there.
    fight_note(*app, {{"kind", "now"}, {"boss", "탈라 가흐"}, {"secs", 9.0}, {"hp", 80.0}});
    app->show_page("fight");
    flush();
    EXPECT_EQ(static_cast<QLabel*>(app->fight_state().fight_now_lbl.data())->text(),
              "지금 : 탈라 가흐 기록 중 · 0:09 · 체력 80%");
}

// A record's pictures are found in two steps: the server's id leads to the local number, and that
// to the paths in the note. Start and end must both be usable or there is no result at all; the
// near picture may be missing.
TEST_F(Recorder, PicturesOfARecord) {
    const QString start = touch("a_시작.png"), near = touch("a_5퍼센트.png"), end = touch("a_끝.png");
    // The file really exists, so turning it down rests on where it lies and not on its absence.
    QFile outside(QDir(data.path()).filePath("elsewhere.png"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    struct Case {
        const char* name;
        QJsonObject shots;
        bool mapped;
        std::optional<QStringList> keys;
    };
    // The expected keys are in alphabetical order, as a sorted map gives them back, not in the
    // order of the fight.
    const Case cases[] = {
        {"all three",
         {{"start", start}, {"near", near}, {"end", end}},
         true,
         QStringList{"end", "near", "start"}},
        {"near is optional",
         {{"start", start}, {"near", ""}, {"end", end}},
         true,
         QStringList{"end", "start"}},
        {"no end picture", {{"start", start}, {"near", near}, {"end", ""}}, true, std::nullopt},
        {"start deleted", {{"start", shots() + "/gone.png"}, {"end", end}}, true, std::nullopt},
        {"a path outside the folder", {{"start", outside.fileName()}, {"end", end}}, true, std::nullopt},
        {"a record of another run", {{"start", start}, {"end", end}}, false, std::nullopt},
    };
    int id = 100;
    for (const Case& c : cases) {
        fight_note(*app, {{"kind", "clear"}, {"boss", "탈라 가흐"}, {"secs", 130.0}, {"shots", c.shots}});
        // Ties the number just given to this note to an id from 101 upwards. The unmapped case
        // asks for 999, which no event here has handed out.
        if (c.mapped)
            app->on_event({{"ev", "fight_logged"}, {"local", app->fight_state().fight_seq}, {"id", ++id}});
        const auto got = fight_shots_of(*app, QJsonValue(double(c.mapped ? id : 999)));
        ASSERT_EQ(got.has_value(), c.keys.has_value()) << c.name;
        if (got) EXPECT_EQ(got->keys(), *c.keys) << c.name;
    }
    // A local number this run never gave out only asks for the day again.
    sent.clear();
    app->on_event({{"ev", "fight_logged"}, {"local", 77}, {"id", 5}});
    // An unknown local number must not enter the id table, or a record could be shown with
    // pictures that are not its own. The day is still asked for again.
    EXPECT_FALSE(app->fight_state().fight_ids.contains("5"));
    EXPECT_EQ(take(), R"({"day":null,"do":"fight_mine"})");
}

// Cleaning must touch only the folder of this program's data. A picture in the other folder and
// one in its own are both present when it runs, and only the second may go.
TEST_F(Recorder, PicturesLiveInThisProgramsDataFolder) {
    // Another program's data folder (the per-user one) keeps its pictures when this one cleans.
    QTemporaryDir other;
    // Kept so that the variable can be put back; the temporary folder is deleted with this test,
    // and later ones must not be pointed at it.
    const QByteArray was = qgetenv("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", other.path().toLocal8Bit());
    const QString theirs = QDir(data_home()).filePath("전투기록/확인");
    QDir().mkpath(theirs);
    QFile f(QDir(theirs).filePath("their.png"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(fight_folder().startsWith(data.path())) << fight_folder().toStdString();
    touch("mine.png");
    fight_clean(*app);
    EXPECT_TRUE(QDir(shots()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QFile::exists(f.fileName()));
    // qgetenv() gives an empty array for an unset variable too, so empty is restored as unset.
    if (was.isEmpty())
        qunsetenv("LOCALAPPDATA");
    else
        qputenv("LOCALAPPDATA", was);

    // A picture folder that cannot be listed says why.
    const QString folder = shots();
    // A plain file now takes the folder's name, so listing it fails with "not a directory" rather
    // than with "not found".
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    fight_clean(*app);
    // The expected reason is taken from the same system error, which keeps the check independent
    // of the machine's wording and language.
    const QString why =
        QString::fromLocal8Bit(std::make_error_code(std::errc::not_a_directory).message().c_str());
    EXPECT_TRUE(diag_text().contains("확인 그림을 지우지 못했습니다 : " + why)) << diag_text().toStdString();
    // Removes the blocking file so that the picture folder can be made again under that name.
    QFile::remove(folder);
}

// Picks the party with the latest time among those that contain the user.
TEST_F(Recorder, TheParty) {
    struct Case {
        const char* name;
        QJsonArray parties;
        QStringList want;
    };
    // An undefined time leaves the key out altogether, which is not the same as sending null.
    auto post = [](QJsonArray mates, QJsonValue at) {
        QJsonObject p{{"mates", mates}};
        if (!at.isUndefined()) p["at"] = at;
        return QJsonValue(p);
    };
    // The time of 0.5 against a missing one shows that fractions count: cut to whole numbers both
    // would be 0, and the tie would go to the first party. In the last case the user is fifth, so
    // membership is tested on the full list before it is cut to four.
    const Case cases[] = {
        {"in none", {post({"WF가", "WF나"}, 5)}, {}},
        {"the newest wins", {post({"LT하늘", "LT가"}, 5), post({"LT나", "LT하늘"}, 9)}, {"LT나", "LT하늘"}},
        {"a missing time is 0",
         {post({"LT하늘", "LT가"}, QJsonValue::Undefined), post({"LT하늘", "LT나"}, 0.5)},
         {"LT하늘", "LT나"}},
        {"ties keep the first",
         {post({"LT하늘", "LT가"}, 3), post({"LT하늘", "LT나"}, 3)},
         {"LT하늘", "LT가"}},
        {"cut to four, self outside them",
         {post({"LT1", "LT2", "LT3", "LT4", "LT하늘", "LT6", "LT7", "LT8"}, 1)},
         {"LT1", "LT2", "LT3", "LT4"}},
    };
    for (const Case& c : cases) {
        app->party_state().parties = c.parties;
        EXPECT_EQ(party_mates_now(*app), c.want) << c.name;
    }
}

// The count goes up with each death, not each start: one start and five restarts give six deaths,
// and the sixth starts nothing.
TEST_F(Recorder, SixDeathsGiveFiveRestarts) {
    FakePlatformScope fake;
    fake->windows = true;
    // One tiny frame is enough for the screen grab that fight_start() depends on; without a frame
    // the worker is not started.
    fake->frames.push_back(Capture{1, 1, QByteArray(4, '\0')});
    // On each run the stub sends one note and then leaves with code 3, which lets the test check
    // the poll as well as the watchdog.
    use_stub(
        {QJsonObject{{"note", QJsonObject{{"kind", "now"}, {"game", false}}}}, QJsonObject{{"exit", 3}}});
    touch("old.png");
    fight_start(*app);
    ASSERT_TRUE(app->fight_state().fight_proc);
    EXPECT_TRUE(QDir(shots()).entryList(QDir::Files).isEmpty());  // emptied before the start
    // Every death counts; the sixth finds the five restarts used up.
    ASSERT_TRUE(test::wait_until(
        [&] { return app->fight_state().fight_restarts == 6 && !app->fight_state().fight_proc; }, 150000))
        << app->fight_state().fight_restarts << "\n"
        << diag_text().toStdString();
    // Several watch gaps of 40 pass here, enough for a seventh start to show itself if one were
    // coming.
    test::spin(300);
    EXPECT_EQ(app->fight_state().fight_restarts, 6);
    EXPECT_EQ(diag_text().count("전투기록 인식 시작 (프로세스 "), 6);
    EXPECT_EQ(diag_text().count("전투기록 인식이 꺼져 있습니다 (끝 코드 3)"), 6);
    EXPECT_EQ(app->fight_state().fight_now.value("game"),
              QJsonValue(false));  // the poll ran on the one queue

    // A start that fails ends the chain with its line; without the platform's services nothing runs.
    app->fight_state().fight_restarts = 0;
    app->fight_state().fight_spawn.program = "/nonexistent/fight";
    fight_start(*app);
    EXPECT_FALSE(app->fight_state().fight_proc);
    EXPECT_TRUE(diag_text().contains("전투기록 인식을 띄우지 못했습니다 : "));
    fake->windows = false;
    use_stub({});
    fight_start(*app);
    EXPECT_FALSE(app->fight_state().fight_proc);
}

// The stub hangs and never ends by itself, so only fight_stop() can bring it down.
TEST_F(Recorder, StopEndsAHangingWorkerAndQuitEmptiesThePictures) {
    FakePlatformScope fake;
    fake->windows = true;
    fake->frames.push_back(Capture{1, 1, QByteArray(4, '\0')});
    use_stub({QJsonObject{{"hang", true}}});
    fight_start(*app);
    ASSERT_TRUE(app->fight_state().fight_proc);
    // Read before the stop, because fight_proc is empty afterwards.
    const auto pid = app->fight_state().fight_proc->pid();
    touch("a.png");
    fight_stop(*app);
    EXPECT_FALSE(app->fight_state().fight_proc);
    // Signal 0 delivers nothing and only asks whether the process exists. One that has ended but
    // was not waited for would still answer, so a failure here also shows that the stop collected
    // it.
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0);  // gone and reaped
    fight_clean(*app);
    EXPECT_TRUE(QDir(shots()).entryList(QDir::Files).isEmpty());
    // A screen that cannot be grabbed keeps the recorder off, with its line.
    fake->frames.clear();
    // The spawn settings are still those of the stub, so the missing frame is the only thing that
    // keeps this start from going ahead.
    fight_start(*app);
    EXPECT_FALSE(app->fight_state().fight_proc);
    EXPECT_TRUE(
        diag_text().contains("전투기록 인식을 켜지 못했습니다 (OpenCV, 화면 캡처) : 화면을 찍을 수 없음"));
}
