// The fight records page: grouping, filter, days, the right end of a run row, the size chip and
// menu, the summary table's cells, and the page's answers. Pictures with DORZAN_SHOT_DIR.
#include "fights/records.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include "community/name_menu.h"
#include "community/people_fixture.h"
#include "fights/fight_state.h"
#include "fights/fight_worker.h"
#include "fights/recorder.h"
#include "fights/size_table.h"
#include "ui/btn.h"
#include "ui/pill.h"

using namespace dorzan;

namespace {

// One log row as the page receives it. The fixed 200.5 seconds shows as 3:20.50, which is the time
// the row tests look for.
QJsonObject run(int id, const char* boss, bool clear, double at = 1765000000, QJsonObject more = {}) {
    QJsonObject r{{"id", id},
                  {"at", at},
                  {"boss", QString::fromUtf8(boss)},
                  {"result", clear ? "clear" : "fail"},
                  {"secs", 200.5}};
    // Merged after the defaults, so a key in `more` also replaces a default of the same name, not
    // just adds a new one.
    for (auto it = more.begin(); it != more.end(); ++it) r[it.key()] = it.value();
    return r;
}

// Today and two days before, newest first.
QJsonObject day_of(QJsonArray logs, QJsonObject extra = {}) {
    // The chosen day is the middle one of the three, with a newer and an older neighbour in
    // `days`. `day_sum` is fixed at 1 clear and 5 failures whatever `logs` holds; it matches the
    // six runs of GroupsFilterAndTheRightEnd.
    QJsonObject d{{"ev", "fight_mine"},
                  {"summary", QJsonObject{}},
                  {"days", QJsonArray{QJsonObject{{"d", "2026-12-15"}, {"n", 6}},
                                      QJsonObject{{"d", "2026-12-14"}, {"n", 2}},
                                      QJsonObject{{"d", "2026-12-12"}, {"n", 1}}}},
                  {"day", "2026-12-14"},
                  {"day_sum", QJsonObject{{"clear", 1}, {"fail", 5}}},
                  {"logs", logs}};
    // Extras go in last, so a test can swap the empty `summary` for a filled one or add `alt_of`.
    for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
    return d;
}

// Drives the records page as a user and a server would: open() shows it and feeds it an answer,
// rows() reads back what it drew, and requests going out collect in `sent`. The widgets may be
// replaced when the page redraws, so tests look them up again after a flush() or ev().
class Records : public test::PeopleFixture {
  protected:
    QWidget* page() const { return mv->page(); }
    // Turns each run row and group header into one line, such as "group:" followed by its label
    // texts joined with '|'. Lines come in the order of the widget tree, so tests can index them
    // from the newest run down.
    QStringList rows() const {
        QStringList out;
        for (QWidget* w : page()->findChildren<QWidget*>()) {
            if (w->objectName() != "run" && w->objectName() != "group") continue;
            QStringList bits;
            for (QLabel* l : w->findChildren<QLabel*>()) bits << l->text();
            out << w->objectName() + ":" + bits.join('|');
        }
        return out;
    }
    // A new hub in another theme, as the first one was made.
    void remake(const QString& theme) {
        // Windows opened from the old hub are top-level widgets of their own, so they are deleted
        // here, before the hub they were opened from goes.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Floating*>(w) || qobject_cast<ChildWindow*>(w)) delete w;
        // The old hub is gone before the theme changes, and the new one is built only after
        // palette_init(), so no widget is made while the colours are half switched.
        app.reset();
        theme_set_current(theme);
        palette_init();
        AppOptions o;
        o.autostart = false;
        // Keeps each request for the test to read and answers with `link_up`, so a test can play a
        // lost connection by setting that to false.
        o.send_hook = [this](const QJsonObject& r) {
            sent << r;
            return link_up;
        };
        app = std::make_unique<App>(o, [](App& a) { return std::make_unique<MainShell>(a); });
        app->me.nick = app->me.main = "LT하늘";
        app->me.verified = true;
        open_main(*app);
        // `mv` pointed into the hub just destroyed, so it has to be fetched again once open_main()
        // has made the new window.
        mv = main_view(*app);
        test::spin(100);
    }
    // Showing the page sends the request for the day, and flush() lets that settle before the
    // answer arrives. A test that wants to see just its own later requests clears `sent` after
    // this.
    void open(const QJsonObject& day) {
        app->show_page("fight");
        flush();
        ev(day);
    }
};

}  // namespace

TEST(FightGroups, FailuresOfOneBossInARow) {
    const QJsonArray logs{
        run(1, "탈라 가흐", false),       run(2, "탈라 가흐", false),      run(3, "탈라 가흐", false),
        run(4, "탈라 가흐", true),        run(5, "크롬 바스 심연", false), run(6, "크롬 바스 심연", false),
        run(7, "탈라 가흐", true),        run(8, "탈라 가흐", false),      run(9, "탈라 가흐", true),
        run(10, "크롬 바스 심연", false), run(11, "탈라 가흐", false)};
    const auto g = fight_groups(logs);
    std::vector<std::pair<size_t, bool>> shape;
    for (const auto& x : g) shape.push_back({x.runs.size(), x.failures});
    // Runs 1 to 3 fail on one boss and make a group of 3. The clear of run 4 stands alone, and
    // runs 5 and 6 make a group of 2. Run 8 is a group of 1 because clears sit on both sides of
    // it. Runs 10 and 11 stay apart because the boss changes between them. The eight groups cover
    // the eleven runs in order.
    const std::vector<std::pair<size_t, bool>> want{{3, true}, {1, false}, {2, true}, {1, false},
                                                    {1, true}, {1, false}, {1, true}, {1, true}};
    EXPECT_EQ(shape, want);
    EXPECT_EQ(g[0].runs.front().value("id").toInt(), 1);  // keyed by the newest
}

TEST(FightDays, ArrowsAndSizeCells) {
    // Newest first, as the server sends them. The pair that comes back is the older day and then
    // the newer one, so "b" gives "a" and "c", while "c", the newest, has an empty second half.
    const QJsonArray days{QJsonObject{{"d", "c"}}, QJsonObject{{"d", "b"}}, QJsonObject{{"d", "a"}}};
    EXPECT_EQ(fight_arrows(days, "b"), std::make_pair(QString("a"), QString("c")));
    EXPECT_EQ(fight_arrows(days, "c"), std::make_pair(QString("b"), QString()));
    EXPECT_EQ(fight_arrows(days, "x"), std::make_pair(QString(), QString()));  // not listed: neither

    // An empty `time_colour` means the colour is left unchecked, which suits the cases that show
    // no time.
    struct Case {
        const char* name;
        QJsonObject size;
        bool mine;
        const char *count, *time, *accepted;
        QString time_colour;
    };
    // In the own view, 181.254 and 181.25 differ by 0.004, so one time with a tick stands for
    // both. 190.0 differs by more, so the accepted time gets a line of its own, and an accepted
    // time given as text is shown apart as well. The public view puts the accepted time in the
    // main place and leaves the best one out: 200.5 shows as 3:20.50 and 181.0 appears nowhere. A
    // count of 0 is "0회" in the own view but a dash in the public one.
    const Case cases[] = {
        {"nothing", {}, true, "—", "", "", ""},
        {"best equals accepted within 0.005",
         {{"n", 3}, {"ok", 181.254}, {"best", 181.25}},
         true,
         "3회",
         "3:01.25 ✓",
         "",
         GOLD},
        {"a different accepted time",
         {{"n", 2}, {"ok", 190.0}, {"best", 181.25}},
         true,
         "2회",
         "3:01.25",
         "인정 3:10.00 ✓",
         DIM},
        {"accepted as text",
         {{"n", 1}, {"ok", "3분 10초"}, {"best", 181.0}},
         true,
         "1회",
         "3:01.00",
         "인정 3분 10초 ✓",
         DIM},
        {"count 0 in the own view", {{"n", 0}}, true, "0회", "", "", ""},
        {"public view: count and accepted time",
         {{"n", 4}, {"ok", 200.5}, {"best", 181.0}},
         false,
         "4",
         "3:20.50",
         "",
         GOLD},
        {"public view: no clears", {{"n", 0}, {"ok", "2:00"}}, false, "—", "2:00", "", GOLD},
    };
    for (const Case& c : cases) {
        const SizeCell s = size_cell(c.size, c.mine);
        EXPECT_EQ(s.count, QString::fromUtf8(c.count)) << c.name;
        EXPECT_EQ(s.time, QString::fromUtf8(c.time)) << c.name;
        EXPECT_EQ(s.accepted, QString::fromUtf8(c.accepted)) << c.name;
        if (!c.time_colour.isEmpty()) EXPECT_EQ(s.time_colour, c.time_colour) << c.name;
    }
}

TEST_F(Records, PublicAndOwnTables) {
    // Counts labels whose whole text matches; each comparison adds 0 or 1.
    auto count_labels = [](QWidget* w, const QString& text) {
        int n = 0;
        for (QLabel* l : w->findChildren<QLabel*>()) n += l->text() == text;
        return n;
    };
    QWidget pub, own;
    // With no data the public table has no boss rows, while the own table below still draws its
    // rows and fills the empty cells with dashes.
    size_table(&pub, {}, MAIN_BG, false);
    EXPECT_EQ(pub.findChildren<QLabel*>().size(), 7);  // six heads and the footnote
    size_table(&own, {}, MAIN_BG, true);
    EXPECT_EQ(count_labels(&own, "—"), 16);
    QWidget shortened;
    // The label drops a word of the boss's name, but the count is still looked up under the full
    // name, so shortening must happen at display and not in the key.
    size_table(&shortened, {{"브리 레흐 4관", QJsonObject{{"n", 1}}}}, MAIN_BG, false);
    EXPECT_EQ(count_labels(&shortened, "브리 4관"), 1);
    EXPECT_EQ(count_labels(&shortened, "1"), 1);  // its total, read by its Korean key
}

TEST_F(Records, GroupsFilterAndTheRightEnd) {
    // Pictures of this run for run 4.
    const QString dir = QDir(fight_folder()).filePath("확인");
    QDir().mkpath(dir);
    // The files are empty: the row offers its submit button because they exist, without their
    // contents being a picture.
    for (const char* n : {"s.png", "e.png"}) {
        QFile f(QDir(dir).filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The pictures are first noted under a local number, as the server's id is not known yet. The
    // fight_logged event then ties local number 1, the first note of this hub, to id 4. Without
    // that event run 4 would have no pictures to offer.
    fight_note(*app, {{"kind", "clear"},
                      {"shots", QJsonObject{{"start", dir + "/s.png"}, {"end", dir + "/e.png"}}}});
    ev({{"ev", "fight_logged"}, {"local", 1}, {"id", 4}});
    // Drops whatever the two steps above sent, so the take() below sees just the page's own
    // request.
    sent.clear();
    // Run 4 reached the "near" picture at 190.0 and ended at 200.5, which gives the 10.5 seconds
    // expected in its row. Run 6 is a failure with a status and still counts in its group.
    const QJsonArray logs{run(1, "탈라 가흐", false, 1765000300),
                          run(2, "탈라 가흐", false, 1765000200),
                          run(3, "탈라 가흐", false, 1765000100),
                          run(4, "탈라 가흐", true, 1765000000, {{"near", 190.0}, {"size", 3}}),
                          run(5, "크롬 바스 심연", false),
                          run(6, "크롬 바스 심연", false, 1765000000, {{"status", "wait"}})};
    open(day_of(logs));
    // The day is null because none has been picked yet.
    EXPECT_EQ(take(), R"({"day":null,"do":"fight_mine"})");
    QStringList r = rows();
    // Six runs make three rows: a folded group of 3, the clear, and a folded group of 2.
    ASSERT_EQ(r.size(), 3) << r.join('\n').toStdString();
    EXPECT_TRUE(r[0].startsWith("group:")) << r[0].toStdString();
    EXPECT_TRUE(r[0].contains("실패 3번")) << r[0].toStdString();
    EXPECT_TRUE(r[1].contains("3:20.50   5%→0% 10.5초")) << r[1].toStdString();
    // Run 4 is the one clear that has pictures, so it alone gets the button.
    EXPECT_EQ(page()->findChildren<Btn*>("submit").size(), 1);
    EXPECT_TRUE(r[2].contains("실패 2번"));

    // A group opens by its newest run's id and stays open across rebuilds; another day folds it.
    QTest::mouseClick(page()->findChildren<Btn*>("toggle").first(), Qt::LeftButton, {}, QPoint(5, 5));
    flush();
    EXPECT_TRUE(app->fight_state().fight_open.contains("1"));
    // The three rows from before plus the three failures now unfolded.
    EXPECT_EQ(rows().size(), 6);
    ev(day_of(logs));
    EXPECT_EQ(rows().size(), 6);
    // Only clears: no group, no single failure.
    fight_set_filter(*app, "clear");
    flush();
    EXPECT_EQ(rows().size(), 1);
    fight_set_filter(*app, "all");
    flush();
    fight_go_day(*app, "2026-12-12");
    EXPECT_TRUE(app->fight_state().fight_open.isEmpty());
    // take() empties the list as it reads. This one request is therefore also the proof that
    // folding and filtering work on the data at hand and ask the server for nothing.
    EXPECT_EQ(take(), R"({"day":"2026-12-12","do":"fight_mine"})");
    // An answer without `day` keeps the day asked for.
    QJsonObject no_day = day_of({});
    no_day.remove("day");
    ev(no_day);
    EXPECT_EQ(app->fight_state().fight_day.value_or(""), "2026-12-12");
    EXPECT_EQ(page()->findChildren<QLabel*>("fight_empty").size(), 1);
}

TEST_F(Records, RightEndCases) {
    struct Case {
        const char* name;
        QJsonObject more;
        bool clear;
        RunEnd want;
    };
    // The order of the checks shows here: a status of the run itself beats the party member's, and
    // it is shown on a failure too. A plain clear ends in no_pictures because this hub noted none
    // for id 1.
    const Case cases[] = {
        {"party member accepted",
         {{"mate_sub", QJsonObject{{"nick", "LT바람"}, {"status", "ok"}}}},
         true,
         RunEnd::mate_ok},
        {"party member waiting",
         {{"mate_sub", QJsonObject{{"nick", "LT바람"}, {"status", "wait"}}}},
         true,
         RunEnd::mate_wait},
        {"alternate's run", {{"alt", "LT구름"}}, true, RunEnd::alt_run},
        {"status wins over the member",
         {{"status", "ok"}, {"mate_sub", QJsonObject{{"nick", "x"}}}},
         true,
         RunEnd::ok},
        {"refused", {{"status", "no"}, {"reason", "흐림"}}, true, RunEnd::no},
        {"waiting", {{"status", "wait"}}, true, RunEnd::wait},
        {"an earlier run's clear", {}, true, RunEnd::no_pictures},
        {"a failure", {}, false, RunEnd::none},
        {"a failure with a status", {{"status", "no"}}, false, RunEnd::no},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run_end(*app, run(1, "탈라 가흐", c.clear, 0, c.more)), c.want) << c.name;
    // Set after the loop, since it changes the answer for the whole page: the clear that gave
    // no_pictures above now gives alt_login.
    app->fight_state().fight_data = day_of({}, {{"alt_of", "LT본캐"}});
    EXPECT_EQ(run_end(*app, run(1, "탈라 가흐", true)), RunEnd::alt_login);
}

TEST_F(Records, SizeChipAndItsMenu) {
    // Run 1 has no size and can still be given one. Run 2 is already accepted, so its size is
    // fixed.
    open(day_of({run(1, "탈라 가흐", false), run(2, "탈라 가흐", true, 0, {{"status", "ok"}, {"size", 2}})}));
    sent.clear();
    const auto chips = page()->findChildren<Pill*>("size_chip");
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0]->text(), "인원 ?");
    EXPECT_EQ(chips[1]->text(), " 2인 ");
    // The fixed chip opens nothing; the other opens the menu, whose row sets the size.
    QTest::mouseClick(chips[1], Qt::LeftButton);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<NameMenu*>(w));
    // Only a left press released on the chip opens it: not a right click, nor a press dragged off.
    QTest::mouseClick(chips[0], Qt::RightButton);
    QTest::mousePress(chips[0], Qt::LeftButton);
    QTest::mouseRelease(chips[0], Qt::LeftButton, {}, QPoint(chips[0]->width() + 20, 5));
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<NameMenu*>(w));
    QTest::mouseClick(chips[0], Qt::LeftButton);
    NameMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<NameMenu*>(w)) menu = m;
    ASSERT_TRUE(menu);
    // The rows stand for 1 to 4 people, so index 2 is a party of 3.
    ASSERT_EQ(menu->rows().size(), 4);
    EXPECT_EQ(menu->rows()[2].text, "3인");
    menu->choose(2);
    flush();
    EXPECT_EQ(take(), R"({"do":"fight_size","id":1,"size":3})");
    // The chip shows the new size before the server has answered. It is looked up again because
    // the page may have been redrawn since the choice.
    EXPECT_EQ(page()->findChildren<Pill*>("size_chip")[0]->text(), " 3인 ");
    app->done({{"ev", "done"}, {"what", "fight_size"}, {"ok", false}, {"why", "x"}});
    EXPECT_EQ(mv->notice_text(), "순위 등록한 판은 인원을 바꿀 수 없습니다.");
}

TEST_F(Records, StatusTagAndAltNote) {
    open(day_of({}, {{"alt_of", "LT본캐"}}));
    // value(0) gives null for an empty list, so a missing tag fails the assertion instead of
    // reading past the end.
    auto tag = [&] { return page()->findChildren<Pill*>("fight_status").value(0); };
    ASSERT_TRUE(tag());
    EXPECT_EQ(tag()->text(), "● 인식 꺼짐");
    QStringList texts;
    for (QLabel* l : page()->findChildren<QLabel*>()) texts << l->text();
    // Names are shown without their two-letter server prefix: "LT하늘" becomes "하늘". In the next
    // text "본캐" comes twice, once as a word of the sentence and once as the name from `alt_of`.
    EXPECT_TRUE(texts.contains("지금 부계정 하늘 으로 접속 중입니다"));
    EXPECT_TRUE(texts.contains("· 전투 기록은 본캐 본캐 의 기록으로 쌓이고, 아래 표도 본캐 기록입니다"));
}

// Pictures: DORZAN_SHOT_DIR=/tmp/shots test_fight_records --gtest_filter=*Shots*
TEST_F(Records, Shots) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "DORZAN_SHOT_DIR not set";
    QDir().mkpath(dir);
    mv->resize(1100, 720);
    // For three people the accepted 250.0 and the best 245.25 differ, so that cell shows both
    // 4:05.25 and the accepted 4:10.00. For one person there is just a best time.
    QJsonObject summary{
        {"탈라 가흐",
         QJsonObject{{"n", 4},
                     {"sizes", QJsonObject{{"1", QJsonObject{{"n", 2}, {"best", 249.9}}},
                                           {"3", QJsonObject{{"n", 1}, {"ok", 250.0}, {"best", 245.25}}}}}}}};
    const QJsonArray logs{
        run(1, "탈라 가흐", false, 1765000300),
        run(2, "탈라 가흐", false, 1765000200),
        run(3, "탈라 가흐", false, 1765000100, {{"size", 4}}),
        run(4, "탈라 가흐", true, 1765000000, {{"near", 190.0}, {"size", 3}, {"status", "ok"}}),
        run(5, "브리 레흐 3관", true, 1764990000, {{"status", "no"}, {"reason", "끝 그림이 흐립니다"}}),
        run(6, "크롬 바스 심연", true, 1764980000,
            {{"mate_sub", QJsonObject{{"nick", "LT바람"}, {"status", "wait"}}}}),
        run(7, "크롬 바스 심연", false, 1764970000)};
    for (const QString theme : {"night", "light"}) {
        remake(theme);
        app->root->resize(1100, 720);
        // Pending redraws are flushed and a short while is given to painting before the picture is
        // taken.
        auto snap = [&](const QString& name) {
            flush();
            test::spin(80);
            app->root->grab().save(QDir(dir).filePath(name + "-" + theme + ".png"));
        };
        open(day_of(logs, {{"summary", summary}}));
        snap("fight-off");
        // Both are written straight into the state; the answer fed in below redraws the page with
        // the first group open and a fight under way.
        app->fight_state().fight_open.insert("1");
        app->fight_state().fight_now = {
            {"kind", "now"}, {"game", true}, {"boss", "탈라 가흐"}, {"secs", 245.25}, {"hp", 42.37}};
        ev(day_of(logs, {{"summary", summary}, {"alt_of", "LT본캐"}}));
        snap("fight-open-alt");
        // The size menu over the page.
        QTest::mouseClick(page()->findChildren<Pill*>("size_chip").value(0), Qt::LeftButton);
        test::spin(80);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<NameMenu*>(w)) {
                // The menu is a top-level window, so grabbing the root leaves it out. It is
                // painted on at its offset from the root: a menu at (340, 410) over a root at
                // (100, 50) lands at (240, 360).
                QPixmap all = app->root->grab();
                QPainter p(&all);
                p.drawPixmap(m->geometry().topLeft() - app->root->geometry().topLeft(), m->grab());
                // The painter has to let go of the pixmap before it is saved.
                p.end();
                all.save(QDir(dir).filePath("fight-menu-" + theme + ".png"));
                m->close();
            }
        ev(day_of({}));
        snap("fight-empty");
        // With the answer dropped, showing the page again gives the state before the first answer
        // arrives.
        app->fight_state().fight_data.reset();
        app->show_page("fight", true);
        snap("fight-loading");
    }
}
