// The bar reader and the recorder on the kit's game-like scenes: every boss in both fonts over the
// window sizes and UI scales, the decoys, and two whole fights at fake-clock speed.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <map>

#include "bar_kit.h"
#include "cover_kit.h"
#include "fights/bar_reader.h"
#include "fights/fight_eye.h"
#include "ui/medal_colors.h"

using namespace dorzan;

namespace {

const std::vector<NameTemplate>& names() {
    static const auto n = load_names();
    return n;
}

cv::Mat lower_part(const cv::Mat& f) {
    const int top = static_cast<int>(std::floor(f.rows * 0.45));
    return f(cv::Range(top, f.rows), cv::Range::all());
}

struct Seen {
    std::optional<QString> boss, font;
    std::optional<double> hp;
    BarBox box;
};

// The idle search as the recorder runs it: bars of the lower part, the first named one, its health.
Seen idle_read(const cv::Mat& frame) {
    const cv::Mat lower = lower_part(frame);
    for (const BarBox& b : find_bars(lower)) {
        const NameRead n = name_of(lower, b, names());
        if (!n.boss) continue;
        const cv::Mat crop = lower(cv::Range(b.top, b.bottom + 1), cv::Range(b.left, b.right + 1));
        return {n.boss, n.font, hp_of(crop, b.w).hp, b};
    }
    return {};
}

}  // namespace

TEST(KitScenes, EveryBossAndFontOverSizesAndScales) {
    const std::vector<std::tuple<int, int, double>> looks = {
        {1280, 720, 0.8},   {1280, 720, 1.0},  {1280, 720, 1.5},  {1920, 1080, 0.8},
        {1920, 1080, 1.25}, {2560, 1440, 1.0}, {3840, 2160, 0.8}, {3840, 2160, 1.5}};
    for (const auto& [w, h, ui] : looks) {
        const int sz[2] = {w, h};
        for (int boss = 0; boss < 4; ++boss)
            for (int font = 0; font < 2; ++font) {
                barkit::Spec s;
                s.width = sz[0];
                s.height = sz[1];
                s.ui = ui;
                s.boss = boss;
                s.font = font;
                s.seed = static_cast<unsigned>(boss * 7 + font);
                const barkit::Frame f = barkit::render(s);
                const Seen seen = idle_read(f.rgb);
                const QString where = QStringLiteral("%1x%2 ui %3 boss %4 font %5")
                                          .arg(sz[0])
                                          .arg(sz[1])
                                          .arg(ui)
                                          .arg(boss)
                                          .arg(font);
                ASSERT_TRUE(seen.boss) << where.toStdString();
                EXPECT_EQ(*seen.boss, QString::fromUtf8(FIGHT_BOSSES[static_cast<size_t>(boss)]))
                    << where.toStdString();
                EXPECT_EQ(*seen.font, QString::fromUtf8(font ? "나눔고딕" : "케르옛체"))
                    << where.toStdString();
                ASSERT_TRUE(seen.hp) << where.toStdString();
                EXPECT_DOUBLE_EQ(*seen.hp, 100.0) << where.toStdString();
                const int top = static_cast<int>(std::floor(sz[1] * 0.45));
                EXPECT_NEAR(seen.box.left, f.truth.bar.x, 1) << where.toStdString();
                EXPECT_NEAR(seen.box.w, f.truth.bar.width, 2) << where.toStdString();
                EXPECT_NEAR(seen.box.top + top, f.truth.bar.y, 3) << where.toStdString();
            }
    }
}

TEST(KitScenes, HealthInEveryBandAndTheEmptyBar) {
    // A fight reading: the bar's own rectangle, as the recorder grabs it once the fight runs.
    const double hps[] = {99.97, 93.3, 80.0, 71.25, 60.02, 47.5, 33.3, 20.0, 12.34, 4.9, 0.6, 0.0};
    for (double hp : hps)
        for (int font = 0; font < 2; ++font) {
            barkit::Spec s;
            s.width = 1920;
            s.height = 1080;
            s.boss = 2;
            s.font = font;
            s.hp = hp;
            const barkit::Frame f = barkit::render(s);
            const cv::Mat bar = f.rgb(f.truth.bar).clone();
            const HpRead r = hp_of(bar, bar.cols);
            ASSERT_TRUE(r.hp) << hp;
            EXPECT_NEAR(*r.hp, hp, 0.2) << hp;
            const NameRead n = name_of(bar, {0, bar.cols - 1, 0, bar.rows - 1, bar.cols, bar.rows}, names());
            EXPECT_EQ(n.boss.value_or("none"), QString::fromUtf8("탈라 가흐")) << hp;
            if (hp == 0.0) EXPECT_EQ(*r.band, QString::fromUtf8("빈칸"));
        }
}

TEST(KitScenes, TooltipsShowTheBarByTheirOpacity) {
    // A tooltip's panel mixes its colour into the bar by its opacity: the purple front shows through
    // a faint one and not an opaque one, whatever the scene painted before it.
    auto purple_under = [](double alpha) {
        barkit::Spec s;
        s.hp = 100.0;
        s.tooltip = true;
        s.tooltip_x = 0.5;
        s.tooltip_alpha = alpha;
        const barkit::Frame f = barkit::render(s);
        const cv::Rect& b = f.truth.bar;
        int purple = 0, all = 0;
        const int y = b.y + b.height - 2;  // every panel reaches the bar's lowest rows
        for (int x = b.x + b.width / 2 + 4; x < b.x + b.width * 8 / 10 - 4; ++x, ++all) {
            const cv::Vec3b& p = f.rgb.at<cv::Vec3b>(y, x);
            purple += colour_code(p[0], p[1], p[2]) == 1;
        }
        return static_cast<double>(purple) / all;
    };
    EXPECT_GT(purple_under(0.7), 0.5);
    EXPECT_LT(purple_under(1.0), 0.05);
}

TEST(KitScenes, DecoysAndTheDarkScreen) {
    for (auto decoy : {barkit::Decoy::untracked, barkit::Decoy::party_bar, barkit::Decoy::purple_panel})
        for (int boss = 0; boss < 4; ++boss)
            for (int font = 0; font < 2; ++font) {
                barkit::Spec s;
                s.width = 1920;
                s.height = 1080;
                s.boss = boss;
                s.font = font;
                s.decoy = decoy;
                EXPECT_FALSE(idle_read(barkit::render(s).rgb).boss)
                    << static_cast<int>(decoy) << " " << boss << " " << font;
            }
    barkit::Spec s;
    s.dark = true;
    const cv::Mat f = barkit::render(s).rgb;
    const GameRect box = dark_box({0, 0, f.cols, f.rows});
    EXPECT_LT(mean_brightness(f(cv::Rect(box.left, box.top, box.width, box.height))), FIGHT_DARK_LEVEL);
    const cv::Mat lit = barkit::render(barkit::Spec{}).rgb;
    EXPECT_GT(mean_brightness(lit(cv::Rect(box.left, box.top, box.width, box.height))), FIGHT_DARK_LEVEL);
}

namespace {

// A kit fight on a fake clock: each pass moves the clock by the pause it gives back.
struct FakeFight {
    double t = 0;
    barkit::KitFight fight;
    explicit FakeFight(std::function<barkit::Spec(double)> s, double start = 0)
        : t(start),
          fight(
              std::move(s), [this] { return t; }, names()) {}
    void play(double until) {
        while (t < until) t += fight.eye->pass();
    }
    const barkit::FightLog& sink() const { return fight.sink; }
    QString lines() const { return fight.sink.lines.join('\n'); }
};

}  // namespace

TEST(KitFights, AClearAndAFailThroughTheRealReader) {
    // The stand-in game's fight, its picture changing once a second: full at 0–3 s, down to 0 % at
    // 123 s with damage numbers over the boss, empty, then gone. The fight counts from the first
    // full sighting (t = 0); the first picture under 5 % is the one of second 118.
    FakeFight clear([](double t) { return barkit::kit_fight_spec(std::floor(t), 1280, 720, 3, 1); });
    clear.play(140);
    ASSERT_EQ(clear.sink().of("clear").size(), 1u) << clear.lines().toStdString();
    const QJsonObject c = clear.sink().of("clear")[0];
    EXPECT_EQ(c.value("boss").toString(), QString::fromUtf8("크롬 바스 심연"));
    EXPECT_EQ(c.value("font").toString(), QString::fromUtf8("나눔고딕"));
    EXPECT_NEAR(c.value("secs").toDouble(), 123.0, 0.06);
    EXPECT_NEAR(c.value("near_secs").toDouble(), 118.0, 0.15);  // readings every 0.1 s there
    EXPECT_TRUE(clear.sink().of("fail").empty());
    EXPECT_FALSE(clear.sink().lines.filter(QString::fromUtf8("막대 사라짐")).size() > 1)
        << clear.lines().toStdString();

    // Down to 37 % with a tooltip and the cursor over the bar now and then, then the screen fades.
    FakeFight fail([](double at) {
        const double t = std::floor(at);
        barkit::Spec s;
        s.boss = 1;
        s.font = 0;
        s.hp = t < 3 ? 100.0 : std::max(37.0, 100.0 - (t - 3) * 2.0);
        s.tooltip = static_cast<int>(t) % 9 == 4;
        s.cursor = static_cast<int>(t) % 5 == 1;
        s.damage = 2;
        s.seed = static_cast<unsigned>(t);
        s.dark = t >= 60;
        return s;
    });
    fail.play(66);
    ASSERT_EQ(fail.sink().of("fail").size(), 1u) << fail.lines().toStdString();
    const QJsonObject f = fail.sink().of("fail")[0];
    EXPECT_EQ(f.value("boss").toString(), QString::fromUtf8("브리 레흐 4관"));
    EXPECT_EQ(f.value("font").toString(), QString::fromUtf8("케르옛체"));
    EXPECT_NEAR(f.value("secs").toDouble(), 60.0, 0.06);
    EXPECT_NEAR(f.value("hp").toDouble(), 37.0, 0.2);
    EXPECT_TRUE(fail.sink().of("clear").empty());
}

TEST(KitFights, CoversLateAndEarlyInAClear) {
    // Each fight counts from its first full sighting at 0 s; the kit's bar is under 5 % from the
    // picture of second 118 and empty from 123.
    struct Case {
        const char* name;
        std::function<barkit::Spec(double)> script;
        double until;
    };
    auto base = [](double t) { return barkit::kit_fight_spec(std::floor(t), 1280, 720, 0, 1); };
    const std::vector<Case> cases = {
        {"damage digits across the bar late in the fight, in both fonts and three sizes, then the "
         "pointer on the name",
         [&](double t) {
             barkit::Spec s = base(t);
             barkit::cover_late(s, t);
             return s;
         },
         140},
        {"the pointer resting on the name from the empty bar until it vanishes, then the dark "
         "loading screen",
         [&](double t) {
             barkit::Spec s = base(t);
             const int sec = static_cast<int>(t);
             if (sec >= 123 && s.bar) {
                 s.cursor = true;
                 s.cursor_shape = sec % 4;
                 s.cursor_at = cv::Point2d(0.06, 0.25);
             }
             s.dark = sec >= 136;
             return s;
         },
         145},
        {"tooltips over the bar at full health",
         [&](double t) {
             barkit::Spec s = base(t);
             const int sec = static_cast<int>(t);
             if (sec == 1 || sec == 2) {
                 s.tooltip = true;
                 s.tooltip_x = sec == 1 ? 0.55 : 0.7;
                 s.tooltip_alpha = sec == 1 ? 1.0 : 0.8;
                 s.tooltip_size = 0.6;
             }
             return s;
         },
         140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFight f(c.script);
        f.play(c.until);
        ASSERT_EQ(f.sink().of("clear").size(), 1u) << f.lines().toStdString();
        EXPECT_TRUE(f.sink().of("fail").empty());
        const QJsonObject clear = f.sink().of("clear")[0];
        EXPECT_NEAR(clear.value("secs").toDouble(), barkit::KIT_ZERO_AT, 0.1) << f.lines().toStdString();
        EXPECT_NEAR(clear.value("near_secs").toDouble(), barkit::KIT_NEAR_AT, 1.0) << f.lines().toStdString();
    }
}

TEST(KitScenes, TheNameReadsUnderThePointerAndNumbers) {
    // Each once lost the name: a hand's finger below the letters or a text beam through them
    // stretched the name's picture, a beam before the name or an arrow over the letters joined
    // them, a hand between the words on the empty bar (its outline no darker than that grey)
    // joined the words, numbers over the name.
    struct Case {
        const char* what;
        int w, h;
        double ui;
        int boss, font;
        double hp;
        int damage, shape;  // shape -1: no pointer, serif numbers across the bar instead
        double x, y;        // the pointer's tip; x < 0: where the seed puts it
        unsigned seed;
    };
    const Case cases[] = {
        {"hand's finger below", 3840, 2160, 0.8, 0, 0, 34.24, 3, 1, 0.1043, 0.6550, 4085485296u},
        {"text beam through", 1600, 900, 0.8, 0, 1, 80.31, 2, 2, 0.1014, 0.5267, 116515226u},
        {"text beam before", 2560, 1440, 1.25, 0, 0, 89.59, 1, 2, -1, -1, 569563723u},
        {"large arrow over", 1600, 900, 1.0, 3, 0, 27.29, 2, 3, 0.0553, 0.4404, 4212159273u},
        {"hand on the empty bar", 2560, 1440, 1.0, 3, 0, 0.0, 2, 1, 0.1095, 0.4875, 2109453909u},
        {"large arrow at the start", 1280, 720, 1.5, 2, 0, 0.0, 3, 3, 0.0389, 0.3969, 1227918672u},
        {"big serif numbers", 1600, 900, 1.5, 0, 1, 0.0, 1, -1, 0, 0, 2447415988u},
        {"numbers on the yellow", 1280, 720, 0.8, 0, 0, 31.76, 2, -1, 0, 0, 2118434280u},
    };
    for (const Case& c : cases) {
        barkit::Spec s;
        s.width = c.w;
        s.height = c.h;
        s.ui = c.ui;
        s.boss = c.boss;
        s.font = c.font;
        s.hp = c.hp;
        s.seed = c.seed;
        s.damage = c.damage;
        if (c.shape >= 0) {
            s.cursor = true;
            s.cursor_shape = c.shape;
            if (c.x >= 0) s.cursor_at = cv::Point2d(c.x, c.y);
        } else {
            s.damage_cross = true;
            s.damage_font = 1;
            s.damage_size = 1.3;
        }
        const barkit::Frame f = barkit::render(s);
        const cv::Mat bar = f.rgb(f.truth.bar).clone();
        const NameRead n = name_of(bar, {0, bar.cols - 1, 0, bar.rows - 1, bar.cols, bar.rows}, names());
        EXPECT_EQ(n.boss.value_or("none"), QString::fromUtf8(FIGHT_BOSSES[static_cast<size_t>(c.boss)]))
            << c.what << " score " << n.score;
    }
}

TEST(KitScenes, SmallAndCoveredNamesBySecondLook) {
    // Each once read as no boss: names of another rasteriser on the smallest bars (thin strokes
    // dropped, edge columns lost), and names with the pointer or numbers joined to their letters.
    struct Case {
        barkit::Cover cover;
        unsigned seed;
        const char* what;
    };
    const Case cases[] = {
        {barkit::Cover::stb_name, 7022, "gothic on a 320 px bar"},
        {barkit::Cover::stb_name, 7259, "title font on a 320 px bar"},
        {barkit::Cover::stb_name, 7050, "gothic on a 400 px bar, red"},
        {barkit::Cover::pointer, 7068, "pointer by the name"},
        {barkit::Cover::pointer, 7146, "pointer on the red"},
        {barkit::Cover::pointer, 7277, "pointer on the empty bar"},
        {barkit::Cover::digits, 7230, "numbers over the name"},
        // These need the name cut at a template's width out of letters joined to a cover.
        {barkit::Cover::digits, 7116, "numbers joined to the name"},
        {barkit::Cover::digits, 7202, "numbers joined to the name, on the green"},
        {barkit::Cover::pointer, 7014, "pointer between the last boss's words, empty bar"},
        {barkit::Cover::pointer, 7106, "pointer between the last boss's words"},
        {barkit::Cover::pointer, 7198, "pointer against the name, the last 5 %"},
        {barkit::Cover::pointer, 7281, "pointer against the name, full"},
    };
    for (const Case& c : cases) {
        const barkit::Frame f = barkit::render(barkit::cover_spec(c.cover, c.seed));
        const cv::Mat bar = f.rgb(f.truth.bar).clone();
        const NameRead n = name_of(bar, {0, bar.cols - 1, 0, bar.rows - 1, bar.cols, bar.rows}, names());
        EXPECT_EQ(n.boss.value_or("none"), QString::fromUtf8(FIGHT_BOSSES[static_cast<size_t>(f.truth.boss)]))
            << barkit::cover_name(c.cover) << " " << c.seed << ": " << c.what << ", score " << n.score;
    }
}

TEST(KitScenes, AccuracyByCoverKind) {
    // Read as a fight reads, the bar's own rectangle, 60 frames a kind. Nothing may read above the
    // truth, as a false zero or as another boss; what a cover hides is no reading.
    barkit::Tally all;
    for (barkit::Cover c : barkit::COVERS) {
        barkit::Tally t;
        for (unsigned i = 0; i < 60; ++i)
            barkit::tally(t, barkit::render(barkit::cover_spec(c, 1000 + i)), names());
        std::printf("%-9s hp %d/%d (unread %d) named %d above %d false zero %d wrong boss %d\n",
                    barkit::cover_name(c), t.hp_ok, t.frames, t.unread, t.named, t.above, t.false_zero,
                    t.wrong_boss);
        EXPECT_EQ(t.above, 0) << barkit::cover_name(c);
        EXPECT_EQ(t.false_zero, 0) << barkit::cover_name(c);
        EXPECT_EQ(t.wrong_boss, 0) << barkit::cover_name(c);
        if (c == barkit::Cover::none || c == barkit::Cover::stb_name) {
            EXPECT_EQ(t.hp_ok, t.frames) << barkit::cover_name(c);
        }
        all.add(t);
    }
    EXPECT_GE(all.hp_ok * 100, all.frames * 97);
}

// Pictures of kit frames for looking at: DORZAN_SHOT_DIR=/tmp/shots test_fights_kit --gtest_filter=*Shots*
TEST(KitScenes, Shots) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "DORZAN_SHOT_DIR not set";
    QDir().mkpath(dir);
    struct Shot {
        const char* name;
        barkit::Spec s;
    };
    std::vector<Shot> shots;
    auto add = [&](const char* n, int w, int h, double ui, auto&& set) {
        barkit::Spec s;
        s.width = w;
        s.height = h;
        s.ui = ui;
        set(s);
        shots.push_back({n, s});
    };
    add("kit-720p-80", 1280, 720, 0.8, [](barkit::Spec& s) {
        s.hp = 91.5;
        s.damage = 3;
    });
    add("kit-1080p-100", 1920, 1080, 1.0, [](barkit::Spec& s) {
        s.hp = 52.0;
        s.boss = 2;
        s.tooltip = true;
    });
    add("kit-1440p-125", 2560, 1440, 1.25, [](barkit::Spec& s) {
        s.hp = 8.0;
        s.boss = 3;
        s.font = 0;
        s.cursor = true;
    });
    add("kit-2160p-150", 3840, 2160, 1.5, [](barkit::Spec& s) {
        s.hp = 0;
        s.boss = 1;
    });
    add("kit-decoy-party", 1920, 1080, 1.0, [](barkit::Spec& s) { s.decoy = barkit::Decoy::party_bar; });
    add("kit-decoy-panel", 1920, 1080, 1.0, [](barkit::Spec& s) { s.decoy = barkit::Decoy::purple_panel; });
    add("kit-dark", 1920, 1080, 1.0, [](barkit::Spec& s) { s.dark = true; });
    for (const Shot& sh : shots) {
        const cv::Mat f = barkit::render(sh.s).rgb;
        QImage img(f.data, f.cols, f.rows, static_cast<qsizetype>(f.step), QImage::Format_RGB888);
        ASSERT_TRUE(img.save(QDir(dir).filePath(QString::fromUtf8(sh.name) + ".png")));
    }
}

TEST(KitFights, SeededCoveredFightsEndInAClear) {
    // Seeded stretches of digits, tooltips and the pointer (on the name too), busier near the
    // start and the end; the first sighting falls somewhere in the second before the bar shows.
    for (unsigned seed : {1u, 9u, 10u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const double start = -std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        FakeFight f([seed](double at) { return barkit::covered_fight_spec(at, seed); }, start);
        std::optional<double> t0;
        while (f.t < 150 && f.sink().of("clear").empty() && f.sink().of("fail").empty()) {
            f.t += f.fight.eye->pass();
            if (!t0 && f.fight.eye->fight()) t0 = f.fight.eye->fight()->t0m - 500.0;
        }
        ASSERT_TRUE(t0);
        ASSERT_EQ(f.sink().of("clear").size(), 1u) << f.lines().toStdString();
        const QJsonObject clear = f.sink().of("clear")[0];
        EXPECT_NEAR(clear.value("secs").toDouble(), barkit::KIT_ZERO_AT - *t0, 0.1)
            << f.lines().toStdString();
        EXPECT_NEAR(clear.value("near_secs").toDouble(), barkit::KIT_NEAR_AT - *t0, 1.0)
            << f.lines().toStdString();
    }
}
