// Glyph learning from a member's correction and from the service's reading of a remembered line.
#include <gtest/gtest.h>

#include "chatlink/ks_syllables.h"
#include "chatlink/render_fit.h"
#include "kit_util.h"

using namespace dorzan;

namespace {

// Built on first use and shared by all tests here. Learning goes into each Fixture's own eye and
// bank, so one case's learned glyphs do not show up in the next case's drawing.
const ReaderPtr& reader14() {
    static const ReaderPtr r = make_reader(kit::gothic(), 14, 0.0);
    return r;
}

// A band holding the reader's own templates of "[길드] name : body" and the spans of that text.
struct Drawn {
    // Spans hold columns of this band. The tag gets no span, and neither do spaces.
    cv::Mat band;
    int xs = 4;
    std::vector<GlyphSpan> segs;
};

Drawn draw(Reader& r, const QString& name, const QString& body) {
    Drawn d;
    const std::u32string text = q_to_u32(name + " : " + body);
    // The width is the left margin, the tag's skip, the sum of the advances and 8 spare columns,
    // so a window shifted one column right of the last letter still fits in the band.
    int w = d.xs + r.skip + 8;
    for (char32_t c : text) w += r.g->adv(c);
    d.band = cv::Mat::zeros(r.H, w, CV_32F);
    const cv::Mat tag = r.g->draw(READER_PREFIX);
    cv::Mat dst = d.band.colRange(d.xs, d.xs + tag.cols);
    // Taking the maximum keeps the brighter pixel wherever the tag and the first text cells share
    // columns; a plain copy would erase one of them.
    cv::max(dst, tag, dst);
    int x = d.xs + r.skip;
    for (char32_t c : text) {
        const int a = r.g->adv(c);
        // A space moves the pen but leaves no span, so span numbers count visible letters only.
        // Code that relabels spans must drop the spaces from its text first.
        if (c != U' ') {
            cv::Mat cell = d.band.colRange(x, x + a);
            cv::max(cell, r.g->img(c), cell);
            d.segs.push_back({c, x, x + a});
        }
        x += a;
    }
    return d;
}

// The index of a body letter among the spans (after name and ":").
size_t body_span(const QString& name, int k) {
    // For the name 하늘 and k = 4 this gives 2 + 1 + 4 = 7: spans 0 and 1 are the name, 2 is the
    // colon, and 7 is the fifth body letter. It holds for names without spaces, and k must skip
    // the body's spaces too.
    return size_t(name.size()) + 1 + size_t(k);
}

// Every syllable's rank near band column x: its own lowest error over x - 1, x, x + 1, and 1 + the
// number of templates strictly closer in that window. Letters of `skip` are left out.
std::vector<std::pair<int, char32_t>> ranks_at(Reader& r, const cv::Mat& band, int x,
                                               const std::u32string& skip) {
    const std::u32string& ks = ks_syllables();
    // One width serves all syllables, since cv::norm needs both images to be the same size. The
    // caller's x must leave a column free on the left and W + 1 columns from x on the right.
    const int W = r.g->adv(U'가');
    std::vector<std::vector<double>> err(3);
    for (int d = 0; d < 3; ++d)
        for (char32_t c : ks)
            err[size_t(d)].push_back(
                cv::norm(band.colRange(x + d - 1, x + d - 1 + W), r.g->img(c), cv::NORM_L2SQR));
    std::vector<std::pair<int, char32_t>> out;
    for (size_t i = 0; i < ks.size(); ++i) {
        // Skipped letters are missing from the result but still count in the ranks of the others,
        // because the loop over err[d] below runs over all syllables.
        if (skip.find(ks[i]) != std::u32string::npos) continue;
        // On a tie the leftmost offset stays, as only a strictly lower error replaces it.
        size_t d = 0;
        for (size_t k = 1; k < 3; ++k)
            if (err[k][i] < err[d][i]) d = k;
        // Equal errors share a rank: errors of 3, 5, 5 and 9 rank 1, 2, 2 and 4.
        int rank = 1;
        for (double e : err[d]) rank += e < err[d][i];
        out.emplace_back(rank, ks[i]);
    }
    return out;
}

// Time in seconds, moved by hand so that a test can age a memory without waiting.
struct Clock {
    double t = 5000;
};

// The clock lambda captures this, so a Fixture must stay where it was built: a copy's eye would go
// on reading the first object's clock.
struct Fixture {
    Clock clk;
    GuildChatEye eye{kit::eye_fonts()};
    Fixture() {
        eye.clock = [this] { return clk.t; };
        kit::calibrate(eye, FONT_GOTHIC, 14, 0.0, 10);
    }
    // Remembers a drawn line whose spans say what the reader took it for.
    QString remember(const Drawn& d, const QString& read_text, std::vector<GlyphSpan> segs) {
        // segs is a by-value copy, so the caller's spans stay as they were. The text returned is
        // the key by which learn_fix and learn_ai look the line up again.
        eye.remember(read_text, reader14(), d.band, d.xs, 1.0, &segs);
        return read_text;
    }
};

}  // namespace

TEST(LearnFix, OneForOneReplacementsByRankAndSharedJamo) {
    Reader& r = *reader14();
    const QString name = "하늘";
    const Drawn d = draw(r, name, "안녕하세요");
    const size_t at = body_span(name, 4);
    // 요 is not in the skip list, so its own rank can be looked up below, while the letters of the
    // misread line cannot be picked as replacements.
    const auto ranks = ranks_at(r, d.band, d.segs[at].x0, U"안녕하세오");
    // The true letter ranks first; among the others pick letters by rank and shared jamo with the
    // letter the reader is said to have read (오, which shares initial and final with 요).
    auto find = [&](auto pred) -> char32_t {
        // Returns the first match in syllable order, not the best ranked, and 0 when nothing fits;
        // the assertion below stops the test in that case.
        for (const auto& [rank, c] : ranks)
            if (pred(rank, c)) return c;
        return 0;
    };
    const char32_t read = U'오';
    // The three picks separate the two conditions: rank up to 300 with two shared jamo is
    // accepted, the same ranks with fewer jamo are refused, and enough jamo beyond rank 300 is
    // refused as well. Ranks 2 to 20 are not tried here.
    const char32_t jamo_ok = find(
        [&](int rk, char32_t c) { return rk > 20 && rk <= 300 && GuildChatEye::jamo_same(read, c) >= 2; });
    const char32_t jamo_short = find(
        [&](int rk, char32_t c) { return rk > 20 && rk <= 300 && GuildChatEye::jamo_same(read, c) < 2; });
    const char32_t far =
        find([&](int rk, char32_t c) { return rk > 300 && GuildChatEye::jamo_same(read, c) >= 2; });
    ASSERT_TRUE(jamo_ok && jamo_short && far);
    struct Row {
        char32_t to;
        QString why;
    } rows[] = {{U'요', ""}, {jamo_ok, ""}, {jamo_short, "모양"}, {far, "모양"}};
    int rank_of_true = 0;
    for (const auto& [rk, c] : ranks)
        if (c == U'요') rank_of_true = rk;
    // The band was drawn from these same templates, so 요 has no error at the middle offset and no
    // other template can be strictly closer.
    EXPECT_EQ(rank_of_true, 1);
    for (const Row& row : rows) {
        Fixture fx;
        auto segs = d.segs;
        // Only the letter is changed; the columns still frame the drawn 요. That is how a
        // misreading is staged without drawing another band.
        segs[at].ch = read;
        const QString line = fx.remember(d, name + " : 안녕하세오", segs);
        const QString fixed = "안녕하세" + u32_to_q(std::u32string(1, row.to));
        SCOPED_TRACE(fixed.toStdString());
        const cv::Mat tmpl = fx.eye.reader->g->img(row.to).clone();  // before learning refines the fit
        const auto [learned, why] = fx.eye.learn_fix(line, fixed);
        EXPECT_EQ(why, row.why);
        EXPECT_EQ(learned.size(), row.why.isEmpty() ? 1u : 0u);
        EXPECT_EQ(fx.eye.bank.count(row.to), row.why.isEmpty() ? 1u : 0u);
        int rank = 0;
        for (const auto& [rk, c] : ranks)
            if (c == row.to) rank = rk;
        // For 요 this gives "요 1위 · 자모 2", as 오 and 요 differ only in the vowel. The text is
        // expected for accepted letters as well as refused ones.
        const QString want =
            u32_to_q(std::u32string(1, row.to)) +
            QStringLiteral(" %1위 · 자모 %2").arg(rank).arg(GuildChatEye::jamo_same(read, row.to));
        EXPECT_EQ(fx.eye.fix_why, QStringList{want});
        if (row.why.isEmpty()) {
            // The learned image is the window the letter sits in, and the Reader takes it in.
            // It keeps the template's faint edge where the window is fainter still.
            cv::Mat want_img = d.band.colRange(d.segs[at].x0, d.segs[at].x1).clone();
            // The expected image goes through the same edge rule as the learned one, so the
            // comparison below can ask for equality in every pixel.
            keep_edge(want_img, tmpl);
            EXPECT_EQ(cv::norm(learned.at(row.to), want_img, cv::NORM_INF), 0.0);
            EXPECT_EQ(fx.eye.reader->bank.count(row.to), 1u);
            EXPECT_TRUE(fx.eye.cache.empty());
        }
    }
}

TEST(LearnFix, TwoAdjacentReplacementsNeedRankSixtyEach) {
    Reader& r = *reader14();
    const QString name = "토끼";
    const Drawn d = draw(r, name, "보스잡자");
    // Body letters 1 and 2 are 스 and 잡, spans 4 and 5. The spans will claim 뵤 and 잠 were read
    // there.
    const size_t a0 = body_span(name, 1), a1 = body_span(name, 2);
    const auto r0 = ranks_at(r, d.band, d.segs[a0].x0, U"보스잡자뵤잠"),
               r1 = ranks_at(r, d.band, d.segs[a1].x0, U"보스잡자뵤잠");
    // Looks at rank alone, with lo excluded and hi included; shared jamo play no part in this
    // choice.
    auto pick = [](const std::vector<std::pair<int, char32_t>>& rk, int lo, int hi) -> char32_t {
        for (const auto& [rank, c] : rk)
            if (rank > lo && rank <= hi) return c;
        return 0;
    };
    const char32_t ok0 = pick(r0, 20, 60), ok1 = pick(r1, 20, 60), bad1 = pick(r1, 60, 300);
    ASSERT_TRUE(ok0 && ok1 && bad1);
    // Both rows use the same acceptable first letter. With a second letter ranked from 61 to 300
    // the pair is refused, and the bank must not keep the first letter either.
    for (auto [second, why] : {std::pair{ok1, QString()}, std::pair{bad1, QStringLiteral("모양")}}) {
        Fixture fx;
        auto segs = d.segs;
        segs[a0].ch = U'뵤';
        segs[a1].ch = U'잠';
        const QString line = fx.remember(d, name + " : 보뵤잠자", segs);
        const QString fixed = "보" + u32_to_q(std::u32string{ok0, second}) + "자";
        const auto [learned, w] = fx.eye.learn_fix(line, fixed);
        EXPECT_EQ(w, why);
        EXPECT_EQ(learned.size(), why.isEmpty() ? 2u : 0u);
        EXPECT_EQ(fx.eye.bank.empty(), !why.isEmpty());  // whole or nothing
    }
}

TEST(LearnFix, RefusalsSayWhy) {
    Reader& r = *reader14();
    const QString name = "하늘";
    const Drawn d = draw(r, name, "가요 OK");
    // read and fixed are bodies without the name. read has no spaces, since each of its letters
    // relabels one span.
    struct Row {
        const char* what;
        QString read, fixed;
        QString why;
        double age;
    } rows[] = {
        {"an added letter", "가요OK", "가요요OK", "모양", 0},
        {"Latin letters only", "가요0K", "가요OK", "모양", 0},
        {"five letters more", "가요OK", "가요OK가나다라마", "글자수", 0},
        {"three letters inserted", "가요OK", "가요요요요OK", "모양", 0},
        {"the same text", "가요OK", "가요 OK", "글자수", 0},
        {"an empty correction", "가요OK", " ", "글자수", 0},
        {"read 1801 s ago", "가요OK", "가오OK", "없음", 1801},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Fixture fx;
        auto segs = d.segs;
        const std::u32string rd = q_to_u32(row.read);
        // read may not have more letters than the drawn body has spans. All rows have four,
        // matching 가, 요, O and K.
        for (size_t k = 0; k < rd.size(); ++k) segs[body_span(name, int(k))].ch = rd[k];
        const QString line = fx.remember(d, name + " : " + row.read, segs);
        // The clock moves after the line is remembered and before the correction, so only the last
        // row's memory is too old. Its expected reason still counts that line and quotes it, so
        // the age check does not hide the entry from the message.
        fx.clk.t += row.age;
        const auto [learned, why] = fx.eye.learn_fix(line, row.fixed);
        EXPECT_EQ(why, row.why);
        EXPECT_TRUE(learned.empty());
        EXPECT_TRUE(fx.eye.bank.empty());
        if (row.age > 0) EXPECT_EQ(fx.eye.fix_why, QStringList{"기억한 줄 1개 · 글이 같은 줄 : " + line});
    }
    // A width mismatch names both widths.
    Fixture fx;
    // 가 at the front and OK at the end agree, which leaves 요, one syllable wide, against 나다라,
    // three syllables wide.
    const QString line = fx.remember(d, name + " : 가요OK", d.segs);
    EXPECT_EQ(fx.eye.learn_fix(line, "가나다라OK").second, "모양");
    const int W = r.g->adv(U'가');
    const int span = d.segs[body_span(name, 1)].x1 - d.segs[body_span(name, 1)].x0;
    EXPECT_EQ(fx.eye.fix_why, QStringList{QStringLiteral("폭 %1 · 고친 글자 %2").arg(span).arg(3 * W)});
    // A line never remembered.
    EXPECT_EQ(fx.eye.learn_fix("누구 : 무엇", "무엇").second, "없음");
    // One line is in memory but none has this text, so the reason stops after the count, unlike
    // the one for a line that is too old.
    EXPECT_EQ(fx.eye.fix_why, QStringList{"기억한 줄 1개"});
}

TEST(LearnAi, EachChangeOnItsOwn) {
    Reader& r = *reader14();
    const QString name = "하늘";
    // body is the text expected after the acceptable changes are applied. A refused change leaves
    // the read letters in place and adds an entry to rejected, without blocking the others: in the
    // second row 오 becomes 요 although the extra 하 is turned down.
    struct Row {
        const char* what;
        QString drawn, read, ai;
        std::optional<QString> body;
        QString learned;
        QStringList rejected;
    } rows[] = {
        {"a stray full stop removed", "안녕하세요.", "안녕하세요.", "안녕하세요", "안녕하세요", "", {}},
        {"an inserted syllable beside a replacement",
         "안녕하세요",
         "안녕하세오",
         "안녕하하세요",
         "안녕하세요",
         "요",
         {"→하 넣기·빼기"}},
        {"the same body", "안녕 하세요", "안녕 하세요", "안녕하세요", "안녕 하세요", "", {}},
        {"a deleted syllable", "안녕하세요", "안녕하세요", "안녕하요", "안녕하세요", "", {"세→ 넣기·빼기"}},
        {"an appended stretch",
         "안녕하세요",
         "안녕하세요",
         "안녕하세요요요",
         "안녕하세요",
         "",
         {"→요요 넣기·빼기"}},
        {"a width mismatch",
         "안녕하세요",
         "안녕하세요",
         "안녕하세가나다",
         "안녕하세요",
         "",
         {"요→가나다 폭"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Drawn d = draw(r, name, row.drawn);
        Fixture fx;
        auto segs = d.segs;
        // Spaces are removed because they have no spans; with them kept, the letters after the
        // first space would land on the wrong spans.
        const std::u32string rd = q_to_u32(QString(row.read).remove(' '));
        for (size_t k = 0; k < rd.size(); ++k) segs[body_span(name, int(k))].ch = rd[k];
        const QString line = fx.remember(d, name + " : " + row.read, segs);
        const AiLearn got = fx.eye.learn_ai(line, row.ai);
        EXPECT_EQ(got.body, row.body);
        QString learned;
        for (const auto& [c, im] : got.learned) learned += u32_to_q(std::u32string(1, c));
        EXPECT_EQ(learned, row.learned);
        EXPECT_EQ(got.rejected, row.rejected);
        // What is learned must also be in the bank, one entry per letter, so a rejected change may
        // leave nothing there.
        EXPECT_EQ(fx.eye.bank.size(), size_t(learned.size()));
    }
}

TEST(LearnAi, ReplacedStretchWithSpacesInside) {
    // "가다나" drawn, read as "가. .나": the two full stops and the space between become 다.
    Reader& r = *reader14();
    const QString name = "하늘";
    Drawn d = draw(r, name, "가다나");
    const size_t at = body_span(name, 1);
    const GlyphSpan da = d.segs[at];
    std::vector<GlyphSpan> segs(d.segs.begin(), d.segs.begin() + std::ptrdiff_t(at));
    // The two stops take the first and last four columns of the 다 cell. The stretch from the first
    // start to the last end is therefore exactly one syllable wide, and 다 passes the width check.
    segs.push_back({U'.', da.x0, da.x0 + 4});
    segs.push_back({U'.', da.x1 - 4, da.x1});
    segs.insert(segs.end(), d.segs.begin() + std::ptrdiff_t(at) + 1, d.segs.end());
    Fixture fx;
    const QString line = fx.remember(d, name + " : 가. .나", segs);
    const AiLearn got = fx.eye.learn_ai(line, "가다나");
    EXPECT_EQ(got.body, QString("가다나"));
    EXPECT_EQ(got.learned.count(U'다'), 1u);
    EXPECT_TRUE(got.rejected.isEmpty());
    // Memory missing, or spans that disagree with the line's body.
    EXPECT_EQ(fx.eye.learn_ai("누구 : 무엇", "무엇").rejected, QStringList{"없음"});
    Fixture other;
    // The spans spell 가다나 while the line's text says 가다다. Such a memory yields no body at all, not
    // even the text as read.
    const QString wrong = other.remember(d, name + " : 가다다", d.segs);
    const AiLearn bad = other.eye.learn_ai(wrong, "가다나");
    EXPECT_FALSE(bad.body);
    EXPECT_EQ(bad.rejected, QStringList{"다름"});
}

TEST(LearnFix, AMemoryKeepsTheLineNotTheFrameWidthAndLearnsTheSame) {
    // The same drawn line alone and inside a band of a 1920-px frame's width, at column 700: the
    // memory keeps only the line's columns, and learning from either, at the line's last letter
    // where the kept margin matters, takes the same glyphs and gives the same reasons.
    Reader& r = *reader14();
    const QString name = "하늘";
    const Drawn d = draw(r, name, "안녕하세요");
    const size_t at = body_span(name, 4);
    const int shift = 700;
    Drawn wide;
    wide.band = cv::Mat::zeros(r.H, 1920, CV_32F);
    // copyTo writes through this view into the wide band because size and type already match;
    // otherwise OpenCV would allocate a new image and leave the band black.
    d.band.copyTo(wide.band.colRange(shift, shift + d.band.cols));
    wide.xs = d.xs + shift;
    // The start column and every span move by the same 700 columns, so they point at the same
    // pixels as in the narrow band.
    for (GlyphSpan sp : d.segs) wide.segs.push_back({sp.ch, sp.x0 + shift, sp.x1 + shift});
    struct Row {
        const char* what;
        bool ai;
        QString fixed;
    } rows[] = {{"a correction", false, "안녕하세요"}, {"the service's reading", true, "안녕하세요"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Two separate eyes, so that neither starts from glyphs or a fit changed by the other.
        Fixture alone, framed;
        std::vector<BankImages> got;
        std::vector<QStringList> why;
        for (auto [fx, dr] : {std::pair<Fixture*, const Drawn*>{&alone, &d},
                              std::pair<Fixture*, const Drawn*>{&framed, &wide}}) {
            auto segs = dr->segs;
            segs[at].ch = U'오';
            const QString line = fx->remember(*dr, name + " : 안녕하세오", segs);
            if (row.ai) {
                const AiLearn a = fx->eye.learn_ai(line, row.fixed);
                got.push_back(a.learned);
                why.push_back(a.rejected);
            } else {
                const auto [learned, w] = fx->eye.learn_fix(line, row.fixed);
                got.push_back(learned);
                // The returned reason is appended to the detailed ones, so the comparison below
                // covers both.
                why.push_back(fx->eye.fix_why << w);
            }
        }
        // The limit is the drawn band plus two syllable widths and 16 columns, far below the 1920
        // columns handed in.
        EXPECT_LE(framed.eye.recent.find(name + " : 안녕하세오")->band.cols,
                  d.band.cols + 2 * r.g->adv(U'가') + 16);
        ASSERT_EQ(got[0].size(), 1u);
        ASSERT_EQ(got[1].size(), 1u);
        EXPECT_EQ(cv::norm(got[0].at(U'요'), got[1].at(U'요'), cv::NORM_INF), 0.0);
        EXPECT_EQ(why[0], why[1]);
        // Learning also adjusts the rendering fit, and the place of the line in the frame must not
        // influence that either.
        EXPECT_EQ(fit_to_json(alone.eye.fit), fit_to_json(framed.eye.fit));
    }
}

namespace {

std::vector<std::pair<std::u32string, std::u32string>> readings(GuildChatEye& eye, const kit::KitFrame& f) {
    // Without this a frame seen before could be answered from the cache with its old text, and the
    // second measurement would not show what was learned.
    eye.cache.clear();
    const auto got = eye.read(f.frame);
    std::vector<std::pair<std::u32string, std::u32string>> out;
    for (const auto& tl : f.lines) {
        // A line that was not found keeps an empty reading, so there is one pair per true line, in
        // the order of f.lines. The correction loop relies on that when it indexes both with i.
        QString read;
        for (const auto& g : got)
            if (std::abs(g.y0 - tl.top) < f.pitch / 2 + 2) read = g.text;
        out.emplace_back(q_to_u32(read), q_to_u32(tl.line.text()));
    }
    return out;
}

}  // namespace

TEST(LearnFix, CorrectionsRefitTheRenderingForLettersNeverCorrected) {
    // Text drawn at a half-pixel pen phase, read by templates fitted to none: up to 20 corrected
    // lines show the phase, and the letters of other lines, never corrected, read better for it.
    const kit::ZooLook* z = nullptr;
    for (const kit::ZooLook& l : kit::zoo())
        if (std::string(l.name) == "x 1/2") z = &l;
    ASSERT_TRUE(z);
    constexpr int SIZE = 14;
    // The seed fixes both the text and the look, so a frame can be rebuilt exactly. Each has five
    // lines made with a length argument from 16 to 39.
    auto frame = [&](unsigned seed, kit::KitLine (*make)(std::mt19937&, int)) {
        std::mt19937 rng(seed);
        std::vector<kit::KitLine> lines;
        for (int i = 0; i < 5; ++i) lines.push_back(make(rng, 16 + int(rng() % 24)));
        return kit::make_frame(kit::zoo_look(*z, kit::gothic(), SIZE, seed), lines, 900,
                               5 * kit::pitch_of(SIZE) + 30, 24);
    };
    GuildChatEye eye(kit::eye_fonts());
    kit::calibrate(eye, FONT_GOTHIC, SIZE, 0.0, 24);
    std::vector<kit::KitFrame> other;
    // These frames are only measured, before and after, and never corrected. Their seeds 50 to 52
    // lie apart from the 100 to 139 used for corrections.
    for (unsigned s = 0; s < 3; ++s) other.push_back(frame(50 + s, kit::unseen_line));
    std::vector<std::pair<std::u32string, std::u32string>> before, after;
    for (const auto& f : other)
        for (auto& p : readings(eye, f)) before.push_back(std::move(p));

    std::u32string known;
    int fixes = 0;
    for (unsigned s = 100; s < 140 && fixes < 20; ++s) {
        const kit::KitFrame f = frame(s, kit::zoo_line);
        const auto got = readings(eye, f);
        for (size_t i = 0; i < got.size() && fixes < 20; ++i) {
            const kit::KitLine& l = f.lines[i].line;
            const QString read = u32_to_q(got[i].first);
            // Lines read correctly have nothing to teach. Lines with a misread name are passed
            // over too, since the correction replaces only the body.
            if (got[i].first == got[i].second || !read.startsWith(l.name + " : ")) continue;
            eye.learn_fix(read, l.msg);
            // The letters are noted whether or not the correction was accepted, so the score below
            // covers only letters that no correction contained. fixes likewise counts attempts.
            known += q_to_u32(l.msg);
            ++fixes;
        }
    }
    ASSERT_GT(fixes, 0);
    for (const auto& f : other)
        for (auto& p : readings(eye, f)) after.push_back(std::move(p));
    long letters = 0, was = 0, now = 0;
    for (const auto& [read, truth] : before) {
        // The pair is the number of letters outside known and how many of them were misread. Both
        // passes use the final known, so they are scored on the same letters.
        const auto [n, m] = kit::misses_outside(read, truth, known);
        letters += n;
        was += m;
    }
    for (const auto& [read, truth] : after) now += kit::misses_outside(read, truth, known).second;
    // Guards against a comparison resting on a handful of letters once the known ones are taken
    // out.
    ASSERT_GT(letters, 100);
    EXPECT_LT(now, was) << "of " << letters << " letters, after " << fixes << " corrections";
}
