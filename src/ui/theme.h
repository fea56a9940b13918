#pragma once
// Colour themes: every colour is written as a colour of the dark design and mapped through T.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace dorzan {

struct ThemeSwatch {
    const char* key;
    const char* name;  // shown name (UTF-8)
    const char* bg;
    const char* card;
    const char* text;
    const char* acc;
};

// The six themes in picker order; colours are used as they stand.
const std::vector<ThemeSwatch>& theme_swatches();
// Shown name of a theme key, empty for an unknown key.
QString theme_name(const QString& key);
bool theme_valid(const QString& key);

inline constexpr const char* THEME_FILE_NAME = "테마.json";

// Reads the theme key from the theme file in the data folder; "night" on anything odd.
QString theme_load();
QString theme_load_from(const QString& path);

// Fixes the theme of the run (THEME_NOW, THEME_LIGHT, THEME_ACC) and clears the cache.
void theme_set_current(const QString& key);
const QString& theme_now();
bool theme_light();
const QString& theme_acc();

QString T(const QString& colour);
std::array<int, 3> T_rgb(const std::array<int, 3>& rgb);
QString theme_mix(const QString& c1, const QString& c2, double f);

// Internal steps, exposed for tests.
struct Hls {
    double h, l, s;
};
Hls _t_hls(const QString& colour);
QString _t_hex(double h, double l, double s);
QString _t_flip(const QString& colour);

// Palette constants, computed by palette_init() once the theme is fixed.
extern QString SILVER, DIM, FAINT, RED, GREEN, YELLOW, GOLD, STAR, PANEL, TOPBAR, MAIN_BG, LINE, BTN, BTN_ON,
    BTN_ON_HOVER, POP, HOV, FIELD, FIELD_LINE, BLUE, BADGE, CMT_BG, GUILD_GREEN, DISCORD, MOBILE;
// Empty in night: a strong button keeps its own text colour.
extern std::optional<QString> BTN_ON_FG;

void palette_init();

}  // namespace dorzan
