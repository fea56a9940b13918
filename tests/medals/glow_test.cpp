/*
 * Checks how a name gets its glow: crown records in a MedalState yield a colour, a font file is
 * looked up under WINDIR, and text, colour and background become a cached picture. The label built
 * at the end needs both the colour and the font, and otherwise shows the name as plain text. The
 * tests share the process environment, so each one that needs fonts sets up a temporary Windows
 * folder, which puts the old value back when it goes out of scope. Each test has its own
 * MedalState and so starts with an empty cache.
 */
#include "ui/glow.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

#include "support/qt_test_util.h"
#include "ui/medal_state.h"

using namespace dorzan;

namespace {

// These two fonts must be installed at these paths. QFile::copy gives just a false result for an
// absent source, so the temporary folder would then have no such font.
const char* NANUM = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
const char* NANUM_BOLD = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf";

// A Windows folder holding free fonts under the file names the glow looks for.
class FakeWindir {
  public:
    explicit FakeWindir(std::initializer_list<std::pair<const char*, const char*>> fonts) {
        QDir(dir_.path()).mkpath("Fonts");
        for (auto [from, name] : fonts) QFile::copy(from, dir_.filePath(QString("Fonts/") + name));
        old_ = qgetenv("WINDIR");
        // An unset variable and an empty one both read as an empty byte array, so this flag is
        // what lets the destructor tell them apart.
        had_ = qEnvironmentVariableIsSet("WINDIR");
        qputenv("WINDIR", dir_.path().toLocal8Bit());
    }
    // The destructor body runs before the members are destroyed, so WINDIR stops pointing at the
    // folder before QTemporaryDir deletes it.
    ~FakeWindir() {
        if (had_)
            qputenv("WINDIR", old_);
        else
            qunsetenv("WINDIR");
    }
    QString font(const char* name) const { return dir_.filePath(QString("Fonts/") + name); }

  private:
    QTemporaryDir dir_;
    QByteArray old_;
    bool had_ = false;
};

MedalState with_crowns(const char* json) {
    MedalState hub;
    hub.crowns = QJsonDocument::fromJson(json).object();
    return hub;
}

}  // namespace

TEST(GlowColor, OnlyAFreshSoloFirstPlaceOfAKnownBossGlows) {
    const MedalState hub = with_crowns(R"({
        "KRsolo": [{"rank":1,"size":1,"boss":"탈라 가흐","month":"2026-10"}],
        "KRstale": [{"rank":1,"size":1,"boss":"탈라 가흐","fresh":false}],
        "KRfresh": [{"rank":1,"size":1,"boss":"크롬 바스 심연","fresh":true}],
        "KRduo": [{"rank":1,"size":2,"boss":"탈라 가흐"}],
        "KRsecond": [{"rank":2,"size":1,"boss":"탈라 가흐"}],
        "KRunknown": [{"rank":1,"size":1,"boss":"모르는 보스"}],
        "KRbest": [{"rank":1,"size":3,"boss":"탈라 가흐"},{"rank":1,"size":1,"boss":"브리 레흐 3관"}]
    })");
    // KRsolo has no "fresh" field and still glows, so only an explicit false rules a crown out.
    // KRbest holds two first places, and the solo one decides although it comes second in the
    // list.
    const struct {
        const char* nick;
        std::optional<QString> want;
    } cases[] = {
        {"KRsolo", "#ffa81c"},   {"KRstale", std::nullopt},  {"KRfresh", "#a85cf0"},
        {"KRduo", std::nullopt}, {"KRsecond", std::nullopt}, {"KRunknown", std::nullopt},
        {"KRbest", "#3fd6be"},   {"KRnone", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(glow_color(hub, c.nick), c.want) << c.nick;
}

TEST(GlowFontFile, BoldPrefersTheBoldFileAndRegularTakesOnlyTheRegular) {
    {
        FakeWindir win({{NANUM, "malgun.ttf"}, {NANUM_BOLD, "malgunbd.ttf"}});
        EXPECT_EQ(glow_font_file(true), win.font("malgunbd.ttf"));
        EXPECT_EQ(glow_font_file(false), win.font("malgun.ttf"));
    }
    {
        FakeWindir win({{NANUM, "malgun.ttf"}});
        EXPECT_EQ(glow_font_file(true), win.font("malgun.ttf"));
    }
    {
        // The fallback runs one way: bold text may use the regular file, but regular text gets
        // nothing when only the bold file is there.
        FakeWindir win({{NANUM_BOLD, "malgunbd.ttf"}});
        EXPECT_EQ(glow_font_file(false), std::nullopt);
    }
}

TEST(GlowText, WhiteTextInAHaloOnTheBackgroundAndCached) {
    FakeWindir win({{NANUM, "malgun.ttf"}});
    MedalState hub;
    const auto pm = glow_text(hub, QString::fromUtf8("하늘"), 10, false, "#ffa81c", "#121521");
    ASSERT_TRUE(pm);
    const QImage img = pm->toImage();
    EXPECT_GT(img.width(), img.height());
    EXPECT_GE(img.height(), 15);
    // The halo fades out toward the corners, which keep nearly the background.
    const QColor corner = img.pixelColor(0, 0);
    EXPECT_NEAR(corner.red(), 0x12, 12);
    EXPECT_NEAR(corner.blue(), 0x21, 12);
    int white = 0, warm = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Counts pixels of the white lettering. The glow colour #ffa81c has a blue part of
            // only 28, far below the limit of 150.
            if (c.red() > 220 && c.green() > 200 && c.blue() > 150)
                ++white;  // the orange glow has little blue
            // Counts pixels tinted by the glow. The background #121521 has more blue than red, so
            // it cannot pass, while the pure glow colour does with 255 and 168 against 28.
            if (c.red() > c.blue() + 60 && c.green() > c.blue() + 20) ++warm;
        }
    EXPECT_GT(white, 5);
    EXPECT_GT(warm, 20);
    // Equal cache keys mean the same pixmap data, so the second call was served from the cache and
    // did not merely draw an equal picture.
    EXPECT_EQ(glow_text(hub, QString::fromUtf8("하늘"), 10, false, "#ffa81c", "#121521")->cacheKey(),
              pm->cacheKey());
}

TEST(GlowText, ColourNamesFallBackToTheDarkBaseAndBadColoursGiveNothing) {
    FakeWindir win({{NANUM, "malgun.ttf"}});
    MedalState hub;
    const auto named = glow_text(hub, "abc", 10, false, "#3fd6be", "gold");
    ASSERT_TRUE(named);
    const auto dark = glow_text(hub, "abc", 10, false, "#3fd6be", "#0c0e16");
    ASSERT_TRUE(dark);
    EXPECT_EQ(named->toImage(), dark->toImage());
    EXPECT_FALSE(glow_text(hub, "abc", 10, false, "#3fd6be", "#12"));
    // A colour name is tolerated for the background only. As the glow colour it gives no picture.
    EXPECT_FALSE(glow_text(hub, "abc", 10, false, "teal", "#121521"));
    // The two good calls keep an entry each, although their pictures are equal. The two refused
    // ones leave none.
    EXPECT_EQ(hub.glow_imgs.size(), 2);
}

TEST(NameLabel, GlowsOnlyWithAFontAndAGlowColour) {
    MedalState hub = with_crowns(R"({"KRsolo":[{"rank":1,"size":1,"boss":"탈라 가흐"}]})");
    QWidget parent;
    {
        FakeWindir win({});  // no font: names stay plain labels
        // KRsolo has a glow colour, so the absent font is the only reason for the plain label
        // here. The empty cache shows that no picture was kept.
        QLabel* l = name_label(hub, &parent, "KRsolo", QString::fromUtf8("하늘"), 10, true, "#121521");
        EXPECT_EQ(l->text(), QString::fromUtf8("하늘"));
        EXPECT_TRUE(l->pixmap().isNull());
        EXPECT_TRUE(hub.glow_imgs.isEmpty());
    }
    FakeWindir win({{NANUM_BOLD, "malgunbd.ttf"}});
    // A glowing name is shown as a picture, so the label's own text stays empty.
    QLabel* glowing = name_label(hub, &parent, "KRsolo", QString::fromUtf8("하늘"), 10, true, "#121521");
    EXPECT_TRUE(glowing->text().isEmpty());
    EXPECT_FALSE(glowing->pixmap().isNull());
    EXPECT_EQ(glowing->parentWidget(), &parent);
    // KRother has no crown, so the font being there is not enough. The last argument gives the
    // colour of the plain text.
    QLabel* plain =
        name_label(hub, &parent, "KRother", QString::fromUtf8("바다"), 9, false, "#121521", "#ff0000");
    EXPECT_EQ(plain->text(), QString::fromUtf8("바다"));
    EXPECT_EQ(plain->palette().color(QPalette::WindowText), QColor("#ff0000"));
}
