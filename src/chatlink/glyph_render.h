#pragma once
// The glyph renderer of the chat reader: FreeType templates of one font at one pixel size.
#include <QByteArray>
#include <QString>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace dorzan {

// One advance width's characters with their templates stacked row by row.
struct WidthGroup {
    int w = 0;
    // A scaled renderer's groups: the characters' stretched advance in quarter pixels and the
    // quarter-pixel phase of their pen (see G::groups); 0 for an unscaled renderer.
    int step = 0, phase = 0;
    std::u32string chars;
    cv::Mat mat;                // chars × (H · w), CV_32F, each template flattened row by row
    std::vector<float> energy;  // sum of squares of each row (× 1.08 for a learned image)
    // After squeeze(): the pixels (of H · w, in order) that some row inks, and pmat, mat's columns
    // at those pixels (mat itself when squeezed in place). Empty: the products take mat whole.
    std::vector<int> ink;
    cv::Mat pmat;
    int index_of(char32_t c) const;
    // The pixels that no row inks add 0 to every product, and they are most of the margins above
    // and below the glyphs: the products leave them out. In place, mat loses them too.
    void squeeze(bool in_place = false);
    const cv::Mat& prod_mat() const { return ink.empty() ? mat : pmat; }
};

// Quarters added to a scaled glyph's pen before its first column is taken: its window starts up to
// this many quarters left of the pen, where a bilinear stretch already spreads its ink.
inline constexpr int QUARTER_BIAS = 1;

// Round to the nearest integer, halves to the even neighbour.
int round_even(double v);

// What makes FreeType's coverage look like the game's screen, applied to every template after
// rendering: a display scale, a horizontal pen phase, a Gaussian blur, then a coverage-to-intensity
// curve. The neutral fit leaves FreeType's rendering as it is.
struct RenderFit {
    static constexpr int KNOTS = 9;  // the curve's values at coverage 0, 1/8, ..., 1
    std::array<float, KNOTS> curve{0.f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.f};
    float blur = 0;  // σ in px
    float sx = 0;    // px, 0..1
    // Advances of the unhinted outline under hinted shapes: a rasteriser that hints its glyphs but
    // lays them out by the font's own metrics.
    bool plain_adv = false;
    // A display that stretches the game's frame: glyphs are rendered at size / scale (rounded, as
    // the game draws at whole pixel sizes) and resampled bilinearly into the template.
    float scale = 1;
    // Not the rendering but its reading: what one glyph costs the line reader against the squared
    // error of its pixels. Corrections may show that a screen reads better at another price (thin
    // letters in a row, such as "ll", cost less as two glyphs).
    float pen = 2;
    bool neutral() const;
    // The rendering alone is untouched (the pen aside).
    bool shape_neutral() const;
    float at(float cov) const;
    std::string key() const;
    bool operator==(const RenderFit& o) const = default;
};

// The least-squares sums of the curve's knots 1..8 (knot 0 stays 0, so empty template pixels stay
// empty) over pairs of template coverage and screen value.
struct CurveSums {
    static constexpr int K = RenderFit::KNOTS - 1;
    std::array<double, K * K> ata{};
    std::array<double, K> atb{};
    double bb = 0;
    long n = 0;
    // Pixel pairs of a template before the curve and the screen under it (same size, CV_32F).
    void add(const cv::Mat& tmpl, const cv::Mat& screen);
    // Pulls every knot toward the fit's curve as `weight` pixels at that coverage would.
    void add_prior(const RenderFit& fit, double weight);
    // The rising curve with the least squared error (0..1 at each knot), and that error.
    std::array<float, RenderFit::KNOTS> solve(double* err = nullptr) const;
};

// Each character's advance in whole pixels and in quarter pixels, the first noted kept. Once a
// renderer takes a set of thousands, the Hangul syllables' sit in one array: a first line looks up
// thousands, and a hash node for each costs more memory than the array does.
class Advances {
  public:
    struct Adv {
        int px = 0, quarters = 0;
    };
    const Adv* find(char32_t c) const;
    const Adv& note(char32_t c, Adv a);
    // Ready for a set of n characters.
    void expect(size_t n);

  private:
    static constexpr char32_t FIRST = 0xAC00, LAST = 0xD7A3;
    std::vector<Adv> hangul_;  // px INT_MIN: not noted
    std::unordered_map<char32_t, Adv> other_;
};

class G {
  public:
    // Throws std::runtime_error when the font cannot be read or opened.
    G(const QString& font_path, int size, double sy, const QString& hint, const RenderFit& fit = {});
    ~G();
    G(const G&) = delete;
    G& operator=(const G&) = delete;

    const int size;
    const double sy;
    const int H;
    const int base;
    const QString hint;
    const QString path;
    const RenderFit fit;

    int adv(char32_t c);
    // The template of c at a sub-pixel shift; sy defaults to the renderer's own.
    const cv::Mat& img(char32_t c, double sx = 0.0);
    const cv::Mat& img(char32_t c, double sx, double sy_);
    // The templates of c at several (sx, sy) shifts; those not made yet come from one loaded outline.
    std::vector<const cv::Mat*> imgs(char32_t c, const std::vector<std::pair<double, double>>& shifts);
    cv::Mat draw(const std::u32string& text);
    // A scaled renderer's groups hold each character four times, at the quarter-pixel phases: a
    // stretched line's glyphs land at every phase, and a thin stroke half a pixel off matches a
    // rival better than itself. A glyph whose pen lies at quarter q has the columns from
    // (q + QUARTER_BIAS) / 4 to (q + step + QUARTER_BIAS) / 4, so the glyphs of a line tile its
    // columns; one group per stretched advance and phase.
    std::vector<WidthGroup> groups(const std::u32string& chars);
    // The stretched advance in quarter pixels (a scaled frame's pens fall on quarters: the game's
    // advances are whole pixels); 4 × adv unscaled.
    int step4(char32_t c);
    // groups of an unscaled renderer whose coverage is kept with the rare sets (set_rare_dir): a
    // later renderer of the same rendering, such as a restarted reader's, reads the templates back
    // instead of rendering them. Without a folder, or scaled, the same as groups.
    std::vector<WidthGroup> groups_kept(const std::u32string& chars);
    // The same groups (one phase only), rendered straight into their matrices and not kept in the
    // image cache: for a large set used only through its groups.
    std::vector<WidthGroup> groups_direct(const std::u32string& chars);
    // groups_direct of the rare syllables, squeezed in place, made once for every renderer of the
    // same font, size, hinting, fit and vertical offset while any of them lives. With a rare-set
    // folder (set_rare_dir), their coverage is read from it when it holds this rendering's, and
    // kept there when it is rendered.
    std::shared_ptr<const std::vector<WidthGroup>> rare_groups();
    // Lets go of this renderer's cached templates and of its offset's rare set, in the shared
    // store as well, unless another renderer still holds them; both are made again on need.
    void let_go();

    // FreeType's coverage of some characters before the fit (an unscaled renderer's): each one's
    // advance, whether it rendered (a glyph that did not stays empty, without the fit), and its H × advance
    // bytes, row by row, one after another.
    struct Coverage {
        std::vector<int> widths;
        std::vector<unsigned char> ok;
        std::vector<unsigned char> px;
        bool joined = false;  // its composites were joined from their parts (a kept file does not say)
    };
    Coverage coverage(const std::u32string& chars);
    // The groups of those characters from their coverage, as groups_direct makes them.
    std::vector<WidthGroup> groups_of(const std::u32string& chars, const Coverage& cov) const;
    // The same groups squeezed in place (WidthGroup::squeeze(true)), as the rare set keeps them.
    std::vector<WidthGroup> squeezed_of(const std::u32string& chars, const Coverage& cov) const;
    // What names this renderer's rare set on disk: font file's digest, size, hinting, fit, offset,
    // template geometry and FreeType's version.
    QByteArray rare_key();

    struct Shared;

  private:
    using Key = std::tuple<char32_t, int, int>;
    using Shift = std::pair<int, int>;  // dx, dy in 26.6 units
    const cv::Mat* cached(const Key& key);
    // cached for each of c's n shifts `at`, into out where it is still null.
    void cached_all(char32_t c, const Shift* at, size_t n, const cv::Mat** out);
    const cv::Mat& keep(const Key& key, cv::Mat t);
    // keep for each of c's n shifts and renders, the renderers' table locked once; out: the kept ones.
    void keep_all(char32_t c, const Shift* at, cv::Mat* made, size_t n, const cv::Mat** out);
    // t as this renderer's own template of c at s (the one it holds already, if any).
    const cv::Mat& own(char32_t c, Shift s, cv::Mat t);
    // Room in the template tables for a set of n characters: thousands grow them once.
    void expect_imgs(size_t n);
    // The glyph slot's bitmap placed in an H × W template (row by row at dst), and the advance.
    void place_slot(float* dst, int W) const;
    // The glyph slot's bitmap (rendered at the unscaled size) resampled into an H × W template as
    // a display stretches it, the pen at (dx, dy) in 26.6 units; then the fit's blur and curve.
    void place_scaled(float* dst, int W, int dx, int dy) const;
    // The same placement as place_slot's, as coverage bytes (a monochrome pixel is 255), before the fit.
    void place_bytes(unsigned char* dst, int W) const;
    // groups_direct of a scaled renderer: resampled in single precision, never through coverage bytes.
    std::vector<WidthGroup> groups_scaled(const std::u32string& chars);
    // The fit's blur and curve on one H × W template.
    void apply_fit(float* t, int W) const;
    // Glyph i of a coverage (its bytes from `px`) as its H × W template, the values place_slot
    // writes: each byte over 255 in single precision, then the fit where it rendered.
    void template_of(const Coverage& cov, size_t i, const unsigned char* px, float* t) const;
    bool scaled() const { return fit.scale != 1.f; }
    // Stretched advances are fractional: the whole part here; the reading steps by step4.
    int scaled_adv(int w) const { return scaled() ? int(std::floor(w * double(fit.scale) + 1e-6)) : w; }
    int dx_of(double sx) const { return int((sx + fit.sx) * 64); }
    int slot_adv(char32_t c);
    int note_adv(char32_t c, int w);
    std::vector<WidthGroup> groups_quarter(const std::u32string& chars);
    int plain_adv(char32_t c);
    cv::Mat from_slot(char32_t c);
    cv::Mat from_slot(char32_t c, int dx, int dy);
    std::vector<WidthGroup> assemble(const std::u32string& chars, const std::vector<int>& widths,
                                     const std::vector<const float*>& px) const;
    // An unhinted composite glyph at the pen shift (dx, dy) in 26.6 units: its parts' scaled
    // outlines, each loaded once, joined at their offsets, make the outline FreeType's loader
    // makes. False for a glyph that is not such a composite.
    bool compose(char32_t c, long dx, long dy);
    // The composed glyph's coverage laid in a zeroed H × W template as place_bytes lays a render:
    // the same rasteriser in the same box. False when it does not render (the template is then
    // to be dropped).
    bool composed_bytes(unsigned char* dst, int W);
    // coverage of an unhinted renderer into cov, its composites joined; false (cov then partly
    // written) when a joined glyph checked against FreeType's own render differs from it.
    bool join_coverage(const std::u32string& chars, long dx, long dy, Coverage& cov);
    // c loaded and rendered whole by FreeType at the pen shift, into the glyph slot.
    bool load_whole(char32_t c, long dx, long dy);
    // One character's coverage as FreeType renders it whole at the pen shift, added to cov.
    void add_whole(char32_t c, long dx, long dy, Coverage& cov);
    struct Parts;
    std::unique_ptr<Parts> parts_;

    FT_LibraryRec_* lib_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
    QByteArray data_;  // the face reads from this buffer for its whole life
    int flags_ = 0;
    Advances advs_;  // quarters: stretched advances in quarter pixels
    // Each character's templates by shift, pointing into kept_, which keeps each where it was
    // made: the shifts of one character, asked one after another, are one entry.
    std::deque<cv::Mat> kept_;
    std::unordered_map<char32_t, std::vector<std::pair<Shift, const cv::Mat*>>> img_;
    std::shared_ptr<Shared> shared_;  // renders of every G of the same font, size and hinting
};

std::shared_ptr<G> glyphs(const QString& font_path, int size, double sy = 0.0, const QString& hint = "none",
                          const RenderFit& fit = {});

// The folder where renderers keep their rare sets' coverage and that of kept groups (groups_kept),
// made when first written; empty, the default, keeps none. Only the newest few files stay.
void set_rare_dir(const QString& dir);
QString rare_dir();
// The rare set's coverage file: read back only when whole and made for exactly `key` with `n`
// characters, else nothing.
std::optional<G::Coverage> read_rare_file(const QString& file, const QByteArray& key, size_t n, int H,
                                          int size);
bool write_rare_file(const QString& file, const QByteArray& key, const G::Coverage& cov);

// FreeType's loading flags of a hinting mode: "light", "normal", "mono"; anything else unhinted.
int hint_flags(const QString& hint);

}  // namespace dorzan
