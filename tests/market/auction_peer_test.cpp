// The stand-in's auction answers, fed to a hub: filtering, the first 200 of the total, counts per
// sub-category, the pace limit, level caps and the name list's version.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

#include "demo.h"
#include "hub/app.h"
#include "market/auc_state.h"
#include "market/auc_texts.h"
#include "market/auction_page.h"
#include "market/icons.h"
#include "market/item_state.h"
#include "peer.h"
#include "shell/page_routing.h"
#include "support/qt_test_util.h"

using namespace dorzan;
using namespace dorzan::peer;

namespace {

// Talks to the service over a real web socket, with both ends in this process. The waits run the
// event loop, which lets either side do its work.
class StandIn : public ::testing::Test {
  protected:
    void SetUp() override {
        // The answers are set up before the service listens, so they are in place before the first
        // client connects.
        demo_attach(service, ctx);
        demo_serve(service);
        ASSERT_TRUE(service.listen());
        QObject::connect(&ws, &QWebSocket::textMessageReceived, &ws,
                         [this](const QString& t) { got << QJsonDocument::fromJson(t.toUtf8()).object(); });
        ws.open(service.url());
        ASSERT_TRUE(test::wait_until([&] { return ws.state() == QAbstractSocket::ConnectedState; }));
    }
    // Waits until the list of answers has grown and returns the newest, so only one request may be
    // under way at a time. On a timeout it returns an empty object, whose missing fields then fail
    // the caller's checks.
    QJsonObject ask(const QJsonObject& req) {
        const int before = int(got.size());
        ws.sendTextMessage(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)));
        if (!test::wait_until([&] { return got.size() > before; }, 30000)) return {};
        return got.last();
    }
    Peer service;
    DemoCtx ctx;
    QWebSocket ws;
    QList<QJsonObject> got;
};

}  // namespace

TEST_F(StandIn, AuctionAnswersFilterSortAndPace) {
    const QJsonObject all = ask({{"do", "auction"},
                                 {"q", ""},
                                 {"cat", "검"},
                                 {"sort", "price"},
                                 {"desc", true},
                                 {"filters", QJsonArray{}}});
    ASSERT_EQ(all.value("ev").toString(), "auction")
        << service.frames.size() << " frames, " << got.size() << " answers";
    const QJsonArray rows = all.value("list").toArray();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_LE(rows.size(), 200);
    EXPECT_EQ(all.value("shown").toInt(), rows.size());
    EXPECT_GE(all.value("total").toInt(), rows.size());
    // The search was limited to "검", yet "도끼" has a count. The counts per category therefore reach
    // beyond the chosen one.
    EXPECT_GT(all.value("cats").toObject().value("도끼").toInt(), 0);
    // Starts at 1 to compare neighbours. Equal prices are allowed, so the order only has to be
    // non-increasing.
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i - 1].toObject().value("price").toDouble(),
                  rows[i].toObject().value("price").toDouble());
    for (const QJsonValue& r : rows) EXPECT_EQ(r.toObject().value("cat").toString(), "검");

    test::spin(1100);  // the stand-in refuses a second search within a second
    const QJsonObject priced = ask({{"do", "auction"},
                                    {"q", "포션"},
                                    {"filters", QJsonArray{QJsonObject{{"opt", "가격"}, {"min", 50000}}}}});
    for (const QJsonValue& r : priced.value("list").toArray()) {
        EXPECT_TRUE(r.toObject().value("name").toString().contains("포션"));
        EXPECT_GE(r.toObject().value("price").toDouble(), 50000);
    }

    // The hub takes the answer: the first row selected, the tail of the condition line.
    AppOptions o;
    o.autostart = false;
    o.send_hook = [](const QJsonObject&) { return true; };
    // No shell is passed in, so the answer is taken by a hub without a main window.
    App app(o);
    app.item_state().icons->stop();  // nothing to download here
    app.on_event(all);
    EXPECT_EQ(app.auc_state().auc_sel, 0);
    EXPECT_EQ(auc_list(app.auc_state()).size(), rows.size());
    // Ten rows make a page and the division rounds up: 200 rows give 209 / 10 = 20 pages, and 11
    // rows give 2.
    EXPECT_EQ(auc_pages(int(rows.size())), (int(rows.size()) + 9) / 10);
}

TEST_F(StandIn, CapsAndNames) {
    const QJsonObject metal = ask({{"do", "metal"}});
    EXPECT_GT(metal.value("max").toObject().value("솜씨").toInt(), 0);
    const QJsonObject names = ask({{"do", "auc_names"}, {"ver", ""}});
    EXPECT_FALSE(names.value("list").toArray().isEmpty());
    // Sending back the version just received gets a short answer without the list. The empty
    // version above had to get the full one.
    const QJsonObject same = ask({{"do", "auc_names"}, {"ver", names.value("ver").toString()}});
    EXPECT_TRUE(same.value("same").toBool());
    EXPECT_FALSE(same.contains("list"));
}
