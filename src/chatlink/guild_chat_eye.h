#pragma once
// The guild-chat eye: reads the new guild chat lines out of a grab of the game's chat area.
#include <QString>
#include <functional>
#include <map>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "chatlink/dp_read.h"
#include "chatlink/line_find.h"
#include "chatlink/ordered_map.h"
#include "chatlink/reader.h"
#include "chatlink/tint.h"

namespace dorzan {

inline const QString FONT_GOTHIC = QStringLiteral("나눔고딕 굵게");
inline const QString FONT_CLASSIC = QStringLiteral("케르옛체");
inline constexpr Rgb TEXT_RGB = {66, 184, 66};
inline constexpr double SY_TRY[] = {0.0, 0.25, 0.5, 0.75};
inline constexpr double NEW_LINE = 0.8;
inline constexpr double FIX_LIFE = 1800;
inline constexpr int CACHE_MAX = 300, RECENT_MAX = 200, TAB_TEXTS_MAX = 300;

struct LineMemo {
    ReaderPtr r;
    cv::Mat band;
    int xs = 0;
    double level = 0;
    double at = 0;
    std::vector<GlyphSpan> segs;
    cv::Mat img;  // CV_8UC3 RGB crop, or empty
};

struct ReadLine {
    int y0 = 0;
    QString text;
    bool is_new = false;
};

struct BestRead {
    QString text;
    ReaderPtr r;
    cv::Mat band;
    int xs = 0;
    std::vector<GlyphSpan> segs;
    double score = 0;
};

class GuildChatEye {
  public:
    explicit GuildChatEye(std::map<QString, QString> fonts);

    std::map<QString, QString> fonts;
    ReaderPtr reader;
    std::optional<QString> font_name;
    std::optional<int> size;
    std::optional<double> sy;
    std::optional<int> chat_x;
    Rgb rgb = TEXT_RGB;
    double rad = 90;
    BankImages bank;
    QString hint = "none";
    QString key;
    QString why;
    std::unordered_map<std::string, QString> cache;
    OrderedMap<LineMemo> recent;
    OrderedMap<double> tab_texts;
    std::map<double, ReaderPtr> readers;
    ReaderPtr readers_of;
    const std::u32string ascii;
    const std::u32string hcom;
    std::vector<GlyphSpan> last_segs;
    std::vector<size_t> last_ids;
    // Seconds; tests put their own clock here.
    std::function<double()> clock;

    cv::Mat color_map(const cv::Mat& frame) const;
    std::vector<LineBox> find_lines(const cv::Mat& frame, int min_h = 5, int max_h = 45) const;
    Tinted tint(const cv::Mat& frame) const;
    Tinted tint_old(const cv::Mat& frame) const;
    std::pair<QString, double> dp_read(Reader& r, const cv::Mat& band, int xs, double level,
                                       bool full_read = true);

    std::vector<ReadLine> read(const cv::Mat& frame, bool only_new = true);
    std::optional<BestRead> best_read(const cv::Mat& cmap, const LineBox& l);
    const std::map<double, ReaderPtr>& sy_readers();
    std::pair<std::optional<double>, std::optional<double>> tag_rival(const Reader& r, const cv::Mat& cmap,
                                                                      const LineBox& l) const;
    void set_bank(const BankImages* new_bank);
    void remember(const QString& text, const ReaderPtr& r, const cv::Mat& band, int xs, double level,
                  const std::vector<GlyphSpan>* spans = nullptr, const cv::Mat* crop = nullptr);
    std::pair<bool, QStringList> line_sure(const QString& text) const;
    QString png_of(const QString& text) const;
    std::optional<QString> fix_sep(const QString& text);
    static int jamo_same(char32_t a, char32_t b);

    // Replaces the calibrated Reader; the line cache follows it.
    void set_reader(ReaderPtr r);

  private:
    double now() const { return clock(); }
    void cache_put(const std::string& k, const QString& text);
};

// The cache key of a line picture: xs and the band's columns xs..x1 + 3 quantised to 0..8.
std::string line_key(const cv::Mat& band, int xs, int x1);

QString u32_to_q(const std::u32string& s);
std::u32string q_to_u32(const QString& s);

}  // namespace dorzan
