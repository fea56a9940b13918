#pragma once
// Synthetic game-chat frames with their ground truth, for the reader's tests and benchmark.
// The kit rasterises with FreeType on its own, never through the reader's renderer.
#include <QString>
#include <array>
#include <opencv2/core.hpp>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kit {

using Colour = std::array<int, 3>;

inline constexpr Colour GUILD = {66, 184, 66};
inline constexpr Colour NAME_YELLOW = {255, 226, 140};

enum class Style { Plain, Outline, Bright };

// Who rasterises the glyphs: the kit's own FreeType calls (no or light hinting, as the game's
// chat draws), FreeType with its default hinter, in mono, with its LCD filter (each colour
// channel its own coverage, so the screen shows coloured fringes), Qt's text drawing with its own
// antialiasing, or stb_truetype.
enum class Raster { Kit, FtHinted, FtMono, FtLcd, Qt, Stb };

// How coverage mixes the text colour into the backdrop: on the stored values, in linear light
// (the sRGB curve), or through a plain power curve.
enum class Blend { Plain, Linear, Gamma18, Gamma22 };

struct KitLine {
    QString prefix = QStringLiteral("[길드]");
    QString name;
    QString msg;
    Colour colour = GUILD;
    Style style = Style::Plain;
    double fade = 1.0;  // colour multiplier of faded lines
    QString text() const { return name + QStringLiteral(" : ") + msg; }
    bool guild() const { return prefix == QStringLiteral("[길드]"); }
};

struct Look {
    QString font_path;
    int size = 13;
    // Sub-pixel pen offsets of the whole frame. The game draws cached glyphs at whole-pixel x, so a
    // fractional horizontal pen is snapped to the nearest column; the baseline's fraction is
    // rasterised into every glyph.
    double sx = 0, sy = 0;
    bool light_hint = false;
    double gamma = 1.0;
    double noise = 0;  // standard deviation of added noise, 0..255 units
    unsigned seed = 1;
    bool raster_sx = false;  // stress case: every glyph re-rasterised at the horizontal phase sx
    // The chat window's opaque backdrop, from 8 columns left of the pen origin over panel_w
    // columns (0: to the right edge) and from just above the top line to the bottom. Lines drawn
    // on it keep their pixels when the chat scrolls. None: the game scene shows through.
    std::optional<Colour> panel;
    int panel_w = 0;
    Raster raster = Raster::Kit;
    Blend blend = Blend::Plain;
    // The display's scale: the frame is drawn at 1 / scale and resampled bilinearly, so glyphs
    // that the game draws at size / scale reach the screen at about size.
    double scale = 1.0;
    double blur = 0;  // Gaussian σ in px over the finished frame
};

// A named rendering of the zoo: how a user's game may put its chat on the screen.
struct ZooLook {
    const char* name;
    Raster raster = Raster::Kit;
    bool light_hint = false;
    Blend blend = Blend::Plain;
    double x_origin = 0;  // every glyph rasterised at this horizontal phase
    double scale = 1.0;
    double blur = 0;
    bool own = false;  // drawn the way the reader's templates are
};
// The zoo, the templates' own rendering first.
const std::vector<ZooLook>& zoo();
// The look of a zoo rendering for a font and size over the kit's chat backdrop.
Look zoo_look(const ZooLook& z, const QString& font_path, int size, unsigned seed);

struct KitTruth {
    int top = 0;  // first row of the line's pitch cell
    KitLine line;
};

struct KitFrame {
    cv::Mat frame;  // CV_32FC3 RGB 0..255
    int chat_x = 0;
    int pitch = 0;
    std::vector<KitTruth> lines;
};

int pitch_of(int size);
// width × height background with lines stacked from the bottom up; chat_x is the pen origin.
KitFrame make_frame(const Look& look, const std::vector<KitLine>& lines, int width, int height, int chat_x,
                    int bottom_margin = 12);

// Letters inserted, deleted or replaced to turn a into b.
int edit_distance(const std::u32string& a, const std::u32string& b);

// Writes a frame as a PNG, for looking at the kit.
void save_png(const cv::Mat& frame, const QString& path);

// A guild line carrying a link phrase (which begins with the link head).
KitLine link_line(const QString& name, const QString& phrase, Colour colour = GUILD);

// Random chat content of the given glyph count (name, separator and message together).
KitLine random_line(std::mt19937& rng, int glyphs);
// Chat content as random_line's with chat punctuation among the words (!, ?, ~, ^^, ...).
KitLine zoo_line(std::mt19937& rng, int glyphs);
// The same from names and words that neither of them uses: text the kit's own lines do not hold.
KitLine unseen_line(std::mt19937& rng, int glyphs);

// Letters of `truth` outside `known` and how many of them the reading gets wrong (a letter
// replaced or left out, by the edit alignment).
std::pair<long, long> misses_outside(const std::u32string& read, const std::u32string& truth,
                                     const std::u32string& known);

}  // namespace kit
