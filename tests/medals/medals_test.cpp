/*
 * Checks the medals from crown record to finished label: the season month picks the drawing style,
 * party size, boss and rank pick the picture, and pictures are cached in a MedalState. crown_of
 * chooses one record per nick, crown_text words it, and crown_label joins that text with the
 * picture as a tooltip. The month helpers at the end work in Korean time. The drawing tests
 * compare pixels directly, while the cache and label tests build their own MedalState.
 */
#include "ui/medals.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QWidget>

#include "support/qt_test_util.h"
#include "ui/medal_state.h"
#include "ui/platform_services.h"
#include "ui/texts.h"

using namespace dorzan;

namespace {

QJsonObject rec(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// The index matters as well as the name, since a flag medal's picture key contains the boss's
// place in this table.
QString boss(int i) {
    return QString::fromUtf8(FIGHT_BOSSES[size_t(i)]);
}

bool fully_transparent(const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0) return false;
    return true;
}

// A file that cannot be opened reads as empty text, so counting a line in it gives 0 instead of an
// error.
QString diag_text() {
    QFile f(base_dir() + "/" + QString::fromUtf8(DIAG_FILE_NAME));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Hovers the widget and reads the tooltip window that appears.
QString tip_of(QWidget* w) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &enter);
    QString text;
    // Tooltips are separate top-level windows, so they are not found among the widget's children.
    // The full mask is compared because Qt::ToolTip shares bits with other window types.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && (top->windowFlags() & Qt::ToolTip) == Qt::ToolTip)
            for (QLabel* l : top->findChildren<QLabel*>()) text = l->text();
    // The leave event comes after the text is read, since it would take the tooltip away.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
    return text;
}

}  // namespace

TEST(MedalStyle, OwnStyleWinsElseMonthAgainstFirstFlagSeason) {
    // The first flag season is 2026-10. A style other than "old" or "flag" is ignored and the
    // month decides, so "shiny" in 2026-09 gives "old". A record without a month takes the current
    // style, "flag".
    const struct {
        const char* json;
        const char* want;
    } cases[] = {
        {R"({"style":"old","month":"2026-11"})", "old"},
        {R"({"style":"flag","month":"2025-01"})", "flag"},
        {R"({"month":"2026-09"})", "old"},
        {R"({"month":"2026-10"})", "flag"},
        {R"({"month":"2027-01"})", "flag"},
        {R"({"style":"shiny","month":"2026-09"})", "old"},
        {R"({})", "flag"},
    };
    for (const auto& c : cases) EXPECT_EQ(medal_style(rec(c.json)), c.want) << c.json;
}

TEST(FlagMedal, KeyIsSizeBossIndexRank) {
    // At 72 px the stored picture comes back unchanged, so the key it used can be read off.
    const QImage stored = QImage(":/medals/221.png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(stored.isNull());
    // Size 2, boss index 2 and rank 1 make the key 221. The stored picture was converted to
    // premultiplied ARGB first, because QImage comparison depends on the pixels being held alike.
    EXPECT_EQ(draw_rank_icon(2, boss(2), 1, 72), stored);
    EXPECT_NE(draw_rank_icon(2, boss(1), 1, 72), stored);
    // An unknown boss takes boss index 0.
    EXPECT_EQ(draw_rank_icon(3, QString::fromUtf8("모르는 보스"), 2, 72), draw_rank_icon(3, boss(0), 2, 72));
}

TEST(FlagMedal, KeysOutsideTheTableAreTransparent) {
    // Ranks 4 and 0 and sizes 5, 0 and -1 have no picture. The result is still an image of the
    // requested size, so callers can lay it out as usual.
    for (auto [size, rank] : {std::pair{2, 4}, {2, 0}, {5, 1}, {0, 1}, {-1, 1}}) {
        const QImage img = draw_rank_icon(size, boss(0), rank, 16);
        EXPECT_EQ(img.size(), QSize(16, 16));
        EXPECT_TRUE(fully_transparent(img)) << size << " " << rank;
    }
}

TEST(Medals, DrawnPicturesHaveSizeClearCornersAndSolidInside) {
    for (const char* style : {"old", "flag"})
        for (int size = 1; size <= 4; ++size)
            for (int px : {14, 16, 18, 40}) {
                // boss(size - 1) changes the boss along with the size, so the four sizes also
                // cover four bosses.
                const QImage img = draw_rank_icon(size, boss(size - 1), 1, px, style);
                SCOPED_TRACE(testing::Message() << style << " size " << size << " px " << px);
                ASSERT_EQ(img.size(), QSize(px, px));
                EXPECT_TRUE(img.hasAlphaChannel());
                // Lanczos tails may leave a trace of a shape that reaches near the corner.
                for (QPoint c : {QPoint(0, 0), QPoint(px - 1, 0), QPoint(0, px - 1), QPoint(px - 1, px - 1)})
                    EXPECT_LE(qAlpha(img.pixel(c)), 8);
                // Looks at the 4 by 4 pixels in the middle, for px 14 those from 5 to 8 each way.
                // One nearly solid pixel is enough, because the drawings differ in what they have
                // at the centre.
                int most = 0;
                for (int y = px / 2 - 2; y < px / 2 + 2; ++y)
                    for (int x = px / 2 - 2; x < px / 2 + 2; ++x)
                        most = std::max(most, qAlpha(img.pixel(x, y)));
                EXPECT_GE(most, 250);
            }
}

TEST(OldMedal, GemTakesTheBossColourAndUnknownBossIsGrey) {
    // Size 4: the gem sits at (20, 26) of 40 units, so at px 40 it is the pixel (20, 26).
    const QColor tala = draw_rank_icon_old(4, QString::fromUtf8("탈라 가흐"), 1, 40).pixelColor(20, 26);
    EXPECT_NEAR(tala.red(), 255, 6);
    EXPECT_NEAR(tala.green(), 168, 6);
    EXPECT_NEAR(tala.blue(), 28, 6);
    const QColor grey = draw_rank_icon_old(4, QString::fromUtf8("없는 보스"), 1, 40).pixelColor(20, 26);
    EXPECT_NEAR(grey.red(), 200, 6);
    EXPECT_NEAR(grey.green(), 200, 6);
    EXPECT_NEAR(grey.blue(), 200, 6);
    // Ranks beyond 3 wear bronze; draw_rank_icon with "old" is the same drawing.
    EXPECT_EQ(draw_rank_icon_old(3, boss(1), 4, 24), draw_rank_icon_old(3, boss(1), 3, 24));
    EXPECT_EQ(draw_rank_icon(2, boss(1), 2, 24, "old"), draw_rank_icon_old(2, boss(1), 2, 24));
}

TEST(RankIcon, CachesPicturesAndLogsAFailureOnce) {
    MedalState hub;
    const auto a = rank_icon(hub, 1, boss(0), 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->size(), QSize(16, 16));
    EXPECT_EQ(rank_icon(hub, 1, boss(0), 1)->cacheKey(), a->cacheKey());
    // Only the style differs from the first call, so style must be part of the cache key.
    EXPECT_NE(rank_icon(hub, 1, boss(0), 1, 16, "old")->cacheKey(), a->cacheKey());

    const QString line = QString::fromUtf8("순위 아이콘을 만들지 못했습니다 : ");
    // A picture of 0 pixels cannot be made, which forces the failure without any broken data.
    EXPECT_FALSE(rank_icon(hub, 1, boss(0), 1, 0));
    EXPECT_FALSE(rank_icon(hub, 1, boss(0), 1, 0));
    // The count runs over the whole diagnostic file, so it also relies on this line not having
    // been written there before the test.
    EXPECT_EQ(diag_text().count(line), 1);
    // The entries are the flag picture, the old one and the failed size. Keeping the failure is
    // what stops the second call from trying and logging again.
    EXPECT_EQ(hub.rank_icons.size(), 3);
}

TEST(CrownOf, LowestRankThenSmallestPartyAndOddFieldsLast) {
    // Lower rank comes first, then the smaller party. A rank that is absent or a string sorts
    // last, so rank 2 beats "1", and an odd size loses to a real one of equal rank. An empty list
    // or a value that is no list gives no crown.
    const struct {
        const char* list;
        int rank, size;  // rank 0: nothing
    } cases[] = {
        {R"([{"rank":2,"size":1},{"rank":1,"size":4}])", 1, 4},
        {R"([{"rank":1,"size":3},{"rank":1,"size":2}])", 1, 2},
        {R"([{"size":1},{"rank":3,"size":4}])", 3, 4},
        {R"([{"rank":"1","size":1},{"rank":2,"size":4}])", 2, 4},
        {R"([{"rank":1,"size":"x"},{"rank":1}, {"rank":1,"size":3}])", 1, 3},
        {R"([])", 0, 0},
        {R"("nope")", 0, 0},
    };
    for (const auto& c : cases) {
        MedalState hub;
        // The list is pasted in as raw JSON so that a case can also hold something that is no
        // array, such as "nope".
        hub.crowns = rec((std::string(R"({"KRsomeone":)") + c.list + "}").c_str());
        const auto got = crown_of(hub, "KRsomeone");
        if (c.rank == 0) {
            EXPECT_FALSE(got) << c.list;
            continue;
        }
        ASSERT_TRUE(got) << c.list;
        EXPECT_EQ(got->value("rank").toInt(), c.rank) << c.list;
        EXPECT_EQ(got->value("size").toInt(), c.size) << c.list;
    }
    EXPECT_FALSE(crown_of(MedalState{}, "KRnobody"));
}

TEST(CrownText, MonthWithoutLeadingZeroThenRankBossSize) {
    EXPECT_EQ(crown_text(rec(R"({"rank":1,"size":2,"boss":"탈라 가흐","month":"2026-10"})")),
              QString::fromUtf8("10월 시즌 1위 · 탈라 가흐 · 2인"));
    EXPECT_EQ(crown_text(rec(R"({"rank":3,"size":4,"boss":"탈라 가흐","month":"2027-03"})")),
              QString::fromUtf8("3월 시즌 3위 · 탈라 가흐 · 4인"));
    // Without a month the season words are left out, not shown empty.
    EXPECT_EQ(crown_text(rec(R"({"rank":2,"size":1,"boss":"탈라 가흐"})")),
              QString::fromUtf8("2위 · 탈라 가흐 · 1인"));
}

TEST(CrownLabel, MedalWithTooltipOrNothing) {
    MedalState hub;
    hub.crowns = rec(R"({"KRa":[{"rank":1,"size":2,"boss":"탈라 가흐","month":"2026-09"}]})");
    QWidget parent;
    QLabel* l = crown_label(hub, &parent, "KRa", "#121521", 14);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->parentWidget(), &parent);
    EXPECT_EQ(l->pixmap().size(), QSize(14, 14));
    // Reading the tooltip through a hover checks what the user would see, with the crown text
    // after its heading.
    EXPECT_EQ(tip_of(l), QString::fromUtf8("대표 훈장 · 9월 시즌 1위 · 탈라 가흐 · 2인"));
    // The season before the flag style draws the old medal.
    EXPECT_TRUE(hub.rank_icons.contains(RankIconKey{2, QString::fromUtf8("탈라 가흐"), 1, 14, "old"}));
    // Without a crown there is no label at all, so callers must be ready for a null pointer.
    EXPECT_EQ(crown_label(hub, &parent, "KRb", "#121521"), nullptr);
}

TEST(Months, KoreanMonthAndTheMonthBefore) {
    // 2026-09-30 15:00:00 UTC is midnight of October 1st in Korea.
    EXPECT_EQ(kst_month_at(1790780400), "2026-10");
    EXPECT_EQ(kst_month_at(1790780399), "2026-09");
    // The replaced clock is shared by the whole process. It has to be reset below, or later tests
    // in the same run would stay in October 2026.
    set_text_clock([] { return QDateTime::fromSecsSinceEpoch(1790780400); });
    EXPECT_EQ(kst_month_now(), "2026-10");
    set_text_clock(nullptr);
    // January goes back to December of the year before, also across 1999 and 2000. A month of 13
    // or a two-digit year gives an empty string.
    const struct {
        const char *in, *want;
    } cases[] = {{"2026-01", "2025-12"}, {"2026-10", "2026-09"}, {"2026-12", "2026-11"},
                 {"2000-01", "1999-12"}, {"2026-13", ""},        {"26-01", ""}};
    for (const auto& c : cases) EXPECT_EQ(prev_month_of(c.in), c.want) << c.in;
}
