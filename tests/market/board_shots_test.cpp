// Pictures of the trade board, the post form, the item detail window, the price windows and the
// wish page in two themes, for people to look at:
// DORZAN_SHOT_DIR=/tmp/x xvfb-run -a ./test_board_shots
#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QDateTime>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QKeyEvent>

#include "demo_icons.h"
#include "hub/app.h"
#include "market/auc_state.h"
#include "market/detail_window.h"
#include "market/item_state.h"
#include "market/item_texts.h"
#include "market/price_windows.h"
#include "market/trade_page.h"
#include "market/trade_state.h"
#include "market/trade_window.h"
#include "peer.h"
#include "platform/fake/fake_platform.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "shots_hub.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/platform_services.h"
#include "ui/theme.h"

using namespace dorzan;

namespace {

// Builds one option record with all four keys present: a sub type left out is stored as an empty
// string and a second value left out as null.
QJsonObject o(const QString& type, const QJsonValue& v, const QString& sub = {}, const QJsonValue& v2 = {}) {
    return {{"option_type", type}, {"option_value", v}, {"option_sub_type", sub}, {"option_value2", v2}};
}

// One listing with many shapes of option: pairs of numbers, percentages given as text, sub types,
// and numbers without a partner. The expiry is 30 hours from the moment of the call, so two calls
// can give records that differ by a second.
QJsonObject rich() {
    QJsonArray opts{o("공격", 30, {}, 62),
                    o("부상률", 0, {}, 45),
                    o("크리티컬", "38%"),
                    o("밸런스", "70%"),
                    o("내구력", 18, {}, 20),
                    o("인챈트", "축복받은 (랭크 8)", "접두"),
                    o("일반 개조", 5, {}, 5),
                    o("세공 옵션", "솜씨(8레벨:12 증가)", "1"),
                    o("세공 옵션", "체력(5레벨:40 증가)", "2"),
                    o("에르그", 25, "B", 50),
                    o("세트 효과", "힘 증가", {}, 3)};
    // The three colours are three options of the same type, which brings the list to 14.
    for (const char* c : {"200,30,40", "20,120,220", "250,250,250"}) opts << o("아이템 색상", c);
    return {{"name", "드래곤 블레이드"},
            {"disp", "축복받은 드래곤 블레이드"},
            {"cat", "양손 장비"},
            {"price", 1350000000},
            {"count", 1},
            {"expire", QDateTime::currentDateTimeUtc().addSecs(3600 * 30).toString(Qt::ISODate)},
            {"opts", opts},
            {"img", "드래곤 블레이드.png"},
            {"k", "k1"}};
}

// The posts mix open, done and over, buying and selling, the user's own and another's, picked and
// typed names.
QJsonArray posts() {
    const double now = double(QDateTime::currentSecsSinceEpoch());
    // The id also sets the age and the price: post 3 is three hours old and asks 37,500,000.
    auto p = [&](int id, const char* status, const char* kind, bool mine, const char* name, bool picked,
                 QJsonObject more = {}) {
        QJsonObject x{{"id", id},
                      {"kind", kind},
                      {"status", status},
                      {"name", name},
                      {"picked", picked},
                      {"nick", mine ? "LT하늘" : "WF별빛"},
                      {"at", now - 3600.0 * id},
                      {"price", 12500000.0 * id},
                      {"mine", mine}};
        // The extra fields go in last, so they can replace a default as well as add a key.
        for (auto i = more.begin(); i != more.end(); ++i) x[i.key()] = i.value();
        return x;
    };
    // `now` lies on both sides of the asked price: post 1 asks 12,500,000 against 11,000,000, post
    // 3 asks 37,500,000 against 40,000,000. Posts 2, 5 and 6 have no `now`.
    return {p(1, "open", "sell", false, "롱 소드", true, {{"now", 11000000}, {"memo", "귓 주세요"}}),
            p(2, "open", "buy", false, "소울 스톤", false, {{"opts", "10개 묶음"}}),
            p(3, "open", "sell", true, "천사 날개", true, {{"now", 40000000}}),
            p(4, "done", "sell", false, "카이트 실드", true, {{"now", 3000000}}),
            p(5, "over", "buy", true, "마도서", false, {{"memo", "네고 가능"}}),
            p(6, "done", "buy", true, "여우 꼬리", true)};
}

}  // namespace

// Runs when the variable names a folder, which has to exist because saving a picture does not
// create it. For each theme a new hub is built and led through its pages by events given to it
// directly, with a picture after each state. The local service is there for the icons. Apart from
// the service's start nothing is asserted; the pictures are the result.
TEST(BoardShots, Screens) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP();
    peer::Peer web;
    peer::demo_icon_routes(web);
    ASSERT_TRUE(web.listen());
    for (const QString theme : {"night", "light"}) {
        // The theme is set before the hub is built, so its widgets are made under it from the
        // start.
        theme_set_current(theme);
        palette_init();
        auto app = test::shots_hub(web.url());
        // Handles what is queued for the hub until no icon is awaited, for two seconds at most,
        // then lets the event loop run so that layout and painting catch up. The result of the
        // wait is not used: a late icon costs a picture its icon, not the whole run.
        auto settle = [&](int ms = 300) {
            test::wait_until(
                [&] {
                    while (auto n = app->q.take()) app->handle(*n);
                    return app->item_state().icon_wait.isEmpty();
                },
                2000);
            test::spin(ms);
        };
        // The theme ends the file name, as in trade_cards_night.png, so the two rounds do not
        // overwrite each other.
        auto shot = [&](QWidget* w, const QString& name) {
            w->grab().save(dir + "/" + name + "_" + theme + ".png");
        };

        // The picture is taken before any list has been handed over, which is the loading state.
        // The empty list that follows gives a different one.
        app->show_page("trade");
        test::spin(200);
        shot(app->root, "trade_loading");
        app->on_event({{"ev", "trade"}, {"list", QJsonArray{}}, {"page", 0}});
        test::spin(200);
        shot(app->root, "trade_empty");
        trade_show_name(*app, "롱 소드");
        app->on_event({{"ev", "trade"}, {"list", posts()}, {"more", true}, {"page", 0}});
        settle();
        shot(app->root, "trade_cards");

        trade_write(*app);
        // Four of the five names contain 소울 and one does not, so the chooser has similar names to
        // show side by side.
        app->on_event(
            {{"ev", "item_names"},
             {"list", QJsonArray{"소울 스톤", "소울 크리스털", "고대 소울 스톤", "소울 조각", "솔방울"}}});
        auto* w = qobject_cast<TradeWindow*>(app->trade_state().trade_win.data());
        test::spin(300);
        shot(w, "trade_choose");
        w->form();
        w->name_box()->setFocus();
        // The syllable is sent as composing text and not as committed text, so the picture shows
        // the name box in the middle of typing.
        QInputMethodEvent compose("소", {});
        QCoreApplication::sendEvent(w->name_box(), &compose);
        // A long note, to see how the form makes room for it.
        w->set_note(
            "현금 거래로 보이는 말이 있어 올릴 수 없습니다. 게임 안 골드 · 아이템 거래만 올릴 수 있습니다.");
        settle(200);
        shot(w, "trade_typed");
        // Opened with a pick, the form starts from an item and its price. The window pointer is
        // read again after each call, since the call may put another window in its place.
        trade_write(*app, TradePick{"드래곤 블레이드", 1350000000});
        w = qobject_cast<TradeWindow*>(app->trade_state().trade_win.data());
        settle(200);
        shot(w, "trade_picked");
        {
            // The fake platform lasts to the end of this block. Its work area is 420 pixels high,
            // and the 160 pixels of added spacing make the form taller still, so fit() has to cope
            // with too little room.
            FakePlatformScope fake;
            fake->area = WorkArea{0, 0, 1280, 420};
            trade_write(*app, TradePick{"드래곤 블레이드", 1350000000});
            w = qobject_cast<TradeWindow*>(app->trade_state().trade_win.data());
            qobject_cast<QBoxLayout*>(w->body()->layout())->insertSpacing(0, 160);
            w->fit();
            test::spin(200);
            shot(w, "trade_fit");
            w->close();
        }

        // The detail window of a rich item with everything held.
        // One record throughout: its expiry is taken from the clock, and the window's key from it.
        const QJsonObject item = rich();
        // The lowest-price window takes its rows from the auction results, so the item is put
        // there twice.
        app->auc_state().auc_data = QJsonObject{{"list", QJsonArray{item, item}}};
        // The history is stored under the item's key before the window opens, so the window finds
        // it at its first fill. The two steps have prices of very different length, 1,250,000,000
        // and 98,000.
        app->item_state().hist.insert(
            hist_key(item),
            QJsonObject{
                {"count", 12},
                {"avg", 1290000000},
                {"low", 1100000000},
                {"high", 1500000000},
                {"steps",
                 QJsonArray{QJsonObject{{"at", "2026-12-15T10:00:00Z"}, {"avg", 1250000000}, {"count", 2}},
                            QJsonObject{{"at", "2026-12-15T09:50:00Z"}, {"avg", 98000}, {"count", 1}}}}});
        item_pin(*app, item, "0");
        auto* d = qobject_cast<DetailWindow*>(app->item_state().pins.value(pin_key(item, "0")).data());
        // Fifteen minutes ago, so the age of the comments looks the same in each run.
        const QString iso = QDateTime::currentDateTimeUtc().addSecs(-900).toString(Qt::ISODate);
        // The event reaches the window through `k`, which has to equal the key in rich(). The
        // comments come from another player, from the user and from the user's alternate.
        app->on_event(
            {{"ev", "social"},
             {"k", "k1"},
             {"same", 3},
             {"n", 7},
             {"on", true},
             {"list",
              QJsonArray{
                  QJsonObject{{"id", 1}, {"nick", "WF별빛"}, {"text", "이 가격이면 괜찮네요"}, {"at", iso}},
                  QJsonObject{{"id", 2}, {"nick", "LT하늘"}, {"text", "세공 옵션 좋다"}, {"at", iso}},
                  QJsonObject{{"id", 3}, {"nick", "LT바람"}, {"text", "부캐로 남긴 말"}, {"at", iso}}}}});
        settle();
        shot(d, "detail_info");
        d->set_tab("cmt");
        test::spin(200);
        shot(d, "detail_member");
        // Changing the role does not redraw anything by itself, so the comments are filled again
        // by hand.
        app->me.role = "admin";
        d->fill_comments();
        test::spin(200);
        shot(d, "detail_admin");
        // The role is taken back before the next windows open, so they are drawn for an ordinary
        // member.
        app->me.role.clear();
        open_price_steps(*app, item);
        open_lowest(*app, item);
        test::spin(300);
        // The price windows are found by object name among all top-level widgets. The visibility
        // check passes over windows that are closed but not yet deleted.
        for (QWidget* t : QApplication::topLevelWidgets()) {
            if (t->objectName() == "price_steps" && t->isVisible()) shot(t, "price_steps");
            if (t->objectName() == "lowest" && t->isVisible()) shot(t, "lowest");
        }

        app->show_page("wish");
        test::spin(200);
        shot(app->root, "wish_loading");
        app->on_event({{"ev", "wish_list"}, {"list", QJsonArray{}}, {"keys", QJsonArray{}}});
        test::spin(200);
        shot(app->root, "wish_empty");
        // Fourteen rows with different keys, k0 to k13. The short and the long name alternate, and
        // the counts run in cycles: row 4 has count 2, `c` 0 and `n` 4.
        QJsonArray rows;
        for (int i = 0; i < 14; ++i) {
            QJsonObject r = rich();
            r["k"] = QString("k%1").arg(i);
            r["count"] = 1 + i % 3;
            r["c"] = i % 4;
            r["n"] = i;
            r["disp"] = i % 2 ? "롱 소드" : "축복받은 드래곤 블레이드";
            r["img"] = i % 2 ? "롱 소드.png" : "드래곤 블레이드.png";
            rows << r;
        }
        app->on_event({{"ev", "wish_list"}, {"list", rows}, {"keys", QJsonArray{"k1"}}});
        settle();
        shot(app->root, "wish_full");
        for (const auto& p : app->item_state().pins)
            if (p) p->close();
        // The hub goes before the next theme is set, so the second round starts without windows or
        // stored data from the first.
        app.reset();
    }
    // The theme outlives the hub, so it is set to night again for whatever runs later in the same
    // process.
    theme_set_current("night");
    palette_init();
}
