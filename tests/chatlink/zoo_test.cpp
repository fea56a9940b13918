// The link on the kit's rendering zoo: each rendering links at its size and reads later frames no
// worse than fixed settings.
#include <gtest/gtest.h>

#include "kit_util.h"

using namespace dorzan;

namespace {

const QString PHRASE = QStringLiteral("도르잔 연동 바다새 노을빛");
constexpr int SIZE = 16;

// Later chat, with letters the phrase does not hold and some it does (노을빛 among them).
const std::vector<kit::KitLine>& later_lines() {
    static const std::vector<kit::KitLine> l{kit::chat("달빛기사", "노을빛 바다새 도착했어요!"),
                                             kit::chat("Juno", "9시반에 던전 가요? lv85 힐러 구해요"),
                                             kit::chat("토끼", "감사합니다 ^^ 내일 봐요~")};
    return l;
}

struct Errors {
    long errs = 0, chars = 0;
    // The rate is in percent. The floor of one character keeps an empty count from dividing by
    // zero.
    double rate() const { return 100.0 * double(errs) / double(std::max(chars, 1L)); }
};

// Pairs each drawn line with a read line whose top lies within half a pitch plus two rows; if
// several do, the last one counts. A line that was missed leaves read empty, so all its characters
// become errors. Read lines near no drawn line are not counted.
Errors read_errors(GuildChatEye& eye, const kit::KitFrame& f) {
    Errors e;
    const auto got = eye.read(f.frame);
    for (const auto& tl : f.lines) {
        QString read;
        for (const auto& g : got)
            if (std::abs(g.y0 - tl.top) < f.pitch / 2 + 2) read = g.text;
        const std::u32string truth = q_to_u32(tl.line.text());
        e.errs += kit::edit_distance(q_to_u32(read), truth);
        e.chars += long(truth.size());
    }
    return e;
}

// The phrase line stands below an ordinary chat line, so the link has to pick it out from other
// text.
kit::KitFrame link_frame(const kit::ZooLook& z, unsigned seed) {
    std::vector<kit::KitLine> lines{kit::chat("Ranger", "OK 감사합니다"), kit::link_line("하늘", PHRASE)};
    return kit::make_frame(kit::zoo_look(z, kit::gothic(), SIZE, seed), lines, 620,
                           3 * kit::pitch_of(SIZE) + 20, 20);
}

}  // namespace

TEST(LinkZoo, EveryRenderingLinksAtItsSizeAndReadsNoWorseThanFixedSettings) {
    Errors all;
    for (const kit::ZooLook& z : kit::zoo()) {
        SCOPED_TRACE(z.name);
        const kit::KitFrame f = link_frame(z, 3);
        GuildChatEye eye(kit::eye_fonts());
        const auto res = eye.link(f.frame, FONT_GOTHIC, SIZE, TEXT_RGB, PHRASE);
        // Has to stop the test here on failure: chat_x is dereferenced further down.
        ASSERT_TRUE(res && eye.reader) << eye.why.toStdString();
        EXPECT_EQ(eye.size, SIZE);
        // Other text and another seed than the link frame, so the linked settings are judged on a
        // picture they were not made from.
        const kit::KitFrame later = kit::make_frame(kit::zoo_look(z, kit::gothic(), SIZE, 4), later_lines(),
                                                    620, 4 * kit::pitch_of(SIZE) + 20, 20);
        const Errors linked = read_errors(eye, later);
        GuildChatEye fixed(kit::eye_fonts());
        // The fixed eye borrows the chat's left edge from the link. Both then start at the same
        // column, and the comparison is about the other settings.
        kit::calibrate(fixed, FONT_GOTHIC, SIZE, 0.0, *eye.chat_x);
        const Errors plain = read_errors(fixed, later);
        EXPECT_LE(linked.errs, plain.errs);
        // Renderings with own set must be read without one wrong character; the others only no
        // worse than the fixed settings.
        if (z.own) EXPECT_EQ(linked.errs, 0);
        all.errs += linked.errs;
        all.chars += linked.chars;
    }
    // The limit is on the pooled count, not per rendering: 3 errors in 200 characters give 1.5 and
    // pass, even if they all fell in one rendering.
    EXPECT_LE(all.rate(), 2.0);
}
