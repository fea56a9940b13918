// Icons of long lists: only the rows in view and a bounded look-ahead are asked for, and what
// scrolls into view goes first. The icon server takes connections and never answers, so the
// queue shows what was asked and in which order.
#include <QTcpServer>
#include <QTcpSocket>

#include "market/icons.h"
#include "market/item_state.h"
#include "market/market_widgets.h"
#include "market/wish_page.h"
#include "market_fixture.h"
#include "ui/scroller.h"

using namespace dorzan;

namespace {

constexpr int ITEMS = 10000;

QString file_of(int i) {
    return QStringLiteral("w%1.png").arg(i);
}

int index_of(const QString& file) {
    return file.mid(1, file.size() - 5).toInt();
}

class IconNeed : public test::MarketTest {
  protected:
    void SetUp() override {
        MarketTest::SetUp();
        ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
        QObject::connect(&mute, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = mute.nextPendingConnection()) held << s;
        });
        IconOptions o;
        o.url = QStringLiteral("http://127.0.0.1:%1/icons/").arg(mute.serverPort());
        o.q = &app->q;
        o.timeout_ms = 600000;
        app->item_state().icons = std::make_shared<Icons>(o);
    }
    // Rows [first, last] of the list that are in view.
    std::pair<int, int> in_view(ListRows* rows) {
        const QRect seen = rows->visibleRegion().boundingRect();
        return {seen.top() / (ListRows::ROW_H + 1), seen.bottom() / (ListRows::ROW_H + 1)};
    }
    QTcpServer mute;
    QList<QTcpSocket*> held;
};

TEST_F(IconNeed, TenThousandWishesAskOnlyForTheRowsInViewAndScrollingAsksForTheNewOnesFirst) {
    open_page("wish");
    QJsonArray list;
    for (int i = 0; i < ITEMS; ++i)
        list.append(QJsonObject{{"k", QString::number(i)},
                                {"disp", QStringLiteral("물건 %1").arg(i)},
                                {"img", file_of(i)},
                                {"expire", "2099-01-01T00:00:00+00:00"}});
    feed({{"ev", "wish_list"}, {"list", list}});
    test::spin(50);
    auto* rows = mv->findChild<WishRows*>("wish_rows");
    ASSERT_TRUE(rows);
    ASSERT_TRUE(rows->isVisible());
    const auto [top, bottom] = in_view(rows);
    ASSERT_GE(bottom, top + 2) << "the page shows a few rows";
    Icons& icons = *app->item_state().icons;
    // Asked: the rows in view and at most the look-ahead below them, nothing far down the list.
    const int bound = std::max(bottom + 1, ListRows::UNSEEN_ROWS) + ICON_AHEAD_ROWS;
    EXPECT_LE(icons.asked(), bound);
    for (const QString& f : icons.queued()) EXPECT_LT(index_of(f), bound) << f.toStdString();
    EXPECT_LE(int(icons.queued().size()), ICON_QUEUE_MAX);
    // Icons are made for the rows in view only.
    EXPECT_TRUE(rows->has_icon(top));
    EXPECT_FALSE(rows->has_icon(bound + 1));
    EXPECT_LT(rows->findChildren<QFrame*>("wish_icon").size(), bound + 1);

    // Far down: the rows now in view are first in the queue, in order, ahead of everything else.
    auto* area = mv->findChild<Scroller*>("wish_area");
    ASSERT_TRUE(area);
    area->wheel(-120 * 40, 1000);  // one turn, so no view in between asks
    test::spin(50);
    const auto [a, b] = in_view(rows);
    ASSERT_GT(a, bound) << "scrolled past everything asked before";
    const std::vector<QString> q = icons.queued();
    ASSERT_GE(int(q.size()), b - a + 1);
    for (int i = a; i <= b; ++i) EXPECT_EQ(q[size_t(i - a)], file_of(i));
    EXPECT_TRUE(rows->has_icon(a));
    EXPECT_LE(int(q.size()), ICON_QUEUE_MAX);
    EXPECT_LE(icons.asked(), 2 * bound + (b - a + 1));
}

}  // namespace
