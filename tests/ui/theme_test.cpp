/*
 * Checks that colours follow the chosen theme and that a damaged settings file still yields a
 * usable one. The theme and the palette constants are global, so a test selects a theme through
 * ThemeGuard, which rebuilds the constants and goes back to night at the end of its scope. The
 * palette is then read through pointers to those constants, while single colours go through T,
 * which takes a night colour and gives its counterpart in the current theme. Loading is tested
 * apart from this, by the returned name and a temporary file.
 */
#include "ui/theme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/qt_test_util.h"

using namespace dorzan;

namespace {

// The theme must be set before palette_init, which fills the constants from the current one. The
// destructor returns to night whatever was set before, so a nested guard would not give the outer
// theme back.
struct ThemeGuard {
    explicit ThemeGuard(const char* key) {
        theme_set_current(key);
        palette_init();
    }
    ~ThemeGuard() {
        theme_set_current("night");
        palette_init();
    }
};

// The palette table, one row per constant, columns night, light, ivory, sakura, ink, sea.
struct PaletteRow {
    // A pointer, not a copy: the rows are built once, before the first theme is set, and must show
    // the value after each rebuild.
    const QString* constant;
    const char* name;
    std::array<const char*, 6> want;
};

// The order must match the columns of PaletteRow::want, since one index serves both, and night
// must stay first for the BTN_ON_FG check.
const char* THEMES[6] = {"night", "light", "ivory", "sakura", "ink", "sea"};

}  // namespace

TEST(Theme, PaletteMatchesTableInEveryTheme) {
    const std::vector<PaletteRow> rows = {
        {&SILVER, "SILVER", {"#cdd6eb", "#1f2433", "#1f2433", "#1f2433", "#cdd6eb", "#cdd6eb"}},
        {&DIM, "DIM", {"#7880a0", "#5d6580", "#5d6580", "#5d6580", "#7880a0", "#7880a0"}},
        {&FAINT, "FAINT", {"#50566c", "#8a91a6", "#8a91a6", "#8a91a6", "#50566c", "#50566c"}},
        {&RED, "RED", {"#eb7878", "#d14545", "#d14545", "#d14545", "#eb7878", "#eb7878"}},
        {&GREEN, "GREEN", {"#6ed296", "#1f9d5c", "#1f9d5c", "#1f9d5c", "#6ed296", "#6ed296"}},
        {&YELLOW, "YELLOW", {"#e6c86e", "#a67c12", "#a67c12", "#a67c12", "#e6c86e", "#e6c86e"}},
        {&GOLD, "GOLD", {"#e6c86e", "#a67c12", "#a67c12", "#a67c12", "#e6c86e", "#e6c86e"}},
        {&STAR, "STAR", {"#e6c86e", "#a67c12", "#a67c12", "#a67c12", "#e6c86e", "#e6c86e"}},
        {&PANEL, "PANEL", {"#0f111b", "#e7e9ef", "#f2ede4", "#f4e2e7", "#141516", "#0f1b1a"}},
        {&TOPBAR, "TOPBAR", {"#121521", "#ffffff", "#ffffff", "#ffffff", "#18191b", "#12211f"}},
        {&MAIN_BG, "MAIN_BG", {"#0c0e16", "#f0f1f4", "#f7f3ed", "#f8ecf0", "#101112", "#0c1615"}},
        {&LINE, "LINE", {"#282d41", "#d9dce4", "#eae2d3", "#edd0d9", "#323437", "#28413e"}},
        {&BTN, "BTN", {"#282d41", "#d9dce4", "#eae2d3", "#edd0d9", "#323437", "#28413e"}},
        {&BTN_ON, "BTN_ON", {"#3c4669", "#2f5fd0", "#b0662a", "#d0457a", "#5a5d66", "#2e8f86"}},
        {&BTN_ON_HOVER, "BTN_ON_HOVER", {"#4a5580", "#2851b1", "#965724", "#b13b68", "#4c4f57", "#277a72"}},
        {&POP, "POP", {"#141724", "#ffffff", "#ffffff", "#ffffff", "#1b1c1d", "#142422"}},
        {&HOV, "HOV", {"#24293e", "#e9ebf0", "#f3efe6", "#f5e4e9", "#2f3033", "#243e3b"}},
        {&FIELD, "FIELD", {"#16192a", "#f6f6f8", "#faf8f4", "#fbf3f6", "#1f1f21", "#162a28"}},
        {&FIELD_LINE, "FIELD_LINE", {"#3c4260", "#c5cbd9", "#c5cbd9", "#c5cbd9", "#4b4d51", "#3c605c"}},
        {&BLUE, "BLUE", {"#78a0ff", "#2f5fd0", "#b96b2c", "#b72e62", "#78a0ff", "#95e2db"}},
        {&BADGE, "BADGE", {"#eb7878", "#d14545", "#d14545", "#d14545", "#eb7878", "#eb7878"}},
        {&CMT_BG, "CMT_BG", {"#10121c", "#f7f8fa", "#fbf9f6", "#fbf6f7", "#151617", "#101c1b"}},
        {&GUILD_GREEN, "GUILD_GREEN", {"#96d7aa", "#25915a", "#25915a", "#25915a", "#96d7aa", "#96d7aa"}},
        {&DISCORD, "DISCORD", {"#4752c4", "#343ea2", "#343ea2", "#343ea2", "#4752c4", "#4752c4"}},
        {&MOBILE, "MOBILE", {"#7fd3e0", "#1e8a9a", "#1e8a9a", "#1e8a9a", "#7fd3e0", "#7fd3e0"}},
    };
    for (int t = 0; t < 6; ++t) {
        // Lives for one turn of the loop, so night is back before the next theme is set.
        ThemeGuard g(THEMES[t]);
        for (const auto& r : rows) EXPECT_EQ(*r.constant, QString(r.want[t])) << THEMES[t] << " " << r.name;
        // Night leaves this colour unset, while the other themes use white. With value_or an unset
        // one shows up as a plain mismatch instead of an exception.
        if (t == 0)
            EXPECT_FALSE(BTN_ON_FG.has_value());
        else
            EXPECT_EQ(BTN_ON_FG.value_or(""), "#ffffff") << THEMES[t];
    }
}

TEST(Theme, InputsThatAreNotDesignColoursComeBackUnchanged) {
    for (const char* key : THEMES) {
        ThemeGuard g(key);
        // Names, short and eight-digit forms, broken hex and plain black or white are not in the
        // table, so T hands them back in each theme, night included.
        for (const char* in : {"white", "", "#fff", "#11223344", "#ffffff", "#000000", "#zzzzzz"})
            EXPECT_EQ(T(in), QString(in)) << key << " " << in;
    }
}

TEST(Theme, CaseAndKnownValues) {
    {
        ThemeGuard g("night");
        // Night returns the text as given, capitals included. The first row below shows the same
        // spelling being found in another theme, so the lookup ignores case.
        EXPECT_EQ(T("#CDD6EB"), "#CDD6EB");
    }
    struct Case {
        const char* theme;
        const char* in;
        const char* out;
    };
    // Inputs are night values from the palette table. #78a0ff is the night BLUE, which ink shares,
    // so there it stays as it is.
    const Case cases[] = {
        {"light", "#CDD6EB", "#1f2433"}, {"light", "#0c0e16", "#f0f1f4"}, {"ivory", "#78a0ff", "#b96b2c"},
        {"light", "#78a0ff", "#2f5fd0"}, {"sea", "#78a0ff", "#95e2db"},   {"ink", "#78a0ff", "#78a0ff"},
        {"ink", "#0c0e16", "#101112"},
    };
    for (const auto& c : cases) {
        ThemeGuard g(c.theme);
        EXPECT_EQ(T(c.in), QString(c.out)) << c.theme << " " << c.in;
    }
    // The weight belongs to the first colour, and each channel is rounded: 47 * 0.85 = 39.95 gives
    // 40 (28), 95 gives 81 (51) and 208 gives 177 (b1). This is also how BTN_ON_HOVER relates to
    // BTN_ON in the light column.
    EXPECT_EQ(theme_mix("#2f5fd0", "#000000", 0.85), "#2851b1");
}

TEST(Theme, LoadFallsBackToNight) {
    QTemporaryDir dir;
    const QString path = dir.filePath("theme.json");
    // The file closes when the lambda returns, so the bytes are on disk before the load reads
    // them. Truncating keeps the tail of a longer earlier case from staying behind.
    auto write = [&](const QByteArray& b) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
    };
    // Must come before the first write, which creates the file.
    EXPECT_EQ(theme_load_from(path), "night");  // missing
    // The valid theme comes first, so the later rows also show that the fallback is night and not
    // the last theme loaded. An unknown name, a wrong type and a root that is not an object all
    // end there.
    const std::pair<QByteArray, QString> cases[] = {
        {R"({"theme": "sakura"})", "sakura"},
        {R"({"theme": "purple"})", "night"},
        {R"(["sakura"])", "night"},
        {R"({"theme": ""})", "night"},
        {"not json", "night"},
        {R"({"theme": 3})", "night"},
    };
    for (const auto& [bytes, want] : cases) {
        write(bytes);
        EXPECT_EQ(theme_load_from(path), want) << bytes.toStdString();
    }
}
