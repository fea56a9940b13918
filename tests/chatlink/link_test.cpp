// Calibration of the eye from a link phrase on kit frames, and the stored calibration record.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "chatlink/render_fit.h"
#include "kit_util.h"

using namespace dorzan;

namespace {

const QString PHRASE = QStringLiteral("도르잔 연동 바다새 노을빛");

// A chat with two ordinary guild lines above the phrase line.
kit::KitFrame phrase_frame(const kit::Look& look, const kit::KitLine& phrase_line, int width = 620) {
    std::vector<kit::KitLine> lines{kit::chat("토끼", "안녕하세요 보스 잡으러 가요"),
                                    kit::chat("Ranger", "OK 감사합니다"), phrase_line};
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
    GuildChatEye eye(kit::eye_fonts());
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

    // Later frames read exactly with the learned glyphs, 을 among them (its learned image must not
    // lose to 올's template).
    std::vector<kit::KitLine> later{kit::chat("달빛기사", "도착했어요 바다새 노을빛 연동 빛"),
                                    kit::chat("하늘", "10시에 레이드 갑니다 노을빛")};
    const kit::KitFrame g = kit::make_frame(look, later, 620, 100, 20);
    const auto got = eye.read(g.frame);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, later[0].text());
    EXPECT_EQ(got[1].text, later[1].text());
}

TEST(Link, ClassicTriesNoLightHinting) {
    kit::Look look{kit::classic(), 16};
    const kit::KitFrame f = phrase_frame(look, kit::link_line("하늘", PHRASE));
    GuildChatEye eye(kit::eye_fonts());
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
        std::vector<kit::KitLine> lines{kit::chat("토끼", "안녕하세요 보스 잡으러 가요"),
                                        kit::link_line("하늘", PHRASE)};
        for (auto& l : lines) l.colour = drawn;  // the chat's guild colour a few units off the style's
        const kit::KitFrame f = kit::make_frame(look, lines, 620, 3 * kit::pitch_of(14) + 20, 20);
        GuildChatEye eye(kit::eye_fonts());
        const auto res = eye.link(f.frame, FONT_CLASSIC, 14, TEXT_RGB, PHRASE);
        ASSERT_TRUE(res) << eye.why.toStdString();
        EXPECT_NE(eye.rgb, TEXT_RGB);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(eye.rgb[size_t(k)], drawn[size_t(k)], 12) << k;
        EXPECT_EQ(eye.rad, 90);
    }
    // A dark style colour: the line's pixels lie within the wider radius but off its direction, but
    // for n pixels close to it; with fewer than 20 the given colour stays, with 20 it is measured.
    for (int n : {0, 19, 20}) {
        SCOPED_TRACE(n);
        cv::Mat frame(60, 300, CV_32FC3, cv::Scalar(20, 20, 30));
        frame(cv::Range(20, 30), cv::Range(20, 200)).setTo(cv::Scalar(70, 90, 10));
        for (int i = 0; i < n; ++i) frame.at<cv::Vec3f>(25, 40 + i) = cv::Vec3f(36, 100, 36);
        GuildChatEye eye(kit::eye_fonts());
        const Rgb given{30, 90, 30};
        // The line is found through the wider radius, so the colour step looks at its pixels.
        eye.rgb = given;
        eye.rad = 130;
        ASSERT_EQ(eye.find_lines(frame).size(), 1u);
        eye.rad = 90;
        eye.link(frame, FONT_GOTHIC, 14, given, PHRASE);
        if (n < 20)
            EXPECT_EQ(eye.rgb, given);
        else
            EXPECT_EQ(eye.rgb, (Rgb{36, 100, 36}));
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
        GuildChatEye eye(kit::eye_fonts());
        const auto res = eye.link(f.frame, r.font, r.size, TEXT_RGB, r.phrase);
        EXPECT_EQ(eye.why, r.why);
        EXPECT_EQ(bool(res), r.result);
        EXPECT_EQ(bool(eye.reader), r.why.isEmpty());
        if (res && !r.why.isEmpty()) EXPECT_TRUE(res->learned.empty());
    }
    // Nothing in the guild colour at all.
    GuildChatEye eye(kit::eye_fonts());
    const cv::Mat empty(80, 300, CV_32FC3, cv::Scalar(20, 20, 30));
    EXPECT_FALSE(eye.link(empty, FONT_GOTHIC, 14, TEXT_RGB, PHRASE));
    EXPECT_EQ(eye.why, "없음");
}

TEST(Link, RememberedTriesGiveTheSameOutcome) {
    kit::Look look{kit::classic(), 15};
    // Waiting: the chat without the phrase, then the phrase arrives below the same lines. The last
    // waiting line has the phrase's letter widths and ends in the same syllable, so its box is the
    // phrase line's box: a try remembered by the box alone would read the old line's text.
    std::vector<kit::KitLine> before{kit::chat("토끼", "안녕하세요 보스 잡으러 가요"),
                                     kit::chat("Ranger", "OK 감사합니다"),
                                     kit::chat("하늘", "안녕하 세요 보스를 노을빛")};
    const kit::KitFrame wait = kit::make_frame(look, before, 620, 5 * kit::pitch_of(15) + 20, 20);
    std::vector<kit::KitLine> after = before;
    after.back() = kit::link_line("하늘", PHRASE);
    const kit::KitFrame now = kit::make_frame(look, after, 620, 5 * kit::pitch_of(15) + 20, 20);
    GuildChatEye probe(kit::eye_fonts());
    const auto wait_boxes = probe.find_lines(wait.frame), now_boxes = probe.find_lines(now.frame);
    ASSERT_EQ(wait_boxes.size(), now_boxes.size());
    const LineBox &wb = wait_boxes.back(), &nb = now_boxes.back();
    ASSERT_EQ(std::tie(wb.y0, wb.y1, wb.x0, wb.x1), std::tie(nb.y0, nb.y1, nb.x0, nb.x1));

    GuildChatEye fresh(kit::eye_fonts());
    const auto want = fresh.link(now.frame, FONT_CLASSIC, 15, TEXT_RGB, PHRASE);
    ASSERT_TRUE(want);
    ASSERT_TRUE(fresh.reader);

    GuildChatEye waiting(kit::eye_fonts());
    Calls calls;
    EXPECT_TRUE(waiting.link(wait.frame, FONT_CLASSIC, 15, TEXT_RGB, PHRASE, calls.fn()));
    EXPECT_EQ(waiting.why, "다름");
    // The same lines again: the same answer at once, without progress.
    const size_t reported = calls.seen.size();
    const auto again = waiting.link(wait.frame, FONT_CLASSIC, 15, TEXT_RGB, PHRASE, calls.fn());
    ASSERT_TRUE(again);
    EXPECT_EQ(calls.seen.size(), reported);
    EXPECT_EQ(waiting.why, "다름");
    // Another phrase on the same lines is another question.
    waiting.link(wait.frame, FONT_CLASSIC, 15, TEXT_RGB,
                 QStringLiteral("도르잔 연동 안녕하 세요 보스를 노을빛"));
    EXPECT_EQ(waiting.why, "");
    EXPECT_TRUE(waiting.reader);
    GuildChatEye waiting2(kit::eye_fonts());
    waiting2.link(wait.frame, FONT_CLASSIC, 15, TEXT_RGB, PHRASE);
    const auto got = waiting2.link(now.frame, FONT_CLASSIC, 15, TEXT_RGB, PHRASE);
    ASSERT_TRUE(got);
    EXPECT_EQ(waiting2.why, "");
    EXPECT_EQ(got->hit, want->hit);
    EXPECT_EQ(got->n, want->n);
    EXPECT_EQ(waiting2.dump(), fresh.dump());
    ASSERT_EQ(got->learned.size(), want->learned.size());
    for (const auto& [c, im] : want->learned) {
        ASSERT_EQ(got->learned.count(c), 1u);
        EXPECT_EQ(cv::norm(got->learned.at(c), im, cv::NORM_INF), 0.0);
    }
}

TEST(Link, MemoBoundsHoldOnALongScrollingChatWithoutThePhrase) {
    // The chat scrolls a line per attempt and the phrase does not come: each memo starts over at
    // its bound (small here), lines that hold nothing of the phrase get only their unhinted try at
    // offset 0, and when the phrase comes at last the link is a fresh eye's.
    kit::Look look{kit::classic(), 14};
    std::mt19937 rng(11);
    std::vector<kit::KitLine> chat;
    for (int i = 0; i < 11; ++i) chat.push_back(kit::random_line(rng, 12 + int(rng() % 8)));
    auto frame_of = [&](size_t end) {
        const std::vector<kit::KitLine> shown(chat.begin() + std::ptrdiff_t(end - 4),
                                              chat.begin() + std::ptrdiff_t(end));
        return kit::make_frame(look, shown, 620, 5 * kit::pitch_of(14) + 20, 20);
    };
    const double budget = 40.0 * 1024 * 1024;
    GuildChatEye eye(kit::eye_fonts());
    eye.link_memo_most = {5, 4, 3, 0, budget};
    Calls calls;
    for (size_t end = 4; end <= chat.size(); ++end) {
        SCOPED_TRACE(end);
        const auto res = eye.link(frame_of(end).frame, FONT_CLASSIC, 14, TEXT_RGB, PHRASE, calls.fn());
        ASSERT_TRUE(res);
        EXPECT_EQ(eye.why, "다름");
        ASSERT_FALSE(eye.link_tries.empty());
        for (const auto& t : eye.link_tries) EXPECT_TRUE(t.hint == "none" && t.sy == 0.0) << t.sy;
        const LinkMemoSize m = eye.link_memo_size();
        EXPECT_LE(m.tries, 5u);
        EXPECT_LE(m.scores, 4u);
        EXPECT_LE(m.quick_texts, 3u);
        EXPECT_TRUE(m.reader_bytes <= budget || m.readers == 1) << m.reader_bytes;
    }
    chat.push_back(kit::link_line("하늘", PHRASE));
    const kit::KitFrame now = frame_of(chat.size());
    GuildChatEye fresh(kit::eye_fonts());
    const auto want = fresh.link(now.frame, FONT_CLASSIC, 14, TEXT_RGB, PHRASE);
    ASSERT_TRUE(want);
    ASSERT_TRUE(fresh.reader);
    const auto got = eye.link(now.frame, FONT_CLASSIC, 14, TEXT_RGB, PHRASE, calls.fn());
    ASSERT_TRUE(got);
    EXPECT_EQ(eye.why, "");
    EXPECT_TRUE(std::any_of(eye.link_tries.begin(), eye.link_tries.end(),
                            [](const LinkTry& t) { return t.sy != 0.0; }));
    EXPECT_EQ(eye.dump(), fresh.dump());
    EXPECT_EQ(got->hit, want->hit);
    ASSERT_EQ(got->learned.size(), want->learned.size());
    for (const auto& [c, im] : want->learned) {
        ASSERT_EQ(got->learned.count(c), 1u);
        EXPECT_EQ(cv::norm(got->learned.at(c), im, cv::NORM_INF), 0.0);
    }
}

TEST(LinkRecord, DumpAndLoad) {
    GuildChatEye eye(kit::eye_fonts());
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
    GuildChatEye other(kit::eye_fonts());
    ASSERT_TRUE(other.load(rec));
    EXPECT_EQ(other.dump(), rec);
    ASSERT_TRUE(other.reader);
    EXPECT_EQ(other.reader->g->sy, 0.25);
    EXPECT_EQ(other.reader->g->hint, "light");

    // Defaults: hint "none", key empty, rgb as it was.
    GuildChatEye plain(kit::eye_fonts());
    ASSERT_TRUE(plain.load({{"font", FONT_GOTHIC}, {"size", 14}, {"sy", 0.0}, {"x", 3}}));
    EXPECT_EQ(plain.hint, "none");
    EXPECT_EQ(plain.key, "");
    EXPECT_EQ(plain.rgb, TEXT_RGB);
    EXPECT_TRUE(plain.fit.neutral());

    // A fit is kept in the record and comes back into every template; a record written before fits
    // were kept loads with the neutral fit, whatever the eye had.
    GuildChatEye fitted(kit::eye_fonts());
    kit::calibrate(fitted, FONT_GOTHIC, 14, 0.0, 31);
    fitted.fit.curve = {0.f, 0.05f, 0.2f, 0.35f, 0.5f, 0.62f, 0.75f, 0.88f, 1.f};
    fitted.fit.blur = 0.45f;
    fitted.fit.sx = 0.25f;
    fitted.fit.plain_adv = true;
    fitted.fit.scale = 1.25f;
    fitted.fit.pen = 1.5f;
    const QJsonObject frec = fitted.dump();
    ASSERT_TRUE(frec.contains("fit"));
    GuildChatEye back(kit::eye_fonts());
    ASSERT_TRUE(back.load(frec));
    EXPECT_EQ(back.fit, fitted.fit);
    EXPECT_EQ(back.reader->g->fit, fitted.fit);
    EXPECT_EQ(back.dump(), frec);
    const ReaderPtr unfitted = make_reader(kit::gothic(), 14, 0.0);
    const cv::Mat &fa = back.reader->g->img(U'가'), &ua = unfitted->g->img(U'가');
    EXPECT_TRUE(fa.size() != ua.size() || cv::norm(fa, ua, cv::NORM_INF) != 0.0);
    EXPECT_NE(back.reader->g->adv(U'가'), unfitted->g->adv(U'가'));  // 11 px stretched: 13, not 14
    // A fit written before the display scale was kept: the frame is taken as not stretched.
    QJsonObject unscaled = frec, uf = frec.value("fit").toObject();
    ASSERT_TRUE(uf.contains("scale"));
    uf.remove("scale");
    unscaled["fit"] = uf;
    ASSERT_TRUE(back.load(unscaled));
    RenderFit want = fitted.fit;
    want.scale = 1;
    EXPECT_EQ(back.fit, want);
    EXPECT_EQ(back.reader->g->adv(U'가'), unfitted->g->adv(U'가'));
    ASSERT_TRUE(back.load(rec));
    EXPECT_TRUE(back.fit.neutral());
    EXPECT_TRUE(back.reader->g->fit.neutral());
    EXPECT_FALSE(back.dump().contains("fit"));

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
        {"fit text", "fit", "gamma"},
        {"fit curve short", "fit", QJsonObject{{"curve", QJsonArray{0, 0.5, 1}}, {"blur", 0}, {"sx", 0}}},
        {"fit curve falling", "fit",
         QJsonObject{{"curve", QJsonArray{0, 0.2, 0.1, 0.4, 0.5, 0.6, 0.7, 0.8, 1}}, {"blur", 0}, {"sx", 0}}},
        {"fit curve not 0 at 0", "fit",
         QJsonObject{
             {"curve", QJsonArray{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 1}}, {"blur", 0}, {"sx", 0}}},
        {"fit sx 1", "fit",
         QJsonObject{{"curve", QJsonArray{0, 0.1, 0.2, 0.4, 0.5, 0.6, 0.7, 0.8, 1}}, {"blur", 0}, {"sx", 1}}},
        {"fit blur missing", "fit",
         QJsonObject{{"curve", QJsonArray{0, 0.1, 0.2, 0.4, 0.5, 0.6, 0.7, 0.8, 1}}, {"sx", 0}}},
        {"fit advances unknown", "fit",
         QJsonObject{{"curve", QJsonArray{0, 0.1, 0.2, 0.4, 0.5, 0.6, 0.7, 0.8, 1}},
                     {"blur", 0},
                     {"sx", 0},
                     {"adv", "hinted"}}},
        {"fit scale below 1", "fit",
         QJsonObject{{"curve", QJsonArray{0, 0.1, 0.2, 0.4, 0.5, 0.6, 0.7, 0.8, 1}},
                     {"blur", 0},
                     {"sx", 0},
                     {"scale", 0.8}}},
        {"fit scale text", "fit",
         QJsonObject{{"curve", QJsonArray{0, 0.1, 0.2, 0.4, 0.5, 0.6, 0.7, 0.8, 1}},
                     {"blur", 0},
                     {"sx", 0},
                     {"scale", "125%"}}},
        {"fit pen 0", "fit",
         QJsonObject{{"curve", QJsonArray{0, 0.1, 0.2, 0.4, 0.5, 0.6, 0.7, 0.8, 1}},
                     {"blur", 0},
                     {"sx", 0},
                     {"pen", 0}}},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        QJsonObject r = rec;
        if (b.v.isUndefined())
            r.remove(b.key);
        else
            r[b.key] = b.v;
        GuildChatEye e(kit::eye_fonts());
        kit::calibrate(e, FONT_GOTHIC, 14, 0.0, 10);
        EXPECT_FALSE(e.load(r));
        EXPECT_FALSE(e.reader);
    }
}

// Hinted shapes laid out by the outline's advances: every template of a light-hinted renderer takes
// the unhinted width, whether it is asked for its advance first or rendered first, and keeps the
// light-hinted shape.
TEST(LinkFit, PlainAdvancesUnderHintedShapes) {
    RenderFit plain;
    plain.plain_adv = true;
    for (int size : {13, 16}) {
        SCOPED_TRACE(size);
        G none(kit::gothic(), size, 0.0, "none"), light(kit::gothic(), size, 0.0, "light");
        G laid(kit::gothic(), size, 0.0, "light", plain), drawn(kit::gothic(), size, 0.0, "light", plain);
        int differ = 0;
        for (char32_t c : std::u32string(U"가을빛노바다새AVkmw0:[]")) {
            EXPECT_EQ(laid.adv(c), none.adv(c));
            const cv::Mat& t = drawn.img(c);  // rendered before its advance is asked
            EXPECT_EQ(t.cols, none.adv(c));
            EXPECT_EQ(drawn.adv(c), none.adv(c));
            const cv::Mat& h = light.img(c);
            const int w = std::min(t.cols, h.cols);
            EXPECT_EQ(cv::norm(t.colRange(0, w), h.colRange(0, w), cv::NORM_INF), 0.0);
            differ += light.adv(c) != none.adv(c);
        }
        EXPECT_GT(differ, 0);  // else the case shows nothing
    }
}

// A game drawing at 13 px on a display that stretches its frame to 125 %: the link fits the scale,
// and later lines with letters the phrase lacks read exactly, where the unscaled templates misread
// them (l, 해, 음, 늘 among them).
TEST(LinkFit, ScaledDisplayIsFittedAndItsLinesRead) {
    kit::Look look{kit::gothic(), 16};
    look.scale = 1.25;
    const kit::KitFrame f = phrase_frame(look, kit::link_line("하늘", PHRASE));
    GuildChatEye eye(kit::eye_fonts());
    ASSERT_TRUE(eye.link(f.frame, FONT_GOTHIC, 16, TEXT_RGB, PHRASE)) << eye.why.toStdString();
    EXPECT_EQ(eye.size, 16);
    EXPECT_EQ(eye.fit.scale, 1.25f);
    EXPECT_EQ(eye.reader->g->fit.scale, 1.25f);
    EXPECT_EQ(fit_from_json(fit_to_json(eye.fit)), eye.fit);

    std::vector<kit::KitLine> later{kit::chat("하늘", "해질녘 음악 들으며 lv85 힐러 구해요"),
                                    kit::chat("Juno", "hello 늘 감사합니다 ^^ 9시반에 봐요"),
                                    kit::chat("달빛기사", "노을빛 바다새 도착했어요!")};
    const kit::KitFrame g = kit::make_frame(look, later, 620, 4 * kit::pitch_of(16) + 20, 20);
    const auto got = eye.read(g.frame);
    ASSERT_EQ(got.size(), later.size());
    for (size_t i = 0; i < later.size(); ++i)
        EXPECT_EQ(got[i].text.toStdString(), later[i].text().toStdString());
}
