// The auction page on a hub whose requests are recorded: paging, sorting, answers, condition texts,
// the name box and its suggestions, option filters and saved searches.
#include <gtest/gtest.h>

#include <QFile>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include "hub/app.h"
#include "market/auc_state.h"
#include "market/auc_texts.h"
#include "market/auc_windows.h"
#include "market/auction_page.h"
#include "market/item_state.h"
#include "market/suggest_box.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "support/contrast.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/compose.h"
#include "ui/platform_services.h"
#include "ui/scroller.h"
#include "ui/theme.h"

using namespace dorzan;

// isHidden() tells whether this one widget was hidden, not whether a parent is, so it suits a walk
// up the parents. ADD_FAILURE does not stop the test, so one run names each hidden widget on the
// way.
#define ADD_FAILURE_IF_HIDDEN(w) \
    if (w->isHidden()) ADD_FAILURE() << w->metaObject()->className() << " " << w->objectName().toStdString()

namespace {

// Comparing as text ignores the order in which the keys were written and prints both sides
// readably on a failure.
QString js(const QJsonArray& a) {
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

QJsonObject listing(int i) {
    return {{"name", QString("물건 %1").arg(i)},
            {"disp", QString("물건 %1").arg(i)},
            {"price", 1000 + i},
            {"img", "a.png"}};
}

// Builds a service answer with n listings. Leaving total out means that nothing was cut off, while
// answer(200, 523) plays a search that found 523 and sent 200.
QJsonObject answer(int n, int total = -1) {
    QJsonArray rows;
    for (int i = 0; i < n; ++i) rows << listing(i);
    return {{"ev", "auction"},
            {"list", rows},
            {"total", total < 0 ? n : total},
            {"shown", n},
            {"cats", QJsonObject{{"검", n}}}};
}

class AuctionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Set before the hub exists, so that files such as the saved searches are read from and
        // written to the temporary folder.
        set_base_dir(dir.path());
        set_anim_instant(true);
        AppOptions o;
        o.autostart = false;
        o.send_hook = [this](const QJsonObject& r) {
            sent << r;
            return link_up;
        };
        app = std::make_unique<App>(o, [](App& a) { return std::make_unique<MainShell>(a); });
        app->me.nick = app->me.main = "LT하늘";
        app->me.verified = true;
        // The caps, wish list and names are filled in before the page is first shown, so the tests
        // start from a page that has them.
        app->auc_state().metal_max = QJsonObject{{"솜씨", 6}};
        app->item_state().wish_data = QJsonArray{};
        app->auc_state().auc_names = QJsonArray{};
        app->auc_state().auc_names_at = 1e12;
        open_main(*app);
        app->show_page("auction");
        sent.clear();
    }
    // The hub is destroyed here, while the temporary folder and the request list it uses still
    // exist.
    void TearDown() override {
        app.reset();
        set_anim_instant(false);
    }
    // Filters by kind, so a test can count its searches without being upset by other requests.
    QList<QJsonObject> of(const QString& kind) {
        QList<QJsonObject> out;
        for (const QJsonObject& r : sent)
            if (r.value("do").toString() == kind) out << r;
        return out;
    }
    QWidget* page() { return app->auc_state().auc_view.data(); }
    template <class W = QWidget>
    W* find(const QString& name) {
        return page() ? page()->findChild<W*>(name) : nullptr;
    }
    QString text_of(const QString& name) {
        auto* l = find<QLabel>(name);
        return l ? l->text() : QString("<none>");
    }
    AucNameBox* box() { return qobject_cast<AucNameBox*>(app->auc_state().auc_box.data()); }
    // Sets the text directly and then sends a key release, which is what makes the suggestions
    // look at the box. No press is sent, so the "a" adds no letter.
    void type(const QString& text) {
        box()->setFocus();
        box()->set_value(text);
        app->auc_state().auc_typing = text;
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
        QCoreApplication::sendEvent(box(), &up);
    }
    void key(int k) {
        QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(box(), &down);
    }
    QTemporaryDir dir;
    std::unique_ptr<App> app;
    QList<QJsonObject> sent;
    bool link_up = true;
};

}  // namespace

// The exact-match box, on, is ticked in a colour that reads on the strong fill in every theme.
TEST_F(AuctionTest, TheExactBoxTickReadsOnTheStrongFillInEveryTheme) {
    app->auc_state().auc_exact = true;
    for (const char* theme : {"night", "light", "ivory", "sakura"}) {
        theme_set_current(theme);
        palette_init();
        // The forced call redraws the page under the new palette before its pixels are read.
        app->show_page("auction", true);
        QWidget* box = app->root->findChild<QWidget*>("auc_exact");
        ASSERT_TRUE(box) << theme;
        // Works on drawn pixels, so it checks the colour that is really painted and not a setting.
        // The test asks for a contrast of at least 4 against BTN_ON.
        const QImage img = box->grab().toImage();
        // Inside the outline.
        EXPECT_GE(test::best_contrast(img, QRect(3, 3, 10, 10), QColor(BTN_ON)), 4.0) << theme;
    }
    theme_set_current("night");
    palette_init();
}

TEST_F(AuctionTest, PagingOverTheListingsHeld) {
    app->auc_state().auc_q = "물건";
    app->on_event(answer(23));
    // 23 listings at ten to a page give pages of 10, 10 and 3.
    EXPECT_EQ(text_of("auc_at"), "1 / 3");
    // A row widget can exist inside a hidden parent, so the whole chain up to the window is
    // checked.
    for (QWidget* w = find<AucRows>("auc_rows"); w; w = w->parentWidget()) ADD_FAILURE_IF_HIDDEN(w);
    EXPECT_EQ(find<AucRows>("auc_rows")->count(), 10);
    // The number is limited to the last page. Pages count from 0 in the state and from 1 in the
    // label, so 99 becomes 2 and is shown as "3 / 3".
    auc_go_page(*app, 99);  // "›|" goes to the last page
    EXPECT_EQ(app->auc_state().auc_page, 2);
    EXPECT_EQ(text_of("auc_at"), "3 / 3");
    EXPECT_EQ(find<AucRows>("auc_rows")->count(), 3);
    AucRows* rows = find<AucRows>("auc_rows");
    auc_go_page(*app, app->auc_state().auc_page + 1);  // "›" on the last page
    // The same widget as before: a step past the end must not even rebuild the rows.
    EXPECT_EQ(find<AucRows>("auc_rows"), rows);
    EXPECT_TRUE(sent.isEmpty());  // paging never asks the service

    auc_search(*app);  // a new search starts at the first page
    // The page count follows the 200 listings held, not the 523 found: 200 / 10 = 20. It also
    // shows page 1 although the page before the search was the third.
    app->on_event(answer(200, 523));
    EXPECT_TRUE(text_of("auc_note").contains(" · 523개 (앞의 200개만 보임)"));
    EXPECT_EQ(text_of("auc_at"), "1 / 20");
}

// The state starts sorted by price ascending. Pressing price therefore flips it to descending,
// pressing it again flips it back, and a different column starts out ascending.
TEST_F(AuctionTest, SortingFlipsAndSearchesEachTime) {
    app->auc_state().auc_q = "소드";
    struct Step {
        const char* key;
        const char* sort;
        bool desc;
        const char* head;
    } steps[] = {{"price", "price", true, "가격 ▼"},
                 {"price", "price", false, "가격 ▲"},
                 {"time", "time", false, "남은 시간 ▲"}};
    for (const Step& s : steps) {
        sent.clear();
        auc_sort_by(*app, s.key);
        ASSERT_EQ(of("auction").size(), 1) << s.key;
        EXPECT_EQ(of("auction")[0].value("sort").toString(), s.sort);
        EXPECT_EQ(of("auction")[0].value("desc").toBool(), s.desc);
        EXPECT_EQ(text_of(QString("auc_sort_") + s.key), QString::fromUtf8(s.head));
    }
}

TEST_F(AuctionTest, TheChosenCategoryAgainClearsItAndAnEmptyBoxAsksNothing) {
    auc_pick_cat(*app, "검");
    ASSERT_EQ(of("auction").size(), 1);
    EXPECT_EQ(of("auction")[0].value("cat").toString(), "검");
    EXPECT_EQ(of("auction")[0].value("q").toString(), "");
    sent.clear();
    // Choosing the same category again clears it. With no text in the box either there is nothing
    // left to search by, so a notice appears and no request goes out.
    auc_pick_cat(*app, "검");
    EXPECT_EQ(app->auc_state().auc_cat, "");
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(main_view(*app)->notice_text(), "찾을 말을 넣거나 카테고리를 골라 주세요.");
}

TEST_F(AuctionTest, ConditionTexts) {
    // These texts depend on the state alone, so a bare one without a hub is enough.
    AucState s;
    EXPECT_EQ(auc_note(s), "조건 없음 · 가격 오름차순");
    EXPECT_EQ(auc_empty(s), "아이템 이름을 넣거나 왼쪽에서 카테고리를 골라 주세요");
    // The cases cover thousands separators, an option whose shown name differs from its key, a
    // fraction (30.5 is shown as 30), an upper bound, and a grade without a number.
    struct Case {
        QJsonObject filter;
        const char* text;
    } cases[] = {
        {{{"opt", "가격"}, {"min", 1000000}}, "조건 : 가격 1,000,000 G 이상 · 가격 오름차순"},
        {{{"opt", "공격"}, {"min", 30.5}}, "조건 : 최대 공격력 30 이상 · 가격 오름차순"},
        {{{"opt", "세공 옵션"}, {"name", "솜씨"}, {"max", 8}},
         "조건 : 세공 옵션 \"솜씨\" 8 이하 · 가격 오름차순"},
        {{{"opt", "에르그"}, {"grade", "S"}}, "조건 : 에르그 S · 가격 오름차순"},
    };
    for (const Case& c : cases) {
        s.auc_filters = QJsonArray{c.filter};
        EXPECT_EQ(auc_note(s), QString::fromUtf8(c.text));
    }
    s.auc_filters = {};
    s.auc_q = "소울";
    s.auc_exact = true;
    s.auc_cat = "포션";
    s.auc_sort = "time";
    s.auc_desc = true;
    EXPECT_EQ(auc_note(s), "조건 : \"소울\" (정확히 일치) · 포션 · 남은 시간 내림차순");
    EXPECT_EQ(auc_empty(s), "조건에 맞는 매물이 없습니다");
    // While a search is running, the waiting text wins over the one about no matching listing.
    s.auc_busy = true;
    EXPECT_EQ(auc_empty(s), "찾는 중…");

    const QJsonObject sword{
        {"disp", "축복받은 롱 소드"},
        {"opts", QJsonArray{QJsonObject{{"option_type", "인챈트"}, {"option_value", "축복받은 (랭크 9)"}}}}};
    // The enchant's value is "축복받은 (랭크 9)", and the rank in brackets must not get in the way. Only
    // the first of the three words is marked as coming from the enchant.
    const auto words = auc_name_words(sword);
    ASSERT_EQ(words.size(), 3);
    EXPECT_TRUE(words[0].second);
    EXPECT_FALSE(words[1].second);
    EXPECT_FALSE(words[2].second);

    s.auc_data = QJsonObject{
        {"list", QJsonArray{QJsonObject{
                     {"opts", QJsonArray{QJsonObject{{"option_type", "인챈트"}, {"option_sub_type", "접미"}},
                                         QJsonObject{{"option_type", "공격"}},
                                         QJsonObject{{"option_type", "아이템 색상"}},
                                         QJsonObject{{"option_type", "모르는 것"}}}}}}}};
    // The price comes first although no listing names it as an option. The rest are not in the
    // listing's order: the enchant was listed before the attack but comes after it. The colour and
    // the unknown option are left out.
    EXPECT_EQ(auc_have_opts(s), (QStringList{"가격", "공격", "인챈트(접미)"}));
}

TEST_F(AuctionTest, AnswersAndFailures) {
    app->auc_state().auc_q = "물건";
    auc_search(*app);
    EXPECT_TRUE(app->auc_state().auc_busy);
    EXPECT_EQ(text_of("auc_empty"), "찾는 중…");
    app->on_event(answer(5));
    EXPECT_FALSE(app->auc_state().auc_busy);
    EXPECT_EQ(app->auc_state().auc_sel, 0);
    AucRows* rows = find<AucRows>("auc_rows");
    ASSERT_TRUE(rows);

    auc_search(*app);
    // This refusal carries no list, so the five listings already held must stay.
    app->on_event(QJsonObject{{"ev", "auction"}, {"why", "too_fast"}});
    EXPECT_FALSE(app->auc_state().auc_busy);
    EXPECT_EQ(auc_list(app->auc_state()).size(), 5);
    EXPECT_EQ(main_view(*app)->notice_text(), "조금 천천히 눌러 주세요.");

    // This one does carry a list, an empty one, so it replaces the results and the selection goes
    // with them.
    app->on_event(QJsonObject{{"ev", "auction"}, {"why", "busy"}, {"list", QJsonArray{}}});
    EXPECT_TRUE(auc_list(app->auc_state()).isEmpty());
    EXPECT_FALSE(app->auc_state().auc_sel);
    EXPECT_EQ(main_view(*app)->notice_text(), "투르벤에서 매물을 받지 못했습니다. 잠시 뒤 다시 해 주세요.");
    EXPECT_EQ(text_of("auc_empty"), "조건에 맞는 매물이 없습니다");
    // A reason the page does not know falls back to a general notice.
    app->on_event(QJsonObject{{"ev", "auction"}, {"why", "what"}});
    EXPECT_EQ(main_view(*app)->notice_text(), "찾지 못했습니다.");

    link_up = false;
    auc_search(*app);
    // No answer can follow a failed send, so the busy state has to end at once or the page would
    // wait on.
    EXPECT_FALSE(app->auc_state().auc_busy);
    EXPECT_EQ(main_view(*app)->notice_text(), "연결이 끊겨 있습니다.");
}

TEST_F(AuctionTest, TooFastRebuildsNothing) {
    app->auc_state().auc_q = "물건";
    app->on_event(answer(5));
    AucRows* rows = find<AucRows>("auc_rows");
    app->on_event(QJsonObject{{"ev", "auction"}, {"why", "too_fast"}});
    // Comparing the widget's address shows that the rows were left in place, not rebuilt with the
    // same content.
    EXPECT_EQ(find<AucRows>("auc_rows"), rows);
}

TEST_F(AuctionTest, SelectionRepaintsTwoRowsAndBuildsNothing) {
    app->on_event(answer(12));
    AucRows* rows = find<AucRows>("auc_rows");
    // A pick may only repaint. The number of widgets is taken before and compared after, to catch
    // one that builds something.
    const int widgets = int(page()->findChildren<QWidget*>().size());
    EXPECT_EQ(rows->row_bg(0), HOV);
    auc_pick(*app, 3);
    EXPECT_EQ(rows->row_bg(0), T("#0e1018"));
    EXPECT_EQ(rows->row_bg(3), HOV);
    EXPECT_EQ(int(page()->findChildren<QWidget*>().size()), widgets);
    auc_go_page(*app, 1);
    // auc_pick counts over all listings held. On the second page, which holds listings 10 and 11,
    // number 11 is row 1.
    auc_pick(*app, 11);  // the old row is not on this page: skipped
    EXPECT_EQ(find<AucRows>("auc_rows")->row_bg(1), HOV);
}

TEST_F(AuctionTest, AnEnteredNamesListBuildsTheIndex) {
    app->on_event(
        QJsonObject{{"ev", "auc_names"}, {"list", QJsonArray{"소울 스톤", "롱 소드"}}, {"ver", "v2"}});
    EXPECT_EQ(app->auc_state().auc_index.size(), 2u);
    EXPECT_EQ(app->auc_state().auc_names_ver, "v2");
    // The answer for an unchanged version has no list, and it must not be taken for an empty one.
    app->on_event(QJsonObject{{"ev", "auc_names"}, {"same", true}, {"ver", "v2"}});
    EXPECT_EQ(app->auc_state().auc_index.size(), 2u);
    // The new cap replaces the 6 from SetUp. The event brings no categories, so metal_cat ends up
    // empty.
    app->on_event(QJsonObject{{"ev", "metal"}, {"max", QJsonObject{{"솜씨", 7}}}});
    EXPECT_EQ(app->auc_state().metal_max.value("솜씨").toInt(), 7);
    EXPECT_TRUE(app->auc_state().metal_cat.isEmpty());
}

TEST_F(AuctionTest, SuggestionKeys) {
    QStringList names;
    for (int i = 0; i < 15; ++i) names << QString("소울 %1").arg(i);
    app->auc_state().auc_index = suggest_index(names);
    type("소");
    SuggestBox* list = suggest_box(*app);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->names().size(), 15);
    // The list holds 15 names, but its height is that of ROWS rows plus 2.
    EXPECT_EQ(list->height(), SuggestBox::ROWS * SuggestBox::ROW_H + 2);
    // With nothing selected, Up goes straight to the last name, number 14. Down from there stays,
    // so the list does not wrap at the bottom.
    key(Qt::Key_Up);
    EXPECT_EQ(list->selected(), 14);
    list->move(+1);
    EXPECT_EQ(list->selected(), 14);  // Down on the last row stays
    // Closing and typing again gives a fresh list with no row selected.
    suggest_close(*app);
    type("소");
    key(Qt::Key_Down);
    EXPECT_EQ(suggest_box(*app)->selected(), 0);
    suggest_close(*app);
    type("소");
    sent.clear();
    key(Qt::Key_Return);  // no row selected: searches the typed text
    ASSERT_EQ(of("auction").size(), 1);
    EXPECT_EQ(of("auction")[0].value("q").toString(), "소");
    EXPECT_FALSE(suggest_box(*app));
    type("소울");
    // The first Down selects row 0 and the second row 1, so Return searches for "소울 1" and also
    // puts it in the box.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    sent.clear();
    key(Qt::Key_Return);
    EXPECT_EQ(of("auction")[0].value("q").toString(), "소울 1");
    EXPECT_EQ(box()->value(), "소울 1");
    type("없는 말");
    EXPECT_FALSE(suggest_box(*app));
}

TEST_F(AuctionTest, PressesOnTheListPickAndPressesElsewhereClose) {
    app->auc_state().auc_index = suggest_index({"소울 스톤", "소울 조각"});
    app->root->activateWindow();
    // A Korean input method shows "송" on the way to "소우", because its final consonant moves on to
    // begin the next syllable. The final of "솔" is not the consonant that "울" begins with, so it
    // leads nowhere.
    type("솔");
    EXPECT_FALSE(suggest_box(*app));
    type("송");  // a syllable on its way to 소울
    SuggestBox* list = suggest_box(*app);
    ASSERT_TRUE(list);
    // One pixel for the edge, one full row and 5 more land inside the second row, which is "소울
    // 조각".
    const QPointF at(20, 1 + SuggestBox::ROW_H + 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, list->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(list, &press);
    // A press counts as a click away only outside the list. The list must also survive the press
    // itself, since the pick happens on release.
    suggest_click_away(*app, list);
    EXPECT_TRUE(suggest_box(*app));
    sent.clear();
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(list, &release);
    ASSERT_EQ(of("auction").size(), 1);
    EXPECT_EQ(of("auction")[0].value("q").toString(), "소울 조각");
    EXPECT_EQ(box()->value(), "소울 조각");
    // The list must not take the focus, so that typing continues in the box.
    EXPECT_EQ(list->focusPolicy(), Qt::NoFocus);

    type("소");
    ASSERT_TRUE(suggest_box(*app));
    suggest_click_away(*app, box());
    EXPECT_TRUE(suggest_box(*app));
    suggest_click_away(*app, find<QWidget>("auc_note"));  // the page, under the header
    EXPECT_FALSE(suggest_box(*app));
}

TEST_F(AuctionTest, ACompositionSurvivesAnArrivingAnswer) {
    app->auc_state().auc_index = suggest_index({"소울 스톤"});
    AucNameBox* b = box();
    b->setFocus();
    // The syllable is still being composed: it belongs to the input method and is not yet part of
    // the box's text. typed() counts it all the same.
    QInputMethodEvent compose("송", {});
    QCoreApplication::sendEvent(b, &compose);
    EXPECT_EQ(b->typed(), "송");
    ASSERT_TRUE(suggest_box(*app));  // the composing syllable already matches
    app->auc_state().auc_q = "소울";
    // An answer, an unrelated event and a page change in turn. If one of them rebuilt the box, the
    // half-finished syllable would be lost, so the same widget must still be there.
    app->on_event(answer(3));
    app->on_event(QJsonObject{{"ev", "crowns"}, {"map", QJsonObject{}}});
    auc_go_page(*app, 0);
    EXPECT_EQ(box(), b);
    EXPECT_EQ(composing(b), "송");
    EXPECT_TRUE(find<AucRows>("auc_rows"));
    // A sort searches again with the box's text: the syllable is committed and searched.
    sent.clear();
    auc_sort_by(*app, "name");
    EXPECT_EQ(box(), b);
    EXPECT_EQ(composing(b), "");
    ASSERT_EQ(of("auction").size(), 1);
    EXPECT_EQ(of("auction")[0].value("q").toString(), "송");
}

TEST_F(AuctionTest, SearchButtonTakesTheComposingSyllable) {
    type("소");
    // The box now holds "소" as text and "울" as a composition. A search that read only the text
    // would ask for "소".
    test::send_preedit(box(), "울");
    Btn* go = nullptr;
    for (Btn* b : page()->findChildren<Btn*>())
        if (b->text() == "찾기") go = b;
    ASSERT_TRUE(go);
    sent.clear();
    QTest::mouseClick(go, Qt::LeftButton, {}, go->rect().center());
    ASSERT_EQ(of("auction").size(), 1);
    EXPECT_EQ(of("auction")[0].value("q").toString(), "소울");
    EXPECT_EQ(box()->value(), "소울");
    EXPECT_EQ(composing(box()), "");
}

TEST_F(AuctionTest, OptionRows) {
    // The option window opens only when there are results, so one listing is supplied first.
    app->on_event(answer(1));
    auc_options(*app);
    auto* w = qobject_cast<OptionWindow*>(app->auc_state().auc_win.data());
    ASSERT_TRUE(w);
    // Lists which fields each kind of option needs. The same row is switched from one kind to the
    // next, so fields left over from the previous kind would show up.
    struct Shape {
        const char* opt;
        bool name, grade, range;
    } shapes[] = {{"장인 개조", true, false, false},
                  {"에르그", false, true, true},
                  {"가격", false, false, true},
                  {"인챈트(접미)", true, false, true},
                  {"없음", false, false, false}};
    for (const Shape& s : shapes) {
        w->pick_option(0, AUC_SHOW_NAME(s.opt));
        const auto& r = w->rows()[0];
        EXPECT_EQ(!r.name->isHidden(), s.name) << s.opt;
        EXPECT_EQ(!r.grade_btn->isHidden(), s.grade) << s.opt;
        EXPECT_EQ(!r.min->isHidden(), s.range) << s.opt;
        EXPECT_EQ(!r.max->isHidden(), s.range) << s.opt;
    }
    // Six more rows are asked for, but the window stops at ROWS.
    for (int i = 0; i < 6; ++i) w->add_row();
    EXPECT_EQ(w->rows().size(), OptionWindow::ROWS);
    // Commas in a number are accepted. Words, "nan" and "inf" are dropped, though number parsers
    // commonly accept the last two, and the other bound is kept.
    struct Bound {
        const char* min;
        const char* max;
        QJsonObject want;
    } bounds[] = {{"1,000,000", "", {{"opt", "가격"}, {"min", 1000000}}},
                  {"많이", "nan", {{"opt", "가격"}}},
                  {"inf", "2.5", {{"opt", "가격"}, {"max", 2.5}}}};
    for (const Bound& b : bounds) {
        app->auc_state().auc_filters = {};
        auc_options(*app);
        w = qobject_cast<OptionWindow*>(app->auc_state().auc_win.data());
        w->pick_option(0, "가격");
        static_cast<HintEntry*>(w->rows()[0].min)->set_value(b.min);
        static_cast<HintEntry*>(w->rows()[0].max)->set_value(b.max);
        w->add_row();  // a row without an option is dropped
        sent.clear();
        app->auc_state().auc_q = "물건";
        // Applying stores the filters, closes the window and sends one search. The checks below
        // cover the three.
        w->apply();
        EXPECT_EQ(js(app->auc_state().auc_filters), js(QJsonArray{b.want})) << b.min;
        EXPECT_FALSE(app->auc_state().auc_win);
        ASSERT_EQ(of("auction").size(), 1);
        EXPECT_EQ(js(of("auction")[0].value("filters").toArray()), js(QJsonArray{b.want}));
    }
    // The window has room for five rows, so of seven stored filters the first five are shown and
    // the last row has a minimum of 4.
    QJsonArray seven;
    for (int i = 0; i < 7; ++i) seven << QJsonObject{{"opt", "가격"}, {"min", i}};
    app->auc_state().auc_filters = seven;
    auc_options(*app);
    w = qobject_cast<OptionWindow*>(app->auc_state().auc_win.data());
    EXPECT_EQ(w->rows().size(), 5);
    EXPECT_EQ(static_cast<HintEntry*>(w->rows()[4].min)->value(), "4");
    w->clear();
    EXPECT_TRUE(app->auc_state().auc_filters.isEmpty());
    EXPECT_EQ(w->rows().size(), 1);
}

TEST_F(AuctionTest, OptionsNeedResults) {
    auc_options(*app);
    EXPECT_FALSE(app->auc_state().auc_win);
    EXPECT_EQ(main_view(*app)->notice_text(),
              "먼저 아이템을 찾아 주세요. 찾은 매물에 있는 옵션만 고를 수 있습니다.");
}

TEST_F(AuctionTest, SavedSearches) {
    const QString file = dir.path() + "/" + QString::fromUtf8(FAVOR_FILE);
    // Plays a file edited by hand: one entry is plain text and the other has text where its
    // filters should be. The first gets no row in the window but still counts as an entry.
    app->auc_state().favors =
        QJsonArray{"손으로 넣은 줄", QJsonObject{{"name", "소울"}, {"q", "소울"}, {"filters", "틀림"}}};
    auc_favors(*app);
    auto* w = qobject_cast<FavorWindow*>(app->auc_state().fav_win.data());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->list()->findChildren<QWidget*>("favor_row").size(), 1);
    // A name of spaces only is not saved, so the list stays at two.
    w->save_as("   ");
    EXPECT_EQ(app->auc_state().favors.size(), 2);
    app->auc_state().auc_q = "롱 소드";
    type("아직 안 찾은 말");  // typed, not searched: the last search is what is saved
    // The name given has 30 characters and is cut to 24.
    w->save_as("가나다라마바사아자차카타파하가나다라마바사아자차카타파하거너");
    ASSERT_EQ(app->auc_state().favors.size(), 3);
    EXPECT_EQ(app->auc_state().favors[2].toObject().value("name").toString(),
              "가나다라마바사아자차카타파하가나다라마바사아자차");
    EXPECT_EQ(app->auc_state().favors[2].toObject().value("q").toString(), "롱 소드");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("손으로 넣은 줄"));  // hand-edited entries survive, unescaped
    EXPECT_EQ(QJsonDocument::fromJson(bytes).array().size(), 3);

    // Running 소울 while the box holds other text, from another page.
    type("다른 말");
    app->show_page("home");
    sent.clear();
    // The number is the place in the stored list, not among the rows shown. The plain text entry
    // is number 0, so "소울" is number 1 although its row is the only one.
    w->use(1);
    ASSERT_EQ(of("auction").size(), 1);
    const QJsonObject req = of("auction")[0];
    EXPECT_EQ(req.value("q").toString(), "소울");
    // The entry has no sort of its own, so price ascending is used, and its unusable filters
    // become an empty list.
    EXPECT_EQ(req.value("sort").toString(), "price");
    EXPECT_FALSE(req.value("desc").toBool());
    EXPECT_EQ(req.value("filters").toArray(), QJsonArray{});
    app->show_page("auction");
    // The box takes the text of the search that was run, not the other words typed before leaving
    // the page.
    EXPECT_EQ(box()->value(), "소울");
    EXPECT_FALSE(app->auc_state().fav_win);
}

TEST_F(AuctionTest, SavedSearchFileReading) {
    const QString file = dir.path() + "/" + QString::fromUtf8(FAVOR_FILE);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Valid JSON, but an object where a list is expected, so nothing is loaded.
    f.write(R"({"name": "혼자"})");
    f.close();
    EXPECT_TRUE(favor_load().isEmpty());
    // Each field here is of the wrong kind or holds an unknown value and falls back on its own:
    // the number is no search text, "yes" is not true, and only one of the two filters is an
    // object, which gives one condition.
    QJsonObject saved{{"q", 5},
                      {"sort", "weird"},
                      {"exact", "yes"},
                      {"filters", QJsonArray{1, QJsonObject{{"opt", "가격"}}}}};
    EXPECT_EQ(favor_text(saved), "조건 1개");
    EXPECT_EQ(favor_sort(saved), "price");
    EXPECT_FALSE(favor_bool(saved, "exact"));
    EXPECT_EQ(favor_text(QJsonObject{}), "조건 없음");
    EXPECT_EQ(favor_text(QJsonObject{{"q", "소울"}, {"cat", "포션"}}), "소울 · 포션");
}
