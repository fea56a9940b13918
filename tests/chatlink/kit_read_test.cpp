// End to end: synthetic chat frames read by a calibrated eye.
#include <gtest/gtest.h>

#include "kit_util.h"

using namespace dorzan;

namespace {

QStringList texts(const std::vector<ReadLine>& got) {
    QStringList out;
    for (const auto& l : got) out << l.text;
    return out;
}

}  // namespace

TEST(KitRead, CleanLinesReadExactlyAndOtherChannelsAreLeftOut) {
    for (int size : {13, 16}) {
        SCOPED_TRACE(size);
        kit::Look look{kit::gothic(), size};
        std::vector<kit::KitLine> lines(4);
        lines[0].name = "달빛기사";
        lines[0].msg = "10시에 보스 잡으러 가요";
        lines[1].prefix = "[일반]";
        lines[1].colour = {225, 225, 225};
        lines[1].name = "토끼";
        lines[1].msg = "안녕하세요";
        lines[2].name = "Ranger";
        lines[2].msg = "OK 감사합니다 ㅋㅋ";
        lines[3].prefix = "[일반]";  // a general line drawn in the guild colour
        lines[3].name = "하늘";
        lines[3].msg = "파티 구해요";
        const kit::KitFrame f = kit::make_frame(look, lines, 560, 140, 20);
        if (const char* dump = std::getenv("DORZAN_KIT_DUMP"))
            kit::save_png(f.frame, QString("%1/kit_%2.png").arg(dump).arg(size));
        GuildChatEye eye(kit::eye_fonts());
        kit::calibrate(eye, FONT_GOTHIC, size, 0.0, f.chat_x);
        const auto got = eye.read(f.frame);
        EXPECT_EQ(texts(got), QStringList({lines[0].text(), lines[2].text()}));
        // The same frame again is answered from the cache with the same identities.
        const auto ids = eye.last_ids;
        const int remembered = eye.recent.size();
        EXPECT_EQ(texts(eye.read(f.frame)), texts(got));
        EXPECT_EQ(eye.last_ids, ids);
        EXPECT_EQ(eye.recent.size(), remembered);
    }
}

TEST(KitRead, TheBaselineOffsetIsFoundByTheBestOfFour) {
    // Calibrated at 0, the eye must keep the reading of the offset the line was drawn at: at 0.5 the
    // offset-0 reading takes 빛 for 빚. The fractional pen start is snapped to a whole column.
    for (double sy : {0.25, 0.5, 0.75}) {
        SCOPED_TRACE(sy);
        kit::Look look{kit::gothic(), 14, 0.5, sy};
        std::vector<kit::KitLine> lines(1);
        lines[0].name = "달빛기사";
        lines[0].msg = "내일 레이드 10시에 OK";
        const kit::KitFrame f = kit::make_frame(look, lines, 420, 60, 20);
        GuildChatEye eye(kit::eye_fonts());
        kit::calibrate(eye, FONT_GOTHIC, 14, 0.0, f.chat_x + 1);
        EXPECT_EQ(texts(eye.read(f.frame)), QStringList({lines[0].text()}));
        const LineMemo* memo = eye.recent.find(lines[0].text());
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->r->g->sy, sy);
    }
}

TEST(KitRead, AStretchedFrameKeepsItsNarrowLettersAndSpaces) {
    // A 125 % display: the game draws at 10 px, so l, i and the space are 3.75 px on the screen
    // and a whole-pixel step loses one of each few.
    kit::Look look{kit::gothic(), 13};
    look.scale = 1.25;
    std::vector<kit::KitLine> lines(2);
    lines[0].name = "Ranger";
    lines[0].msg = "hello all ill will 1111";
    lines[1].name = "하늘";
    lines[1].msg = "little lilies fill it";
    const kit::KitFrame f = kit::make_frame(look, lines, 560, 100, 20);
    GuildChatEye eye(kit::eye_fonts());
    kit::calibrate(eye, FONT_GOTHIC, 13, 0.0, f.chat_x);
    eye.fit.scale = 1.25f;
    eye.set_reader(make_reader(eye.fonts.at(FONT_GOTHIC), 13, 0.0, "none", &eye.bank, eye.fit));
    EXPECT_EQ(texts(eye.read(f.frame)), QStringList({lines[0].text(), lines[1].text()}));
}
