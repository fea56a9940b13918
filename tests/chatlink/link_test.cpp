// Calibration of the eye from a link phrase on kit frames, and the stored calibration record.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "kit_util.h"

using namespace dorzan;

namespace {

const QString PHRASE = QStringLiteral("도르잔 연동 바다새 노을빛");

std::map<QString, QString> eye_fonts() {
    return {{FONT_GOTHIC, kit::gothic()}, {FONT_CLASSIC, kit::classic()}};
}

kit::KitLine chat(const QString& name, const QString& msg) {
    kit::KitLine l;
    l.name = name;
    l.msg = msg;
    return l;
}

// A chat with two ordinary guild lines above the phrase line.
kit::KitFrame phrase_frame(const kit::Look& look, const kit::KitLine& phrase_line, int width = 620) {
    std::vector<kit::KitLine> lines{chat("토끼", "안녕하세요 보스 잡으러 가요"),
                                    chat("Ranger", "OK 감사합니다"), phrase_line};
    return kit::make_frame(look, lines, width, 4 * kit::pitch_of(look.size) + 20, 20);
}

struct Calls {
    std::vector<std::pair<QString, double>> seen;
    LinkProgress fn() {
        return [this](const QString& s, double f) { seen.emplace_back(s, f); };
    }
};

}  // namespace

TEST(LinkText, HitCountsMatchingBlocksOfTheBody) {
    struct Row {
        const char* phrase;
        const char* text;
        int hit, n;
    } rows[] = {
        {"도르잔 연동 바다새", "하늘 : 도르잔 연동 바다새", 8, 8},
        {"도르잔 연동 바다새", "하늘 : 도르잔연동 바다", 7, 8},
        {"도르잔 연동 바다새", "도르잔 연동", 5, 8},  // no separator: the whole text is the body
        {"도르잔 연동 바다새", "하늘 : ", 0, 8},      // an empty body: the whole text
        {"가나다라", "x : 나가다라", 3, 4},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(GuildChatEye::link_hit(r.phrase, r.text), std::make_pair(r.hit, r.n));
    }
    // Good means at least LINK_OK of the letters: 5 of 9 is not, 6 of 9 is.
    EXPECT_EQ(GuildChatEye::link_hit("도르잔 연동 가나다라", "a : 도르잔 연동 마바사아").first, 5);
    EXPECT_EQ(GuildChatEye::link_hit("도르잔 연동 가나다라", "a : 도르잔 연동 가바사아").first, 6);
}

TEST(LinkText, LinkLineAllowsTwoWrongLetters) {
    for (auto [text, yes] :
         {std::pair{"하늘 : 도르잔 연동 바다", true}, std::pair{"하늘 : 도르진 언동 바다", true},
          std::pair{"하늘 : 도르진 언둥 바다", false}, std::pair{"하늘 : 도르", false},
          std::pair{"도르잔연동", true}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(GuildChatEye::is_link_line(text), yes);
    }
}

TEST(Link, GothicFindsSizeColumnAndLearnsThePhrase) {
    kit::Look look{kit::gothic(), 14};
    const kit::KitFrame f = phrase_frame(look, kit::link_line("하늘", PHRASE + " ㅋ가ㅏ가 AB"));
    GuildChatEye eye(eye_fonts());
    Calls calls;
    const auto res = eye.link(f.frame, FONT_GOTHIC, 14, TEXT_RGB, PHRASE + " ㅋ가ㅏ가 AB", calls.fn());
    ASSERT_TRUE(res) << eye.why.toStdString();
    EXPECT_EQ(eye.why, QString());
    ASSERT_TRUE(eye.reader);
    EXPECT_EQ(eye.size, 14);
    EXPECT_EQ(eye.font_name, FONT_GOTHIC);
    const auto boxes = find_lines(f.frame, TEXT_RGB, 90);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(eye.chat_x, boxes.back().x0);
    EXPECT_EQ(res->n, 17);
    EXPECT_EQ(res->hit, 17);
    // Syllables, the colon and ㅏ; not the basic consonant ㅋ, not Latin letters.
    QString learned;
    for (const auto& [c, im] : res->learned) learned += u32_to_q(std::u32string(1, c));
    EXPECT_EQ(learned, QStringLiteral(":ㅏ가노다도동르바빛새연을잔"));
    for (const auto& [c, im] : res->learned) {
        EXPECT_EQ(im.rows, eye.reader->H);
        EXPECT_EQ(im.cols, eye.reader->g->adv(c));
        EXPECT_EQ(eye.bank.count(c), 1u);
    }
    EXPECT_EQ(eye.reader->bank.size(), res->learned.size());
    // Both hinting modes were tried; the progress went found, fit…, learn.
    bool none = false, light = false;
    for (const auto& t : eye.link_tries) (t.hint == "light" ? light : none) = true;
    EXPECT_TRUE(none && light);
    ASSERT_GE(calls.seen.size(), 3u);
    EXPECT_EQ(calls.seen.front(), std::make_pair(QStringLiteral("found"), 0.0));
    EXPECT_EQ(calls.seen[1], std::make_pair(QStringLiteral("fit"), 0.0));
    EXPECT_EQ(calls.seen.back(), std::make_pair(QStringLiteral("learn"), 1.0));
    for (size_t i = 1; i + 1 < calls.seen.size(); ++i) EXPECT_EQ(calls.seen[i].first, "fit");

    // Later frames read exactly with the learned glyphs. (Not 을: its image cut from the colour map
    // lacks the faint pixels that the kit's backdrop takes, and with the bank penalty 올 wins.)
    std::vector<kit::KitLine> later{chat("달빛기사", "도착했어요 바다새 연동 빛"),
                                    chat("하늘", "10시에 레이드 갑니다")};
    const kit::KitFrame g = kit::make_frame(look, later, 620, 100, 20);
    const auto got = eye.read(g.frame);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, later[0].text());
    EXPECT_EQ(got[1].text, later[1].text());
}

TEST(Link, ClassicTriesNoLightHinting) {
    kit::Look look{kit::classic(), 16};
    const kit::KitFrame f = phrase_frame(look, kit::link_line("하늘", PHRASE));
    GuildChatEye eye(eye_fonts());
    const auto res = eye.link(f.frame, FONT_CLASSIC, 16, TEXT_RGB, PHRASE);
    ASSERT_TRUE(res);
    EXPECT_TRUE(eye.reader);
    EXPECT_EQ(eye.size, 16);
    ASSERT_FALSE(eye.link_tries.empty());
    for (const auto& t : eye.link_tries) EXPECT_EQ(t.hint, "none");
    // The pick is the lowest reading score among the good tries of its size that hold " : ".
    for (const auto& t : eye.link_tries)
        if (t.size == *eye.size && t.hit >= LINK_OK * t.n && t.text.contains(" : "))
            EXPECT_GE(t.score, eye.link_tries[size_t(eye.link_pick)].score);
}

TEST(Link, NearColourIsMeasuredAndFewClosePixelsKeepTheGivenOne) {
    // The phrase drawn some units off the style's colour: found through the wider radius, and the
    // colour becomes the one measured on the screen.
    {
        kit::Look look{kit::classic(), 14};
        const kit::Colour drawn{84, 170, 80};
        std::vector<kit::KitLine> lines{chat("토끼", "안녕하세요 보스 잡으러 가요"),
                                        kit::link_line("하늘", PHRASE)};
        for (auto& l : lines) l.colour = drawn;  // the chat's guild colour a few units off the style's
        const kit::KitFrame f = kit::make_frame(look, lines, 620, 3 * kit::pitch_of(14) + 20, 20);
        GuildChatEye eye(eye_fonts());
        const auto res = eye.link(f.frame, FONT_CLASSIC, 14, TEXT_RGB, PHRASE);
        ASSERT_TRUE(res) << eye.why.toStdString();
        EXPECT_NE(eye.rgb, TEXT_RGB);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(eye.rgb[size_t(k)], drawn[size_t(k)], 12) << k;
        EXPECT_EQ(eye.rad, 90);
    }
    // A dark style colour; the line's pixels lie within the radius but off its direction.
    {
        const cv::Mat frame(60, 300, CV_32FC3, cv::Scalar(20, 20, 30));
        frame(cv::Range(20, 30), cv::Range(20, 200)).setTo(cv::Scalar(70, 90, 10));
        GuildChatEye eye(eye_fonts());
        const Rgb given{30, 90, 30};
        eye.link(frame, FONT_GOTHIC, 14, given, PHRASE);
        EXPECT_EQ(eye.rgb, given);
        EXPECT_EQ(eye.rad, 90);
        EXPECT_FALSE(eye.reader);
    }
}

TEST(Link, FailuresSayWhy) {
    kit::Look look{kit::classic(), 14};
    struct Row {
        const char* what;
        QString font;
        QString drawn, phrase;
        int size;
        QString why;
        bool result;
    } rows[] = {
        {"no font file", "없는 글꼴", PHRASE, PHRASE, 14, "글꼴", false},
        {"5 of 9 letters", FONT_CLASSIC, "도르잔 연동 마바사아", "도르잔 연동 가나다라", 14, "다름", true},
        {"6 of 9 letters", FONT_CLASSIC, "도르잔 연동 가바사아", "도르잔 연동 가나다라", 14, "", true},
        {"drawn at 12 px", FONT_CLASSIC, PHRASE, PHRASE, 12, "작음", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        kit::Look lk = look;
        lk.size = r.size;
        const kit::KitFrame f = phrase_frame(lk, kit::link_line("하늘", r.drawn));
        GuildChatEye eye(eye_fonts());
        const auto res = eye.link(f.frame, r.font, r.size, TEXT_RGB, r.phrase);
        EXPECT_EQ(eye.why, r.why);
        EXPECT_EQ(bool(res), r.result);
        EXPECT_EQ(bool(eye.reader), r.why.isEmpty());
        if (res && !r.why.isEmpty()) EXPECT_TRUE(res->learned.empty());
    }
    // Nothing in the guild colour at all.
    GuildChatEye eye(eye_fonts());
    const cv::Mat empty(80, 300, CV_32FC3, cv::Scalar(20, 20, 30));
    EXPECT_FALSE(eye.link(empty, FONT_GOTHIC, 14, TEXT_RGB, PHRASE));
    EXPECT_EQ(eye.why, "없음");
}

TEST(Link, RememberedTriesGiveTheSameOutcome) {
    kit::Look look{kit::classic(), 15};
    // Waiting: the chat without the phrase, then the phrase arrives below the same lines.
    std::vector<kit::KitLine> before{chat("토끼", "안녕하세요 보스 잡으러 가요"),
                                     chat("Ranger", "OK 감사합니다"), chat("하늘", "오늘 던전 가요")};
    const kit::KitFrame wait = kit::make_frame(look, before, 620, 5 * kit::pitch_of(15) + 20, 20);
    std::vector<kit::KitLine> after = before;
    after.erase(after.begin());
    after.push_back(kit::link_line("하늘", PHRASE));
    const kit::KitFrame now = kit::make_frame(look, after, 620, 5 * kit::pitch_of(15) + 20, 20);

    GuildChatEye fresh(eye_fonts());
    const auto want = fresh.link(now.frame, FONT_CLASSIC, 15, TEXT_RGB, PHRASE);
    ASSERT_TRUE(want);

    GuildChatEye waiting(eye_fonts());
    Calls calls;
    EXPECT_TRUE(waiting.link(wait.frame, FONT_CLASSIC, 15, TEXT_RGB, PHRASE, calls.fn()));
    EXPECT_EQ(waiting.why, "다름");
    // The same lines again: the same answer at once, without progress.
    const size_t reported = calls.seen.size();
    const auto again = waiting.link(wait.frame, FONT_CLASSIC, 15, TEXT_RGB, PHRASE, calls.fn());
    ASSERT_TRUE(again);
    EXPECT_EQ(calls.seen.size(), reported);
    EXPECT_EQ(waiting.why, "다름");
    const auto got = waiting.link(now.frame, FONT_CLASSIC, 15, TEXT_RGB, PHRASE);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->hit, want->hit);
    EXPECT_EQ(got->n, want->n);
    EXPECT_EQ(waiting.dump(), fresh.dump());
    ASSERT_EQ(got->learned.size(), want->learned.size());
    for (const auto& [c, im] : want->learned) {
        ASSERT_EQ(got->learned.count(c), 1u);
        EXPECT_EQ(cv::norm(got->learned.at(c), im, cv::NORM_INF), 0.0);
    }
}

TEST(LinkRecord, DumpAndLoad) {
    GuildChatEye eye(eye_fonts());
    kit::calibrate(eye, FONT_GOTHIC, 14, 0.25, 31, "light");
    eye.rgb = {70, 180, 60};
    eye.key = "abc";
    const QJsonObject rec = eye.dump();
    EXPECT_EQ(rec, QJsonObject({{"font", FONT_GOTHIC},
                                {"size", 14},
                                {"sy", 0.25},
                                {"x", 31},
                                {"hint", "light"},
                                {"rgb", QJsonArray{70, 180, 60}},
                                {"key", "abc"}}));
    GuildChatEye other(eye_fonts());
    ASSERT_TRUE(other.load(rec));
    EXPECT_EQ(other.dump(), rec);
    ASSERT_TRUE(other.reader);
    EXPECT_EQ(other.reader->g->sy, 0.25);
    EXPECT_EQ(other.reader->g->hint, "light");

    // Defaults: hint "none", key empty, rgb as it was.
    GuildChatEye plain(eye_fonts());
    ASSERT_TRUE(plain.load({{"font", FONT_GOTHIC}, {"size", 14}, {"sy", 0.0}, {"x", 3}}));
    EXPECT_EQ(plain.hint, "none");
    EXPECT_EQ(plain.key, "");
    EXPECT_EQ(plain.rgb, TEXT_RGB);

    // A stored calibration whose font file is gone does not load.
    GuildChatEye gone({{FONT_GOTHIC, "/nonexistent/NanumGothicBold.ttf"}});
    EXPECT_FALSE(gone.load(rec));
    EXPECT_FALSE(gone.reader);

    struct Bad {
        const char* what;
        const char* key;
        QJsonValue v;
    } bad[] = {
        {"size missing", "size", QJsonValue::Undefined},
        {"size 7", "size", 7},
        {"size 65", "size", 65},
        {"size not whole", "size", 14.5},
        {"size text", "size", "14"},
        {"sy not tried", "sy", 0.3},
        {"sy missing", "sy", QJsonValue::Undefined},
        {"x negative", "x", -1},
        {"x not whole", "x", 2.5},
        {"x missing", "x", QJsonValue::Undefined},
        {"rgb two", "rgb", QJsonArray{1, 2}},
        {"rgb 256", "rgb", QJsonArray{1, 2, 256}},
        {"rgb black", "rgb", QJsonArray{0, 0, 0}},
        {"rgb fraction", "rgb", QJsonArray{1, 2, 3.5}},
        {"rgb text", "rgb", "green"},
        {"unknown font", "font", "굴림"},
        {"font missing", "font", QJsonValue::Undefined},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        QJsonObject r = rec;
        if (b.v.isUndefined())
            r.remove(b.key);
        else
            r[b.key] = b.v;
        GuildChatEye e(eye_fonts());
        kit::calibrate(e, FONT_GOTHIC, 14, 0.0, 10);
        EXPECT_FALSE(e.load(r));
        EXPECT_FALSE(e.reader);
    }
}
