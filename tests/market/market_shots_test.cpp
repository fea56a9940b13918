// Pictures of the market's screens in two themes, for people to look at:
// DORZAN_SHOT_DIR=/tmp/x xvfb-run -a ./test_market_shots
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QKeyEvent>

#include "demo_icons.h"
#include "hub/app.h"
#include "market/auc_state.h"
#include "market/auc_windows.h"
#include "market/auction_page.h"
#include "market/item_card.h"
#include "market/item_state.h"
#include "market/item_suggest.h"
#include "market/suggest_box.h"
#include "peer.h"
#include "shell/main_shell.h"
#include "shell/page_routing.h"
#include "shots_hub.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/platform_services.h"
#include "ui/theme.h"

using namespace dorzan;

namespace {

// Saves pictures of the auction page, its option and favour windows and the item card, one set per
// theme, when an output folder is given. `o` makes one option row, `rich` makes an item out of
// many such rows, and `answer` puts that item and 22 generated ones into an auction event. The
// test feeds the event to a new hub in each theme and moves it from state to state, grabbing a
// picture at each stop. Later pictures build on the state left by earlier ones, so the steps
// cannot be reordered freely.
QJsonObject o(const QString& type, const QJsonValue& v, const QString& sub = {}, const QJsonValue& v2 = {},
              const QString& desc = {}) {
    return {{"option_type", type},
            {"option_value", v},
            {"option_sub_type", sub},
            {"option_value2", v2},
            {"option_desc", desc}};
}

// Mixes the option shapes a card has to lay out: number pairs such as 30 and 62, percent texts,
// rows told apart by their sub type, and enchants whose effects sit in the description. `web` is
// the base of the dye picture's address.
QJsonObject rich(const QString& web) {
    QJsonArray opts{
        o("공격", 30, {}, 62),
        o("부상률", 0, {}, 45),
        o("크리티컬", "38%"),
        o("밸런스", "70%"),
        o("내구력", 18, {}, 20),
        o("피어싱 레벨", 2),
        o("남은 전용 해제 가능 횟수", 1),
        o("아이템 보호", "수리 실패 시"),
        o("인챈트", "축복받은 (랭크 8)", "접두", {}, "최대 공격력 10 증가, 체력 20 증가"),
        o("인챈트", "자이언트 (랭크 9)", "접미", {}, "최대 공격력 5 증가,방어 2 증가,솜씨 3 감소"),
        o("일반 개조", 5, {}, 5),
        o("보석 개조", 3),
        o("장인 개조", "최대 공격력 5 증가,크리티컬 3% 증가"),
        o("특별 개조", 7, "R"),
        o("세공 옵션", "솜씨(8레벨:12 증가)", "1"),
        o("세공 옵션", "체력(5레벨:40 증가)", "2"),
        o("세공 옵션", "행운 3레벨", "3"),
        o("에르그", 25, "B", 50),
        o("세트 효과", "힘 증가", {}, 3),
        o("인챈트 종류", "축복받은", "접두")};
    // Seven rows share one type and differ only in their colour text, from 0,0,0 to 250,250,250,
    // so very dark and very light colours meet both themes.
    for (const char* c :
         {"200,30,40", "20,120,220", "250,250,250", "0,0,0", "90,200,120", "230,180,40", "1,1,1"})
        opts << o("아이템 색상", c);
    return {{"name", "드래곤 블레이드"},
            {"disp", "축복받은 자이언트 드래곤 블레이드"},
            {"cat", "검"},
            {"price", 1350000000},
            {"count", 1},
            {"expire", "2030-01-01T00:00:00Z"},
            {"opts", opts},
            {"img", "드래곤 블레이드.png"},
            {"dye", web + "/dye/7.jpg"}};
}

// The rich item leads and 22 rows cycle through the 12 names after it. `shown` and the first
// category count are literals that must follow the loop: 1 + 22 = 23.
QJsonObject answer(const QString& web) {
    QJsonArray rows{rich(web)};
    const QStringList names = {"롱 소드",     "생명력 포션",      "소울 스톤",   "글라디우스",
                               "마나 포션",   "축복받은 롱 소드", "베이비 허브", "루비",
                               "카이트 실드", "브라스 너클",      "표창",        "부츠"};
    for (int i = 0; i < 22; ++i) {
        const QString n = names[i % names.size()];
        QJsonArray opts;
        // Only the name at index 5 has this prefix, so rows 5 and 17 of the loop carry an enchant.
        if (n.startsWith("축복받은")) opts << o("인챈트", "축복받은 (랭크 8)", "접두");
        // Prices run from 9000 to 2601597. Expiry counts from the present, from 10 minutes for the
        // first row to 29 hours 20 minutes for the last.
        rows << QJsonObject{
            {"name", n},
            {"disp", n},
            {"cat", "검"},
            {"price", 9000 + i * 123457},
            {"count", 1 + i % 4},
            {"expire", QDateTime::currentDateTimeUtc().addSecs(600 + i * 5000).toString(Qt::ISODate)},
            {"opts", opts},
            {"img", n + ".png"}};
    }
    return {{"ev", "auction"},
            {"list", rows},
            {"total", 523},
            {"shown", 23},
            {"cats", QJsonObject{{"검", 23}, {"도끼", 4}}}};
}

}  // namespace

TEST(MarketShots, Screens) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP();
    peer::Peer web;
    peer::demo_icon_routes(web);
    ASSERT_TRUE(web.listen());
    for (const QString theme : {"night", "light"}) {
        theme_set_current(theme);
        palette_init();
        // `shots_hub` runs this hook before it opens the main window, so the page already finds
        // these values when it is built.
        auto app = test::shots_hub(web.url(), [](App& a) {
            a.item_state().wish_data = QJsonArray{};
            a.item_state().wish_keys = {"a", "b"};
            a.auc_state().auc_names = QJsonArray{};
            a.auc_state().auc_names_at = 1e12;
        });
        app->show_page("auction");
        test::spin(300);
        app->root->grab().save(dir + "/auction_empty_" + theme + ".png");
        app->auc_state().auc_q = "소드";
        // The send hook accepts the request and nothing answers it, so the page is still waiting
        // when the busy picture is taken.
        auc_search(*app);
        test::spin(100);
        app->root->grab().save(dir + "/auction_busy_" + theme + ".png");
        app->auc_state().auc_open = {"근거리 장비", "방어 장비"};
        app->auc_state().auc_cat = "검";
        app->auc_state().auc_sort = "price";
        app->auc_state().auc_desc = true;
        app->auc_state().auc_filters = QJsonArray{QJsonObject{{"opt", "가격"}, {"min", 1000000}}};
        app->on_event(answer(web.web_base()));
        auc_pick(*app, 2);
        app->root->grab().save(dir + "/auction_hints_" + theme + ".png");
        // Each check hands the queued entries to the hub before it looks at `icon_wait`. The
        // result is not asserted: after 4 s the run goes on with whatever has arrived.
        test::wait_until(
            [&] {
                while (auto n = app->q.take()) app->handle(*n);
                return app->item_state().icon_wait.isEmpty();
            },
            4000);
        test::spin(400);
        app->root->grab().save(dir + "/auction_results_" + theme + ".png");

        // `auc_names` was left empty, so the index is filled by hand. Typing 송 gives ㅅㅗㅇ, which
        // opens a word in the four 소울 names but not in 솔방울.
        app->auc_state().auc_index =
            suggest_index({"소울 스톤", "소울스톤 조각", "소울 크리스털", "고대 소울 스톤", "솔방울"});
        auto* box = qobject_cast<AucNameBox*>(app->auc_state().auc_box.data());
        box->setFocus();
        box->set_value("송");
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
        QCoreApplication::sendEvent(box, &up);
        suggest_move(*app, 1);
        test::spin(100);
        app->root->grab().save(dir + "/auction_suggest_" + theme + ".png");
        suggest_close(*app);

        auc_options(*app);
        auto* ow = qobject_cast<OptionWindow*>(app->auc_state().auc_win.data());
        // Row 0 is there from the start; rows 1 and 2 exist only after `add_row`.
        ow->pick_option(0, "세공 옵션");
        ow->add_row();
        ow->pick_option(1, "에르그");
        ow->pick_grade(1, "S");
        ow->add_row();
        ow->pick_option(2, "장인 개조");
        test::spin(300);
        ow->grab().save(dir + "/options_" + theme + ".png");
        ow->close();

        // Three captions to compare: a named entry, one with an empty name and just a category,
        // and one with no fields.
        app->auc_state().favors = QJsonArray{
            QJsonObject{
                {"name", "소울 싸게"}, {"q", "소울"}, {"filters", QJsonArray{QJsonObject{{"opt", "가격"}}}}},
            QJsonObject{{"name", ""}, {"cat", "포션"}}, QJsonObject{}};
        auc_favors(*app);
        test::spin(300);
        app->auc_state().fav_win->grab().save(dir + "/favors_" + theme + ".png");
        qobject_cast<FavorWindow*>(app->auc_state().fav_win.data())->close();

        const WorkArea a = work_area(app->root);
        // Asked for 10 px from the bottom right corner, where a card has no room to open down and
        // right; the plain card below takes the top left corner.
        item_show(*app, rich(web.web_base()), a.right - 10, a.bottom - 10);
        test::spin(400);
        while (auto n = app->q.take()) app->handle(*n);
        // The first wait lets replies arrive, the loop handles them, and this one leaves time to
        // repaint.
        test::spin(400);
        app->item_state().item_win->grab().save(dir + "/card_rich_" + theme + ".png");
        item_show(*app,
                  QJsonObject{{"disp", "구운 빵"}, {"cat", "음식"}, {"price", 900}, {"img", "구운 빵.png"}},
                  a.left, a.top);
        test::spin(600);
        while (auto n = app->q.take()) app->handle(*n);
        test::spin(300);
        app->item_state().item_win->grab().save(dir + "/card_plain_" + theme + ".png");
        app.reset();
    }
    theme_set_current("night");
    palette_init();
}
