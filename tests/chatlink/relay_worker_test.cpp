// The reader worker pass by pass: a scripted eye, locator, grabber, clock and sleep.
#include "chatlink/relay_worker.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>
#include <deque>

#include "chatlink/relay_files.h"
#include "support/qt_test_util.h"

using namespace dorzan;

namespace {

using Frame = std::vector<std::pair<QString, QString>>;  // text, picture identity

// The test fills this in and FakeEye works through it, also noting here what the worker handed
// over. Each link() call takes one entry from each of the three link queues; an empty queue means
// no result, an unchanged reader or no progress calls.
struct Script {
    bool cal_ok = true;  // load() accepts
    QJsonObject loaded;  // what load() was given
    std::deque<std::optional<LinkResult>> links;
    std::deque<bool> link_reader;   // the link left a reader
    std::deque<int> link_progress;  // progress calls per link
    QString why;
    std::deque<Frame> frames;
    BankImages bank;
    int bank_sets = 0;
    std::vector<QStringList> link_args;
};

// Holds a reference to the Script, so a test can change what the eye sees between passes although
// the worker owns the eye. The Script must outlive the worker; as a fixture member it does.
class FakeEye : public RelayEye {
  public:
    explicit FakeEye(Script& s) : s_(s) {}
    bool calibrated() const override { return on_; }
    QString why() const override { return s_.why; }
    void set_key(const QString& k) override { key_ = k; }
    void set_bank(const BankImages& b) override {
        s_.bank = b;
        ++s_.bank_sets;
    }
    bool load(const QJsonObject& cal) override {
        s_.loaded = cal;
        on_ = s_.cal_ok;
        return on_;
    }
    // The key comes from set_key(), so a `cal` note with the right key shows that the worker had
    // set it before asking for the dump.
    QJsonObject dump() const override { return {{"font", "나눔고딕 굵게"}, {"size", 16}, {"key", key_}}; }
    std::optional<LinkResult> link(const cv::Mat&, const QString& font, int px, const Rgb& rgb,
                                   const QString& phrase, const LinkProgress& prog) override {
        // Kept as plain strings so that a test can compare all the arguments with one list.
        s_.link_args.push_back(
            {font, QString::number(px), QString("%1,%2,%3").arg(rgb[0]).arg(rgb[1]).arg(rgb[2]), phrase});
        const int calls = s_.link_progress.empty() ? 0 : s_.link_progress.front();
        if (!s_.link_progress.empty()) s_.link_progress.pop_front();
        // Three calls report "found" at 0, then "fit" at 0.333 and 0.666.
        for (int i = 0; i < calls; ++i) prog(i == 0 ? "found" : "fit", i * 0.333);
        auto r = s_.links.empty() ? std::nullopt : s_.links.front();
        if (!s_.links.empty()) s_.links.pop_front();
        if (!s_.link_reader.empty()) {
            // Scripted apart from the result, because a link can return a match count and still
            // leave no reader, as with 5 of 9.
            on_ = s_.link_reader.front();
            s_.link_reader.pop_front();
        }
        return r;
    }
    std::vector<std::pair<QString, QString>> read(const cv::Mat&) override {
        if (s_.frames.empty()) return {};
        Frame f = s_.frames.front();
        // The last frame is not removed, so further passes see the same picture again, as with a
        // chat that stands still.
        if (s_.frames.size() > 1) s_.frames.pop_front();
        return f;
    }
    std::optional<QString> fix_sep(const QString&) override { return std::nullopt; }
    std::pair<bool, QStringList> line_sure(const QString& t) const override {
        // A question mark in a line is the tests' way to mark it as doubtful.
        if (t.contains("?")) return {false, {"mixed"}};
        return {true, {}};
    }
    QString png_of(const QString& text) const override { return text == "하늘 : 안녕" ? "UE5H" : ""; }
    AiLearn learn_ai(const QString&, const QString& body) override {
        AiLearn a;
        a.body = body;
        a.learned[U'늘'] = cv::Mat(2, 2, CV_32F, cv::Scalar(1));
        a.rejected << "가→나";
        return a;
    }
    std::pair<BankImages, QString> learn_fix(const QString&, const QString& body) override {
        // An empty body stands for a correction that cannot be learned: no glyphs, just a reason.
        if (body.isEmpty()) return {{}, "없음"};
        BankImages b;
        // Put in with 놀 before 가, while the test expects 가 first in both the log and the note.
        b[U'놀'] = cv::Mat(2, 2, CV_32F, cv::Scalar(0.5));
        b[U'가'] = cv::Mat(2, 2, CV_32F, cv::Scalar(0.5));
        return {b, ""};
    }
    QStringList fix_why() const override { return {"모양 0.12"}; }

  private:
    Script& s_;
    bool on_ = false;
    QString key_;
};

// The colour is 30, 198, 54 in decimal, as link() must receive it. KEY leaves the colour out: it
// is font, scale and size.
const QJsonObject STYLE{{"font", "나눔고딕"}, {"color", "#1ec636"}, {"scale", 110}, {"size", 15}};
const QString KEY = "나눔고딕|110|15";

class RelayWorkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        set_base_dir(dir.path());
    }
    RelaySeams seams() {
        // Replaces everything the worker would take from the machine, so a pass runs at once and
        // gives the same result on every run.
        RelaySeams s;
        s.wall = [this] { return now; };
        // Sleeping moves the scripted clock on instead of waiting, and `slept` adds up the time
        // for tests that check how long the worker paused.
        s.sleep = [this](double secs) {
            now += secs;
            slept += secs;
        };
        s.dpi_aware = [this] { calls << "dpi"; };
        s.locate = [this]() -> std::optional<GameRect> {
            calls << "locate";
            return game;
        };
        s.grab = [this](const GameRect& r) -> std::optional<cv::Mat> {
            // The picture is black and tiny because FakeEye does not look at it; what matters is
            // the rectangle that was asked for.
            grabs.push_back(r);
            return cv::Mat(4, 4, CV_32FC3, cv::Scalar(0, 0, 0));
        };
        s.find = [this](const QString& name) { return fonts.contains(name) ? "/fonts/" + name : QString(); };
        s.make_eye = [this](std::map<QString, QString> f) -> std::unique_ptr<RelayEye> {
            eye_fonts = f;
            return std::make_unique<FakeEye>(script);
        };
        s.take = [this] {
            // Hands over the whole queue and empties it, so a command is delivered once.
            std::vector<QJsonObject> out(cmds.begin(), cmds.end());
            cmds.clear();
            return out;
        };
        s.put = [this](const QJsonObject& n) { notes.push_back(n); };
        return s;
    }
    std::unique_ptr<RelayWorker> make(QJsonObject opt) {
        auto w = std::make_unique<RelayWorker>(opt, seams());
        return w;
    }
    std::unique_ptr<RelayWorker> calibrated() {
        // The calibration carries the same key as the settings, so start() loads it and the worker
        // can read from its first pass.
        auto w = make({{"set", STYLE}, {"phrase", "도르잔 연동 가나"}, {"cal", QJsonObject{{"key", KEY}}}});
        EXPECT_TRUE(w->start());
        return w;
    }
    QStringList kinds() const {
        // A state becomes "state:st|why", with "!" added when the note has `end` set; other notes
        // give just their kind. "state:linkbad|5/9!" is thus a bad match that ended an attempt.
        QStringList k;
        for (const auto& n : notes)
            k << n.value("kind").toString() +
                     (n.value("kind") == "state"
                          ? ":" + n.value("st").toString() + "|" + n.value("why").toString() +
                                (n.value("end").toBool() ? "!" : "")
                          : "");
        return k;
    }
    // The names and bodies of the lines sent since the last call.
    QStringList sent() {
        QStringList out;
        for (const auto& n : notes)
            if (n.value("kind") == "lines")
                for (const QJsonValue& v : n.value("lines").toArray())
                    out << v["name"].toString() + " : " + v["text"].toString();
        // Empties all notes, not just the lines, so a test that needs another note from the same
        // pass must take it before calling this.
        notes.clear();
        return out;
    }

    QTemporaryDir dir;
    double now = 1'000'000;
    double slept = 0;
    std::optional<GameRect> game = GameRect{100, 50, 1280, 720};
    QStringList fonts{"NanumGothicBold.ttf", "Kernoa_Classic_TTF.ttf"};
    std::map<QString, QString> eye_fonts;
    Script script;
    std::vector<GameRect> grabs;
    QStringList calls;
    std::deque<QJsonObject> cmds;
    std::vector<QJsonObject> notes;
};

}  // namespace

TEST(RelayPx, HalvesGoToTheEvenSize) {
    const struct {
        // Pixels are size * scale / 100, rounded. 15 at 110 is 16.5 and goes down to 16, while 14
        // at 125 is 17.5 and goes up to 18; both end on the even number. Rounding halves up would
        // give 17 and break the first row.
        int size, scale, px;
    } rows[] = {{15, 110, 16}, {14, 125, 18}, {18, 125, 22}, {13, 100, 13},
                {15, 125, 19}, {17, 110, 19}, {20, 125, 25}};
    for (const auto& r : rows) EXPECT_EQ(relay_px(r.size, r.scale), r.px) << r.size << "@" << r.scale;
}

TEST(RelayGrab, LowerSixtyFivePercentAndPixelsAsRgbFloats) {
    // The top 35 percent is cut off: 1080 * 35 / 100 = 378, which leaves 702. For an odd height
    // the cut is rounded down and the remainder goes to the grabbed part, so the two always add up
    // to the full height.
    EXPECT_EQ(relay_grab_rect({10, 20, 1920, 1080}), (GameRect{10, 20 + 378, 1920, 702}));
    EXPECT_EQ(relay_grab_rect({0, 0, 301, 201}), (GameRect{0, 70, 301, 131}));  // 201 * 35 / 100 = 70.35
    // Two pixels in blue, green, red order. The fourth byte is dropped whether it is 255 or 0, and
    // the values keep their 0 to 255 range as floats.
    const unsigned char bgra[8] = {1, 2, 3, 255, 10, 20, 30, 0};
    const cv::Mat m = relay_bgra_to_rgb(reinterpret_cast<const char*>(bgra), 2, 1);
    EXPECT_EQ(m.type(), CV_32FC3);
    EXPECT_EQ(m.at<cv::Vec3f>(0, 0), cv::Vec3f(3, 2, 1));
    EXPECT_EQ(m.at<cv::Vec3f>(0, 1), cv::Vec3f(30, 20, 10));
}

TEST_F(RelayWorkerTest, StartUpFontsAndCalibrationKey) {
    fonts = {};
    EXPECT_FALSE(make({{"set", STYLE}})->start());
    EXPECT_EQ(kinds(), QStringList{"state:nofont|"});
    notes.clear();

    // One font file only: the eye gets that one.
    fonts = {"Kernoa_Classic_TTF.ttf"};
    EXPECT_TRUE(make({{"set", STYLE}})->start());
    EXPECT_EQ(eye_fonts.size(), 1u);
    // The map is keyed by the font's Korean name, not by its file name.
    EXPECT_EQ(eye_fonts.begin()->first, "케르옛체");

    // A calibration of another key is not loaded.
    fonts = {"NanumGothicBold.ttf"};
    // The scale differs, 100 against 110, so the start succeeds but leaves the eye uncalibrated,
    // ready for a new link.
    auto w = make({{"set", STYLE}, {"cal", QJsonObject{{"key", "나눔고딕|100|15"}}}});
    EXPECT_TRUE(w->start());
    EXPECT_TRUE(script.loaded.isEmpty());
    EXPECT_FALSE(w->eye()->calibrated());
    auto w2 = calibrated();
    EXPECT_EQ(script.loaded.value("key").toString(), KEY);
    EXPECT_TRUE(w2->eye()->calibrated());

    auto broken = seams();
    // An exception from the maker must not leave start(): it returns false, and the exception's
    // text becomes the reason in the error state.
    broken.make_eye = [](std::map<QString, QString>) -> std::unique_ptr<RelayEye> {
        throw std::runtime_error("FreeType cannot start");
    };
    notes.clear();
    EXPECT_FALSE(RelayWorker({{"set", STYLE}}, broken).start());
    EXPECT_EQ(kinds(), QStringList{"state:error|FreeType cannot start"});
}

TEST_F(RelayWorkerTest, FromNoSettingsThroughALinkToReading) {
    auto w = make({{"set", QJsonObject{{"font", "나눔고딕"}}}});
    ASSERT_TRUE(w->start());
    // Both the game and three of the settings are missing here. The expected "nogame" shows that
    // the game is looked for before the settings are judged.
    game.reset();
    EXPECT_TRUE(w->pass());
    EXPECT_EQ(calls.first(), "dpi");  // before the first look for the game
    game = GameRect{100, 50, 1280, 720};
    EXPECT_TRUE(w->pass());
    EXPECT_EQ(kinds(), (QStringList{"state:nogame|", "state:noset|"}));
    // 720 * 35 / 100 = 252, so the grab starts at 302 and is 468 high.
    EXPECT_EQ(grabs.back(), (GameRect{100, 50 + 252, 1280, 468}));
    EXPECT_NEAR(slept, 4, 1e-6);

    notes.clear();
    slept = 0;
    auto l = make({{"set", STYLE}, {"phrase", "도르잔 연동 가나다"}});
    ASSERT_TRUE(l->start());
    // No phrase line yet; then a try that saw the phrase but ended where it began ("link" again);
    // then a bad match; then the link.
    script.links = {std::nullopt, std::nullopt, LinkResult{5, 9, {}}, LinkResult{8, 9, {}}};
    // Four attempts, of which the last leaves a reader. The queues are read side by side, so entry
    // n of each describes attempt n.
    script.link_reader = {false, false, false, true};
    script.link_progress = {0, 2, 1, 3};
    LinkResult ok{8, 9, {}};
    ok.learned[U'가'] = cv::Mat(3, 2, CV_32F, cv::Scalar(1));
    // Replaces the fourth result with one that also learned a glyph, so the learn note has
    // something to carry.
    script.links[3] = ok;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(l->pass());
    // The setting 나눔고딕 reaches the eye as 나눔고딕 굵게, and size 15 at scale 110 as 16 pixels.
    EXPECT_EQ(script.link_args.front(),
              (QStringList{"나눔고딕 굵게", "16", "30,198,54", "도르잔 연동 가나다"}));
    QStringList k = kinds();
    // The progress notes are taken out so that the order of the others can be compared:
    // calibration, glyphs and "linked" all come before the state turns to "ok". "!" marks the
    // states that close an attempt; the first one has none because no progress was reported.
    k.removeAll("linking");
    EXPECT_EQ(k, (QStringList{"state:link|", "state:link|!", "state:linkbad|5/9!", "cal", "learn", "linked",
                              "state:ok|8/9!"}));
    EXPECT_NEAR(slept, 4.5, 1e-6);  // 1.5 s after each failed attempt, none after the link
    for (const auto& n : notes) {
        if (n["kind"] == "linking") EXPECT_GT(n["t0"].toDouble(), 0);
        if (n["kind"] == "cal") EXPECT_EQ(n["cal"]["key"].toString(), KEY);
        if (n["kind"] == "learn") EXPECT_EQ(n["glyphs"].toArray().size(), 1);
        if (n["kind"] == "linked") EXPECT_EQ(n["learned"].toInt(), 1);
    }
    notes.clear();
    script.frames = {{{"하늘 : 안녕", "1"}}};
    EXPECT_TRUE(l->pass());
    EXPECT_EQ(kinds().first(), "state:ok|");
}

TEST_F(RelayWorkerTest, NewLinesOverlapAndTheTwoSentMaps) {
    // One worker runs through all the steps, so each builds on what earlier ones sent. A text is
    // held back for a time between 25 and 31 seconds, a picture for 120. The time counts from the
    // sending: 다 : 셋 is blocked at 26 but goes out at 32, so being blocked does not extend it.
    auto w = calibrated();
    struct Step {
        Frame frame;
        // Measured from the first frame, not from the previous step.
        double at;  // seconds from the first frame
        QStringList want;
    };
    const std::vector<Step> steps = {
        // The first frame sends nothing, however many lines it shows.
        {{{"가 : 하나", "a"}, {"나 : 둘", "b"}}, 0, {}},
        // Below the overlap only.
        {{{"나 : 둘", "b"}, {"다 : 셋", "c"}}, 1, {"다 : 셋"}},
        // The same frame again: nothing.
        {{{"나 : 둘", "b"}, {"다 : 셋", "c"}}, 2, {}},
        // No line shared: all offered, the maps filter the sent ones (by text, by picture).
        {{{"라 : 넷", "d"}, {"다 :  셋", "z"}, {"가 : 새 글", "c"}}, 3, {"라 : 넷"}},
        // Lines that are never sent: no separator, empty name or body, the link head.
        {{{"혼잣말", "e"},
          {" : 빈이름", "f"},
          {"빈글 :  ", "g"},
          {"하늘 : 도르잔 연동 가나", "h"},
          {"마 : 다섯?", "i"}},
         4,
         {"마 : 다섯?"}},
        // The same text 25 s after it was sent, under a new picture: blocked by its text key.
        {{{"바 : 1", "j"}, {"다 : 셋", "k"}}, 26, {"바 : 1"}},
        // 31 s after: sent again.
        {{{"사 : 2", "l"}, {"다 : 셋", "m"}}, 32, {"사 : 2", "다 : 셋"}},
        // A picture sent within 120 s blocks a text whose key expired.
        {{{"아 : 3", "n"}, {"다 : 셋", "m"}}, 72, {"아 : 3"}},
        // ";" reads as ":" and spaces do not count in the body.
        {{{"자 : a;b", "p1"}}, 73, {"자 : a;b"}},
        {{{"차 : z", "p2"}, {"자 : a: b", "p3"}}, 74, {"차 : z"}},
    };
    const double t0 = now;
    for (size_t i = 0; i < steps.size(); ++i) {
        // Set from `t0` each time, so the pauses a pass adds to the clock do not shift the later
        // steps.
        now = t0 + steps[i].at;
        script.frames = {steps[i].frame};
        // Leaves just this pass's notes for sent().
        notes.clear();
        ASSERT_TRUE(w->pass());
        EXPECT_EQ(sent(), steps[i].want) << "step " << i;
    }
    // The lines carry their doubt and the worker's key.
    script.frames = {{{"카 : 의심?", "q2"}}};
    // A new text with a new picture, so neither of the two maps holds it back.
    now += 1;
    w->pass();
    for (const auto& n : notes)
        if (n["kind"] == "lines") {
            const QJsonObject l = n["lines"][0].toObject();
            EXPECT_EQ(l["sure"].toBool(), false);
            EXPECT_EQ(l["why"].toArray(), QJsonArray{"mixed"});
            EXPECT_EQ(l["key"].toString(), KEY);
        }
}

TEST_F(RelayWorkerTest, ASuccessorCarriesOnFromItsPredecessorsMemo) {
    auto w = calibrated();
    script.frames = {{{"가 : 하나", "a"}}};
    w->pass();
    script.frames = {{{"가 : 하나", "a"}, {"나 : 둘", "b"}}};
    now += 1;
    w->pass();
    QJsonObject memo;
    for (const auto& n : notes)
        if (n["kind"] == "memo") memo = n;
    ASSERT_EQ(sent(), QStringList{"나 : 둘"});
    // The successor's first frame counts like a later one: no line twice, none lost.
    auto next = make({{"set", STYLE}, {"cal", QJsonObject{{"key", KEY}}}, {"memo", memo}});
    // Without a memo, the first frame would send nothing. With it, the worker finds 나 : 둘 as the
    // overlap and sends the two lines below it.
    ASSERT_TRUE(next->start());
    script.frames = {{{"나 : 둘", "b"}, {"다 : 셋", "c"}, {"라 : 넷", "d"}}};
    now += 5;
    next->pass();
    EXPECT_EQ(sent(), (QStringList{"다 : 셋", "라 : 넷"}));
}

TEST_F(RelayWorkerTest, CommandsAreServedWhileWaiting) {
    auto w = calibrated();
    const QString bank = dir.path() + "/" + QString::fromUtf8(RELAY_BANK);
    // The glyphs are saved to disk first, because the "bank" command carries no data; the worker
    // has to load them for its own key.
    ASSERT_TRUE(
        relay_bank_save(KEY, relay_glyph_pack({{U'가', cv::Mat(2, 3, CV_32F, cv::Scalar(1))}}), "s1"));
    // The bank may have been set during start-up already, so the test looks at the increase.
    const int sets = script.bank_sets;
    // A command is a plain string, or an array with its name first and its arguments after it. The
    // last two, an unknown name and an "img" without arguments, must produce no note and not
    // disturb the others.
    cmds = {QJsonObject{{"cmd", "bank"}},
            QJsonObject{{"cmd", QJsonArray{"img", 7, "하늘", "안녕"}}},
            QJsonObject{{"cmd", QJsonArray{"fix", 12, "하늘", "하놀", "하늘"}}},
            QJsonObject{{"cmd", QJsonArray{"ai", "t1", "하늘", "가", "나"}}},
            QJsonObject{{"cmd", "unknown"}},
            QJsonObject{{"cmd", QJsonArray{"img"}}}};
    EXPECT_TRUE(w->pump(0));
    EXPECT_EQ(script.bank_sets, sets + 1);
    EXPECT_EQ(script.bank.size(), 1u);
    EXPECT_EQ(kinds(), (QStringList{"img", "log", "learn", "fixres", "log", "learn", "aires"}));
    EXPECT_EQ(notes[0]["png"].toString(), "UE5H");
    EXPECT_EQ(notes[0]["tok"].toInt(), 7);
    // The log names the line, what was read, what it was corrected to, the glyphs learned and the
    // eye's own reasons from fix_why().
    EXPECT_EQ(notes[1]["text"].toString(), "바로잡기 줄 12 : 하늘 : 하놀 → 하늘 · 배움 가놀 · 모양 0.12");
    EXPECT_EQ(notes[3]["learned"].toArray(), (QJsonArray{"가", "놀"}));
    EXPECT_EQ(notes[3]["why"].toString(), "");
    EXPECT_EQ(notes[4]["text"].toString(), "AI 보정 : 하늘 : 가 → AI 나 → 나 · 배움 늘 · 거절 가→나");
    EXPECT_EQ(notes[6]["rejected"].toArray(), QJsonArray{"가→나"});
    notes.clear();
    cmds = {QJsonObject{{"cmd", QJsonArray{"fix", 13, "하늘", "하놀", ""}}}};
    w->pump(0);
    EXPECT_EQ(notes[0]["text"].toString(), "바로잡기 줄 13 : 하늘 : 하놀 →  · 없음 · 모양 0.12");
    // The result follows the log directly: with no glyphs learned there is no learn note in
    // between.
    EXPECT_EQ(notes[1]["why"].toString(), "없음");

    // A wait takes commands every 0.1 s; "quit" ends it and every pass after it.
    notes.clear();
    slept = 0;
    EXPECT_TRUE(w->pump(0.35));
    // The wait goes in steps of 0.1 s and stops at the first one past the end, so 0.35 becomes
    // four steps, 0.4 s.
    EXPECT_NEAR(slept, 0.4, 1e-6);
    cmds = {QJsonObject{{"cmd", "quit"}}, QJsonObject{{"cmd", QJsonArray{"img", 8, "a", "b"}}}};
    // The "img" command queued behind "quit" is dropped, and the five seconds are not waited out.
    EXPECT_FALSE(w->pump(5));
    EXPECT_TRUE(notes.empty());
    EXPECT_FALSE(w->pass());
}

TEST_F(RelayWorkerTest, AFailedPassIsLoggedAndTriedAgainAfterThreeSeconds) {
    auto s = seams();
    // The game is found but its picture cannot be taken, which fails the pass after start-up went
    // well.
    s.grab = [](const GameRect&) -> std::optional<cv::Mat> { return std::nullopt; };
    RelayWorker w({{"set", STYLE}, {"cal", QJsonObject{{"key", KEY}}}}, s);
    ASSERT_TRUE(w.start());
    // True means carry on: a failed pass does not end the worker.
    EXPECT_TRUE(w.pass());
    EXPECT_EQ(kinds(), QStringList{"log"});
    EXPECT_TRUE(notes[0]["text"].toString().startsWith("이어 받기 오류 : "));
    EXPECT_NEAR(slept, 3, 1e-6);
}
