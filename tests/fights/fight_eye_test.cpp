// The recorder on scripted scenes at fake-clock speed: arming, clears, fails, drops, pictures,
// notes, and the lines of its files.
#include "fights/fight_eye.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <tuple>

#include "bar_scene.h"
#include "fights/fight_worker.h"
#include "ui/medal_colors.h"

using namespace dorzan;

namespace {

// Keeps in memory what the eye sends to its sink, so a test can compare texts and counts without
// touching the disk.
struct Recorder : FightSink {
    QStringList lines;
    std::vector<QByteArray> events;
    QStringList pictures;
    std::vector<QJsonObject> notes;
    bool fail_pictures = false;
    // The prefix is a 19-character date and time plus two spaces, 21 in all.
    void log(const QString& l) override { lines << l.mid(21); }  // without the time
    void event(const QByteArray& e) override { events.push_back(e); }
    bool picture(const QString& name, const cv::Mat&, QString* why) override {
        // The failure path writes the reason through why unchecked and leaves the name out of
        // pictures, so that list holds successful saves only.
        if (fail_pictures) {
            *why = "disk full";
            return false;
        }
        pictures << name;
        return true;
    }
    void note(const QJsonObject& n) override { notes.push_back(n); }
    std::vector<QJsonObject> notes_of(const QString& kind) const {
        std::vector<QJsonObject> out;
        for (const auto& n : notes)
            if (n.value("kind").toString() == kind) out.push_back(n);
        return out;
    }
    // Counts lines that contain the part, not occurrences: a line holding it twice adds one.
    int count(const QString& part) const {
        int n = 0;
        for (const QString& l : lines) n += l.contains(part);
        return n;
    }
};

// What the screen shows from a moment on (seconds since the script began).
struct Step {
    double at;
    // May run many times, since play applies a due step again before each pass. It must therefore
    // set states outright and not toggle or add.
    std::function<void(fightkit::Scene&, bool& game, bool& fail)> set;
};

// Starts from a fresh scene, so an earlier dark or missing bar ends here, and brings the game
// back. The null name is a placeholder that World's grab fills with the boss. The fail flag is
// left alone.
auto hp(double v) {
    return [v](fightkit::Scene& s, bool& g, bool&) {
        s = fightkit::Scene{};
        s.name = nullptr;
        s.hp = v;
        g = true;
    };
}

// The fake machine behind the eye. The seams read these fields at the time of each call, so a test
// changes the world by assigning to them. They hold a pointer to this object, which must not move
// while an eye uses it.
struct World {
    double base = 1000.0;
    double mono = 1000.0, wall = 1765000000.0;
    fightkit::Scene scene;
    bool game = true, fail = false;
    const NameTemplate* boss = nullptr;
    const NameTemplate* other = nullptr;
    bool wrong_name = false;
    bool hidden_name = false;  // the pointer over the name
    GameRect rect{0, 0, 1280, 720};
    std::optional<cv::Mat> drawn;
    std::optional<std::tuple<double, bool, bool, const NameTemplate*>> drawn_key;

    FightSeams seams() {
        FightSeams s;
        s.wall = [this] { return wall; };
        s.mono = [this] { return mono; };
        // CPU time grows by a hundredth of the elapsed clock, which is the 1.0% that TimingReport
        // expects.
        s.cpu = [this] { return (mono - base) * 0.01; };
        s.locate = [this]() -> std::optional<GameRect> {
            if (!game) return std::nullopt;
            return rect;
        };
        s.grab = [this](const GameRect& r) -> std::optional<cv::Mat> {
            if (fail) return std::nullopt;
            fightkit::Scene sc = scene;
            // A name is filled in only where a bar is drawn. Being part of the key below, it also
            // makes a switch of wrong_name redraw the picture.
            if (!sc.name && !sc.no_bar && !sc.dark) sc.name = wrong_name ? other : boss;
            // Drawing is skipped while this key is unchanged. A step that varies any other field
            // of the scene needs that field added here, or the old picture is served.
            const auto key = std::make_tuple(sc.hp, sc.dark, sc.no_bar, sc.name);
            if (!drawn || key != *drawn_key) {
                drawn = fightkit::draw(sc);
                drawn_key = key;
            }
            cv::Mat f = *drawn;
            // This matrix shares its pixels with the cached picture, so the patch goes onto a
            // clone. Painted straight on, it would stay after hidden_name is switched off, as the
            // flag is not in the key.
            if (hidden_name && !sc.no_bar && !sc.dark) {
                // The pointer over the name: the letters are there, their shape is not.
                f = f.clone();
                // The patch begins half a bar height in from the bar's left edge. It is one bar
                // height wide and half a bar height tall, centred vertically, so the rest of the
                // bar stays readable.
                const int x = (sc.width - sc.bar_w) / 2 + sc.bar_h / 2;
                fightkit::fill(f, x, sc.bar_top + sc.bar_h / 4, sc.bar_h, sc.bar_h / 2, {250, 250, 250});
            }
            // The request is in screen coordinates; subtracting the window's corner turns it into
            // picture coordinates. With the window at 0, 0 the numbers stay the same.
            const cv::Rect want(r.left - rect.left, r.top - rect.top, r.width, r.height);
            const cv::Rect in = want & cv::Rect(0, 0, f.cols, f.rows);
            // A request that overhangs the picture fails as a whole, so the eye never gets a
            // smaller cut-out than it asked for.
            if (in != want) return std::nullopt;
            return f(in).clone();
        };
        return s;
    }
};

// One eye with its own world, sink and clock. The world holds pointers into names, so that vector
// must not grow or be reassigned after construction.
struct Bench {
    World w;
    Recorder rec;
    std::vector<NameTemplate> names = load_names();
    std::unique_ptr<FightEye> eye;
    Bench() {
        // Depends on the order of load_names: the tests expect the first template to be 브리 레흐 3관
        // in 케르옛체 and the one at 12 to belong to another boss.
        w.boss = &names[0];
        w.other = &names[12];
        eye = std::make_unique<FightEye>("/tmp/fights", w.seams(), rec, names);
    }
    double t() const { return w.mono - w.base; }
    // Passes until `until`, each landing on every step's moment.
    void play(const std::vector<Step>& steps, double until) {
        // Time moves only by what pass returns, so a pass that kept returning 0 would never end
        // this loop. A second call goes on from where the clock stopped. The 1e-9 absorbs rounding
        // from adding base and taking it off again.
        while (t() < until - 1e-9) {
            // Every step already due is applied in list order and the last one wins, so lists must
            // be sorted by time.
            for (const Step& s : steps)
                if (s.at <= t() + 1e-9) s.set(w.scene, w.game, w.fail);
            double next = t() + eye->pass();
            // Shortens the wait to the nearest coming step. If a pass at 129.9 asks for 0.5 s, a
            // step at 130 makes the next pass land on 130.0 and not 130.4. That is why the tests
            // can expect exact seconds.
            for (const Step& s : steps)
                if (s.at > t() + 1e-9 && s.at < next - 1e-9) next = s.at;
            // Both clocks are set from the same elapsed time, so they cannot drift apart however
            // many passes run.
            w.mono = w.base + next;
            w.wall = 1765000000.0 + next;
        }
    }
};

Step at(double t, double v) {
    return {t, hp(v)};
}
// The window is there and lit but has no bar, unlike no_game, where locate finds nothing.
Step gone(double t) {
    return {t, [](fightkit::Scene& s, bool& g, bool&) {
                s = fightkit::Scene{};
                s.no_bar = true;
                g = true;
            }};
}
Step dark(double t) {
    return {t, [](fightkit::Scene& s, bool& g, bool&) {
                s = fightkit::Scene{};
                s.dark = true;
                g = true;
            }};
}
// Leaves the scene as it was. A later at, gone or dark step ends the absence, since those set the
// game flag again.
Step no_game(double t) {
    return {t, [](fightkit::Scene&, bool& g, bool&) { g = false; }};
}
// Needs its own step to switch off, because the scene steps do not touch the fail flag.
Step failing(double t, bool on) {
    return {t, [on](fightkit::Scene&, bool&, bool& f) { f = on; }};
}
// The name hidden from a moment on (the bar stays as it is).
Step nameless(Bench* b, double t, bool on) {
    // A step's arguments do not reach hidden_name, so the bench is captured by pointer and must
    // outlive the step list.
    return {t, [b, on](fightkit::Scene&, bool&, bool&) { b->w.hidden_name = on; }};
}

}  // namespace

// The start line is there before any pass has run, so it comes from the eye's construction.
TEST(FightEye, StartLineAndArming) {
    Bench r;
    EXPECT_EQ(r.rec.lines.value(0),
              QString::fromUtf8(
                  "인식 시작 · 견본 40장 · 보스 브리 레흐 3관, 브리 레흐 4관, 탈라 가흐, 크롬 바스 심연"));
    // First sighting at 99.4 %: one line, no fight, and nothing more while it stays.
    r.play({at(0, 99.4)}, 5);
    EXPECT_EQ(r.rec.count(QString::fromUtf8(
                  "브리 레흐 3관 (케르옛체) 체력 99.4 % — 100 % 가 아니라 기록하지 않습니다")),
              1);
    EXPECT_EQ(r.eye->state(), "idle");

    // full – none – full – full: the count starts over, t0 at the first of the last two.
    Bench s;
    // The missing bar at 1 s breaks the run of full readings. Had the one at 0 s still counted, t0
    // would be 0 and not 2.
    s.play({at(0, 100), gone(1), at(2, 100)}, 3.5);
    ASSERT_EQ(s.eye->state(), "fight");
    EXPECT_DOUBLE_EQ(s.eye->fight()->t0m - s.w.base, 2.0);
    ASSERT_EQ(s.rec.notes_of("start").size(), 1u);
    EXPECT_EQ(s.rec.notes_of("start")[0].value("boss").toString(), QString::fromUtf8("브리 레흐 3관"));
    EXPECT_EQ(s.rec.events.size(), 1u);
    EXPECT_TRUE(
        s.rec.events[0].startsWith("{\"boss\": \"브리 레흐 3관\", \"font\": \"케르옛체\", \"shot\": \""));
    EXPECT_TRUE(s.rec.events[0].contains("\"kind\": \"start\", \"at\": \""));
    EXPECT_EQ(s.rec.pictures.value(0), s.eye->fight()->stamp + QString::fromUtf8("_시작_브리 레흐 3관.png"));
}

// Each case plays on a bench of its own, so no fight, line or note carries over. The end time has
// to leave room for what the case waits for, such as the 10 s hold after a zero reading.
TEST(FightEye, ScriptedFights) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        double until;
        std::function<void(Bench&)> check;
    };
    const QString boss = QString::fromUtf8("브리 레흐 3관");
    auto clears = [](Bench& r) { return r.rec.notes_of("clear"); };
    const std::vector<Case> cases = {
        {"a clear of 119.99 s is dropped",
         {at(0, 100), at(5, 50), at(119.99, 0)},
         140,
         [&](Bench& r) {
             // Length runs from the first full reading to the first zero reading, here 0.01 s
             // short of the 120 s needed. Playing on to 140 lets the hold run out, so the drop is
             // a final decision.
             EXPECT_TRUE(clears(r).empty());
             EXPECT_EQ(r.rec.count(QString::fromUtf8("버림 : 브리 레흐 3관 119.99초")), 1);
             EXPECT_EQ(r.rec.events.size(), 1u);  // the start only
         }},
        {"a clear of 120.0 s is recorded after the 10 s hold",
         {at(0, 100), at(5, 50), at(100, 4), at(120, 0)},
         140,
         [&](Bench& r) {
             ASSERT_EQ(clears(r).size(), 1u);
             const QJsonObject c = clears(r)[0];
             // The hold ends near 130 s, yet the clear is dated to the first zero reading at 120.
             // The 4 % reading at 100 sets the near mark, and 120 − 100 gives the 20.00 s in the
             // log line.
             EXPECT_EQ(c.value("secs").toDouble(), 120.0);
             EXPECT_EQ(c.value("near_secs").toDouble(), 100.0);
             EXPECT_EQ(r.rec.count(QString::fromUtf8("빈 막대가 10초 넘게 이어져 클리어로 확정합니다")), 1);
             EXPECT_EQ(r.rec.count(QString::fromUtf8("★ 클리어 : 브리 레흐 3관 (케르옛체) · 2분 00.00초 · 5 "
                                                     "% → 0 % 20.00초 (5 % 아래 100.00초)")),
                       1);
             const QJsonObject shots = c.value("shots").toObject();
             EXPECT_TRUE(
                 shots.value("start").toString().endsWith(QString::fromUtf8("_시작_브리 레흐 3관.png")));
             EXPECT_TRUE(
                 shots.value("near").toString().endsWith(QString::fromUtf8("_5퍼센트_브리 레흐 3관.png")));
             EXPECT_TRUE(shots.value("end").toString().endsWith(QString::fromUtf8("_끝_브리 레흐 3관.png")));
             EXPECT_EQ(r.eye->state(), "idle");
             ASSERT_EQ(r.rec.events.size(), 2u);
             EXPECT_TRUE(r.rec.events[1].contains("\"secs\": 120.0, \"start_shot\": "));
             EXPECT_TRUE(r.rec.events[1].contains("\"near_secs\": 100.0, \"near_hp\": 4.0, \"near_shot\": "));
         }},
        {"0.8 keeps a candidate, 1.5 cancels it",
         {at(0, 100), at(5, 50), at(130, 0), at(130.2, 0.8), at(131, 0), at(131.2, 1.5), at(132, 40)},
         150,
         [&](Bench& r) {
             // The limit for giving up a candidate lies between these two readings. After the
             // cancel the zero count is back at 0 and the fight goes on at 40 %.
             EXPECT_TRUE(clears(r).empty());
             EXPECT_EQ(r.rec.count(QString::fromUtf8("클리어 후보 취소 : 체력이 다시 1.5 %")), 1);
             ASSERT_TRUE(r.eye->fight());
             EXPECT_EQ(r.eye->fight()->cancel, 1);
             EXPECT_EQ(r.eye->fight()->zero, 0);
         }},
        {"0 – 0.5 – gone past 120 s: a clear at the 0 % reading",
         {at(0, 100), at(5, 50), at(125, 0), at(125.05, 0.5), gone(125.1)},
         130,
         [&](Bench& r) {
             // The steps lie 0.05 s apart to leave a single zero reading. The bar vanishing right
             // after a reading as low as 0.5 % stands in for the hold, so the clear is there by
             // 130 s, before ten seconds have passed.
             ASSERT_EQ(clears(r).size(), 1u) << r.rec.lines.join('\n').toStdString();
             EXPECT_DOUBLE_EQ(clears(r)[0].value("secs").toDouble(), 125.0);
             EXPECT_EQ(r.rec.count(QString::fromUtf8("0 % 를 한 번 본 뒤 막대가 사라져 클리어로 봅니다")), 1);
         }},
        {"0 – 3 – gone: no clear, the fight goes on",
         {at(0, 100), at(5, 50), at(125, 0), at(125.05, 3), gone(125.2)},
         130,
         [&](Bench& r) {
             // As above, but the last reading before the bar vanishes is 3 %, too high to take the
             // vanishing as a clear.
             EXPECT_TRUE(clears(r).empty());
             ASSERT_TRUE(r.eye->fight());
             EXPECT_TRUE(r.eye->fight()->gone);
             EXPECT_EQ(r.rec.count(QString::fromUtf8("막대 사라짐 (마지막 3.0 %)")), 1);
         }},
        {"darkness of 0.9 s changes nothing",
         {at(0, 100), at(5, 50), dark(10), at(10.9, 50)},
         15,
         [&](Bench& r) {
             EXPECT_EQ(r.eye->state(), "fight");
             EXPECT_TRUE(r.rec.notes_of("fail").empty());
         }},
        {"darkness of 1 s before any damage empties without a record",
         {at(0, 100), dark(10)},
         15,
         [&](Bench& r) {
             // Health never left 100 %, so the darkness is not a lost fight: the start stays the
             // only event.
             EXPECT_EQ(r.eye->state(), "idle");
             EXPECT_EQ(r.rec.count(QString::fromUtf8("체력이 줄기 전이라 '시작 전' 으로 비웁니다")), 1);
             EXPECT_EQ(r.rec.events.size(), 1u);
         }},
        {"darkness of 1 s after damage is a fail",
         {at(0, 100), at(5, 42.5), at(8, 3), gone(9), dark(10)},
         12,
         [&](Bench& r) {
             ASSERT_EQ(r.rec.notes_of("fail").size(), 1u);
             const QJsonObject f = r.rec.notes_of("fail")[0];
             // The fail is dated to the beginning of the darkness, not to the moment it has lasted
             // 1 s. The other spans count back from there: near is 10 − 8 = 2, gone is 10 − 9 = 1.
             EXPECT_DOUBLE_EQ(f.value("secs").toDouble(), 10.0);
             EXPECT_DOUBLE_EQ(f.value("hp").toDouble(), 3.0);
             const QJsonObject d = f.value("diag").toObject();
             EXPECT_DOUBLE_EQ(d.value("last").toDouble(), 3.0);
             EXPECT_DOUBLE_EQ(d.value("min").toDouble(), 3.0);
             EXPECT_DOUBLE_EQ(d.value("near").toDouble(), 2.0);
             EXPECT_EQ(d.value("zero_max").toInt(), 0);
             EXPECT_EQ(d.value("cancel").toInt(), 0);
             EXPECT_DOUBLE_EQ(d.value("gone").toDouble(), 1.0);
             EXPECT_DOUBLE_EQ(d.value("light").toDouble(), 5.0);
             const QJsonArray tail = d.value("tail").toArray();
             ASSERT_FALSE(tail.isEmpty());
             EXPECT_GE(tail.first().toArray().at(0).toDouble(), 2.0);
             // The last tail entry has -1 in place of a health value, as the bar is no longer seen
             // by then.
             EXPECT_EQ(tail.last().toArray().at(1).toDouble(), -1.0);
             EXPECT_EQ(r.rec.count(QString::fromUtf8(
                           "✖ 실패 : 브리 레흐 3관 · 암전 (밝기 5) · 10.0초 · 마지막 체력 3.0 %")),
                       1);
             const QString why = r.rec.lines.filter(QString::fromUtf8("   판정 근거 : ")).value(0);
             EXPECT_TRUE(
                 why.contains("{\"last\": 3.0, \"min\": 3.0, \"near\": 2.0, \"zero_max\": 0, \"cancel\": 0, "
                              "\"gone\": 1.0, \"light\": 5.0, \"tail\": ["));
             ASSERT_EQ(r.rec.events.size(), 2u);
             EXPECT_TRUE(
                 r.rec.events[1].startsWith("{\"boss\": \"브리 레흐 3관\", \"font\": \"케르옛체\", \"secs\": "
                                            "10.0, \"hp\": 3.0, \"kind\": \"fail\""));
         }},
        {"a bar unseen over 900 s drops the fight",
         {at(0, 100), at(5, 50), gone(10)},
         912,
         [&](Bench& r) {
             // The bar goes at 10 s, so the 900 s run out at 910 and playing to 912 just passes
             // them.
             EXPECT_EQ(r.eye->state(), "idle");
             EXPECT_EQ(r.rec.count(QString::fromUtf8("막대가 900초 동안 안 보여 이번 판을 버립니다")), 1);
         }},
        {"the window missing mid-fight: notes with game false, the fight goes on",
         {at(0, 100), at(5, 50), no_game(10), at(20, 50)},
         22,
         [&](Bench& r) {
             EXPECT_EQ(r.eye->state(), "fight");
             int away = 0;
             for (const auto& n : r.rec.notes_of("now"))
                 if (!n.value("game").toBool() &&
                     n.value("boss").toString() == QString::fromUtf8("브리 레흐 3관"))
                     ++away;
             // The window is away from 10 s to 20 s and a note comes about once a second, so ten
             // are expected, give or take one at the edges. They still carry the boss's name.
             EXPECT_GE(away, 9);
             EXPECT_LE(away, 11);
             EXPECT_NEAR(r.rec.notes_of("now").back().value("secs").toDouble(), 21.0, 1.01);
         }},
        {"grabs that fail: one line a run, no change of state",
         {at(0, 100), at(5, 50), failing(10, true), failing(15, false), failing(16, true),
          failing(17, false)},
         20,
         [&](Bench& r) {
             EXPECT_EQ(r.eye->state(), "fight");
             // Two separate runs of failed grabs give two lines, though the first run lasts 5 s
             // and the second only 1 s.
             EXPECT_EQ(r.rec.count(QString::fromUtf8("화면을 찍지 못했습니다 : ")), 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench r;
        r.play(c.steps, c.until);
        c.check(r);
    }
    (void)boss;
}

TEST(FightEye, WrongNameBandPicturesAndFailedSaves) {
    Bench r;
    // The 90 % reading shares the top band with 100 %, so it adds no picture. Going back to 50
    // after the empty bar enters the green band a second time, which is why green is listed twice.
    r.play({at(0, 100), at(3, 90), at(4, 70), at(5, 50), at(6, 30), at(7, 10), at(8, 0), at(8.05, 50)}, 8.3);
    const QString stamp = r.eye->fight()->stamp;
    QStringList bands;
    for (const QString& p : r.rec.pictures)
        if (!p.contains(QString::fromUtf8("_시작_")) && !p.contains(QString::fromUtf8("퍼센트")))
            bands << p.mid(stamp.size());
    EXPECT_EQ(bands, QStringList({QString::fromUtf8("_파랑_70.0.png"), QString::fromUtf8("_초록_50.0.png"),
                                  QString::fromUtf8("_노랑_30.0.png"), QString::fromUtf8("_빨강_10.0.png"),
                                  QString::fromUtf8("_빈칸_0.0.png"), QString::fromUtf8("_초록_50.0.png")}));
    EXPECT_EQ(r.rec.count(QString::fromUtf8("체력 구간 보라 → 파랑 · 70.0 %")), 1);

    // Another boss's name in the bar is no reading.
    r.w.wrong_name = true;
    // With no steps the scene stays at 50 % and the clock runs on from 8.3 s; only the name in the
    // bar has changed.
    r.play({}, 9.0);
    ASSERT_TRUE(r.eye->fight());
    EXPECT_TRUE(r.eye->fight()->gone);

    // A failed save: a log line and an empty name.
    Bench s;
    // Set before playing, because the picture that has to fail is the one taken at the start of
    // the fight.
    s.rec.fail_pictures = true;
    s.play({at(0, 100)}, 2.5);
    ASSERT_EQ(s.eye->state(), "fight");
    EXPECT_EQ(s.rec.count(QString::fromUtf8("그림 저장 실패 : disk full")), 1);
    EXPECT_TRUE(s.rec.events[0].contains("\"shot\": \"\""));
}

TEST(FightEye, TimingReport) {
    Bench r;
    // 61 s passes one full minute but not two, hence exactly one report. In that minute the window
    // was looked up twice, not once per pass.
    r.play({at(0, 100), at(5, 50)}, 61);
    const QStringList perf = r.rec.lines.filter(QString::fromUtf8("성능 (1분) : "));
    ASSERT_EQ(perf.size(), 1);
    EXPECT_TRUE(perf[0].contains(QString::fromUtf8("찾기 2번 평균 ")));
    EXPECT_TRUE(perf[0].contains(QString::fromUtf8("· CPU 1.0% (한 코어 기준) · 상태 fight")));
}

// Runs the eye on the real file sink in a temporary folder. No pass is made, so the world's boss
// can stay null.
TEST(FightFiles, LinesEventsAndPictures) {
    QTemporaryDir dir;
    FightFiles files(dir.path(), nullptr);
    QDir().mkpath(dir.filePath(QString::fromUtf8("확인")));
    World w;
    FightEye eye(dir.path(), w.seams(), files, load_names());
    eye.event("start", {{"boss", json_str(QString::fromUtf8("탈라 가흐"))}});
    QFile log(dir.filePath(QString::fromUtf8("전투기록_진단.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString first = QString::fromUtf8(log.readLine()).trimmed();
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  인식 시작 · 견본 40장")
                    .match(first)
                    .hasMatch())
        << first.toStdString();
    QFile ev(dir.filePath(QString::fromUtf8("전투기록.jsonl")));
    ASSERT_TRUE(ev.open(QIODevice::ReadOnly));
    const QByteArray line = ev.readLine();
    EXPECT_TRUE(line.startsWith("{\"boss\": \"탈라 가흐\", \"kind\": \"start\", \"at\": \""))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith("\"}\n"));
    cv::Mat px(4, 6, CV_8UC3, cv::Scalar(10, 20, 30));
    EXPECT_EQ(eye.save_png("a.png", px), "a.png");
    QImage back(dir.filePath(QString::fromUtf8("확인/a.png")));
    ASSERT_FALSE(back.isNull());
    // The channels come back in the order they went in: pictures are handed over as RGB, not in
    // OpenCV's usual BGR.
    EXPECT_EQ(back.pixel(0, 0), qRgb(10, 20, 30));
    // A picture of the same name comes whole or not at all: one being read is never rewritten in place.
    QFile held(dir.filePath(QString::fromUtf8("확인/a.png")));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    // Peeking leaves the read position at the start, so readAll below covers the same bytes. The
    // limit of 1 MiB is far more than a 6 × 4 picture needs.
    const QByteArray first_png = held.peek(1 << 20);
    EXPECT_EQ(eye.save_png("a.png", cv::Mat(40, 60, CV_8UC3, cv::Scalar(1, 2, 3))), "a.png");
    EXPECT_EQ(held.readAll(), first_png);
    // Opened by name, the file is the new picture: 40 rows by 60 columns, which Qt gives as width
    // 60, height 40.
    EXPECT_EQ(QImage(held.fileName()).size(), QSize(60, 40));
    // Nothing but the picture may be left in the folder after the replacement, so a leftover
    // temporary file would fail here.
    EXPECT_EQ(QDir(dir.filePath(QString::fromUtf8("확인"))).entryList(QDir::Files), QStringList{"a.png"});
    // A name that leads out of the picture folder is refused and gives the same empty result as a
    // failed save.
    EXPECT_EQ(eye.save_png("../escape.png", px), "");
    EXPECT_EQ(eye.shot_path(""), "");
}

TEST(FightEye, HeldReadingsAndHiddenNames) {
    // One pass reading 60 % while the candidate stands (a cover over an empty bar): held back, and
    // not confirmed by the next pass, so the candidate stays and the clear comes at the hold.
    Bench a;
    // The zero at 131.05 comes before a second look at 60 % can confirm it. Playing to 145 leaves
    // time for the hold that began at 130.
    a.play({at(0, 100), at(5, 50), at(130, 0), at(131, 60), at(131.05, 0)}, 145);
    ASSERT_EQ(a.rec.notes_of("clear").size(), 1u) << a.rec.lines.join('\n').toStdString();
    EXPECT_DOUBLE_EQ(a.rec.notes_of("clear")[0].value("secs").toDouble(), 130.0);
    EXPECT_EQ(a.rec.count(QString::fromUtf8("클리어 후보 취소")), 0);

    // Confirmed by the next pass, the rise cancels as it always did, at the reading that rose.
    Bench b;
    b.play({at(0, 100), at(5, 50), at(130, 0), at(131, 55)}, 133);
    EXPECT_EQ(b.rec.count(QString::fromUtf8("클리어 후보 취소 : 체력이 다시 55.0 %")), 1);
    EXPECT_TRUE(b.rec.notes_of("clear").empty());

    // A single low reading far under the fall is held too: the near mark waits for a second look.
    Bench c;
    c.play({at(0, 100), at(5, 50), at(50, 2), at(50.05, 49), at(60, 3)}, 62);
    ASSERT_TRUE(c.eye->fight());
    ASSERT_TRUE(c.eye->fight()->near_at);
    // The mark is on the steady clock, so the base is taken off. 3 % stays on screen and is
    // confirmed, and the mark keeps the time of its first look, 60 s.
    EXPECT_NEAR(*c.eye->fight()->near_at - c.w.base, 60.0, 1e-9);

    // The name hidden from 0.4 % on: the readings go on from the fight's own, down to the empty
    // bar, and the fight is a clear at its first zero reading.
    Bench d;
    // The scene steps leave hidden_name on, so the zero at 123 is also read without a name. It is
    // accepted because 0 follows closely on 0.4.
    d.play({at(0, 100), at(5, 50), at(121, 0.4), nameless(&d, 122, true), at(123, 0), gone(140)}, 142);
    ASSERT_EQ(d.rec.notes_of("clear").size(), 1u) << d.rec.lines.join('\n').toStdString();
    EXPECT_DOUBLE_EQ(d.rec.notes_of("clear")[0].value("secs").toDouble(), 123.0);

    // Without a name, a reading that does not go on from the fight's is no reading: the pointer
    // over the name of a bar that reads empty at once.
    Bench e;
    // Here the nameless reading jumps from 50 straight to 0, so it counts as no bar and raises no
    // zero count.
    e.play({at(0, 100), at(5, 50), nameless(&e, 10, true), at(10, 0)}, 12);
    ASSERT_TRUE(e.eye->fight());
    EXPECT_TRUE(e.eye->fight()->gone);
    EXPECT_EQ(e.eye->fight()->zero, 0);
}

TEST(FightEye, AFailedDarknessGrabChangesNothing) {
    // The dark screen from 10 s, one pass at 10.5 s whose grabs fail: the darkness still began at
    // 10 s, and the fail is timed from there.
    Bench r;
    // Had the failed grabs restarted the darkness, the fail would be timed at 10.6 s or later.
    r.play({at(0, 100), at(5, 42.5), dark(10), failing(10.5, true), failing(10.6, false)}, 13);
    ASSERT_EQ(r.rec.notes_of("fail").size(), 1u) << r.rec.lines.join('\n').toStdString();
    EXPECT_DOUBLE_EQ(r.rec.notes_of("fail")[0].value("secs").toDouble(), 10.0);
}

TEST(FightWorker, EveryEscapeEndsInOneReadableLine) {
    // Not derived from std::exception, so there is no message to show and only the type's name is
    // logged. That name includes the enclosing test, so renaming the test changes the expected
    // line.
    struct Throws {};
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[] { throw std::runtime_error("grab broke"); },
         QString::fromUtf8("인식이 멈췄습니다 : std::runtime_error grab broke")},
        {[] { throw 7; }, QString::fromUtf8("인식이 멈췄습니다 : int")},
        {[] { throw Throws{}; },
         QString::fromUtf8(
             "인식이 멈췄습니다 : FightWorker_EveryEscapeEndsInOneReadableLine_Test::TestBody()::Throws")},
        {[] {}, QString()},
    };
    for (const auto& [body, line] : cases) {
        Recorder rec;
        // The call has to return normally for every body; an exception let through would end the
        // test here. A body that throws nothing must leave the log empty.
        fight_guarded(rec, body);
        if (line.isEmpty()) {
            EXPECT_TRUE(rec.lines.isEmpty());
            continue;
        }
        ASSERT_EQ(rec.lines.size(), 1);
        EXPECT_EQ(rec.lines[0], line);
    }
}
