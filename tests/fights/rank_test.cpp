// The rankings page: paging and the pager, the loading text, dates, the podium and its bubble and
// step pictures, the podium word, and the pages a crowns event redraws.
#include <QTimeZone>

#include "community/discord_state.h"
#include "community/profile_state.h"
#include "community/staff_fixture.h"
#include "fights/rank_state.h"
#include "fights/rankings.h"
#include "shell/shell_state.h"
#include "ui/medal_colors.h"
#include "ui/medal_state.h"
#include "ui/medals.h"
#include "ui/texts.h"
#include "ui/theme.h"

using namespace dorzan;
using namespace dorzan::test;

namespace {

// Tests that name no boss use this one; it is also the boss the rank page asks for when it is
// first opened.
const QString BOSS0 = QString::fromUtf8(FIGHT_BOSSES[0]);

// Builds n answer rows with ids from 1 and times from 100 seconds, so row order, place and id
// agree. Names are numbered i * 4 + k, which keeps them distinct for up to four mates: row index 2
// holds 용사8 and 용사9. With mine_at the first mate of that row becomes LT하늘, the name the page
// treats as the user; -1 matches no index, so no row is the user's. A row marked this way needs a
// size of at least 1, since replace() works on an existing entry.
QJsonArray rows(int n, int mine_at = -1, int size = 2) {
    QJsonArray out;
    for (int i = 0; i < n; ++i) {
        QJsonArray mates;
        for (int k = 0; k < size; ++k) mates.append("WF용사" + QString::number(i * 4 + k));
        if (i == mine_at) mates.replace(0, "LT하늘");
        out.append(QJsonObject{{"id", i + 1}, {"mates", mates}, {"secs", 100 + i}, {"at", 1800000000}});
    }
    return out;
}

// The boss and size here say which list the answer is for, and the page compares them with what is
// chosen. The size is independent of the number of mates in the rows, which rows() sets by itself.
QJsonObject list_ev(const QJsonArray& r, const QString& boss = BOSS0, int size = 4, QJsonArray prev = {}) {
    return {{"ev", "rank_list"},  {"boss", boss},    {"size", size}, {"rows", r},
            {"month", "2026-12"}, {"days_left", 16}, {"prev", prev}, {"prev_month", "2026-11"}};
}

// Joins the item texts with single spaces, so a whole pager can be compared with one readable
// string in the table below.
QString pager_text(const std::vector<PagerItem>& items) {
    QStringList out;
    for (const PagerItem& i : items) out << i.text;
    return out.join(' ');
}

// Reads the place numbers in the order of the widget tree. The user's own row has another object
// name, so both names must be accepted or that row would drop out of the result. It relies on the
// place being the first label found in a row; a label put before it would be read instead.
QStringList places_shown(QWidget* page) {
    QStringList out;
    for (QWidget* r : page->findChildren<QWidget*>()) {
        if (r->objectName() != "rank_row" && r->objectName() != "rank_row_mine") continue;
        out << r->findChild<QLabel*>()->text();
    }
    return out;
}

}  // namespace

// Pages count from 0 in the arguments and from 1 in the texts. The pager shows the first and last
// page, two pages to each side of the current one, and the user's page; "…" stands for what is
// skipped. For 12 pages at index 5 with the user on index 10 that gives 1, then 4 to 8, then 11
// and 12. The mark is an item index that counts the arrow and the gaps too: there "11" is item 9.
TEST(Rank, PagerTable) {
    struct Row {
        int pages, page;
        std::optional<int> mine;
        const char* text;
        int mine_item;  // index of the item with the blue strip, -1 none
    };
    const Row rows[] = {
        {1, 0, {}, "‹ 1 ›", -1},
        {9, 4, 8, "‹ 1 2 3 4 5 6 7 8 9 ›", 9},
        {12, 5, 10, "‹ 1 … 4 5 6 7 8 … 11 12 ›", 9},
        {12, 0, {}, "‹ 1 2 3 … 12 ›", -1},
        {12, 11, 0, "‹ 1 … 10 11 12 ›", 1},
        {20, 9, 19, "‹ 1 … 8 9 10 11 12 … 20 ›", 9},
        {12, 3, 6, "‹ 1 2 3 4 5 6 7 … 12 ›", 7},
    };
    for (const Row& r : rows) {
        const auto items = rank_pager(r.pages, r.page, r.mine);
        EXPECT_EQ(pager_text(items), r.text) << r.pages << "/" << r.page;
        // Goes through every item, arrows and gaps included, so a mark on a second item fails as
        // well. With mine_item at -1 no index matches, and no item may be marked.
        for (int i = 0; i < int(items.size()); ++i)
            EXPECT_EQ(items[i].mine, i == r.mine_item) << r.text << " " << i;
    }
    // The dim arrows still lead to the first and the last page.
    const auto first = rank_pager(12, 0, {});
    EXPECT_TRUE(first.front().dim);
    EXPECT_EQ(first.front().target, 0);
    // From index 0 the right arrow is live and leads one page on, to index 1.
    EXPECT_FALSE(first.back().dim);
    EXPECT_EQ(first.back().target, 1);
    const auto last = rank_pager(12, 11, {});
    EXPECT_TRUE(last.back().dim);
    EXPECT_EQ(last.back().target, 11);
    // The items start "‹", "1", "…", so index 2 is the first gap; a target of -1 stands for no
    // page.
    EXPECT_EQ(rank_pager(12, 5, 10)[2].target, -1);  // "…" is inert
}

// The day words follow calendar days, not elapsed hours: with the clock at 20:00 on the 15th,
// 23:05 on the 14th is only 21 hours back and still reads as yesterday. Older days are written as
// month and day.
TEST(Rank, DateCut) {
    set_text_clock([] { return QDateTime(QDate(2026, 12, 15), QTime(20, 0), QTimeZone::systemTimeZone()); });
    // Seconds since the epoch as a JSON number, built in the same system time zone as the clock
    // above, so the expected day does not depend on the zone of the machine.
    auto at = [](int d, int h) {
        return QJsonValue(double(
            QDateTime(QDate(2026, 12, d), QTime(h, 5), QTimeZone::systemTimeZone()).toSecsSinceEpoch()));
    };
    EXPECT_EQ(rank_date(at(15, 9)), "오늘");
    EXPECT_EQ(rank_date(at(14, 23)), "어제");
    EXPECT_EQ(rank_date(at(3, 7)), "12월 3일");
    // A value that is not a number gives an empty text rather than a date near the epoch.
    EXPECT_EQ(rank_date(QJsonValue("bad")), "");
    // The clock is set for the whole process, so it is given back here; otherwise later tests
    // would go on living on 15 December.
    set_text_clock(nullptr);
}

// Follows one stored page index through a long answer, a shorter one and a new request. There are
// five rows to a page, so a hundred counted rows make 20 pages with indexes 0 to 19.
TEST_F(StaffTest, RankPagesClampAndOnlyTheFirstHundredRowsCount) {
    app->show_page("rank");
    // The request goes out as the page opens, and the loading text stands until a matching answer
    // arrives. JSON objects keep their keys sorted, which is why boss comes before do.
    EXPECT_EQ(take(), QString(R"({"boss":"%1","do":"rank_list","size":4})").arg(BOSS0));
    EXPECT_TRUE(page()->findChild<QLabel*>("rank_loading"));
    ev(list_ev(rows(101, 100)));  // the user's row is the 101st: never shown, never searched
    EXPECT_EQ(places_shown(page()), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(page()->findChild<QLabel*>("rank_range")->text(), "1~5위 · 모두 100");
    // The user's row lies past the hundred that count, so there is no place to jump to and the
    // button is left out.
    EXPECT_FALSE(btn(page(), "내 순위로"));
    rank_goto(*app, 19);
    EXPECT_EQ(places_shown(page()), (QStringList{"96", "97", "98", "99", "100"}));
    // Index 40 is past the end and is held at 19, the last page.
    rank_goto(*app, 40);
    EXPECT_EQ(app->rank_state().rank_page, 19);

    ev(list_ev(rows(12, 11)));  // a shorter answer: the stored page shows the last one
    // Twelve rows fill three pages, so the stored index 19 drops to 2, which holds places 11 and
    // 12.
    EXPECT_EQ(app->rank_state().rank_page, 2);
    EXPECT_EQ(places_shown(page()), (QStringList{"11", "12"}));
    EXPECT_TRUE(page()->findChild<QWidget*>("rank_row_mine"));
    rank_goto(*app, 0);
    // The user's row has index 11, and 11 / 5 is page 2: the button leads from the first page to
    // there.
    click(btn(page(), "내 순위로"));
    EXPECT_EQ(app->rank_state().rank_page, 2);

    // The chosen size again: asked again, back to the first page.
    sent.clear();
    click(btn(page(), "   4인"));
    EXPECT_EQ(app->rank_state().rank_page, 0);
    EXPECT_EQ(take(), QString(R"({"boss":"%1","do":"rank_list","size":4})").arg(BOSS0));
    // Picking the boss that is already chosen asks again too, just as the size button does.
    rank_pick_boss(*app, BOSS0);
    EXPECT_EQ(kinds(), QStringList{"rank_list"});
}

// An answer is shown only if both its boss and its size match the choice. The first two answers
// each differ in one of them, so the loading text must survive both; without the check a late
// answer would show under the wrong heading.
TEST_F(StaffTest, AnotherListsAnswerShowsTheLoadingText) {
    app->show_page("rank");
    ev(list_ev(rows(3), QString::fromUtf8(FIGHT_BOSSES[1])));
    EXPECT_TRUE(page()->findChild<QLabel*>("rank_loading"));
    ev(list_ev(rows(3), BOSS0, 2));
    EXPECT_TRUE(page()->findChild<QLabel*>("rank_loading"));
    // The matching answer is empty in both lists, which ends the loading and gives each list its
    // own empty text.
    ev(list_ev({}));
    EXPECT_TRUE(shows(page(), "이번 시즌에 인정된 기록이 아직 없습니다"));
    EXPECT_TRUE(shows(page(), "지난 시즌 기록이 없습니다"));
    EXPECT_TRUE(shows(page(), "🏆 지난 시즌 (11월) · " + BOSS0 + " · 4인"));
    // The month in the heading comes from prev_month, "2026-11" giving 11월. Without the field the
    // number is left blank and the rest of the heading stays.
    QJsonObject no_month = list_ev({});
    no_month.remove("prev_month");
    ev(no_month);
    EXPECT_TRUE(shows(page(), "🏆 지난 시즌 (월) · " + BOSS0 + " · 4인"));
}

// The button needs both a permitted user and a row with an id. Only one of the two rows keeps its
// id, so a permitted user gets one button, not two.
TEST_F(StaffTest, FixButtonShowsToRankStaffOnRowsWithAnId) {
    QJsonArray r = rows(2);
    QJsonObject no_id = r[1].toObject();
    no_id.remove("id");
    r.replace(1, no_id);
    struct Row {
        const char* role;
        QStringList perms;
        int buttons;
    };
    // A mod needs the "rank" permission, and "report" does not stand in for it; an admin needs no
    // entry in perms. The admin case comes last on purpose for the rest of the test: it leaves a
    // button on the page to click.
    const Row table[] = {{"", {}, 0}, {"mod", {"report"}, 0}, {"mod", {"rank"}, 1}, {"admin", {}, 1}};
    for (const Row& t : table) {
        app->me.role = t.role;
        app->me.perms = t.perms;
        app->show_page("rank", true);
        ev(list_ev(r));
        EXPECT_EQ(btns(page(), "고치기").size(), t.buttons) << t.role;
    }
    QJsonObject got_row, got_list;
    // Takes the place of the hook's handler, so the click hands its arguments to the test. The
    // locals are captured by reference, so the hook must not run once the test body has ended.
    app->hooks.rank_fix_open.replace([&](App&, const QJsonObject& row, const QJsonObject& list) {
        got_row = row;
        got_list = list;
    });
    click(btn(page(), "고치기"));
    // The hook gets the clicked row and the whole list with it, including the row that has no
    // button.
    EXPECT_EQ(got_row.value("id"), 1);
    EXPECT_EQ(got_list.value("rows").toArray().size(), 2);
}

// Last season's list holds two places: a party of three with a word, and the user's own party with
// an empty one. This covers a missing third place, the wrapping of names and the pill in one page.
TEST_F(StaffTest, PodiumColumnsGapsLinesAndTheWordPill) {
    const QJsonArray prev{
        QJsonObject{{"mates", QJsonArray{"WF가", "WF나", "WF다"}},
                    {"secs", 90},
                    {"word", "최고"},
                    {"word_by", "WF가"}},
        QJsonObject{{"mates", QJsonArray{"LT하늘", "LT바람"}}, {"secs", 99}, {"word", ""}},
    };
    app->show_page("rank");
    ev(list_ev(rows(1), BOSS0, 4, prev));
    QWidget* pod = page()->findChild<QWidget*>("podium");
    ASSERT_TRUE(pod);
    QStringList order;
    // Only direct children are looked at, and the cast leaves out those that are not widgets, such
    // as a layout. The order is that of the columns: second, first, third, with the winner in the
    // middle.
    for (QObject* c : pod->children())
        if (auto* w = qobject_cast<QWidget*>(c)) order << w->objectName();
    EXPECT_EQ(order, (QStringList{"podium_2", "podium_1", "podium_gap_3"}));
    // The empty third place still takes a full column's width, so the other two stay where they
    // would be with three parties.
    EXPECT_EQ(pod->findChild<QWidget*>("podium_gap_3")->size(), QSize(200, 10));
    // Three names: two on the first line, one on the second.
    QWidget* first = pod->findChild<QWidget*>("podium_1");
    // Looks for the direct child that holds the first name. Exactly one may match, and it must
    // hold the second name but not the third, which has to appear elsewhere in the column.
    int lines = 0;
    for (QObject* c : first->children())
        if (auto* w = qobject_cast<QWidget*>(c); w && texts(w).contains("가")) {
            ++lines;
            EXPECT_TRUE(texts(w).contains("나"));
            EXPECT_FALSE(texts(w).contains("다"));
        }
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(texts(first).contains("다"));
    // The pill only where the user stands.
    EXPECT_FALSE(first->findChild<Pill*>("word_pill"));
    // Place 2 contains LT하늘 and its word is empty, so the pill there invites the user to leave
    // one.
    Pill* pill = pod->findChild<QWidget*>("podium_2")->findChild<Pill*>("word_pill");
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->text(), "✎ 한마디 남기기");
    EXPECT_FALSE(app->rank_state().podium_pics[0].isNull());
}

// The prompt answers later than the call that opens it, so each send is waited for. An empty
// answer is a valid word and is sent; only closing the prompt sends nothing.
TEST_F(StaffTest, PodiumWordPromptSendsTheStrippedCutAnswer) {
    app->rank_state().rank_size = 3;
    rank_word_open(*app, 2, "예전 말");
    ASSERT_TRUE(prompt());
    EXPECT_EQ(prompt()->field()->text(), "예전 말");
    prompt()->field()->setText("");
    prompt()->done();
    test::wait_until([&] { return !sent.empty(); }, 2000);
    EXPECT_EQ(take(), QString(R"({"boss":"%1","do":"rank_word","place":2,"size":3,"word":""})").arg(BOSS0));
    rank_word_open(*app, 1, "");
    // The trophy is one code point but two UTF-16 units, so a limit counted with QString::size()
    // would keep 20 of them instead of 40. The spaces show the order: cutting before stripping
    // would keep two spaces and 38 trophies.
    prompt()->field()->setText("  " + QString::fromUcs4(std::u32string(41, U'\U0001F3C6').data(), 41) + " ");
    prompt()->done();
    test::wait_until([&] { return !sent.empty(); }, 2000);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("word").toString().toUcs4().size(), 40);
    sent.clear();
    rank_word_open(*app, 1, "");
    prompt()->close();
    // Gives a late request the chance to turn up before its absence is checked.
    test::spin(20);
    EXPECT_EQ(take(), "");
    done({{"what", "rank_word"}, {"ok", true}});
    EXPECT_EQ(notice(), "ok:한마디를 남겼습니다.");
    done({{"what", "rank_word"}, {"ok", false}});
    EXPECT_EQ(notice(), "red:지난 시즌 그 자리의 파티원만 남길 수 있습니다.");
}

// The layout takes its text measure as a function, so a fixed width makes each number here
// countable by hand without a real font.
TEST(Rank, BubbleLayoutWithAFixedWidthFont) {
    const auto w10 = [](const QString& s) { return int(s.size()) * 10; };  // every character 10 px
    // Seventy characters at 17 to a line would need five lines; the layout stops at three and
    // drops the rest. The height is 10 plus three lines of 15 plus 13 for the author, and the
    // width is the longest line plus 22.
    const BubbleLayout four = bubble_layout(QString(70, 'a'), "LT하늘", w10);
    EXPECT_EQ(four.lines,
              (QStringList{QString(17, 'a'), QString(17, 'a'), QString(17, 'a')}));  // 18 would be 180
    EXPECT_EQ(four.author, "— 하늘");
    EXPECT_EQ(four.height, 10 + 45 + 13);
    EXPECT_EQ(four.width, 170 + 22);
    // The author line alone would be 32 characters or 320 px wide, so this is the upper bound on
    // the width at work.
    const BubbleLayout capped = bubble_layout("abc", "LT" + QString(30, 'x'), w10);
    EXPECT_EQ(capped.width, 196);
    // An empty word shows a placeholder of 12 characters and no author, so the 13 px of the author
    // line fall away: 10 + 15 = 25.
    const BubbleLayout empty = bubble_layout("", "LT하늘", w10);
    EXPECT_EQ(empty.lines, QStringList{"한마디가 아직 없습니다"});
    EXPECT_TRUE(empty.author.isEmpty());
    EXPECT_EQ(empty.height, 25);
    EXPECT_EQ(empty.width, 12 * 10 + 22);
}

TEST(Rank, PodiumBlockPixels) {
    const QColor top(0x3a, 0x30, 0x16), place(0xf5, 0xcf, 0x55);
    const QImage img = podium_block(top, place, 200, 96);
    ASSERT_EQ(img.size(), QSize(200, 96));
    const QColor page(T("#0c0e16")), foot(T("#12151f"));
    auto near = [](QColor a, QColor b, int tol) {
        return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
               std::abs(a.blue() - b.blue()) <= tol;
    };
    // Inside the outline: the gradient runs from the fill to the foot colour, one step a large row.
    auto grad = [&](int row) {
        const double y = 3 * row + 1, f = y / (3 * 96 - 1);
        return QColor(int(top.red() + (foot.red() - top.red()) * f),
                      int(top.green() + (foot.green() - top.green()) * f),
                      int(top.blue() + (foot.blue() - top.blue()) * f));
    };
    for (int row : {6, 48, 95})
        EXPECT_TRUE(near(img.pixelColor(100, row), grad(row), 2))
            << row << " " << img.pixelColor(100, row).name().toStdString();
    // The rounded top corners show the page; the bottom corners are square.
    EXPECT_TRUE(near(img.pixelColor(0, 0), page, 3));
    EXPECT_TRUE(near(img.pixelColor(199, 0), page, 3));
    // Guards the square foot: a corner rounded here as well would let the page colour through.
    EXPECT_FALSE(near(img.pixelColor(0, 95), page, 3));
    // The edge: 0.45 of the place colour over the page colour.
    const QColor edge(int(0.45 * 0xf5 + 0.55 * page.red()), int(0.45 * 0xcf + 0.55 * page.green()),
                      int(0.45 * 0x55 + 0.55 * page.blue()));
    // The tolerance is far wider than for the fill, so this checks the tint of the outline, not
    // its exact value.
    EXPECT_TRUE(near(img.pixelColor(100, 0), edge, 30)) << img.pixelColor(100, 0).name().toStdString();
    EXPECT_TRUE(near(img.pixelColor(0, 60), edge, 30)) << img.pixelColor(0, 60).name().toStdString();
}

// The mix must round down for falling channels too. From 58 to 18, one step of 287 is -40 / 287,
// which has to give 57; plain integer division in C++ cuts towards zero and would leave 58. The
// spans are three times a step's height less one: 287 for 96 and 155 for 52.
TEST(Rank, PodiumGradientRoundsDownBothWays) {
    struct Case {
        int a, b, y, span, want;
    };
    const Case cases[] = {
        {0x3a, 18, 1, 287, 0x39},  // a falling channel: -0.14 of a step is one step down
        {0x3a, 18, 0, 287, 0x3a}, {0x3a, 18, 287, 287, 18}, {0x16, 31, 1, 287, 0x16},
        {0x16, 31, 286, 287, 30}, {40, 40, 100, 287, 40},   {0x33, 18, 144, 155, 20},
    };
    for (const Case& c : cases) EXPECT_EQ(podium_mix(c.a, c.b, c.y, c.span), c.want) << c.a << " " << c.y;
}

// The number's colour may change with the theme, but in "night" it must be exactly the place
// colour. The other themes are held only to the contrast.
TEST(Rank, PodiumNumbersStandOutInEveryTheme) {
    const QColor night[3] = {QColor(0xf5, 0xcf, 0x55), QColor(0xd4, 0xda, 0xe4), QColor(0xe3, 0x9a, 0x5e)};
    for (const QString& theme : {"night", "ink", "sea", "light", "ivory", "sakura"}) {
        // The theme is switched before palette_init(), and both run before the first colour is
        // read, so that ink and step belong to the same theme.
        theme_set_current(theme);
        palette_init();
        const int steps[3] = {96, 70, 52};
        const char* fills[3] = {"#3a3016", "#262b36", "#33241a"};
        for (int place = 1; place <= 3; ++place) {
            const QColor ink = podium_ink(place);
            if (theme == "night") EXPECT_EQ(ink, night[place - 1]) << place;
            // Against the step as drawn, over the rows the number and the time take.
            const QImage step =
                podium_block(QColor(T(fills[place - 1])), night[place - 1], 200, steps[place - 1]);
            for (int row = 4; row < std::min(44, steps[place - 1]); row += 4)
                EXPECT_GE(contrast_ratio(ink, step.pixelColor(100, row)), 3.0)
                    << theme.toStdString() << " place " << place << " row " << row << " "
                    << ink.name().toStdString();
        }
    }
    // The theme outlives this test, so "night" is put back for those that follow.
    theme_set_current("night");
    palette_init();
}

// Wraps the drawing functions of each registered page with a counter, then sends the event with
// one page open at a time. Exactly one draw is allowed on a page that shows crowns: two would mean
// it was both redrawn and rebuilt.
TEST_F(StaffTest, CrownsRedrawExactlyTheirFivePages) {
    // Count every build and in-place redraw of the pages.
    int draws = 0;
    for (const QString& key : app->pages.keys()) {
        PageDesc* d = app->pages.find(key);
        // A page may have no builder of its own yet, in which case page_builder() supplies it. The
        // original is copied into the wrapper because d->build is overwritten next. The counter is
        // a local held by reference, so no wrapped page may be drawn after the test body ends.
        PageBuilder build = d->build ? d->build : page_builder(*app, key);
        d->build = [build, &draws](App& a, QWidget* p) {
            ++draws;
            build(a, p);
        };
        // A page without an in-place redraw is left without one; giving it a wrapper would make it
        // look as if it could redraw in place.
        if (PageBuilder redraw = d->redraw)
            d->redraw = [redraw, &draws](App& a, QWidget* p) {
                ++draws;
                redraw(a, p);
            };
    }
    // What the home page asks for until it is stored; a redraw then asks nothing.
    app->profile_state().my_profile = QJsonObject{{"nick", app->me.nick}};
    app->discord_state().discord = QJsonObject{{"linked", false}};
    struct Row {
        const char* page;
        bool redrawn;
    };
    const Row rows[] = {{"chat", true}, {"gchat", true},  {"party", true},    {"rank", true},
                        {"home", true}, {"fight", false}, {"reports", false}, {"info", false}};
    for (const Row& r : rows) {
        app->show_page(r.page);
        // Drops what opening the page asked for, so that the later check sees only requests caused
        // by the event.
        sent.clear();
        // A half-typed line in the page's first field.
        QLineEdit* field = page()->findChild<QLineEdit*>();
        if (field) field->setText("반쯤 친 줄");
        draws = 0;
        ev({{"ev", "crowns"}, {"map", QJsonObject{}}});
        EXPECT_EQ(draws, r.redrawn ? 1 : 0) << r.page;
        EXPECT_EQ(app->shell_state().page, r.page);
        EXPECT_EQ(take(), "") << r.page;  // a redraw asks for nothing
        // The field is looked up anew because the redraw may have replaced it; the old pointer is
        // only tested for null, never followed.
        if (field && QString(r.page) == "party") {
            QLineEdit* now = page()->findChild<QLineEdit*>();
            ASSERT_TRUE(now);
            EXPECT_EQ(now->text(), "반쯤 친 줄");
        }
    }
    app->show_page("rank");
    draws = 0;
    ev({{"ev", "crowns"}});  // without a map: stored empty, the page drawn again
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(app->medal_state().crowns.isEmpty());
}

// A missing body leaves its half of the line empty, and the separator stays.
TEST_F(StaffTest, SeasonNoticeReadsMissingPartsAsEmpty) {
    ev({{"ev", "season_notice"}, {"title", "시즌 끝"}, {"body", "수고했어요"}});
    EXPECT_EQ(notice(), "ok:🏆 시즌 끝 · 수고했어요");
    ev({{"ev", "season_notice"}, {"title", "시즌 끝"}});
    EXPECT_EQ(notice(), "ok:🏆 시즌 끝 · ");
}
