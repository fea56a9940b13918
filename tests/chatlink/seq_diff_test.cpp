// The sequence difference against known outputs of difflib's matcher, tie cases included.
#include "chatlink/seq_diff.h"

#include <gtest/gtest.h>

using namespace dorzan;

namespace {

// One pair of strings with its two expected results. A block is start in a, start in b, length;
// the list ends with a zero-length block at both string ends, so even two empty strings give one.
// The op ranges are half-open, and an insert has an empty a range.
struct DiffCase {
    std::u32string a, b;
    std::vector<MatchBlock> blocks;
    std::string ops;  // tag a0 a1 b0 b1; ...
};

std::string ops_text(const std::vector<EditOp>& ops) {
    std::string s;
    for (const auto& o : ops) {
        if (!s.empty()) s += "; ";
        s += std::string(edit_tag_name(o.tag)) + " " + std::to_string(o.a0) + " " + std::to_string(o.a1) +
             " " + std::to_string(o.b0) + " " + std::to_string(o.b1);
    }
    return s;
}

}  // namespace

TEST(SeqDiff, MatchesKnownOutputs) {
    // In "qabxcd" against "abycdf" the blocks are "ab" and "cd". The gaps decide the ops: q stands
    // only in a, so delete; x faces y, so replace; f stands only in b, so insert.
    const std::vector<DiffCase> cases = {
        {U"가나다라",
         U"나가다라",
         {{0, 1, 1}, {2, 2, 2}, {4, 4, 0}},
         "insert 0 0 0 1; equal 0 1 1 2; delete 1 2 2 2; equal 2 4 2 4"},
        {U"abab", U"baba", {{0, 1, 3}, {4, 4, 0}}, "insert 0 0 0 1; equal 0 3 1 4; delete 3 4 4 4"},
        {U"abcabc", U"cab", {{2, 0, 3}, {6, 3, 0}}, "delete 0 2 0 0; equal 2 5 0 3; delete 5 6 3 3"},
        {U"", U"abc", {{0, 3, 0}}, "insert 0 0 0 3"},
        {U"abc", U"", {{3, 0, 0}}, "delete 0 3 0 0"},
        {U"", U"", {{0, 0, 0}}, ""},
        {U"qabxcd",
         U"abycdf",
         {{1, 0, 2}, {4, 3, 2}, {6, 6, 0}},
         "delete 0 1 0 0; equal 1 3 0 2; replace 3 4 2 3; equal 4 6 3 5; insert 6 6 5 6"},
        {U"안녕하세요 반가워요",
         U"안녕 하세요 반가와요",
         {{0, 0, 2}, {2, 3, 6}, {9, 10, 1}, {10, 11, 0}},
         "equal 0 2 0 2; insert 2 2 2 3; equal 2 8 3 9; replace 8 9 9 10; equal 9 10 10 11"},
        {U"aaaa", U"aa", {{0, 0, 2}, {4, 2, 0}}, "equal 0 2 0 2; delete 2 4 2 2"},
    };
    for (const auto& c : cases) {
        SeqDiff d(c.a, c.b);
        SCOPED_TRACE(c.ops);
        EXPECT_EQ(d.matching_blocks(), c.blocks);
        EXPECT_EQ(ops_text(d.opcodes()), c.ops);
    }
}

TEST(SeqDiff, LongestMatchPrefersEarliestInAThenB) {
    SeqDiff d(U"xabyab", U"abab");
    // "ab" starts at 1 and 4 in a and at 0 and 2 in b, four matches of equal length. Narrowing a
    // to 3..6 leaves the one at 4, still counted from the start of the whole string.
    EXPECT_EQ(d.find_longest_match(0, 6, 0, 4), (MatchBlock{1, 0, 2}));
    EXPECT_EQ(d.find_longest_match(3, 6, 0, 4), (MatchBlock{4, 0, 2}));
    // "ab" and "d" match, three letters: 2 * 3 / (4 + 4) = 0.75.
    EXPECT_DOUBLE_EQ(SeqDiff(U"abcd", U"abxd").ratio(), 0.75);
}
