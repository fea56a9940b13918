/*
 * Recolours the interface: colours are written as for the night theme, and T() translates them to
 * the current one. A dark theme shifts hues and keeps lightness, while a light theme first inverts
 * lightness through _t_flip and then tints the result. The chosen theme and a cache of translated
 * colours sit in one ThemeRun. theme_set_current must run before palette_init, which fills the
 * global colours; these are plain copies, so a later theme change needs palette_init again.
 */
#include "ui/theme.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

#include "ui/platform_services.h"

namespace dorzan {

// Null strings until palette_init has run.
QString SILVER, DIM, FAINT, RED, GREEN, YELLOW, GOLD, STAR, PANEL, TOPBAR, MAIN_BG, LINE, BTN, BTN_ON,
    BTN_ON_HOVER, POP, HOV, FIELD, FIELD_LINE, BLUE, BADGE, CMT_BG, GUILD_GREEN, DISCORD, MOBILE;
// Empty in the night theme; the other themes put white text on their accent-coloured buttons.
std::optional<QString> BTN_ON_FG;

namespace {

// How a theme recolours: hue and sat, both from 0 to 1, tint the surfaces, and acc replaces the
// blues. Without acc the blues get no accent.
struct Rule {
    char kind;  // 'L' or 'D'
    double hue, sat;
    const char* acc;  // nullptr: none
};

// The night theme has no rule and gives nullptr. T() dereferences the result for any other theme,
// so a key added to theme_swatches() needs a rule here too.
const Rule* rule_of(const QString& key) {
    static const Rule light{'L', 0.62, 0.18, nullptr};
    static const Rule ivory{'L', 0.11, 0.35, "#b0662a"};
    static const Rule sakura{'L', 0.95, 0.45, "#d0457a"};
    static const Rule ink{'D', 0.62, 0.04, nullptr};
    static const Rule sea{'D', 0.48, 0.35, "#5fd3c8"};
    if (key == "light") return &light;
    if (key == "ivory") return &ivory;
    if (key == "sakura") return &sakura;
    if (key == "ink") return &ink;
    if (key == "sea") return &sea;
    return nullptr;
}

// Hand-picked light counterparts, which take precedence over the formula in _t_flip. Keys must be
// lower case, as the lookup lowers its input first. White and black map to themselves.
const QHash<QString, QString>& light_table() {
    static const QHash<QString, QString> t = {
        {"#0c0e16", "#eef1f6"}, {"#121521", "#ffffff"}, {"#12151f", "#ffffff"}, {"#10121c", "#f6f7fb"},
        {"#1c2030", "#e3e6ee"}, {"#0e1018", "#f3f5f9"}, {"#141a28", "#f5f7fc"}, {"#1a1f2e", "#e9ecf3"},
        {"#12182a", "#f4f6fc"}, {"#161a28", "#f1f3f8"}, {"#101320", "#f4f5f9"}, {"#282d41", "#d7dbe6"},
        {"#141724", "#ffffff"}, {"#16192a", "#f4f6fa"}, {"#3c4260", "#c5cbd9"}, {"#cdd6eb", "#1f2433"},
        {"#eef1f8", "#111522"}, {"#7880a0", "#5d6580"}, {"#50566c", "#8a91a6"}, {"#96beff", "#2f5fd0"},
        {"#6ed296", "#1f9d5c"}, {"#96d7aa", "#25915a"}, {"#e6c86e", "#a67c12"}, {"#eb7878", "#d14545"},
        {"#78a0ff", "#2f5fd0"}, {"#8cc8ff", "#2a6fc9"}, {"#c8aaff", "#7b4fd6"}, {"#6ee0f0", "#0f8fa3"},
        {"#ffd35a", "#b98a00"}, {"#ebf0fa", "#1f2433"}, {"#24293e", "#e6eaf3"}, {"#464e6c", "#c5cbd9"},
        {"#2e344a", "#d3d8e3"}, {"#ffffff", "#ffffff"}, {"#000000", "#000000"},
    };
    return t;
}

// The blues that give way to a theme's accent. They are matched against the lower-cased source
// colour, before any flip.
const QSet<QString>& blues() {
    static const QSet<QString> b = {"#2f5fd0", "#3b5ea8", "#3f55a8", "#78a0ff",
                                    "#78aaff", "#8cc8ff", "#96beff", "#9fb8ff"};
    return b;
}

// The defaults equal what theme_set_current("night") would set, so T() works before a theme is
// chosen. The cache holds results for the theme in now and no other.
struct ThemeRun {
    QString now = "night";
    bool light = false;
    QString acc = "#3f55a8";
    QHash<QString, QString> cache;
};

ThemeRun& run() {
    static ThemeRun r;
    return r;
}

bool well_formed(const QString& c) {
    if (c.size() != 7 || !c.startsWith('#')) return false;
    for (int i = 1; i < 7; ++i)
        if (!isxdigit(c[i].unicode() < 128 ? static_cast<unsigned char>(c[i].unicode()) : 0)) return false;
    return true;
}

double channel(const QString& c, int i) {
    return c.mid(1 + 2 * i, 2).toInt(nullptr, 16) / 255.0;
}

int to_byte(double v) {
    return static_cast<int>(std::nearbyint(v * 255.0));
}

QString hex3(int r, int g, int b) {
    auto part = [](int v) { return QString::asprintf("%02x", std::clamp(v, 0, 255)); };
    return "#" + part(r) + part(g) + part(b);
}

// One colour channel along the hue circle: it rises from m1 to m2 over the first sixth, holds
// until one half, falls back by two thirds and stays at m1 for the rest. fmod keeps the sign,
// hence the + 1 for a negative hue.
double hls_v(double m1, double m2, double hue) {
    hue = std::fmod(hue, 1.0);
    if (hue < 0) hue += 1.0;
    if (hue < 1.0 / 6.0) return m1 + (m2 - m1) * hue * 6.0;
    if (hue < 0.5) return m2;
    if (hue < 2.0 / 3.0) return m1 + (m2 - m1) * (2.0 / 3.0 - hue) * 6.0;
    return m1;
}

}  // namespace

const std::vector<ThemeSwatch>& theme_swatches() {
    static const std::vector<ThemeSwatch> s = {
        {"night", "기본 (밤하늘)", "#0c0e16", "#12151f", "#cdd6eb", "#3f55a8"},
        {"light", "밝음", "#eef1f6", "#ffffff", "#1f2433", "#2f5fd0"},
        {"ivory", "아이보리", "#f5efe3", "#fffaf1", "#2b2620", "#b0662a"},
        {"sakura", "벚꽃", "#fbeff3", "#ffffff", "#33202a", "#d0457a"},
        {"ink", "먹빛", "#0d0d0e", "#161617", "#d6d6d8", "#5a5d66"},
        {"sea", "밤바다", "#0a1414", "#0f1f1e", "#cfe6e3", "#2e8f86"},
    };
    return s;
}

QString theme_name(const QString& key) {
    for (const auto& s : theme_swatches())
        if (key == s.key) return QString::fromUtf8(s.name);
    return {};
}

// Relies on theme_name being empty for unknown keys, so a swatch must have a name.
bool theme_valid(const QString& key) {
    return !theme_name(key).isEmpty();
}

// A missing file, broken JSON, a value that isn't text and an unknown key all give "night". The
// key is returned, not applied.
QString theme_load_from(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "night";
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject()) return "night";
    const QJsonValue v = doc.object().value("theme");
    const QString key = v.isString() ? v.toString() : QString();
    if (key.isEmpty() || !theme_valid(key)) return "night";
    return key;
}

QString theme_load() {
    return theme_load_from(base_dir() + "/" + QString::fromUtf8(THEME_FILE_NAME));
}

void theme_set_current(const QString& key) {
    ThemeRun& r = run();
    r.now = theme_valid(key) ? key : "night";
    const Rule* rule = rule_of(r.now);
    r.light = rule && rule->kind == 'L';
    for (const auto& s : theme_swatches())
        if (r.now == s.key) r.acc = s.acc;
    // Cached results depend on the theme and would otherwise carry the old colours over.
    r.cache.clear();
}

const QString& theme_now() {
    return run().now;
}
bool theme_light() {
    return run().light;
}
const QString& theme_acc() {
    return run().acc;
}

// Expects a well-formed "#rrggbb". For "#3f55a8" (63, 85, 168), lightness is (63 + 168) / 510 =
// 0.45, saturation 105 / 231 = 0.45, and with blue the largest, hue is (4 + 0.79 - 1) / 6 = 0.63.
Hls _t_hls(const QString& c) {
    const double r = channel(c, 0), g = channel(c, 1), b = channel(c, 2);
    const double maxc = std::max({r, g, b}), minc = std::min({r, g, b});
    const double l = (minc + maxc) / 2.0;
    // A grey has no hue, and the divisions below would divide by zero.
    if (minc == maxc) return {0.0, l, 0.0};
    const double s = l <= 0.5 ? (maxc - minc) / (maxc + minc) : (maxc - minc) / (2.0 - maxc - minc);
    const double rc = (maxc - r) / (maxc - minc), gc = (maxc - g) / (maxc - minc),
                 bc = (maxc - b) / (maxc - minc);
    double h;
    if (r == maxc)
        h = bc - gc;
    else if (g == maxc)
        h = 2.0 + rc - bc;
    else
        h = 4.0 + gc - rc;
    h = std::fmod(h / 6.0, 1.0);
    if (h < 0) h += 1.0;
    return {h, l, s};
}

// The inverse of _t_hls. Lightness and saturation are clamped and hue wraps round, so callers may
// pass computed values that run past the range.
QString _t_hex(double h, double l, double s) {
    l = std::clamp(l, 0.0, 1.0);
    s = std::clamp(s, 0.0, 1.0);
    h = std::fmod(h, 1.0);
    if (h < 0) h += 1.0;
    double r, g, b;
    if (s == 0.0) {
        r = g = b = l;
    } else {
        // m2 and m1 are the largest and smallest channel values; the three channels read the same
        // curve a third of the circle apart.
        const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
        const double m1 = 2.0 * l - m2;
        r = hls_v(m1, m2, h + 1.0 / 3.0);
        g = hls_v(m1, m2, h);
        b = hls_v(m1, m2, h - 1.0 / 3.0);
    }
    return hex3(to_byte(r), to_byte(g), to_byte(b));
}

QString _t_flip(const QString& colour) {
    const QString c = colour.toLower();
    const auto& t = light_table();
    if (auto it = t.find(c); it != t.end()) return *it;
    const Hls x = _t_hls(c);
    // Dark becomes pale with less saturation: lightness 0.1 turns into 0.95 - 0.035 = 0.915.
    if (x.l < 0.35) return _t_hex(x.h, 0.95 - 0.35 * x.l, 0.55 * x.s);
    // Light becomes dark, but not below 0.28: 0.65 turns into 0.40, and 0.8 would give 0.25 and is
    // held at 0.28. Colours in between are merely darkened by a fifth.
    if (x.l > 0.6) return _t_hex(x.h, std::max(0.28, 1.05 - x.l), std::min(1.0, 1.1 * x.s));
    return _t_hex(x.h, 0.8 * x.l, x.s);
}

QString T(const QString& colour) {
    ThemeRun& r = run();
    if (r.now == "night" || colour.size() != 7 || !colour.startsWith('#')) return colour;
    // A malformed colour (also from local settings files) comes back as it came.
    if (!well_formed(colour)) return colour;
    const QString c = colour.toLower();
    if (auto it = r.cache.find(c); it != r.cache.end()) return *it;
    const Rule* rule = rule_of(r.now);
    QString out = c;
    if (rule->kind == 'D') {
        const Hls x = _t_hls(c);
        // Dark, muted colours are surfaces: they take the theme's hue, with saturation capped and
        // lightness kept so that layers stay distinct. "#0c0e16" has saturation 0.29, which the
        // ink theme cuts to 0.04.
        if (x.l < 0.33 && x.s < 0.6) {
            out = _t_hex(rule->hue, x.l, std::min(x.s, rule->sat));
        } else if (rule->acc && blues().contains(c)) {
            const Hls a = _t_hls(QString::fromLatin1(rule->acc));
            out = _t_hex(a.h, x.l, a.s);
        }
    } else {
        const QString o = _t_flip(c);
        const Hls x = _t_hls(o);
        // A pale result is a surface and gets the theme's tint. A source of pure white is exempt
        // and stays white.
        if (x.l > 0.82 && c != "#ffffff") {
            out = _t_hex(rule->hue, x.l, rule->sat);
        } else if (x.l > 0.82) {
            out = o;
        } else if (rule->acc && (blues().contains(c) || o == "#2f5fd0" || o == "#2a6fc9")) {
            const Hls a = _t_hls(QString::fromLatin1(rule->acc));
            // The cap keeps the accent dark enough to stand out on pale surfaces: "#2f5fd0" has
            // lightness 0.5 and gets 0.45.
            out = _t_hex(a.h, std::min(x.l, 0.45), a.s);
        } else {
            out = o;
        }
    }
    r.cache.insert(c, out);
    return out;
}

std::array<int, 3> T_rgb(const std::array<int, 3>& rgb) {
    // hex3 clamps its input and writes well-formed text, so the result can be parsed back without
    // a check.
    const QString c = T(hex3(rgb[0], rgb[1], rgb[2]));
    return {c.mid(1, 2).toInt(nullptr, 16), c.mid(3, 2).toInt(nullptr, 16), c.mid(5, 2).toInt(nullptr, 16)};
}

// f is the share of c1: "#2f5fd0" with black at 0.85 gives 40, 81 and 177, which is "#2851b1".
QString theme_mix(const QString& c1, const QString& c2, double f) {
    int v[3];
    for (int i = 0; i < 3; ++i) {
        const double a = c1.mid(1 + 2 * i, 2).toInt(nullptr, 16), b = c2.mid(1 + 2 * i, 2).toInt(nullptr, 16);
        v[i] = static_cast<int>(std::nearbyint(f * a + (1.0 - f) * b));
    }
    return hex3(v[0], v[1], v[2]);
}

void palette_init() {
    SILVER = T("#cdd6eb");
    DIM = T("#7880a0");
    FAINT = T("#50566c");
    RED = T("#eb7878");
    GREEN = T("#6ed296");
    YELLOW = T("#e6c86e");
    GOLD = T("#e6c86e");
    STAR = T("#e6c86e");
    PANEL = T("#0f111b");
    TOPBAR = T("#121521");
    MAIN_BG = T("#0c0e16");
    LINE = T("#282d41");
    BTN = T("#282d41");
    POP = T("#141724");
    HOV = T("#24293e");
    FIELD = T("#16192a");
    FIELD_LINE = T("#3c4260");
    BLUE = T("#78a0ff");
    BADGE = T("#eb7878");
    CMT_BG = T("#10121c");
    GUILD_GREEN = T("#96d7aa");
    DISCORD = T("#4752c4");
    MOBILE = T("#7fd3e0");
    // The accent goes in as it is, without T(): it already belongs to the chosen theme, and
    // translating it would recolour it a second time.
    if (theme_now() == "night") {
        BTN_ON = T("#3c4669");
        BTN_ON_HOVER = T("#4a5580");
        BTN_ON_FG.reset();
    } else {
        BTN_ON = theme_acc();
        BTN_ON_HOVER = theme_mix(theme_acc(), "#000000", 0.85);
        BTN_ON_FG = QString("#ffffff");
    }
}

}  // namespace dorzan
