#pragma once
// The guild-chat eye: reads the new guild chat lines out of a grab of the game's chat area.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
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

inline const QString LINK_HEAD = QStringLiteral("도르잔 연동");
inline constexpr double LINK_OK = 0.6;
inline constexpr int MIN_SIZE = 13;

// Bounds of what a link remembers across the worker's attempts. The unhinted Readers at offset 0
// that every new line is tried with stay within LINK_READERS_BYTES of templates: about 14 MB each
// at 14 px with the rare syllables made, 40 MB at 25 px.
inline constexpr size_t LINK_TRIES_MAX = 256, LINK_SCORES_MAX = 128, LINK_QUICK_MAX = 16;
inline constexpr double LINK_READERS_BYTES = 160.0 * 1024 * 1024;
// Tries of a link that run side by side, each with a Reader of its own (25–30 MB at 16 px).
inline constexpr size_t TRIES_IN_FLIGHT = 4;

inline constexpr int FIX_MAXDIFF = 4, FIX_RANK = 20, FIX_RANK_JAMO = 300, FIX_RANK_SPLIT = 60,
                     FIX_RANK_AI = 120;
// Lines of known text a correction refits the rendering on: the link's phrase line and the
// newest corrected lines.
inline constexpr size_t KNOWN_MAX = 24;

// The outcome of a link: letters of the phrase matched, letters of the phrase, learned glyphs.
struct LinkResult {
    int hit = 0, n = 0;
    BankImages learned;
};

// A link's progress: stage word ("found", "fit", "learn") and a fraction 0..1.
using LinkProgress = std::function<void(const QString& stage, double frac)>;

struct Aligned {
    std::vector<std::pair<char32_t, int>> placed;  // character and its band column
    double err = 0;
};

struct AiLearn {
    std::optional<QString> body;
    BankImages learned;
    QStringList rejected;
};

// One try of a link: a size, offset and hinting on one candidate line, and how its reading fared.
struct LinkTry {
    int hit = 0, n = 0, size = 0;
    double sy = 0;
    QString hint;
    int line = 0;  // index among the candidate lines
    std::string rkey;
    int xs = 0;
    QString text;
    double score = 0, prefix = 0;
};

struct LinkMemory;

// How much a link remembers: answered tries, score-only readings, quick-look texts, kept Readers
// and their template bytes.
struct LinkMemoSize {
    size_t tries = 0, scores = 0, quick_texts = 0, readers = 0;
    double reader_bytes = 0;
};

struct LineMemo {
    ReaderPtr r;
    cv::Mat band;  // the line's columns of the colour-map band; xs and segs count from its first
    int xs = 0;
    double level = 0;
    double at = 0;
    std::vector<GlyphSpan> segs;
    cv::Mat img;  // CV_8UC3 RGB crop, or empty
};

// A line whose text is known (the link's phrase line, a corrected line) as the line reader saw it:
// its columns of the band, the offset and strength it was read at, where the reading starts (xs),
// where the known text starts (x) and that text, spaces included. `body` is what the reading must
// give after its " : ".
struct KnownLine {
    cv::Mat band;
    double sy = 0, level = 1;
    int xs = 0, x = 0;
    std::u32string text, body;
};

struct ReadLine {
    int y0 = 0;
    QString text;
    bool is_new = false;
};

// What a read saw of one chat line: enough to give the same outcome again while the rows that
// decided it stay as they were.
struct SeenLine {
    LineBox l;
    int ra = 0, rb = 0;  // rows of the frame that decided the outcome, rb excluded
    bool in_span = false;
    bool located = false;
    bool rejected = false;  // another channel's prefix in the guild colour
    double g = 0, rival = 0;
    std::string key;  // the line picture key, or the rejection key
};

// The last read's lines and the state they were read under.
struct ReadMemo {
    bool valid = false;
    std::weak_ptr<Reader> reader;
    std::optional<int> chat_x;
    Rgb rgb{};
    double rad = 0;
    std::optional<QString> font_name;
    bool only_new = true;
    int rows = 0, cols = 0;
    std::vector<std::pair<int, int>> spans;
    std::vector<SeenLine> lines;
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
    // How the game's rendering differs from FreeType's, fitted by the link and refined by learning;
    // per machine, kept in the calibration record.
    RenderFit fit;
    CurveSums fit_sums;  // the curve's evidence so far (empty after a load)
    // The lines a correction refits the rendering on, newest last (none after a load).
    std::vector<KnownLine> known;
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
    // The same as read, given which rows differ from the frame of the last read (changed[y] set):
    // lines whose rows all stayed are taken from that read instead of being anchored again.
    std::vector<ReadLine> read_changed(const cv::Mat& frame, const std::vector<char>& changed,
                                       bool only_new = true);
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

    // Calibration by a link phrase.
    std::optional<LinkResult> link(const cv::Mat& frame, const QString& font, int px, const Rgb& given,
                                   const QString& phrase, const LinkProgress& progress = {});
    bool quick_found(const cv::Mat& frame, const QString& font_path, int px, const QString& phrase);
    Aligned align_known(Reader& r, const cv::Mat& band, int x, const std::u32string& text) const;
    static std::pair<int, int> link_hit(const QString& phrase, const QString& text);
    static bool is_link_line(const QString& text);
    QJsonObject dump() const;
    bool load(const QJsonObject& cal);
    // The last link's tries in their order, and the index of the one it chose (-1: none).
    std::vector<LinkTry> link_tries;
    int link_pick = -1;
    LinkMemoSize link_memo_size() const;
    // The bounds of those memos (the Reader count is not bounded, their bytes are).
    LinkMemoSize link_memo_most{LINK_TRIES_MAX, LINK_SCORES_MAX, LINK_QUICK_MAX, 0, LINK_READERS_BYTES};

    // Learning from corrections.
    QStringList fix_why;
    std::pair<BankImages, QString> learn_fix(const QString& line, const QString& body);
    AiLearn learn_ai(const QString& line, const QString& body);

    ~GuildChatEye();
    GuildChatEye(const GuildChatEye&) = delete;
    GuildChatEye& operator=(const GuildChatEye&) = delete;

  private:
    std::vector<ReadLine> read_rows(const cv::Mat& frame, const std::vector<char>* changed, bool only_new);
    ReadMemo memo_;
    std::shared_ptr<LinkMemory> link_mem_;
    LinkMemory& link_mem();
    bool quick_in(const cv::Mat& cmap, const std::vector<LineBox>& lines, const QString& font_path, int px,
                  const QString& phrase);
    double now() const { return clock(); }
    void cache_put(const std::string& k, const QString& text);
    void refine_fit(Reader& r, const cv::Mat& band, const std::vector<std::pair<char32_t, int>>& kept,
                    const BankImages& learned);
    void add_known(const cv::Mat& band, double sy, double level, int xs, int x, const std::u32string& text,
                   const std::u32string& body);
    // A corrected line whose text fits its read columns x0..x1 joins the known lines, and the fit is
    // chosen again on them; true when it changed.
    bool learn_line(const LineMemo& m, int x0, int x1, const QString& fixed, bool curve_too);
    bool refit(bool curve_too);
};

// The cache key of a line picture: xs and the band's columns xs..x1 + 3 quantised to 0..8.
std::string line_key(const cv::Mat& band, int xs, int x1);

QString u32_to_q(const std::u32string& s);
std::u32string q_to_u32(const QString& s);

}  // namespace dorzan
