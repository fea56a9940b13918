// Frame reading and line memory of the guild-chat eye.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstring>

#include "chatlink/relay_files.h"
#include "chatlink/relay_worker.h"
#include "kit_util.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {

// Both font names lead to the same file, so a test that calibrates to one name or the other
// changes how the eye treats the font, not the shapes of the glyphs.
std::map<QString, QString> eye_fonts() {
    return {{FONT_GOTHIC, kit::gothic()}, {FONT_CLASSIC, kit::gothic()}};
}

// Prefix, colour and style keep the KitLine defaults: the [길드] prefix in the plain guild colour. A
// fade below 1 darkens that colour, which is how a test makes a line that is no longer new.
kit::KitLine guild_line(const QString& name, const QString& msg, double fade = 1.0) {
    kit::KitLine l;
    l.name = name;
    l.msg = msg;
    l.fade = fade;
    return l;
}

// chat_x is the pen origin and comes back in the frame, so a test can calibrate an eye to exactly
// the column the line was drawn at.
kit::KitFrame one_line(const kit::KitLine& l, int chat_x = 16) {
    return kit::make_frame(kit::Look{kit::gothic(), 13}, {l}, 300, 50, chat_x);
}

// Time that moves only when a test moves it. The eye's clock callback reads t through a pointer or
// reference, so a change to t shows at the eye's next call.
struct Clock {
    double t = 1000;
};

}  // namespace

TEST(EyeRead, ChatColumnWithinEightAndNewLevelFromPointEight) {
    // The offsets below are counted from the x0 that find_lines reports, not from the pen origin,
    // so 8 and 9 columns are exact distances from the line's box.
    const kit::KitFrame f = one_line(guild_line("하늘", "안녕하세요"));
    const auto boxes = find_lines(f.frame, TEXT_RGB, 90);
    ASSERT_EQ(boxes.size(), 1u);
    for (auto [dx, read] :
         {std::pair{8, true}, std::pair{-8, true}, std::pair{9, false}, std::pair{-9, false}}) {
        // A new eye for each offset: a cache or line memory left by the previous case could
        // otherwise decide the result.
        GuildChatEye eye(eye_fonts());
        kit::calibrate(eye, FONT_CLASSIC, 13, 0.0, boxes[0].x0 + dx);
        EXPECT_EQ(eye.read(f.frame).size(), read ? 1u : 0u) << dx;
    }
    // 0.79 and 0.81 bracket the level of 0.8 from which a line counts as new. The default read
    // returns new lines only.
    for (auto [fade, is_new] : {std::pair{0.79, false}, std::pair{0.81, true}}) {
        const kit::KitFrame g = one_line(guild_line("하늘", "안녕하세요", fade));
        GuildChatEye eye(eye_fonts());
        kit::calibrate(eye, FONT_CLASSIC, 13, 0.0, g.chat_x);
        EXPECT_EQ(eye.read(g.frame).size(), is_new ? 1u : 0u) << fade;
        // With false as the second argument the faded line is returned too, marked by is_new, and
        // its text is still read in full.
        const auto all = eye.read(g.frame, false);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].is_new, is_new);
        EXPECT_EQ(all[0].text, QStringLiteral("하늘 : 안녕하세요"));
    }
}

// The rival line is drawn in the guild colour, so colour alone would let it through and the prefix
// has to rule it out. The rejection is cached as an empty text, and the second read of the same
// frame adds no second log entry.
TEST(EyeRead, GuildColouredRivalPrefixIsDroppedAndLoggedOnce) {
    kit::KitLine l = guild_line("하늘", "파티 구해요");
    l.prefix = "[일반]";
    const kit::KitFrame f = one_line(l);
    GuildChatEye eye(eye_fonts());
    kit::calibrate(eye, FONT_CLASSIC, 13, 0.0, f.chat_x);
    const QString log = base_dir() + "/" + QString::fromUtf8(DIAG_FILE_NAME);
    // The log is appended to across reads, so a file left from earlier would spoil the count of
    // one.
    QFile::remove(log);
    EXPECT_TRUE(eye.read(f.frame).empty());
    EXPECT_TRUE(eye.read(f.frame).empty());
    ASSERT_EQ(eye.cache.size(), 1u);
    EXPECT_EQ(eye.cache.begin()->second, QString());
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).count(QStringLiteral("머리말이 [길드] 가 아닌 줄을 뺌")), 1);
}

// The limit is checked before an insertion and only a size above 300 empties the cache. With 300
// entries held, one more gives 301; with 301 held, the next insertion clears them and leaves 1.
TEST(EyeRead, CacheBoundHoldsForPicturesAndRejectionKeys) {
    kit::KitLine rival = guild_line("하늘", "파티 구해요");
    rival.prefix = "[일반]";
    // An accepted line and a rejected one store their entries under different kinds of key, and
    // both insertions must respect the limit.
    for (const kit::KitLine& l : {guild_line("토끼", "좋아요"), rival}) {
        const kit::KitFrame f = one_line(l);
        GuildChatEye eye(eye_fonts());
        kit::calibrate(eye, FONT_CLASSIC, 13, 0.0, f.chat_x);
        for (int i = 0; i < 300; ++i) eye.cache["old" + std::to_string(i)] = "x";
        eye.read(f.frame);
        EXPECT_EQ(eye.cache.size(), 301u);  // 300 held: no emptying yet
        // Forget what the read stored and hold 301 entries: its next insertion empties the cache.
        for (auto it = eye.cache.begin(); it != eye.cache.end();)
            it = it->first.rfind("old", 0) == 0 ? std::next(it) : eye.cache.erase(it);
        // 300 fillers remain after the loop and this one makes 301, the first size at which an
        // insertion empties the cache.
        eye.cache["old300"] = "x";
        ASSERT_EQ(eye.cache.size(), 301u);
        eye.read(f.frame);
        EXPECT_EQ(eye.cache.size(), 1u);  // more than 300: emptied before the insertion
    }
}

// The calibrated font name decides the path: under the classic name the calibrated Reader works
// alone and readers stays empty, under the gothic name four vertical offsets compete and readers
// is filled.
TEST(EyeRead, CalibratedReaderAloneForTheClassicFontBestOfFourOtherwise) {
    const kit::KitFrame f = one_line(guild_line("Mint", "내일 봐요"));
    GuildChatEye classic(eye_fonts());
    kit::calibrate(classic, FONT_CLASSIC, 13, 0.0, f.chat_x);
    ASSERT_EQ(classic.read(f.frame).size(), 1u);
    EXPECT_TRUE(classic.readers.empty());
    GuildChatEye gothic(eye_fonts());
    kit::calibrate(gothic, FONT_GOTHIC, 13, 0.0, f.chat_x);
    const auto got = gothic.read(f.frame);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, QStringLiteral("Mint : 내일 봐요"));
    ASSERT_EQ(gothic.readers.size(), 4u);
    // Offset 0.0 is the calibrated one, and its entry is the same Reader object rather than a
    // second one built alike.
    EXPECT_EQ(gothic.readers.at(0.0), gothic.reader);
    const LineMemo* m = gothic.recent.find(got[0].text);
    ASSERT_TRUE(m);
    // Spaces get no span: four letters of the name, the colon and four syllables make 9.
    EXPECT_EQ(m->segs.size(), 9u);
    EXPECT_FALSE(m->img.empty());
    // A new bank rebuilds the Reader, empties the cache, and the offsets follow on next use.
    const ReaderPtr before = gothic.reader;
    // The copy in before keeps the old Reader alive, so the new one cannot land at the same
    // address and the pointer comparison below means something.
    gothic.set_bank(nullptr);
    EXPECT_NE(gothic.reader, before);
    EXPECT_TRUE(gothic.cache.empty());
    EXPECT_EQ(gothic.sy_readers().at(0.0), gothic.reader);
}

// The expected result is built by hand: locate and fully read the line with each offset's Reader
// and keep the lowest score. best_read must agree on text, score, spans and Reader, and leave the
// same spans in last_segs.
TEST(EyeRead, BestOfFourEqualsTheLowestOfFourFullReadings) {
    // Half-pixel offsets make the four offsets' scores differ; only the kept reading is refined,
    // and it must be what a full reading of every offset would have kept.
    kit::Look look{kit::gothic(), 13, 0.5, 0.5};
    const kit::KitFrame f = kit::make_frame(look, {guild_line("달빛기사", "내일 봐요 lv85")}, 300, 50, 16);
    GuildChatEye eye(eye_fonts());
    kit::calibrate(eye, FONT_GOTHIC, 13, 0.0, f.chat_x);
    const cv::Mat m = eye.color_map(f.frame);
    const auto boxes = eye.find_lines(f.frame);
    ASSERT_EQ(boxes.size(), 1u);
    std::optional<DpResult> want;
    ReaderPtr want_r;
    std::vector<double> scores;
    for (const auto& [off, r] : eye.sy_readers()) {
        const auto loc = locate(*r, m, boxes[0], -8, 12);
        ASSERT_TRUE(loc);
        DpResult d = dp_read(*r, loc->band, loc->xs, boxes[0].level);
        scores.push_back(d.score);
        // The strict comparison keeps the offset visited first when two scores are equal.
        if (!want || d.score < want->score) {
            want = d;
            want_r = r;
        }
    }
    // If the four scores were equal, any choice would pass the checks below. This makes sure there
    // is a real choice to get right.
    EXPECT_GT(*std::max_element(scores.begin(), scores.end()),
              *std::min_element(scores.begin(), scores.end()));
    const auto got = eye.best_read(m, boxes[0]);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->text, u32_to_q(want->text));
    EXPECT_EQ(got->score, want->score);
    EXPECT_EQ(got->segs, want->segs);
    EXPECT_EQ(got->r, want_r);
    EXPECT_EQ(eye.last_segs, want->segs);
}

// Two rules of the line memory: a text already held keeps its first time and position, and an
// insertion into a full memory drops stale entries before it falls back to the oldest inserted
// one.
TEST(EyeMemory, RememberTrimsOldestAndKeepsExistingEntries) {
    GuildChatEye eye(eye_fonts());
    auto clock = std::make_shared<Clock>();
    eye.clock = [clock] { return clock->t; };
    const cv::Mat band = cv::Mat::zeros(2, 2, CV_32F);
    eye.remember("a", nullptr, band, 1, 1.0);
    clock->t += 5;
    // Five seconds later with xs 9, yet the entry still says time 1000 and xs 1.
    eye.remember("a", nullptr, band, 9, 0.5);
    EXPECT_EQ(eye.recent.find("a")->at, 1000);
    EXPECT_EQ(eye.recent.find("a")->xs, 1);
    clock->t += FIX_LIFE;  // "a" is now older than the fix life
    // These 200 and "a" make 201. "a" is already 5 past its life but stays, since age alone
    // removes nothing until the memory is over its size.
    for (int i = 0; i < 200; ++i) eye.remember(QString::number(i), nullptr, band, 0, 1.0);
    EXPECT_EQ(eye.recent.size(), 201);
    eye.remember("new", nullptr, band, 0, 1.0);  // the stale entry leaves first
    EXPECT_EQ(eye.recent.size(), 201);
    EXPECT_FALSE(eye.recent.contains("a"));
    EXPECT_TRUE(eye.recent.contains("0"));
    eye.remember("newer", nullptr, band, 0, 1.0);  // nothing stale: the oldest inserted leaves
    EXPECT_EQ(eye.recent.size(), 201);
    // Every remaining entry carries the same time, so only the order of insertion can single out
    // "0".
    EXPECT_FALSE(eye.recent.contains("0"));
    EXPECT_TRUE(eye.recent.contains("1"));
}

// line_sure gives the reasons to doubt a reading, and a line is sure exactly when there are none.
TEST(EyeMemory, LineSureReasons) {
    GuildChatEye eye(eye_fonts());
    // The pictures are empty, so the cases depend on which letters the bank has, not on how they
    // look.
    eye.bank = {{U'안', cv::Mat()}, {U'녕', cv::Mat()}, {U'가', cv::Mat()}};
    eye.tab_texts.set("n : 안녕", 1);
    struct Case {
        QString text;
        QStringList why;
    };
    // Only the message is judged: 하늘 is not in the bank either, yet "하늘 : 안녕" is sure, while 나 in
    // the message gives "unlearned". One or two Latin letters or digits next to Hangul are
    // "mixed", even across "::", but a run of four or more is not. The line without " : " has no
    // message to judge and gets no reason.
    const std::vector<Case> cases = {
        {"하늘 : 안녕", {}},        {"하늘 : 안녕 나", {"unlearned"}},
        {"하늘 : 가a1", {"mixed"}}, {"하늘 : 가abcd", {}},
        {"하늘 : 가abcd1", {}},     {"하늘 : 가::a", {"mixed"}},
        {"하늘 : a가", {"mixed"}},  {"하늘 : 가a", {"mixed"}},
        {"n : 안녕", {"tab"}},      {"하늘 안녕 나", {}},
    };
    for (const auto& c : cases) {
        const auto [sure, why] = eye.line_sure(c.text);
        EXPECT_EQ(why, c.why) << c.text.toStdString();
        EXPECT_EQ(sure, c.why.isEmpty());
    }
}

// The limit is inclusive: at an age of exactly FIX_LIFE the picture is still given, one second
// later it is gone. A line remembered without a crop and an unknown line both give an empty
// string.
TEST(EyeMemory, PictureExpiresAfterFixLife) {
    GuildChatEye eye(eye_fonts());
    auto clock = std::make_shared<Clock>();
    eye.clock = [clock] { return clock->t; };
    const cv::Mat crop(4, 6, CV_8UC3, cv::Scalar(10, 200, 30));
    eye.remember("a : b", nullptr, cv::Mat(), 0, 1.0, nullptr, &crop);
    eye.remember("no crop", nullptr, cv::Mat(), 0, 1.0);
    clock->t += FIX_LIFE;
    // png_of returns base64 text, so it is decoded before the PNG signature is looked for.
    const QByteArray png = QByteArray::fromBase64(eye.png_of("a : b").toLatin1());
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(eye.png_of("no crop"), QString());
    EXPECT_EQ(eye.png_of("unknown"), QString());
    clock->t += 1;
    EXPECT_EQ(eye.png_of("a : b"), QString());
}

// In a tab line, stray characters stuck to the name where the separator belongs are replaced by "
// : ". The memory entry and the tab entry must move to the mended text, or later lookups by that
// text would miss them.
TEST(EyeMemory, FixSepMendsTabLinesAndMovesTheirMemory) {
    GuildChatEye eye(eye_fonts());
    const std::vector<GlyphSpan> spans = {{U'하', 0, 13}, {U'늘', 13, 26}, {U's', 26, 31}, {U'안', 34, 47}};
    eye.remember("하늘s 안", nullptr, cv::Mat(), 0, 1.0, &spans);
    eye.tab_texts.set("하늘s 안", 1);
    const auto fixed = eye.fix_sep("하늘s 안");
    ASSERT_TRUE(fixed);
    EXPECT_EQ(*fixed, QStringLiteral("하늘 : 안"));
    const LineMemo* m = eye.recent.find(*fixed);
    ASSERT_TRUE(m);
    // Spans leave out spaces, so index 2 is the old "s". Its letter changes and its columns 26 to
    // 31 stay.
    EXPECT_EQ(m->segs[2], (GlyphSpan{U':', 26, 31}));
    EXPECT_TRUE(eye.tab_texts.contains(*fixed));
    // A two-character separator merges its spans.
    const std::vector<GlyphSpan> two = {{U'토', 0, 13}, {U';', 13, 16}, {U'\'', 16, 19}, {U'네', 22, 35}};
    eye.remember("토;' 네", nullptr, cv::Mat(), 0, 1.0, &two);
    eye.tab_texts.set("토;' 네", 1);
    ASSERT_EQ(eye.fix_sep("토;' 네"), QStringLiteral("토 : 네"));
    // The merged colon runs from the start of the first span to the end of the last: 13 to 16 and
    // 16 to 19 become 13 to 19.
    EXPECT_EQ(eye.recent.find("토 : 네")->segs,
              (std::vector<GlyphSpan>{{U'토', 0, 13}, {U':', 13, 19}, {U'네', 22, 35}}));
    // This text is a tab line since the first mend, but it already has its separator, so there is
    // nothing to fix.
    EXPECT_FALSE(eye.fix_sep("하늘 : 안"));
    EXPECT_FALSE(eye.fix_sep("하늘s 모름"));  // not a tab line
    // Now it is a tab line, but no message follows the stray letter, so it is left alone.
    eye.tab_texts.set("하늘s", 1);
    EXPECT_FALSE(eye.fix_sep("하늘s"));
}

// A syllable splits into initial, vowel and final. 강 and 감 differ only in the final and 각 and 낙
// only in the initial, so both pairs give 2. Anything that is not a whole syllable gives 0, even
// ㄱ, which is the initial of 가.
TEST(EyeMemory, JamoSameCountsEqualParts) {
    EXPECT_EQ(GuildChatEye::jamo_same(U'강', U'감'), 2);
    EXPECT_EQ(GuildChatEye::jamo_same(U'강', U'강'), 3);
    EXPECT_EQ(GuildChatEye::jamo_same(U'가', U'a'), 0);
    EXPECT_EQ(GuildChatEye::jamo_same(U'가', U'ㄱ'), 0);
    EXPECT_EQ(GuildChatEye::jamo_same(U'각', U'낙'), 2);
}

namespace {

// Rows of b that differ from a (all of them when the sizes differ).
std::vector<char> rows_changed(const cv::Mat& a, const cv::Mat& b) {
    // Every row starts as changed, so the early return for a different size or type reports the
    // whole frame and no bytes of unequal rows are compared.
    std::vector<char> out(size_t(b.rows), 1);
    if (a.size != b.size || a.type() != b.type()) return out;
    for (int y = 0; y < b.rows; ++y)
        out[size_t(y)] = std::memcmp(a.ptr(y), b.ptr(y), b.cols * b.elemSize()) != 0;
    // A row counts as unchanged only when its bytes are identical, with no tolerance for small
    // differences.
    return out;
}

// Everything a read leaves behind that later reads and the worker look at.
void expect_same_eyes(const GuildChatEye& full, const GuildChatEye& fast, const std::vector<ReadLine>& a,
                      const std::vector<ReadLine>& b, const char* step) {
    // A fatal assertion in a helper leaves only the helper, so the indexing below is protected
    // while the caller goes on to its next step.
    ASSERT_EQ(a.size(), b.size()) << step;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].y0, b[i].y0) << step;
        EXPECT_EQ(a[i].text, b[i].text) << step;
        EXPECT_EQ(a[i].is_new, b[i].is_new) << step;
    }
    EXPECT_EQ(full.last_ids, fast.last_ids) << step;
    using Cache = std::map<std::string, QString>;
    // Copied into ordered maps, so the comparison depends on the entries and not on the order each
    // cache iterates in.
    EXPECT_EQ(Cache(full.cache.begin(), full.cache.end()), Cache(fast.cache.begin(), fast.cache.end()))
        << step;
    // These lists follow each memory's own iteration order and add the stored time to the text, so
    // a difference in order or in time fails as well as a missing line.
    QStringList ra, rb, ta, tb;
    for (const auto& [k, m] : full.recent) ra << k + QString::number(m.at);
    for (const auto& [k, m] : fast.recent) rb << k + QString::number(m.at);
    for (const auto& [k, t] : full.tab_texts) ta << k + QString::number(t);
    for (const auto& [k, t] : fast.tab_texts) tb << k + QString::number(t);
    EXPECT_EQ(ra, rb) << step;
    EXPECT_EQ(ta, tb) << step;
}

}  // namespace

// Two eyes see the same frames: one reads each in full, the other is told which rows changed since
// the frame before. After every step their results and memories must match, so a wrongly reused
// line shows up at the step that caused it.
TEST(EyeRead, ReadingOnlyChangedRowsGivesWhatAFullReadGives) {
    // Lines on the chat's own backdrop keep their pixels while the chat scrolls; one carries
    // another channel's prefix in the guild colour, one is a guild-tab line in the name colour.
    std::vector<kit::KitLine> all = {guild_line("하늘", "안녕"), guild_line("토끼", "좋아요"),
                                     guild_line("Mint", "내일 봐요"), guild_line("달빛", "ㅋㅋ 가자"),
                                     guild_line("별", "보스 언제")};
    all[1].prefix = "[일반]";
    kit::KitLine tab = guild_line("노을", "탭에서 봐요");
    tab.style = kit::Style::Outline;
    tab.colour = kit::NAME_YELLOW;
    kit::Look look{kit::gothic(), 13};
    look.panel = kit::Colour{16, 18, 26};
    // The panel starts 8 columns left of the pen at 16 and so covers columns 8 to 247. The spots
    // painted at columns 280 to 299 lie outside it, beside the chat.
    look.panel_w = 240;
    // all is captured by reference, so the tab line added further down is visible to later calls.
    // The range leaves out to: 0, 4 and 1, 5 show four lines each and differ by one scroll step.
    auto frame_of = [&](size_t from, size_t to) {
        return kit::make_frame(
            look, std::vector<kit::KitLine>(all.begin() + long(from), all.begin() + long(to)), 320, 130, 16);
    };
    const kit::KitFrame f0 = frame_of(0, 4), f1 = frame_of(1, 5);
    std::vector<std::pair<const char*, cv::Mat>> seq;
    seq.emplace_back("first", f0.frame);
    seq.emplace_back("equal to the last", f0.frame.clone());
    seq.emplace_back("scrolled by a new line", f1.frame);
    // cv::Mat copies share pixels. Without clone the spot would also be painted into the frame
    // already queued, and the two steps would no longer differ.
    cv::Mat spot = f1.frame.clone();  // a changed row beside the chat, between two lines
    const int between = f1.lines[1].top - 1;
    spot.row(between).colRange(280, 300).setTo(cv::Scalar(200, 30, 30));
    seq.emplace_back("a row changed beside the chat", spot);
    cv::Mat mid = spot.clone();  // a changed row inside a middle line
    const int inside = f1.lines[2].top + f1.pitch / 2;
    // Full guild colour inside a line's cell changes what is read there, so this line cannot be
    // taken over from the frame before.
    mid.row(inside).colRange(60, 90).setTo(cv::Scalar(kit::GUILD[0], kit::GUILD[1], kit::GUILD[2]));
    seq.emplace_back("a changed middle row", mid);
    seq.emplace_back("equal to the last again", mid.clone());
    // The word "emptied" in this name makes the loop below clear both caches before the step. Here
    // no row has changed, yet the cached texts are gone.
    seq.emplace_back("equal, after the cache was emptied", mid.clone());
    all.push_back(tab);
    const kit::KitFrame f2 = frame_of(2, 6);
    seq.emplace_back("with a guild-tab line", f2.frame);
    seq.emplace_back("the tab frame again", f2.frame.clone());
    cv::Mat tab_spot = f2.frame.clone();
    tab_spot.row(2).colRange(280, 300).setTo(cv::Scalar(90, 90, 90));
    seq.emplace_back("the tab frame with a row changed", tab_spot);

    // Both eyes read one clock that moves once per step, so the times they store can be compared
    // directly.
    Clock clock;
    GuildChatEye full(eye_fonts()), fast(eye_fonts());
    for (GuildChatEye* e : {&full, &fast}) {
        kit::calibrate(*e, FONT_GOTHIC, 13, 0.0, f0.chat_x);
        e->clock = [&clock] { return clock.t; };
    }
    cv::Mat last;
    for (const auto& [step, frame] : seq) {
        clock.t += 1;
        if (std::string(step).find("emptied") != std::string::npos) {
            full.cache.clear();
            fast.cache.clear();
        }
        const auto a = full.read(frame);
        // The first frame has nothing to compare with and needs a full read. After that,
        // read_changed builds on what the eye kept from the frame before, so last must be the
        // frame it read most recently.
        const auto b = last.empty() ? fast.read(frame) : fast.read_changed(frame, rows_changed(last, frame));
        expect_same_eyes(full, fast, a, b, step);
        last = frame;
    }
    // The chat was read, not skipped: the guild lines and the tab line came out.
    EXPECT_TRUE(full.recent.contains(QStringLiteral("별 : 보스 언제")));
    EXPECT_TRUE(full.tab_texts.contains(QStringLiteral("노을 : 탭에서 봐요")));
}

// The same grabs go through two workers, one given only float frames to read and one given raw
// bytes it can compare with the last grab. Their notes must be equal.
TEST(EyeRead, AWorkerComparingGrabsSendsWhatAWorkerReadingEveryGrabSends) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    set_base_dir(dir.path());
    std::vector<kit::KitLine> all;
    for (const char* m : {"안녕", "좋아요", "내일 봐요", "같이 가자", "보스 언제", "지금 갈게요"})
        all.push_back(guild_line("하늘", QString::fromUtf8(m)));
    kit::Look look{kit::gothic(), 13};
    look.panel = kit::Colour{16, 18, 26};
    look.panel_w = 240;
    // Frames in whole values, as a screen grab gives them.
    auto frame_of = [&](size_t to) {
        // Shows the three messages that end before index to, so to runs from 3 to 6 and each step
        // of one scrolls by one line.
        const cv::Mat f =
            kit::make_frame(look,
                            std::vector<kit::KitLine>(all.begin() + long(to - 3), all.begin() + long(to)),
                            320, 100, 16)
                .frame;
        cv::Mat bytes, out;
        // Rounds to whole values and back. bgra_of cuts fractions off, so without this the two
        // workers would see slightly different pixels.
        f.convertTo(bytes, CV_8UC3);
        bytes.convertTo(out, CV_32FC3);
        return out;
    };
    // Still, a new line, still, a changed row beside the chat, two new lines at once.
    std::vector<cv::Mat> frames = {frame_of(3), frame_of(3), frame_of(4), frame_of(4)};
    // Cloned before the row is painted, since a shared copy would change the frame before it too
    // and leave no difference to notice.
    frames.push_back(frames.back().clone());
    frames.back().row(5).colRange(280, 300).setTo(cv::Scalar(200, 30, 30));
    frames.push_back(frame_of(6));
    auto bgra_of = [](const cv::Mat& f) {
        // Four bytes a pixel with no padding between rows, and alpha preset to 255. The frame is
        // RGB, so channel 2 goes first to give blue, green, red.
        QByteArray out(qsizetype(f.total()) * 4, char(255));
        for (int y = 0; y < f.rows; ++y)
            for (int x = 0; x < f.cols; ++x) {
                const cv::Vec3f p = f.at<cv::Vec3f>(y, x);
                char* o = out.data() + (qsizetype(y) * f.cols + x) * 4;
                o[0] = char(int(p[2]));
                o[1] = char(int(p[1]));
                o[2] = char(int(p[0]));
            }
        return out;
    };
    // #42b842 is 66, 184, 66 in decimal, the kit's GUILD colour and the rgb of the calibration
    // below.
    const QJsonObject style{{"font", "나눔고딕"}, {"color", "#42b842"}, {"scale", 100}, {"size", 13}};
    const int chat_x = find_lines(frames[0], TEXT_RGB, 90).at(0).x0;
    const QJsonObject cal{{"font", FONT_GOTHIC},
                          {"size", 13},
                          {"sy", 0.0},
                          {"x", chat_x},
                          {"hint", "none"},
                          {"rgb", QJsonArray{66, 184, 66}},
                          {"key", relay_key(style)}};
    // Each run has its own notes, clock and frame index, so nothing carries over from one worker
    // to the other.
    auto run = [&](bool compare) {
        std::vector<QJsonObject> notes;
        size_t k = 0;
        double now = 1e6;
        RelaySeams s = relay_system_seams();
        s.wall = [&] { return now; };
        // Sleeping only moves the fake time forward, so the passes take no real waiting and both
        // runs see the same times.
        s.sleep = [&](double secs) { now += secs; };
        s.locate = [] { return std::optional<GameRect>(GameRect{0, 0, 320, 154}); };
        s.find = [](const QString& n) { return kit::font_file(n); };
        s.take = [] { return std::vector<QJsonObject>{}; };
        s.put = [&](const QJsonObject& n) { notes.push_back(n); };
        // Without a byte grab the worker has to go through grab. Only the comparing run sets it
        // again.
        s.grab_bgra = nullptr;
        s.grab = [&](const GameRect&) { return std::optional<cv::Mat>(frames[k].clone()); };
        if (compare)
            s.grab_bgra = [&](const GameRect&, Capture& c) {
                // Written over the buffer handed in, as the screen grab does: the worker must
                // never compare a grab with its own bytes.
                const QByteArray b = bgra_of(frames[k]);
                std::memcpy(capture_buffer(c, frames[k].cols, frames[k].rows), b.constData(),
                            size_t(b.size()));
                return true;
            };
        RelayWorker w({{"set", style}, {"cal", cal}}, s);
        EXPECT_TRUE(w.start());
        // k is the variable the grab callbacks captured by reference. A new k declared in this
        // loop would leave them on the first frame for every pass.
        for (k = 0; k < frames.size(); ++k) w.pass();
        return notes;
    };
    const auto every = run(false), compared = run(true);
    ASSERT_EQ(every.size(), compared.size());
    // Position by position, so the order of the notes counts as well as their content.
    for (size_t i = 0; i < every.size(); ++i)
        EXPECT_EQ(every[i], compared[i]) << i << QJsonDocument(every[i]).toJson().toStdString()
                                         << QJsonDocument(compared[i]).toJson().toStdString();
    QStringList sent;
    for (const auto& n : every)
        if (n.value("kind") == "lines")
            for (const QJsonValue& v : n.value("lines").toArray()) sent << v["text"].toString();
    // The three messages already on screen in the first frame are not sent, nor does the painted
    // row send anything. The last frame brings two new lines at once, and they go out from top to
    // bottom.
    EXPECT_EQ(sent, (QStringList{"같이 가자", "보스 언제", "지금 갈게요"}));
}
