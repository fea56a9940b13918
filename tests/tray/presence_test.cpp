/*
 * Checks the "how long ago" text against a fixed clock and the small phone picture pixel by pixel.
 * The picture takes its colours from the current theme, which is global state, so the contrast
 * test switches themes and puts the night theme back at the end.
 */
#include "shell/presence.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QJsonArray>
#include <cstdlib>

#include "support/qt_test_util.h"
#include "ui/theme.h"

using namespace dorzan;

TEST(AgoText, Table) {
    const double now = 1'800'000'000;
    struct Case {
        QJsonValue when;
        QString want;
    };
    // Each unit starts exactly at its limit and rounds down: 59 seconds is "just now", 60 is 1
    // minute, 119.9 is still 1, and 3600 is 1 hour. Days are the largest unit, so 400 days stay
    // days. A future time counts as now, and numbers in text are read with spaces around them:
    // 999.5 seconds give 16 minutes.
    const Case cases[] = {
        {now - 59, "방금"},
        {now - 60, "1분 전"},
        {now - 3599, "59분 전"},
        {now - 3600, "1시간 전"},
        {now - 86399, "23시간 전"},
        {now - 86400, "1일 전"},
        {now - 40 * 86400, "40일 전"},
        {now - 400 * 86400, "400일 전"},
        {now + 5000, "방금"},
        {now - 119.9, "1분 전"},
        {QString::number(now - 7200, 'f', 0), "2시간 전"},
        {QStringLiteral(" 1799999000.5 "), "16분 전"},
        {QJsonValue(), "—"},
        {QJsonValue(QJsonValue::Undefined), "—"},
        {QStringLiteral("어제"), "—"},
        {QStringLiteral(""), "—"},
        {QStringLiteral("nan"), "—"},
        {true, "—"},
    };
    for (const Case& c : cases) {
        // A QJsonDocument holds only an array or an object, so the value is wrapped in an array
        // for the failure message.
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.when}).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(ago_text(c.when, now), c.want);
    }
}

TEST(PhonePic, DrawnOnceAtItsSizeWithSoftEdges) {
    const QImage& a = phone_pic();
    EXPECT_EQ(a.size(), QSize(12, 17));
    // The same address means the picture is kept and not drawn again on each call.
    EXPECT_EQ(&a, &phone_pic());
    // The corner is clear, the body's middle column is opaque phone colour, an edge pixel is partial.
    EXPECT_EQ(qAlpha(a.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(a.pixel(6, 1)), 255);
    bool partial = false;
    for (int x = 0; x < 12; ++x) {
        const int al = qAlpha(a.pixel(x, 8));
        partial = partial || (al > 0 && al < 255);
    }
    EXPECT_TRUE(partial);
}

// The phone stands out from the rows as much in the light themes as in the dark one.
TEST(PhonePic, KeepsItsContrastInTheLightThemes) {
    const auto body_lightness = [](const QString& theme) {
        theme_set_current(theme);
        palette_init();
        // Plain numbers are returned because the picture behind the reference may change with the
        // next theme.
        return std::pair(QColor::fromRgba(phone_pic().pixel(6, 1)).lightness(), QColor(MAIN_BG).lightness());
    };
    const auto [night_body, night_bg] = body_lightness("night");
    for (const char* theme : {"light", "ivory", "sakura"}) {
        const auto [body, bg] = body_lightness(theme);
        // A light theme needs at least half of night's difference in lightness: if night has 120,
        // 60 is enough.
        EXPECT_GE(std::abs(body - bg), std::abs(night_body - night_bg) / 2) << theme;
    }
    theme_set_current("night");
    palette_init();
}
