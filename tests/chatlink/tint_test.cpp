// Repainting of guild-tab lines drawn in other colours.
#include <gtest/gtest.h>

#include "kit_util.h"

using namespace dorzan;

namespace {

std::map<QString, QString> eye_fonts() {
    return {{FONT_GOTHIC, kit::gothic()}};
}

kit::KitLine line(const QString& prefix, const QString& name, const QString& msg, kit::Colour c,
                  kit::Style s) {
    kit::KitLine l;
    l.prefix = prefix;
    l.name = name;
    l.msg = msg;
    l.colour = c;
    l.style = s;
    return l;
}

}  // namespace

// Both ends of a run are inclusive, in the helper and in the results, so rows(10, 15) is six rows.
TEST(TintSegs, RunsOfSixToFortyFiveRows) {
    auto rows = [](int a, int b) {
        std::vector<int> v;
        for (int y = a; y <= b; ++y) v.push_back(y);
        return v;
    };
    using Runs = std::vector<std::pair<int, int>>;
    EXPECT_EQ(tint_segs({}), Runs{});
    // Five rows are one too few and six are enough. At the other end 45 rows pass, while 46 are
    // dropped whole, not cut down to fit.
    EXPECT_EQ(tint_segs(rows(10, 14)), Runs{});
    EXPECT_EQ(tint_segs(rows(10, 15)), (Runs{{10, 15}}));
    EXPECT_EQ(tint_segs(rows(10, 54)), (Runs{{10, 54}}));
    EXPECT_EQ(tint_segs(rows(10, 55)), Runs{});
    // Only row 14 is missing. Each half has four rows, too short alone, so the run exists only
    // because a gap of one row is bridged.
    auto gap1 = rows(10, 13);
    for (int y : rows(15, 18)) gap1.push_back(y);
    EXPECT_EQ(tint_segs(gap1), (Runs{{10, 18}}));
    // Rows 17 and 18 are missing, and two rows are enough to split. The parts have seven and eight
    // rows, so both are kept.
    auto gap2 = rows(10, 16);
    for (int y : rows(19, 26)) gap2.push_back(y);
    EXPECT_EQ(tint_segs(gap2), (Runs{{10, 16}, {19, 26}}));
}

TEST(Tint, BrightRowSpansOverlappingAnOutlineCoreByMoreThanHalfAreLeft) {
    // The overlap is the difference of the end rows: 110 - 101 = 9 in the first check, 110 - 108 =
    // 2 in the second. Half of the 100..110 core is 5, so only the first is taken.
    const std::vector<RowSpan> cores{{100, 110}};
    EXPECT_TRUE(core_taken({99, 114}, cores));    // core 101..111 overlaps by 9 > 5
    EXPECT_FALSE(core_taken({106, 121}, cores));  // core 108..118 overlaps by 2
    EXPECT_FALSE(core_taken({99, 114}, {}));
}

TEST(Tint, UntouchedFramesComeBackAsThemselves) {
    const kit::Look look{kit::gothic(), 13};
    const kit::KitFrame f = kit::make_frame(
        look, {line("[길드]", "하늘", "안녕하세요 반가워요", kit::GUILD, kit::Style::Plain)}, 360, 60, 16);
    GuildChatEye eye(eye_fonts());
    Tinted t = eye.tint(f.frame);  // uncalibrated
    // Comparing the data pointers, not the pixels, shows that no copy was made. After the
    // calibration below the same holds, since the line is already in the guild colour.
    EXPECT_EQ(t.frame.data, f.frame.data);
    EXPECT_TRUE(t.spans.empty());
    kit::calibrate(eye, FONT_GOTHIC, 13, 0.0, f.chat_x);
    t = eye.tint(f.frame);
    EXPECT_EQ(t.frame.data, f.frame.data);
    EXPECT_TRUE(t.spans.empty());
}

TEST(Tint, RepaintsTabLinesAndLeavesOthers) {
    // A line is normally read only if it was repainted, hence the default for read. It takes its
    // value from repainted, which must stay declared before it. The case near the guild colour
    // sets the two apart: nothing to repaint, yet readable.
    struct Case {
        const char* what;
        kit::KitLine l;
        bool repainted;
        bool read = repainted;
    };
    const std::vector<Case> cases = {
        {"outlined name-coloured guild line",
         line("[길드]", "달빛기사", "보스 잡으러 가요", kit::NAME_YELLOW, kit::Style::Outline), true},
        {"bright guild line without outline",
         line("[길드]", "토끼", "오늘 레이드 갑니다", {235, 235, 235}, kit::Style::Bright), true},
        {"colour within 60 of the guild colour",
         line("[길드]", "토끼", "오늘 레이드 갑니다", {96, 214, 76}, kit::Style::Outline), false, true},
        {"another channel's prefix",
         line("[일반]", "하늘", "파티 구해요", kit::NAME_YELLOW, kit::Style::Outline), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kit::Look look{kit::gothic(), 13};
        const kit::KitFrame f = kit::make_frame(look, {c.l}, 360, 60, 16);
        // A plain cv::Mat copy would share the pixels and change along with the frame; only a
        // clone can show that the input was left alone.
        const cv::Mat before = f.frame.clone();
        GuildChatEye eye(eye_fonts());
        kit::calibrate(eye, FONT_GOTHIC, 13, 0.0, f.chat_x);
        const Tinted t = eye.tint(f.frame);
        // With the variable set to a directory, each case leaves its picture before and after the
        // repaint there, numbered by its place in the list. The index works because c is a
        // reference into cases.
        if (const char* dump = std::getenv("DORZAN_KIT_DUMP")) {
            kit::save_png(f.frame, QString("%1/tint_%2_in.png").arg(dump).arg(&c - cases.data()));
            kit::save_png(t.frame, QString("%1/tint_%2_out.png").arg(dump).arg(&c - cases.data()));
        }
        EXPECT_EQ(cv::norm(f.frame, before, cv::NORM_INF), 0.0);  // the input is never changed
        EXPECT_EQ(!t.spans.empty(), c.repainted);
        // The eye reads the raw frame, not t.frame, so the repainted cases also cover the whole
        // way from the original pixels to the text.
        const auto got = eye.read(f.frame);
        if (c.read) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].text, c.l.text());
            // Text read through a repaint is remembered in tab_texts and marked "tab" by
            // line_sure. A line that was read without one must carry neither.
            EXPECT_EQ(eye.tab_texts.contains(c.l.text()), c.repainted);
            EXPECT_EQ(eye.line_sure(c.l.text()).second.contains(QStringLiteral("tab")), c.repainted);
        } else {
            EXPECT_TRUE(got.empty());
        }
    }
}
