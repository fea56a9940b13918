/*
 * Prepares the templates that chat pixels are matched against: the channel prefixes, and the
 * alphabet split into groups by advance width. make_reader builds them for one rendering and adds
 * learned images as further rows beside the rendered ones. The rare syllables are left out until
 * full is called, and slim gives up what can be made again. In a group, characters, energies and
 * matrix rows share one index, so they must grow together.
 */
#include "chatlink/reader.h"

#include "chatlink/ks_syllables.h"

namespace dorzan {

const std::u32string READER_PREFIX = U"[길드]";
const std::vector<std::u32string> OTHER_PREFIXES = {U"[일반]", U"[파티]", U"[외침]",
                                                    U"[거래]", U"[전체]", U"[귓속말]"};

// The 94 printable characters without the space, built on the first call and kept.
const std::u32string& ascii_alphabet() {
    static const std::u32string s = [] {
        std::u32string r;
        for (char32_t c = 33; c <= 126; ++c) r.push_back(c);
        return r;
    }();
    return s;
}

const std::u32string& hcom_alphabet() {
    static const std::u32string s = [] {
        std::u32string r = ks_syllables();
        for (char32_t c = JAMO_FIRST; c <= JAMO_LAST; ++c) r.push_back(c);
        return r;
    }();
    return s;
}

// Walks all syllables and the KS list side by side, which needs that list in ascending code order.
// It starts AC00, AC01, AC04, so AC02 and AC03 are rare; an entry out of order would stop k and
// make everything after it rare.
const std::u32string& rare_syllables() {
    static const std::u32string s = [] {
        const std::u32string& ks = ks_syllables();
        std::u32string r;
        size_t k = 0;
        for (char32_t c = SYL_FIRST; c <= SYL_LAST; ++c) {
            if (k < ks.size() && ks[k] == c)
                ++k;
            else
                r.push_back(c);
        }
        return r;
    }();
    return s;
}

// The first group of that width, or null when none has it.
const WidthGroup* Reader::group(int w) const {
    for (const auto& grp : GC)
        if (grp.w == w) return &grp;
    return nullptr;
}

int Reader::widest() const {
    int w = 0;
    for (const auto& grp : GC) w = std::max(w, grp.w);
    return w;
}

// The lock lets two threads ask at once and build the set once. The reference holds until
// drop_full.
const std::vector<WidthGroup>& Reader::full() {
    std::lock_guard lk(full_lock_);
    if (!full_) full_ = g->rare_groups();
    return *full_;
}

void Reader::slim() {
    drop_full();
    for (WidthGroup& grp : GC)
        if (!grp.ink.empty()) grp.mat = grp.pmat;
    g->let_go();
}

// Expects floats. Ink in columns 0 and 2 of 5 keeps three columns; a template without ink becomes
// zero columns wide. The clone does not hold on to the wider source.
cv::Mat cut_after_ink(const cv::Mat& t) {
    int last = -1;
    for (int x = 0; x < t.cols; ++x) {
        for (int y = 0; y < t.rows; ++y)
            if (t.at<float>(y, x) > 0) {
                last = x;
                break;
            }
    }
    return t.colRange(0, last + 1).clone();
}

ReaderPtr make_reader(const QString& font_path, int size, double sy, const QString& hint,
                      const BankImages* bank, const RenderFit& fit, bool kept) {
    auto r = std::make_shared<Reader>();
    r->g = glyphs(font_path, size, sy, hint, fit);
    G& g = *r->g;
    r->H = g.H;
    r->tag = cut_after_ink(g.draw(READER_PREFIX));
    for (const auto& p : OTHER_PREFIXES) r->others.push_back(cut_after_ink(g.draw(p)));
    // The space after the prefix counts too, so skip leads to the first character behind it.
    for (char32_t c : READER_PREFIX + U" ") {
        r->skip += g.adv(c);
        r->skip4 += g.step4(c);
    }
    r->GC = kept ? g.groups_kept(ascii_alphabet() + hcom_alphabet())
                 : g.groups(ascii_alphabet() + hcom_alphabet());
    // A positive step marks groups made per quarter-pixel phase, where one character can stand in
    // several.
    const bool scaled = !r->GC.empty() && r->GC.front().step > 0;
    if (bank && scaled) {
        // A learned image joins its character at every phase, cut or widened by zero columns to
        // the phase's window.
        std::map<WidthGroup*, std::vector<std::pair<char32_t, cv::Mat>>> extra;
        // `extra` points into the group vector, which must not grow or be reordered before the
        // rows are joined.
        for (const auto& [c, im] : *bank) {
            if (im.rows != r->H || im.cols != g.adv(c) || im.type() != CV_32F) continue;
            for (WidthGroup& grp : r->GC) {
                if (grp.step != g.step4(c) || grp.index_of(c) < 0) continue;
                // An image 11 wide gets two zero columns in a window of 13 and loses its last two
                // in one of 9.
                cv::Mat fit = cv::Mat::zeros(r->H, grp.w, CV_32F);
                const int k = std::min(grp.w, im.cols);
                im.colRange(0, k).copyTo(fit.colRange(0, k));
                extra[&grp].emplace_back(c, fit.reshape(1, 1));
                r->bank[c] = im.clone();
            }
        }
        for (auto& [grp, rows] : extra) {
            std::vector<cv::Mat> parts{grp->mat};
            for (auto& [c, flat] : rows) {
                parts.push_back(flat);
                grp->chars.push_back(c);
                grp->energy.push_back(float(flat.dot(flat) * (1.0 + BANK_PEN)));
            }
            cv::vconcat(parts, grp->mat);
        }
    } else if (bank) {
        // A learned image joins its character's group beside the rendered template, which keeps
        // its row: the image pays its 8 % energy, and a rendered rival that fits within that margin
        // must still meet the rendered template of the learned character, not only its image.
        std::map<WidthGroup*, std::vector<std::pair<char32_t, const cv::Mat*>>> extra;
        for (const auto& [c, im] : *bank) {
            const int w = g.adv(c);
            WidthGroup* grp = nullptr;
            for (auto& x : r->GC)
                if (x.w == w) grp = &x;
            // An image of another height, width or type is passed over without an error; it cannot
            // form a row of this group.
            if (!grp || im.rows != r->H || im.cols != w || im.type() != CV_32F) continue;
            if (grp->index_of(c) < 0) continue;
            extra[grp].emplace_back(c, &im);
            r->bank[c] = im.clone();
        }
        for (auto& [grp, ims] : extra) {
            // With 40 rendered rows and 3 images the images become rows 40 to 42, the same indexes
            // their characters and energies get.
            const int n0 = grp->mat.rows, d = grp->mat.cols;
            cv::Mat mat(n0 + int(ims.size()), d, CV_32F);
            grp->mat.copyTo(mat.rowRange(0, n0));
            for (size_t k = 0; k < ims.size(); ++k) {
                const cv::Mat flat = ims[k].second->reshape(1, 1);
                flat.copyTo(mat.row(n0 + int(k)));
                grp->chars.push_back(ims[k].first);
                // Squares that sum to 50 are entered as 54.
                grp->energy.push_back(float(flat.dot(flat) * (1.0 + BANK_PEN)));
            }
            grp->mat = mat;
        }
    }
    // Runs after the learned rows have joined, so they are squeezed as well.
    for (WidthGroup& grp : r->GC) grp.squeeze();
    // A scaled reading takes its jamo from each group's own characters.
    for (const auto& grp : r->GC) {
        if (scaled) break;
        // Positions cover learned rows too: a jamo rendered at 5 and learned at 43 gives both.
        std::vector<int> pos;
        for (int i = 0; i < int(grp.chars.size()); ++i)
            if (is_jamo(grp.chars[i])) pos.push_back(i);
        if (!pos.empty()) r->jamo[grp.w] = pos;
    }
    return r;
}

}  // namespace dorzan
