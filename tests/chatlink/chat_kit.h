#pragma once
// Synthetic game-chat frames with their ground truth, for the reader's tests and benchmark.
// The kit rasterises with FreeType on its own, never through the reader's renderer.
#include <QString>
#include <array>
#include <opencv2/core.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kit {

using Colour = std::array<int, 3>;

inline constexpr Colour GUILD = {66, 184, 66};
inline constexpr Colour NAME_YELLOW = {255, 226, 140};

enum class Style { Plain, Outline, Bright };

// Who rasterises the glyphs: the kit's own FreeType calls (no or light hinting, as the game's
// chat draws), FreeType with its default hinter, or Qt's text drawing with its own antialiasing.
enum class Raster { Kit, FtHinted, Qt };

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
};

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

// Writes a frame as a PNG, for looking at the kit.
void save_png(const cv::Mat& frame, const QString& path);

// A guild line carrying a link phrase (which begins with the link head).
KitLine link_line(const QString& name, const QString& phrase, Colour colour = GUILD);

// Random chat content of the given glyph count (name, separator and message together).
KitLine random_line(std::mt19937& rng, int glyphs);

}  // namespace kit
