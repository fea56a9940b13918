#pragma once
// The glyph renderer of the chat reader: FreeType templates of one font at one pixel size.
#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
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
    std::u32string chars;
    cv::Mat mat;                // chars × (H · w), CV_32F, each template flattened row by row
    std::vector<float> energy;  // sum of squares of each row (× 1.08 for a learned image)
    int index_of(char32_t c) const;
};

// Round to the nearest integer, halves to the even neighbour.
int round_even(double v);

class G {
  public:
    // Throws std::runtime_error when the font cannot be read or opened.
    G(const QString& font_path, int size, double sy, const QString& hint);
    ~G();
    G(const G&) = delete;
    G& operator=(const G&) = delete;

    const int size;
    const double sy;
    const int H;
    const int base;
    const QString hint;
    const QString path;

    int adv(char32_t c);
    // The template of c at a sub-pixel shift; sy defaults to the renderer's own.
    const cv::Mat& img(char32_t c, double sx = 0.0);
    const cv::Mat& img(char32_t c, double sx, double sy_);
    // The templates of c at several (sx, sy) shifts; those not made yet come from one loaded outline.
    std::vector<const cv::Mat*> imgs(char32_t c, const std::vector<std::pair<double, double>>& shifts);
    cv::Mat draw(const std::u32string& text);
    std::vector<WidthGroup> groups(const std::u32string& chars);
    // The same groups, rendered straight into their matrices and not kept in the image cache: for
    // a large set used only through its groups.
    std::vector<WidthGroup> groups_direct(const std::u32string& chars);

    struct Shared;

  private:
    using Key = std::tuple<char32_t, int, int>;
    const cv::Mat* cached(const Key& key);
    const cv::Mat& keep(const Key& key, cv::Mat t);
    // The glyph slot's bitmap placed in an H × W template (row by row at dst), and the advance.
    void place_slot(float* dst, int W) const;
    int slot_adv(char32_t c);
    cv::Mat from_slot(char32_t c);
    std::vector<WidthGroup> assemble(const std::u32string& chars, const std::vector<int>& widths,
                                     const std::vector<const float*>& px) const;

    FT_LibraryRec_* lib_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
    QByteArray data_;  // the face reads from this buffer for its whole life
    int flags_ = 0;
    std::unordered_map<char32_t, int> adv_;
    std::map<std::tuple<char32_t, int, int>, cv::Mat> img_;  // shifts in 26.6 units
    std::shared_ptr<Shared> shared_;  // renders of every G of the same font, size and hinting
};

std::shared_ptr<G> glyphs(const QString& font_path, int size, double sy = 0.0, const QString& hint = "none");

}  // namespace dorzan
