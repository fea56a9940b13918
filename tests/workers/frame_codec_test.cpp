// The byte framing both sides of the worker pipe share (the Win32 programs too): cut at every
// boundary, oversized frames passed over without being held.
#include "platform/frame_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace dorzan;

namespace {

// Copies each body as it arrives, so the results can be compared after all feeds. For a frame over
// the limit it keeps the announced length, as no body is delivered.
struct Collect final : FrameCutter::Sink {
    std::vector<std::string> bodies;
    std::vector<std::uint32_t> over;
    void body(const char* p, std::size_t n) override { bodies.emplace_back(p, n); }
    void too_large(std::uint32_t n) override { over.push_back(n); }
};

// EXPECT and not ASSERT, which cannot be used in a function that returns a value.
std::string frame(const std::string& body) {
    std::string f;
    EXPECT_TRUE(frame_append(f, body.data(), body.size()));
    return f;
}

// Four bytes, highest first: head(5) is 0, 0, 0, 5. Built by hand, it can announce lengths that
// frame_append refuses.
std::string head(std::uint32_t n) {
    return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
}

}  // namespace

TEST(FrameCodec, CutsAtEveryBoundary) {
    const std::string a = frame("one"), b = frame(""), c = frame(std::string(70000, 'z'));
    const std::string max = frame(std::string(FRAME_BODY_MAX, 'm'));
    const std::string over = head(FRAME_BODY_MAX + 1) + std::string(FRAME_BODY_MAX + 1, 'o');
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::size_t> sizes;  // of the bodies out
        std::vector<std::uint32_t> over;
        // Whether the cutter is still inside a frame, header or body, after the last chunk.
        bool mid;
    };
    // The header takes four bytes, so a cut after three splits it. An oversized frame is reported
    // once, from its header alone, as the row with three body bytes shows. Its body is then
    // counted off, and the next frame must come out whole.
    const std::vector<Case> cases = {
        {"three frames in one feed", {a + b + c}, {3, 0, 70000}, {}, false},
        {"split in the header", {a.substr(0, 3), a.substr(3)}, {3}, {}, false},
        {"split in the body, then more", {c.substr(0, 9000), c.substr(9000) + a}, {70000, 3}, {}, false},
        {"a frame and half the next", {a + c.substr(0, 100)}, {3}, {}, true},
        {"exactly the limit", {max, a}, {FRAME_BODY_MAX, 3}, {}, false},
        {"one over, skipped across feeds",
         {over.substr(0, 10), over.substr(10, 500000), over.substr(500010), a},
         {3},
         {FRAME_BODY_MAX + 1},
         false},
        {"one over with the next in the same feed",
         {a.substr(0, 2), a.substr(2) + over + b},
         {3, 0},
         {FRAME_BODY_MAX + 1},
         false},
        {"the largest header, cut off", {head(0xffffffffu) + "xyz"}, {}, {0xffffffffu}, true},
        {"a header alone", {head(5)}, {}, {}, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // A new cutter for each case, as it carries unfinished frames from one feed to the next.
        FrameCutter cut;
        Collect out;
        for (const std::string& ch : t.chunks) cut.feed(ch.data(), ch.size(), out);
        std::vector<std::size_t> sizes;
        for (const std::string& body : out.bodies) sizes.push_back(body.size());
        EXPECT_EQ(sizes, t.sizes);
        EXPECT_EQ(out.over, t.over);
        EXPECT_EQ(cut.mid_frame(), t.mid);
    }
}

TEST(FrameCodec, AnyChunkingGivesTheSameFrames) {
    std::string stream;
    std::vector<std::string> want;
    for (int i = 0; i < 200; ++i) {
        // Lengths run from 0 to below 3000 and the letter changes with each frame, so lost, merged
        // or swapped frames show up in the comparison.
        want.push_back(std::string(static_cast<std::size_t>(i * 37 % 3000), char('a' + i % 26)));
        stream += frame(want.back());
    }
    // The fixed seed gives the same cuts on each run, so a failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        FrameCutter cut;
        Collect out;
        for (std::size_t at = 0; at < stream.size();) {
            // Between 1 and 5000 bytes, capped at what is left. It is never zero, so the loop
            // ends.
            const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + rng() % 5000);
            cut.feed(stream.data() + at, n, out);
            at += n;
        }
        ASSERT_EQ(out.bodies, want) << "round " << round;
        EXPECT_FALSE(cut.mid_frame());
    }
}

TEST(FrameCodec, EncodingRefusesWhatAFrameCannotHold) {
    std::string out = "kept";
    const std::string big(FRAME_BODY_MAX + 1, 'x');
    EXPECT_FALSE(frame_append(out, big.data(), big.size()));
    // A refused body leaves the output untouched, without a stray header.
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(frame_append(out, big.data(), FRAME_BODY_MAX));
    // The frame is appended after the four letters of "kept", so its header starts at offset 4.
    EXPECT_EQ(frame_length(out.data() + 4), FRAME_BODY_MAX);
    // All four bytes have their top bit set, so reading them as signed chars would spoil the
    // result.
    EXPECT_EQ(frame_length(head(0xfedcba98u).data()), 0xfedcba98u);
}
