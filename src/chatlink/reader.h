#pragma once
// The reading set of one calibration: renderer, prefix templates and the alphabet's width groups.
#include <map>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "chatlink/glyph_render.h"

namespace dorzan {

// Learned glyph images: character → H × advance image, floats 0..1.
using BankImages = std::map<char32_t, cv::Mat>;

inline constexpr double BANK_PEN = 0.08;
inline constexpr char32_t JAMO_FIRST = 0x3131, JAMO_LAST = 0x3163;
inline constexpr char32_t SYL_FIRST = 0xAC00, SYL_LAST = 0xD7A3;

inline bool is_syllable(char32_t c) {
    return c >= SYL_FIRST && c <= SYL_LAST;
}
inline bool is_jamo(char32_t c) {
    return c >= JAMO_FIRST && c <= JAMO_LAST;
}

const std::u32string& ascii_alphabet();     // "!" to "~"
const std::u32string& hcom_alphabet();      // KS X 1001 syllables, then the 51 compatibility jamo
const std::u32string& rare_syllables();     // the other modern syllables, in code order
extern const std::u32string READER_PREFIX;  // "[길드]"
extern const std::vector<std::u32string> OTHER_PREFIXES;  // rival channel prefixes

struct Reader {
    std::shared_ptr<G> g;
    int H = 0;
    cv::Mat tag;
    std::vector<cv::Mat> others;
    int skip = 0;
    int skip4 = 0;  // the prefix's stretched advance in quarter pixels (a scaled renderer's)
    std::vector<WidthGroup> GC;
    BankImages bank;
    std::map<int, std::vector<int>> jamo;

    const WidthGroup* group(int w) const;
    int widest() const;
    // The rare syllables' groups, made on first need; they do not depend on the bank, so Readers
    // of the same font, size, offset, hinting and fit share them (G::rare_groups).
    const std::vector<WidthGroup>& full();
    bool has_full() const { return full_ != nullptr; }
    // Lets the rare groups go until the next need (not while another thread reads with them).
    void drop_full() {
        std::lock_guard lk(full_lock_);
        full_.reset();
    }

    // Keeps only what a score-only reading takes: the squeezed products, energies, advances and
    // prefixes. The renderer's cached templates, the unsqueezed matrices and the rare set go;
    // a full reading still works and makes what it needs again. Not while another thread reads.
    void slim();

  private:
    std::shared_ptr<const std::vector<WidthGroup>> full_;
    std::mutex full_lock_;
};

using ReaderPtr = std::shared_ptr<Reader>;

// A template cut after its last column that holds any ink.
cv::Mat cut_after_ink(const cv::Mat& t);

// `kept`: a reading Reader, whose templates are kept on disk for the next one of its rendering
// (G::groups_kept); a link's many candidates are not.
ReaderPtr make_reader(const QString& font_path, int size, double sy, const QString& hint = "none",
                      const BankImages* bank = nullptr, const RenderFit& fit = {}, bool kept = false);

}  // namespace dorzan
