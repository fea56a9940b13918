// The game overlay offscreen: settings file, rows, placement, visibility, timer turns, moving
// mode, focus mode, the layout and picture rules, and the one-way fall back to the canvas form.
#include <QJsonArray>

#include "community/gchat_state.h"
#include "community/guild_state.h"
#include "overlay_fixture.h"

using namespace dorzan;
using namespace dorzan::test;

namespace {

// Every character 10 px wide: a line's advance is 10 per character.
double stub(const QString& s) {
    // The size counts UTF-16 units and a Hangul syllable is one unit, so "한 줄" measures 30.
    return 10.0 * s.size();
}

// Builds rows directly, past the overlay's add() and its rules for own lines, allies and devices.
// The fixed name is two characters, 20 px under the stub.
std::vector<OverlayRow> rows_of(const QStringList& texts, double t = 0) {
    std::vector<OverlayRow> out;
    for (const QString& x : texts) {
        OverlayRow r;
        r.name = QStringLiteral("이름");
        r.text = x;
        r.dev = QStringLiteral("pc");
        r.t = t;
        out.push_back(r);
    }
    return out;
}

}  // namespace

// place() gets a wished width and a height and answers with the box on the screen. The presets
// work in fractions of the game cut to whole pixels: on 1280 x 720, 0.015 of the width gives x 19
// and 0.935 of the height gives a bottom edge at 673, so a 100-px box starts at 573. The moved
// game only shifts this: 100 + 19 is 119, and 50 + 673 - 137 is 586.
TEST_F(OverlayTest, WidthAndPlaceOnTheGameAndTheWorkArea) {
    struct Case {
        const char* what;
        std::optional<GameRect> game;
        QJsonObject set;
        int W, H;
        // Left, top, width and height. In the custom cases the width comes from the rect and not
        // from W, and the rect's y is the bottom edge: y 0.5 of 720 is 360, so a 50-px box starts
        // at 310.
        OvlBox want;
    };
    const GameRect g1280{0, 0, 1280, 720}, moved{100, 50, 1280, 720};
    const Case cases[] = {
        {"chat caps the width and holds the bottom", g1280, {{"pos", "chat"}}, 384, 100, {19, 573, 345, 100}},
        {"lt", g1280, {{"pos", "lt"}}, 384, 100, {19, 108, 384, 100}},
        {"rt", g1280, {{"pos", "rt"}}, 384, 100, {877, 172, 384, 100}},
        {"chat on a moved game", moved, {{"pos", "chat"}}, 384, 137, {119, 586, 345, 137}},
        {"chat on a 1000-px game goes below 300",
         GameRect{0, 0, 1000, 600},
         {{"pos", "chat"}},
         300,
         100,
         {15, 461, 270, 100}},
        {"custom without a rect is chat", g1280, {{"pos", "custom"}}, 384, 100, {19, 573, 345, 100}},
        {"custom with an empty rect takes the defaults",
         g1280,
         {{"pos", "custom"}, {"rect", QJsonObject{}}},
         999,
         100,
         {371, 436, 384, 100}},
        {"custom width never below 260",
         g1280,
         {{"pos", "custom"}, {"rect", QJsonObject{{"x", 0.5}, {"y", 0.5}, {"w", 0.1}}}},
         384,
         50,
         {640, 310, 260, 50}},
        {"no game: the work area", std::nullopt, {{"pos", "lt"}}, 480, 100, {28, 156, 480, 100}},
        {"an unknown place is chat", g1280, {{"pos", "middle"}}, 384, 100, {19, 573, 345, 100}},
    };
    for (const Case& c : cases) {
        game = c.game;
        // The clock stands still in this loop, so without this the overlay would go on using the
        // game of the case before.
        relocate();
        // Merging over the defaults gives each case fresh settings; nothing is left over from the
        // previous one.
        ov().opt = ovl_merge(c.set);
        EXPECT_EQ(ov().place(c.W, c.H), c.want) << c.what;
    }

    game = g1280;
    // The width is 0.30 of the game's width times the size, cut to whole pixels: 384 x 0.85 is
    // 326.4, which gives 326.
    const std::pair<double, int> widths[] = {{0.85, 326}, {1.0, 384}, {1.18, 453}, {1.36, 522}};
    for (const auto& [size, want] : widths) {
        relocate();
        ov().opt.size = size;
        EXPECT_EQ(ov().width_now(), want) << size;
    }
    game = std::nullopt;
    relocate();
    ov().opt.size = 1.0;
    EXPECT_EQ(ov().width_now(), 480);  // 1600 without a game
    game = GameRect{0, 0, 800, 600};
    relocate();
    // 0.30 of 800 is 240, so the lower limit of 300 takes over.
    EXPECT_EQ(ov().width_now(), 300);
}

TEST_F(OverlayTest, TheLocatorIsAskedAtMostOncePerSecond) {
    // Puts the test clock in before the count is read, so that asks made while the overlay is
    // built are not counted.
    ov();
    const int before = ov().locator_calls;
    // The calls run from 0 to 1.9 s. Adding 0.1 over and over may land a hair short of 1 s, which
    // moves the second ask by one call but leaves the count at two.
    for (int i = 0; i < 20; ++i) {
        ov().game();
        t += 0.1;
    }
    EXPECT_EQ(ov().locator_calls - before, 2);  // at 0 s and again after 1 s has passed
    ov().locate = []() -> std::optional<GameRect> { throw std::runtime_error("gone"); };
    // Steps past the one-second hold; otherwise the answer kept from the loop would be returned
    // and the throwing locator never reached.
    t += 2;
    EXPECT_FALSE(ov().game());  // a failing locator is no game
}

TEST_F(OverlayTest, AddTakesLinesByTheSettingsAndKeepsFour) {
    hub().guild_state().guild = QJsonObject{{"name", "별밤"}};
    // The names go in with their two-letter prefix and come out without it, so "LT가람5" is shown as
    // "가람5".
    for (int i = 1; i <= 5; ++i) line("LT가람" + QString::number(i), QString::number(i));
    ASSERT_EQ(ov().rows.size(), 4u);
    EXPECT_EQ(ov().rows.front().text, "2");  // the fifth line dropped the oldest
    EXPECT_EQ(ov().rows.back().name, "가람5");

    ov().rows.clear();
    line("WF누리", "동맹 말", {{"ally", "달빛"}, {"dev", "dc"}});
    // The game mark wins over the device given beside it: this row reads "game", not "phone".
    line("LT가람", "게임 말", {{"game", true}, {"dev", "phone"}});
    // An empty device falls back to "pc".
    line("LT가람", "어디서", {{"dev", ""}});
    line("LT하늘", "내 말");  // own line, `mine` off
    // The second argument marks a preview, which is taken even though it is the user's own line
    // and `mine` is off. Five lines went in and the plain own line was refused, so four rows
    // remain.
    ov().add({{"from", "LT하늘"}, {"text", "미리 보기"}}, true);
    ASSERT_EQ(ov().rows.size(), 4u);
    EXPECT_EQ(ov().rows[0].name, "[달빛] 누리");
    EXPECT_EQ(ov().rows[0].dev, "dc");
    EXPECT_EQ(ov().rows[1].dev, "game");
    EXPECT_EQ(ov().rows[2].dev, "pc");
    EXPECT_TRUE(ov().rows[3].sample);
    EXPECT_TRUE(ov().rows[3].mine);

    ov().rows.clear();
    ov().opt.mine = true;
    line("LT하늘", "내 말");
    EXPECT_EQ(ov().rows.size(), 1u);
    // With the overlay switched off an ordinary line is refused, while a preview still gets in;
    // the settings rely on that to show their effect.
    ov().opt.on = false;
    line("LT가람", "꺼짐");
    ov().add({{"from", "LT가람"}, {"text", "미리 보기"}}, true);
    EXPECT_EQ(ov().rows.size(), 2u);  // only the preview came through
    EXPECT_TRUE(ov().rows.back().sample);
}

TEST_F(OverlayTest, GuildChatEventsReachTheOverlay) {
    // The event goes in through the hub and not through ov(), so the seams have to be in place
    // beforehand.
    ov();
    hub().on_event(
        {{"ev", "guild_chat"}, {"from", "LT가람"}, {"text", "길드 말"}, {"dev", "phone"}, {"id", 7}});
    ASSERT_EQ(ov().rows.size(), 1u);
    EXPECT_EQ(ov().rows.front().name, "가람");
    EXPECT_EQ(ov().rows.front().dev, "phone");
    EXPECT_EQ(hub().gchat_state().gchat_log.size(), 1);  // the guild chat goes on with its own log
}

TEST_F(OverlayTest, FocusModeFromTheServiceWithItsNotices) {
    // An ordinary row first, to show that entering focus mode replaces the rows and does not add
    // to them.
    line("LT가람", "하나");
    hub().on_event({{"ev", "ovl_focus"}, {"on", true}});
    ASSERT_EQ(ov().rows.size(), 1u);
    // This reference points into the rows and holds only while they stay untouched; after the mode
    // ends the test reads the front row afresh.
    const OverlayRow& r = ov().rows.front();
    EXPECT_EQ(r.name, "집중 모드");
    EXPECT_TRUE(r.sample);
    // Rows live 20 s by default, so a row stamped 17 s in the past has 3 s left, and at that age
    // it is already past the fade.
    EXPECT_DOUBLE_EQ(r.t, t - 17);  // dropped 3 s later, drawn dimmed all along
    EXPECT_DOUBLE_EQ(ovl_k(t - r.t), OVL_DIM);
    // While the mode is on, chat lines are not taken at all, so the notice row stays alone.
    line("LT가람", "무시");
    EXPECT_EQ(ov().rows.size(), 1u);

    t += 1;
    hub().on_event({{"ev", "ovl_focus"}, {"on", true}});  // again: nothing changes but the notice
    // The clock went on by one second but the row kept its first stamp, hence the extra 1:
    // repeating the event does not lengthen the row's life.
    EXPECT_DOUBLE_EQ(ov().rows.front().t, t - 1 - 17);
    hub().on_event({{"ev", "ovl_focus"}});  // a missing `on` is off
    EXPECT_EQ(ov().rows.front().name, "집중 모드 끝");
    EXPECT_EQ(ov().rows.front().text, "게임 위 채팅창을 다시 보여요");
    EXPECT_EQ(notices(), QStringList({"ok:집중 모드 : 게임 위 채팅창을 쉬어요 · 길드 채팅을 다시 치면 켜져요",
                                      "ok:집중 모드 : 게임 위 채팅창을 쉬어요 · 길드 채팅을 다시 치면 켜져요",
                                      "ok:집중 모드가 풀렸어요 · 게임 위 채팅창을 다시 보여요"}));

    // The mode was ended just above, so the next event is a real change from off to on.
    ov().opt.on = false;
    ov().rows.clear();
    hub().on_event({{"ev", "ovl_focus"}, {"on", true}});
    EXPECT_TRUE(ov().focus);
    EXPECT_TRUE(ov().rows.empty());  // switched off: the flag only
}

// The rule behind the table: moving mode shows the box whatever else holds; a preview needs only
// that the overlay is not hidden; a chat row needs that too, and a game which is in front.
TEST_F(OverlayTest, VisibilityTruthTable) {
    struct Case {
        const char* what;
        bool hidden, chat_row, sample_row, moving, game, front, shown;
    };
    const Case cases[] = {
        {"a chat row over the game in front", false, true, false, false, true, true, true},
        {"no rows", false, false, false, false, true, true, false},
        {"hidden", true, true, false, false, true, true, false},
        {"another program in front", false, true, false, false, true, false, false},
        {"no game", false, true, false, false, false, true, false},
        {"a preview without a game", false, false, true, false, false, false, true},
        {"a preview while hidden", true, false, true, false, true, true, false},
        {"moving while hidden, no rows, no game", true, false, false, true, false, false, true},
    };
    for (const Case& c : cases) {
        game = c.game ? std::optional<GameRect>(GameRect{0, 0, 1280, 720}) : std::nullopt;
        front = c.front;
        // Each case changes the game without moving the clock, so the kept answer has to be thrown
        // away.
        relocate();
        ov().rows.clear();
        ov().hidden = c.hidden;
        // Set as bare flags and not through set_moving(), so a case neither saves a place nor
        // carries out the end of the mode.
        ov().moving = c.moving;
        if (c.chat_row) line("LT가람", "말");
        if (c.sample_row) ov().add({{"from", "가람"}, {"text", "미리"}}, true);
        // Some cases add no row, so the redraw is asked for here and does not hang on add().
        ov().draw();
        EXPECT_EQ(ov().shown, c.shown) << c.what;
        // The flag and the real window are checked apart, since one could change without the
        // other.
        EXPECT_EQ(ov().bg->isVisible(), c.shown) << c.what;
    }
}

// tick() is one turn of the overlay's timer. It drops rows that have reached their age and takes
// the notes which the hotkey thread leaves in the queue, so here both can be tried without a
// thread or a wait.
TEST_F(OverlayTest, TimerTurnsDropRowsAndTakeHotkeyNotes) {
    line("LT가람", "하나");
    t += 10;
    line("LT가람", "둘");
    // The ages are now 19.5 and 9.5 s. These steps are exact in binary, so the later half second
    // brings the first row to exactly 20 s, and the test pins that a row goes at 20 and not after
    // it.
    t += 9.5;
    ov().tick();
    EXPECT_EQ(ov().rows.size(), 2u);
    t += 0.5;  // the first is 20 s old
    ov().tick();
    ASSERT_EQ(ov().rows.size(), 1u);
    EXPECT_EQ(ov().rows.front().text, "둘");

    ov().q.put("hot");
    ov().tick();
    EXPECT_TRUE(ov().hidden);
    EXPECT_FALSE(ov().shown);
    ov().q.put("hot");
    ov().tick();
    EXPECT_FALSE(ov().hidden);
    EXPECT_EQ(notices(),
              QStringList({"ok:게임 위 채팅창을 숨겼습니다", "ok:게임 위 채팅창을 다시 보입니다"}));

    // In moving mode the key ends it and saves the place, without a notice.
    ov().set_moving(true);
    // The same note as above, but moving mode takes precedence over hiding: `hidden` must stay
    // false.
    ov().q.put("hot");
    ov().tick();
    EXPECT_FALSE(ov().moving);
    EXPECT_FALSE(ov().hidden);
    // Ending the mode stores a custom place even though nothing was dragged.
    EXPECT_EQ(saved().value("pos").toString(), "custom");
    EXPECT_EQ(notices().size(), 2);

    // The thread leaves this note when it could not get the key; the flag feeds the hotkey line of
    // the settings window.
    ov().q.put("fail");
    ov().tick();
    EXPECT_FALSE(ov().hot_ok);
}

// A custom place is kept as fractions of whatever area the box stood on, so one set without a game
// still lands in the matching spot once a game is found.
TEST_F(OverlayTest, APlaceSavedOnTheWorkAreaIsLaterAppliedToTheGame) {
    game = std::nullopt;
    relocate();
    ov().set("pos", "lt");
    ov().set_moving(true);
    ASSERT_TRUE(ov().box);
    const OvlBox b = *ov().box;  // on the work area 1920 x 1040
    EXPECT_EQ(b.x, 28);
    EXPECT_EQ(b.y, 156);
    ov().set_moving(false);
    const QJsonObject r = saved().value("rect").toObject();
    EXPECT_EQ(saved().value("pos").toString(), "custom");
    EXPECT_DOUBLE_EQ(r.value("x").toDouble(), 0.0146);  // 28 / 1920, 4 decimals
    // The stored y is the bottom edge, so the height is added before dividing. nearbyint rounds
    // ties to even.
    EXPECT_DOUBLE_EQ(r.value("y").toDouble(), std::nearbyint((156.0 + b.h) / 1040 * 1e4) / 1e4);
    EXPECT_DOUBLE_EQ(r.value("w").toDouble(), 0.25);  // 480 / 1920

    game = GameRect{200, 100, 1280, 720};
    relocate();
    // The asked width of 384 is not used: 0.25 of 1280 gives 320. The left edge is 200 + 18, from
    // 0.0146 x 1280 = 18.69 cut down.
    const OvlBox on_game = ov().place(384, 60);
    EXPECT_EQ(on_game.x, 200 + int(0.0146 * 1280));
    EXPECT_EQ(on_game.w, 320);
    EXPECT_EQ(on_game.y + 60, 100 + int(r.value("y").toDouble() * 720));

    ov().set("pos", "rt");  // a preset clears the custom place
    // isNull() is true only for a stored null and not for a missing key, so the preset has to
    // write the key.
    EXPECT_TRUE(saved().value("rect").isNull());
    EXPECT_FALSE(ov().opt.rect);
}

// A drag starts with a point inside the box and the same point on the screen; each move is
// measured from the screen point. The file is written when the drag ends, not on the way.
TEST_F(OverlayTest, DraggingMovesOrWidensAndSavesOnlyAtTheEnd) {
    ov().set_moving(true);
    const OvlBox b = *ov().box;
    const QJsonObject before = saved();
    ov().drag_start({10, 10}, {500, 500}, true);
    // From (500, 500) this is 30 to the right and 20 up. The vertical check uses the bottom edge,
    // because that is what the place keeps.
    ov().drag_move({530, 480});
    // The box goes through its fractions of the game and back: a pixel may round away.
    EXPECT_NEAR(ov().box->x, b.x + 30, 1);
    EXPECT_NEAR(ov().box->y + ov().box->h, b.y + b.h - 20, 1);
    EXPECT_EQ(saved(), before);  // nothing saved while dragging
    ov().drag_end();

    // Read again, since the first drag has changed the box and the corner must be found on the new
    // one.
    const OvlBox m = *ov().box;
    ov().drag_start({m.w - 5, m.h - 5}, {800, 800}, false);  // the corner handle
    // The corner goes 200 px to the left. From a preset width of 345 or 384 that would leave less
    // than 260, so the limit decides. The left edge must stay where it was.
    ov().drag_move({600, 790});
    EXPECT_EQ(ov().box->w, 260);  // never below 260
    EXPECT_NEAR(ov().box->x, m.x, 1);
    ov().drag_end();
    ov().set_moving(false);
    // 260 / 1280 is 0.203125, stored as 0.2031.
    EXPECT_DOUBLE_EQ(saved().value("rect").toObject().value("w").toDouble(),
                     std::nearbyint(260.0 / 1280 * 1e4) / 1e4);
}

// Each known key is judged by itself: a bad value falls back to its default without spoiling the
// good ones beside it, and the unknown "zoom" is passed over.
TEST_F(OverlayTest, SettingsFileMergesKnownKeysAndRefusesWildValues) {
    struct Case {
        const char* what;
        QByteArray file;
        OverlaySettings want;
    };
    OverlaySettings merged;
    merged.alpha = 30;
    merged.color = "#8CC8FF";
    merged.life = 60;
    merged.pos = "custom";
    // The file gives no y, and loading leaves it unset; the default for it is filled in when the
    // box is placed. A width of 1.5 is still accepted.
    merged.rect = OvlRect{0.5, std::nullopt, 1.5};
    OverlaySettings wild;
    // A rect whose three values are refused is still a rect with nothing in it, which differs from
    // having none: placement uses the custom defaults for the first and the chat place for the
    // second.
    wild.rect = OvlRect{};
    const Case cases[] = {
        {"missing file", {}, OVL_DEFAULT},
        {"not JSON", "{\"alpha\": 3", OVL_DEFAULT},
        {"not an object", "[1, 2]", OVL_DEFAULT},
        {"known keys over the defaults",
         R"({"alpha": 30, "color": "#8CC8FF", "life": 60, "pos": "custom", "rect": {"x": 0.5, "w": 1.5}, "zoom": 9})",
         merged},
        {"wild values read as defaults",
         R"({"size": 5000, "alpha": 200, "color": "red", "life": -3, "rect": {"x": 1e9, "y": -7, "w": 3}})",
         wild},
        {"zero size and life", R"({"size": 0, "life": 0, "alpha": "dark"})", OVL_DEFAULT},
    };
    for (const Case& c : cases) {
        // The previous case's file must go, as an empty `file` stands for no file at all.
        QFile::remove(ovl_path());
        if (!c.file.isEmpty()) write_settings(c.file);
        EXPECT_EQ(ovl_load(), c.want) << c.what;
    }

    OverlaySettings s;
    // An unknown place name is saved and loaded unchanged; only placement treats it as chat.
    s.pos = QStringLiteral("게임 채팅");
    ovl_save(s);
    QFile f(ovl_path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("게임 채팅"));  // written as it is, not escaped
    EXPECT_EQ(ovl_load(), s);
}

TEST(OverlayDraw, SizeTable) {
    struct Row {
        double size;
        int px, rh, lh, foot, band, nx, radius, lw;
    };
    // The font size is 14 times the size, rounded: 1.18 gives 16.52 and so 17. The other columns
    // do not all scale by one plain factor, so they are pinned as numbers.
    const Row table[] = {{0.85, 12, 22, 16, 9, 13, 29, 8, 1},
                         {1.0, 14, 26, 18, 10, 15, 31, 10, 1},
                         {1.18, 17, 32, 22, 12, 18, 33, 12, 2},
                         {1.36, 19, 36, 25, 13, 20, 35, 13, 2}};
    for (const Row& r : table) {
        const OvlMetrics m = ovl_metrics(r.size);
        // The text's left edge is compared after cutting its fraction, so this table holds for
        // either form.
        EXPECT_EQ(
            std::vector<int>({m.px, m.rh, m.lh, m.foot_px, m.foot_band, int(m.nx), m.radius, int(m.lw)}),
            std::vector<int>({r.px, r.rh, r.lh, r.foot, r.band, r.nx, r.radius, r.lw}))
            << r.size;
    }
    // 10 + 15.79 + 8 is 33.79 here, where the table above has 33.
    EXPECT_DOUBLE_EQ(ovl_metrics(1.18, true).nx, 10 + 13 * 17 / 14.0 + 8);  // the canvas form keeps fractions
    // A size of zero counts as 1.0 and does not give an empty font.
    EXPECT_EQ(ovl_metrics(0).px, 14);
}

TEST(OverlayDraw, LayoutHeightsAndWrapping) {
    const OvlMetrics m = ovl_metrics(1.0);
    // The rows are taken by value, so a wrap remembered in one call cannot reach the next.
    auto H = [&](std::vector<OverlayRow> rows, bool moving) {
        return ovl_layout(rows, 384, m, moving, 0, stub, stub, "t").H;
    };
    EXPECT_EQ(H(rows_of({"한 줄"}), false), 59);
    // A one-line row adds 26: 59 + 3 x 26 is 137. Two rows make 85, the least height in moving
    // mode.
    EXPECT_EQ(H(rows_of({"가", "나", "다", "라"}), false), 137);
    EXPECT_EQ(H({}, true), 85);                 // moving, empty: room for two rows
    EXPECT_EQ(H(rows_of({"하나"}), true), 85);  // moving, one row: still two rows' room
    EXPECT_EQ(H(rows_of({""}), false), 59);     // an empty text is one line

    // Greedy by characters, inside words; a wide name never leaves less than 40 px.
    EXPECT_EQ(ovl_wrap("abcdefghij", 40, stub), QStringList({"abcd", "efgh", "ij"}));
    // "ab " is 30 px and a fourth character would make 40, over 35. The space stays at the end of
    // its line.
    EXPECT_EQ(ovl_wrap("ab cd", 35, stub), QStringList({"ab ", "cd"}));
    EXPECT_EQ(ovl_wrap("", 40, stub), QStringList({""}));
    EXPECT_EQ(ovl_wrap("abc", 5, stub), QStringList({"a", "b", "c"}));  // one character a line at least
    std::vector<OverlayRow> wide = rows_of({"abcdefghij"});
    // The name leaves less than nothing for the text, so the least width of 40 applies, four
    // characters a line.
    wide[0].name = QString(60, 'n');  // 600 px of name in a 384-px box
    const OvlLayout L = ovl_layout(wide, 384, m, false, 0, stub, stub, "t");
    EXPECT_EQ(L.rows[0].lines, QStringList({"abcd", "efgh", "ij"}));
    EXPECT_EQ(L.rows[0].h, 26 + 2 * 18);

    // The wrap is kept per row until the width changes.
    int measured = 0;
    auto counting = [&](const QString& s) {
        ++measured;
        return stub(s);
    };
    std::vector<OverlayRow> rows = rows_of({"abcdefgh"});
    ovl_layout(rows, 384, m, false, 0, counting, counting, "w384");
    const int first = measured;
    // The wrap lives in the rows, so the same vector has to be passed again. No call at all is
    // made to the measure here, not even for the name.
    ovl_layout(rows, 384, m, false, 0, counting, counting, "w384");
    EXPECT_EQ(measured, first);
    ovl_layout(rows, 300, m, false, 0, counting, counting, "w300");
    EXPECT_GT(measured, first);
}

TEST(OverlayDraw, FadeColoursFooterAndAlpha) {
    EXPECT_DOUBLE_EQ(ovl_k(4.99), 1.0);
    // Full strength holds to 5 s, then falls in a straight line for 0.6 s. 5.3 s is halfway
    // between 1 and the dimmed 0.45, so 0.725.
    EXPECT_NEAR(ovl_k(5.3), 0.725, 1e-12);
    EXPECT_NEAR(ovl_k(5.6), OVL_DIM, 1e-12);
    EXPECT_DOUBLE_EQ(ovl_k(30), OVL_DIM);

    EXPECT_EQ(ovl_mix("#ffffff", "#000000", 0.5), "#808080");  // 127.5 to the even 128
    EXPECT_EQ(ovl_mix("#030303", "#010101", 0.5), "#020202");
    EXPECT_EQ(ovl_mix("#010101", "#000000", 0.5), "#000000");  // 0.5 to the even 0
    EXPECT_EQ(ovl_mix("#EBF0FA", OVL_BG, 1.0), "#ebf0fa");     // lower-case hex
    // The last argument is the weight of the first colour: 0 leaves the background alone, 1 the
    // colour alone.
    EXPECT_EQ(ovl_mix("#ebf0fa", OVL_BG, 0.0), "#0b0d14");
    EXPECT_EQ(ovl_rgb("#0b0d15"), (std::array<int, 3>{11, 13, 21}));

    // Own lines must differ from the chosen colour, so they are blue, or yellow when blue itself
    // is chosen. The match ignores letter case.
    EXPECT_EQ(ovl_own_colour("#8CC8FF"), "#ffd35a");
    EXPECT_EQ(ovl_own_colour("#ebf0fa"), "#8cc8ff");
    EXPECT_EQ(ovl_footer(""), "도르잔");
    EXPECT_EQ(ovl_footer("별밤"), "도르잔 · 별밤");

    OverlaySettings o;
    o.alpha = 90;
    EXPECT_DOUBLE_EQ(ovl_alpha(o, false), 0.9);
    o.alpha = 0;
    EXPECT_DOUBLE_EQ(ovl_alpha(o, false), 0.0);
    // In moving mode the background never goes under 0.3, so a box set to fully clear can still be
    // seen.
    EXPECT_DOUBLE_EQ(ovl_alpha(o, true), 0.3);
}

// Equal signatures let the overlay keep a finished picture, so whatever changes the picture must
// change the signature. The rows are stamped 0, which makes `now` their age.
TEST(OverlayDraw, SignatureLeavesOutThePlaceAndRoundsTheFade) {
    const OvlMetrics m = ovl_metrics(1.0);
    std::vector<OverlayRow> rows = rows_of({"말"}, 0);
    auto sig = [&](double now, const QString& colour = "#ebf0fa", const QString& guild = "") {
        return ovl_signature(ovl_layout(rows, 384, m, false, now, stub, stub, "t"), colour, 0.55, guild);
    };
    EXPECT_EQ(sig(1), sig(4));          // undimmed
    EXPECT_NE(sig(5.3), sig(5.4));      // dimming
    // The strengths are 0.7204 and 0.7186; both round to 0.72, so so small a step in the fade
    // costs no new picture.
    EXPECT_EQ(sig(5.305), sig(5.307));  // k to two decimals
    EXPECT_EQ(sig(6), sig(19));         // dimmed
    EXPECT_NE(sig(1), sig(1, "#ffd35a"));
    EXPECT_NE(sig(1), sig(1, "#ebf0fa", "별밤"));
}

TEST(OverlayDraw, PremultipliedBytesInBgraOrder) {
    QImage straight(2, 1, QImage::Format_ARGB32);
    straight.setPixel(0, 0, qRgba(200, 100, 50, 128));
    straight.setPixel(1, 0, qRgba(255, 255, 255, 0));
    const QByteArray b = ovl_premul_bytes(straight);
    ASSERT_EQ(b.size(), 8);
    // Each colour is scaled by 128 / 255: 200 gives 100, 100 gives 50 and 50 gives 25, stored blue
    // first. A fully clear white pixel becomes four zeros.
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    EXPECT_EQ(std::vector<int>(p, p + 8), std::vector<int>({25, 50, 100, 128, 0, 0, 0, 0}));
}

TEST_F(OverlayTest, PictureFormPushesTheCachedPictureAndFallsBackOnce) {
    // Set before line() builds the overlay, which must come up in the picture form.
    fake->windows = true;  // the layered push of the system
    line("LT가람", "안녕하세요");
    ASSERT_TRUE(ov().ulw);
    ASSERT_EQ(fake->pushes.size(), 1);
    // A QImage keeps its cache key until its contents change, so an equal key later means the
    // picture was not drawn again.
    const qint64 key = ov().ulw_cache.pic.cacheKey();
    const OvlBox b = *ov().box;
    EXPECT_EQ(fake->pushes.front(), QStringLiteral("%1x%2@%3,%4").arg(b.w).arg(b.h).arg(b.x).arg(b.y));
    EXPECT_EQ(ov().ulw_cache.pic.format(), QImage::Format_ARGB32_Premultiplied);

    game = GameRect{300, 200, 1280, 720};  // the game moved: the same picture at the new place
    // Past the one-second hold of the locator, yet short of 5 s, so the row has not begun to fade
    // and the signature stays the same.
    t += 1.5;
    ov().tick();
    EXPECT_EQ(ov().ulw_cache.pic.cacheKey(), key);
    ASSERT_EQ(fake->pushes.size(), 2);
    EXPECT_TRUE(fake->pushes.back().endsWith(QStringLiteral("@%1,%2").arg(b.x + 300).arg(b.y + 200)));

    fake->push_fails = true;
    ov().tick();
    EXPECT_FALSE(ov().ulw);
    EXPECT_TRUE(ov().fg->isVisible());  // the canvas form from the same redraw
    // Further turns, to show that the fall back is logged once and the picture form is not taken
    // up again.
    ov().tick();
    ov().tick();
    const QStringList lines = diag_lines().filter("한 장 그림 방식 실패");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(
        lines.front().endsWith("게임 위 채팅창 : 한 장 그림 방식 실패 → 예전 방식 (UpdateLayeredWindow 5)"));
    EXPECT_EQ(fake->pushes.size(), 2);  // never tried again
}

TEST_F(OverlayTest, CanvasFormShowsTheTextWindowMaskedAndStylesLater) {
    // Without a compositor the overlay uses two windows, one for the background and one for the
    // text.
    fake->compositor = false;
    hub().guild_state().guild = QJsonObject{{"name", "별밤"}};
    line("LT가람", "캔버스 글");
    EXPECT_FALSE(ov().ulw);
    ASSERT_TRUE(ov().shown);
    EXPECT_TRUE(ov().bg->isVisible());
    EXPECT_TRUE(ov().fg->isVisible());
    EXPECT_EQ(ov().fg->geometry(), QRect(ov().box->x, ov().box->y, ov().box->w, ov().box->h));
    const QRegion mask = ov().fg->mask();
    // The corner pixel belongs to no text or icon, so the mask must leave it open.
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));   // the key colour is left out
    EXPECT_TRUE(mask.contains(QPoint(10, 18)));  // the first row's monitor icon
    // The click-through style is put on some time after showing, so the test has to let events
    // run.
    EXPECT_TRUE(wait_until([&] { return fake->calls.contains("click_through:ovl_fg:1"); }));
    EXPECT_TRUE(fake->calls.contains("click_through:ovl_bg:1"));
}
