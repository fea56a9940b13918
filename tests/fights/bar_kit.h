#pragma once
// Game-like scenes of the boss health bar for the recorder's tests, benchmark and the stand-in game:
// a centred bar in five coloured layers with shading, the boss name in white in either of the two
// fonts, damage numbers, a tooltip or cursor over the bar, decoys and a dark screen. Everything is
// painted here with Qt's own rasteriser (needs a QGuiApplication), never with the reader's code, and
// every frame comes with its truth.
#include <QString>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace barkit {

enum class Decoy {
    none,
    untracked,     // the centred bar carries a name that is not a tracked boss
    party_bar,     // a tracked name on a purple bar off the window's middle, no centred bar
    purple_panel,  // a large purple panel in the middle with a tracked name written in it
};

struct Spec {
    int width = 1280, height = 720;  // the game window's client area
    double ui = 1.0;                 // the game's UI scale (0.8 to 1.5)
    int boss = 0;                    // index into FIGHT_BOSSES
    int font = 1;                    // 0: the title font, 1: the gothic font
    double hp = 100.0;               // 0 draws the grey empty bar
    bool bar = true;                 // false: no bar at all
    bool dark = false;               // the screen faded to black
    int damage = 0;                  // damage numbers over the boss, above the bar
    bool damage_cross = false;       // let them fly across the bar as well
    int damage_font = 0;             // 0: a bold gothic, 1: the title serif
    double damage_size = 1.0;        // times the usual size of the numbers
    bool tooltip = false, cursor = false;
    double tooltip_size = 1.0;             // times the usual size of the tooltip
    double tooltip_alpha = 1.0;            // its panel's opacity
    std::optional<double> tooltip_x;       // its left edge as a share of the bar's width
    int cursor_shape = 0;                  // 0 arrow, 1 hand, 2 text beam, 3 large arrow
    std::optional<cv::Point2d> cursor_at;  // its tip as shares of the bar's width and height
    int name_draw = 0;                     // the name by 0: Qt's painter, 1: stb_truetype's bitmaps
    Decoy decoy = Decoy::none;
    unsigned seed = 1;  // background, damage numbers and occluder places
};

struct Truth {
    std::optional<double> hp;  // the drawn health while a tracked bar is shown
    int boss = -1;             // the tracked boss shown in a centred bar, else −1
    cv::Rect bar;              // the bar's inside, in frame pixels (empty without a bar)
    bool dark = false;
    bool occluded = false;  // something was drawn over the bar
};

struct Frame {
    cv::Mat rgb;  // CV_8UC3, RGB
    Truth truth;
};

// Where the centred bar of a boss lies in a window of that size at that UI scale (the inside,
// without its dark frame).
cv::Rect bar_rect(int width, int height, double ui, int boss);
Frame render(const Spec& s);

// The stand-in game's fight: 3 s at full health, 120 s down to 0 % with damage numbers, 12 s
// empty, 10 s without a bar, then over again. The health at t seconds into the loop, none while
// no bar is shown.
inline constexpr double KIT_FIGHT_LOOP = 145.0;
std::optional<double> kit_fight_hp(double t);
Spec kit_fight_spec(double t, int width, int height, int boss = 0, int font = 1);
// Covers late in that fight: damage digits across the bar from 95 s until it is empty, then the
// pointer resting on the name until the bar goes.
void cover_late(Spec& s, double t);

}  // namespace barkit
