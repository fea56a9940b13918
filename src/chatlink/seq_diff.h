#pragma once
// Sequence difference with the semantics of Python's difflib.SequenceMatcher (no junk,
// no popularity heuristic): longest matches found left-most in a, then left-most in b.
#include <string>
#include <vector>

namespace dorzan {

struct MatchBlock {
    int a = 0, b = 0, size = 0;
    bool operator==(const MatchBlock&) const = default;
};

enum class EditTag { Equal, Replace, Delete, Insert };

struct EditOp {
    EditTag tag = EditTag::Equal;
    int a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    bool operator==(const EditOp&) const = default;
};

class SeqDiff {
  public:
    SeqDiff(std::u32string a, std::u32string b);
    MatchBlock find_longest_match(int alo, int ahi, int blo, int bhi) const;
    // Non-adjacent blocks in order, ending with the sentinel (len a, len b, 0).
    const std::vector<MatchBlock>& matching_blocks();
    const std::vector<EditOp>& opcodes();
    double ratio();

  private:
    std::u32string a_, b_;
    std::vector<std::pair<char32_t, std::vector<int>>> b2j_;  // sorted by character
    std::vector<MatchBlock> blocks_;
    std::vector<EditOp> ops_;
    bool have_blocks_ = false, have_ops_ = false;
    const std::vector<int>* where_in_b(char32_t c) const;
};

const char* edit_tag_name(EditTag t);

}  // namespace dorzan
