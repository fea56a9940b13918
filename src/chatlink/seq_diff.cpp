/*
 * Compares two strings by repeatedly taking their longest common run and then searching the
 * stretches on either side of it. The constructor indexes b by character, find_longest_match uses
 * that index, matching_blocks collects and merges the runs, and opcodes and ratio are derived from
 * the blocks. Blocks and edits are computed on first request and kept, which works because the
 * strings do not change after construction.
 */
#include "chatlink/seq_diff.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace dorzan {

SeqDiff::SeqDiff(std::u32string a, std::u32string b) : a_(std::move(a)), b_(std::move(b)) {
    std::unordered_map<char32_t, std::vector<int>> m;
    // Walking b forwards leaves each position list ascending, which find_longest_match relies on
    // to stop early and to prefer the leftmost match.
    for (int j = 0; j < int(b_.size()); ++j) m[b_[j]].push_back(j);
    b2j_.assign(m.begin(), m.end());
    // The hash map has no defined order, and where_in_b does a binary search.
    std::sort(b2j_.begin(), b2j_.end(), [](auto& x, auto& y) { return x.first < y.first; });
}

const std::vector<int>* SeqDiff::where_in_b(char32_t c) const {
    auto it = std::lower_bound(b2j_.begin(), b2j_.end(), c, [](auto& e, char32_t v) { return e.first < v; });
    return it != b2j_.end() && it->first == c ? &it->second : nullptr;
}

// For "xab" against "abab", the second row starts runs at b 0 and 2, the third extends both to
// length 2, and the first of them wins: {1, 0, 2}. Without a match the size is 0.
MatchBlock SeqDiff::find_longest_match(int alo, int ahi, int blo, int bhi) const {
    int besti = alo, bestj = blo, bestsize = 0;
    // j2len[j] = length of the longest match ending with a[i-1] and b[j].
    std::unordered_map<int, int> j2len, next;
    for (int i = alo; i < ahi; ++i) {
        next.clear();
        if (const auto* js = where_in_b(a_[i])) {
            for (int j : *js) {
                if (j < blo) continue;
                if (j >= bhi) break;
                auto it = j2len.find(j - 1);
                int k = (it == j2len.end() ? 0 : it->second) + 1;
                next[j] = k;
                // Strictly greater, so a later run of equal length does not replace an earlier
                // one.
                if (k > bestsize) {
                    besti = i - k + 1;
                    bestj = j - k + 1;
                    bestsize = k;
                }
            }
        }
        // Only the previous character's row is needed, since a run ending at j can extend only one
        // that ended at j - 1.
        std::swap(j2len, next);
    }
    return {besti, bestj, bestsize};
}

const std::vector<MatchBlock>& SeqDiff::matching_blocks() {
    if (have_blocks_) return blocks_;
    const int la = int(a_.size()), lb = int(b_.size());
    std::vector<std::tuple<int, int, int, int>> queue{{0, la, 0, lb}};
    std::vector<MatchBlock> found;
    while (!queue.empty()) {
        auto [alo, ahi, blo, bhi] = queue.back();
        // Ranges are taken last in, first out; the sort below restores order. An explicit list
        // avoids deep recursion on long strings.
        queue.pop_back();
        MatchBlock m = find_longest_match(alo, ahi, blo, bhi);
        if (m.size) {
            found.push_back(m);
            if (alo < m.a && blo < m.b) queue.emplace_back(alo, m.a, blo, m.b);
            if (m.a + m.size < ahi && m.b + m.size < bhi)
                queue.emplace_back(m.a + m.size, ahi, m.b + m.size, bhi);
        }
    }
    std::sort(found.begin(), found.end(),
              [](auto& x, auto& y) { return std::tie(x.a, x.b, x.size) < std::tie(y.a, y.b, y.size); });
    MatchBlock cur;
    for (const auto& m : found) {
        // Runs that touch in both strings become one block. The empty starting block at 0, 0 is
        // absorbed the same way or dropped.
        if (cur.a + cur.size == m.a && cur.b + cur.size == m.b) {
            cur.size += m.size;
        } else {
            if (cur.size) blocks_.push_back(cur);
            cur = m;
        }
    }
    if (cur.size) blocks_.push_back(cur);
    blocks_.push_back({la, lb, 0});
    have_blocks_ = true;
    return blocks_;
}

// Each gap before a block becomes one edit. "abxcd" to "abcd" gives equal 0-2, delete 2-3, equal
// 3-5 in a; the closing empty block brings out a trailing edit.
const std::vector<EditOp>& SeqDiff::opcodes() {
    if (have_ops_) return ops_;
    int i = 0, j = 0;
    for (const auto& m : matching_blocks()) {
        if (i < m.a && j < m.b)
            ops_.push_back({EditTag::Replace, i, m.a, j, m.b});
        else if (i < m.a)
            ops_.push_back({EditTag::Delete, i, m.a, j, m.b});
        else if (j < m.b)
            ops_.push_back({EditTag::Insert, i, m.a, j, m.b});
        i = m.a + m.size;
        j = m.b + m.size;
        if (m.size) ops_.push_back({EditTag::Equal, m.a, i, m.b, j});
    }
    have_ops_ = true;
    return ops_;
}

double SeqDiff::ratio() {
    int matches = 0;
    for (const auto& m : matching_blocks()) matches += m.size;
    const size_t len = a_.size() + b_.size();
    // "abxcd" and "abcd" share 4 characters, so 2 * 4 / 9 is about 0.89. Two empty strings count
    // as equal.
    return len ? 2.0 * matches / double(len) : 1.0;
}

const char* edit_tag_name(EditTag t) {
    switch (t) {
        case EditTag::Equal:
            return "equal";
        case EditTag::Replace:
            return "replace";
        case EditTag::Delete:
            return "delete";
        case EditTag::Insert:
            return "insert";
    }
    return "";
}

}  // namespace dorzan
