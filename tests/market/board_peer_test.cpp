// The stand-in's trade board, item details and wish list: paging and filters, the refusals of a
// post, comments with their limits, price steps with one slow first answer, and the wish list.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

#include "demo.h"
#include "peer.h"
#include "support/qt_test_util.h"

using namespace dorzan;
using namespace dorzan::peer;

namespace {

// Each test gets its own service and one socket client. Every text message that arrives is parsed
// and appended to `got`, announcements as well as answers, and nothing ties a message to its
// request. A test therefore finds an answer by its position in the list, and has to take in all
// the messages one request causes before it sends the next.
class BoardStandIn : public ::testing::Test {
  protected:
    void SetUp() override {
        demo_attach(service, ctx);
        ASSERT_TRUE(service.listen());
        QObject::connect(&ws, &QWebSocket::textMessageReceived, &ws,
                         [this](const QString& t) { got << QJsonDocument::fromJson(t.toUtf8()).object(); });
        ws.open(service.url());
        ASSERT_TRUE(test::wait_until([&] { return ws.state() == QAbstractSocket::ConnectedState; }));
    }
    // The answers to one request, `n` of them.
    QList<QJsonObject> ask(const QJsonObject& req, int n = 1) {
        // The count is taken before sending, so the answers are the messages from that index on. A
        // message still on its way from an earlier request would be counted here as the first
        // answer.
        const int before = int(got.size());
        ws.sendTextMessage(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)));
        // On a timeout the list is empty, and the callers' `value(0)` then gives an empty object,
        // so a missing answer shows up as failed expectations on its fields.
        if (!test::wait_until([&] { return got.size() >= before + n; }, 30000)) return {};
        return got.mid(before, n);
    }
    QJsonObject list(QJsonObject filter) {
        filter["do"] = "trade_list";
        return ask(filter).value(0);
    }
    Peer service;
    DemoCtx ctx;
    QWebSocket ws;
    QList<QJsonObject> got;
};

}  // namespace

TEST_F(BoardStandIn, TradeListPagesAndFilters) {
    // Ten posts with `more` set make a full first page; the second page ends the list.
    const QJsonObject all = list({{"kind", "all"}, {"srv", "류트"}, {"page", 0}});
    EXPECT_EQ(all.value("list").toArray().size(), 10);
    EXPECT_TRUE(all.value("more").toBool());
    const QJsonObject second = list({{"kind", "all"}, {"srv", "류트"}, {"page", 1}});
    EXPECT_EQ(second.value("page").toInt(), 1);
    EXPECT_FALSE(second.value("more").toBool());
    for (const QJsonValue& v : list({{"kind", "done"}, {"srv", "울프"}, {"page", 0}}).value("list").toArray())
        EXPECT_NE(v.toObject().value("status").toString(), "open");
    for (const QJsonValue& v :
         list({{"kind", "buy"}, {"srv", "만돌린"}, {"page", 0}}).value("list").toArray())
        EXPECT_EQ(v.toObject().value("kind").toString(), "buy");
    const QJsonArray mine =
        list({{"kind", "all"}, {"srv", "하프"}, {"mine", true}, {"page", 0}}).value("list").toArray();
    // The loop below would pass over an empty list without checking anything, so the user's posts
    // have to be there first.
    ASSERT_FALSE(mine.isEmpty());
    for (const QJsonValue& v : mine) EXPECT_TRUE(v.toObject().value("mine").toBool());
    for (const QJsonValue& v :
         list({{"kind", "all"}, {"srv", "류트"}, {"q", "소드"}, {"page", 0}}).value("list").toArray())
        EXPECT_TRUE(v.toObject().value("name").toString().contains("소드"));
}

TEST_F(BoardStandIn, PostingFinishingAndDeleting) {
    struct Case {
        QJsonObject fields;
        const char* why;
    };
    // This post is accepted as it stands. Each case below changes one field of it, so a refusal
    // can come from that field alone.
    const QJsonObject base{{"do", "trade_save"}, {"kind", "sell"}, {"name", "롱 소드"}, {"opts", ""},
                           {"memo", ""},         {"srv", "울프"},  {"price", "1000"},   {"picked", true}};
    auto with = [&](const char* key, const QJsonValue& v) {
        QJsonObject o = base;
        o[key] = v;
        return o;
    };
    for (const Case& c : {Case{with("memo", "계좌로 드려요"), "cash"}, Case{with("name", " "), "no_name"},
                          Case{with("srv", "해외"), "bad_srv"}}) {
        const QJsonObject r = ask(c.fields).value(0);
        EXPECT_EQ(r.value("ev").toString(), "done");
        EXPECT_FALSE(r.value("ok").toBool());
        EXPECT_EQ(r.value("why").toString(), c.why);
    }
    // Up to ten open posts of the user, then a refusal.
    bool refused = false;
    // Twelve tries are more than a limit of ten can accept, so a refusal comes however few posts
    // the user had open at the start.
    for (int i = 0; i < 12 && !refused; ++i) {
        const QJsonObject r = ask(base).value(0);
        if (r.value("ok").toBool()) {
            // An accepted post brings a second message after its answer. Without this wait the
            // next ask() could take that late `trade_changed` for its own answer.
            ASSERT_TRUE(
                test::wait_until([&] { return got.last().value("ev").toString() == "trade_changed"; }));
        } else {
            EXPECT_EQ(r.value("why").toString(), "too_many");
            refused = true;
        }
    }
    EXPECT_TRUE(refused);
    const QJsonArray mine =
        list({{"kind", "all"}, {"srv", "울프"}, {"mine", true}, {"page", 0}}).value("list").toArray();
    ASSERT_FALSE(mine.isEmpty());
    const int id = mine[0].toObject().value("id").toInt();
    // Finishing a post gives the answer and then the announcement. Asking for two takes both in,
    // in that order.
    const auto finished = ask({{"do", "trade_done"}, {"id", id}}, 2);
    ASSERT_EQ(finished.size(), 2);
    EXPECT_TRUE(finished[0].value("ok").toBool());
    EXPECT_EQ(finished[1].value("ev").toString(), "trade_changed");
    EXPECT_TRUE(ask({{"do", "trade_del"}, {"id", id}}, 2).value(0).value("ok").toBool());
    // The post is already gone, so the second deletion brings the refusal and no announcement to
    // wait for.
    const QJsonObject gone = ask({{"do", "trade_del"}, {"id", id}}).value(0);
    EXPECT_EQ(gone.value("why").toString(), "no_post");
    EXPECT_GE(ask({{"do", "item_names"}}).value(0).value("list").toArray().size(), 200);
}

TEST_F(BoardStandIn, CommentsHistoryAndWishes) {
    const QJsonObject s = ask({{"do", "social"}, {"k", "k5"}}).value(0);
    EXPECT_EQ(s.value("ev").toString(), "social");
    EXPECT_TRUE(s.value("list").isArray());
    // Blank text is refused before the time limit comes into play: the real comment right after it
    // is still accepted, and the third one is too fast.
    EXPECT_EQ(ask({{"do", "cmt_add"}, {"k", "k5"}, {"text", "  "}}).value(0).value("why").toString(),
              "empty");
    const QJsonObject added = ask({{"do", "cmt_add"}, {"k", "k5"}, {"text", "좋네요"}}).value(0);
    EXPECT_EQ(added.value("list").toArray().size(), s.value("list").toArray().size() + 1);
    EXPECT_EQ(ask({{"do", "cmt_add"}, {"k", "k5"}, {"text", "또"}}).value(0).value("why").toString(),
              "too_fast");
    // Another's comment is not the member's to delete.
    for (const QJsonValue& v : added.value("list").toArray()) {
        const QJsonObject c = v.toObject();
        if (c.value("nick").toString().startsWith("LT하늘") || c.value("nick").toString() == "LT바람결")
            continue;
        EXPECT_EQ(
            ask({{"do", "cmt_del"}, {"k", "k5"}, {"id", c.value("id")}}).value(0).value("why").toString(),
            "not_mine");
        break;
    }
    const QJsonObject hist{
        {"do", "auc_hist"}, {"name", "드래곤 블레이드"}, {"disp", "드래곤 블레이드"}, {"kind", ""}};
    // The first request for this history is turned away as too fast, and the same request sent
    // again gets the steps.
    EXPECT_EQ(ask(hist).value(0).value("why").toString(), "too_fast");
    const QJsonObject steps = ask(hist).value(0);
    const int n = int(steps.value("steps").toArray().size());
    // An item without sales has no steps at all; otherwise there are 10 to 30 of them.
    EXPECT_TRUE(n == 0 || (n >= 10 && n <= 30)) << n;
    // The answer to a wish change carries the new state of this key in `on` and the whole list of
    // wished keys in `keys`.
    const QJsonObject wish = ask({{"do", "wish_add"}, {"k", "k5"}}).value(0);
    EXPECT_TRUE(wish.value("on").toBool());
    EXPECT_TRUE(wish.value("keys").toArray().contains("k5"));
    const QJsonObject wl = ask({{"do", "wish_list"}}).value(0);
    bool found = false;
    for (const QJsonValue& v : wl.value("list").toArray()) found = found || v.toObject().value("k") == "k5";
    EXPECT_TRUE(found);
    EXPECT_FALSE(ask({{"do", "wish_del"}, {"k", "k5"}}).value(0).value("on").toBool());
}
