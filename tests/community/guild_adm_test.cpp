// New guilds: the request window and its two steps, approval, screenshots; the guild list, its
// filter and texts, and the settings window.
#include "community/guild_adm.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimeZone>

#include "community/guild_adm_state.h"
#include "community/guild_state.h"
#include "hub/show_error.h"
#include "staff_fixture.h"
#include "ui/texts.h"
#include "ui/widgets.h"

using namespace dorzan;
using namespace dorzan::test;

namespace {

// A readable PNG padded with zeros after its end to exactly `size` bytes.
QString png_of_size(const QTemporaryDir& dir, const QString& name, qint64 size) {
    // The 800 x 300 size matters to the callers: inside a 400 x 180 box the width limits it
    // (400/800 = 0.5 against 180/300 = 0.6), so the fitted picture must come out as 400 x 150.
    QImage img(800, 300, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // PNG readers stop at the end chunk, so the zeros change the file size but not the picture.
    // The result has exactly `size` bytes only when `size` is at least the encoded length; a
    // smaller one adds no padding and cuts nothing.
    bytes.append(QByteArray(int(size - bytes.size()), '\0'));
    const QString path = dir.filePath(name);
    // The file is flushed and closed when `f` goes out of scope on return, so the caller can read
    // the path at once.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Doubles as the "is it open" check: the cast gives null both when no window is held and when the
// held one has another type.
GuildNewWindow* request_window(App& app) {
    return qobject_cast<GuildNewWindow*>(app.guild_adm_state().guild_win.data());
}

}  // namespace

TEST_F(StaffTest, RequestWindowTakesTwentyMebibytesAndRefusesOneByteMore) {
    QTemporaryDir dir;
    // The limit is inclusive: a file of exactly GUILD_SHOT_MAX bytes is taken and one more byte is
    // refused.
    const QString fits = png_of_size(dir, "fits.png", GUILD_SHOT_MAX);
    const QString over = png_of_size(dir, "over.png", GUILD_SHOT_MAX + 1);
    guild_new_open(*app);
    GuildNewWindow* w = request_window(*app);
    ASSERT_TRUE(w);

    // The oversized file goes first, while the window holds no picture, so the empty path
    // afterwards shows that nothing of the refused file was kept. After a good pick an empty path
    // could not be expected.
    set_file_picker([&](QWidget*, const QString&, const QString&) { return over; });
    w->pick();
    EXPECT_EQ(notice(), "red:20MB 보다 작은 그림으로 올려 주세요.");
    EXPECT_TRUE(w->path().isEmpty());
    EXPECT_TRUE(w->shot_box()->pixmap().isNull());

    set_file_picker([&](QWidget*, const QString&, const QString&) { return fits; });
    w->pick();
    EXPECT_EQ(w->path(), fits);
    EXPECT_EQ(w->shot_box()->pixmap().size(), QSize(400, 150));  // fitted into 400 x 180

    set_file_picker([](QWidget*, const QString&, const QString&) { return QString(); });
    w->pick();  // no choice: the picture stays
    EXPECT_EQ(w->path(), fits);
}

TEST_F(StaffTest, RequestRunsFromWindowToUploadToFilingToWaiting) {
    QTemporaryDir dir;
    const QString shot = png_of_size(dir, "g.png", 2000);
    guild_new_open(*app);
    GuildNewWindow* w = request_window(*app);
    ASSERT_TRUE(w);
    // Name and screenshot are both missing here, and only the name is complained about: the checks
    // run in order, name, then screenshot, then the link.
    w->apply();
    EXPECT_EQ(notice(), "red:길드 이름을 적어 주세요.");
    // The blanks around the name must be gone by the time it is stored and filed; see the bare
    // name expected in guild_new_name and in the guild_new request.
    w->name_entry()->set_value("  별빛  ");
    w->apply();
    EXPECT_EQ(notice(), "red:길드 내 정보 캡쳐를 올려 주세요.");
    set_file_picker([&](QWidget*, const QString&, const QString&) { return shot; });
    w->pick();
    link_up = false;
    w->apply();
    EXPECT_EQ(notice(), "red:연결이 끊겨 있습니다.");
    EXPECT_EQ(request_window(*app), w);  // stays with what was entered
    // The upload is recorded although the link is down, so the notice comes from a send that
    // failed. The window may close only after a send that worked, or the user would lose the name
    // and picture.
    EXPECT_EQ(kinds(), QStringList{"guild_shot"});
    link_up = true;
    w->apply();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("do"), "guild_shot");
    EXPECT_FALSE(sent[0].value("data").toString().isEmpty());
    EXPECT_EQ(notice(), "ok:캡쳐를 보내는 중…");
    // The window is gone before the upload is answered, so the second step can't read the name
    // from it. guild_new_name carries the name across.
    EXPECT_FALSE(app->guild_adm_state().guild_win);
    EXPECT_EQ(app->guild_adm_state().guild_new_name, "별빛");
    sent.clear();

    // A failed upload must not file a request, as there would be no screenshot to go with it. The
    // remembered name survives the failure, which the successful answer below relies on.
    ev({{"ev", "guild_shot"}, {"ok", false}});
    EXPECT_EQ(notice(), "red:캡쳐를 올리지 못했습니다.");
    EXPECT_EQ(take(), "");
    // The request uses the file name given in the upload's answer, "s_1.png", and not the local
    // "g.png".
    ev({{"ev", "guild_shot"}, {"ok", true}, {"shot", "s_1.png"}});
    EXPECT_EQ(take(), R"({"do":"guild_new","name":"별빛","shot":"s_1.png"})");

    guild_new_result(*app, {{"what", "guild_new"}, {"ok", true}});
    EXPECT_TRUE(app->guild_state().guild_waiting);
    EXPECT_EQ(notice(), "ok:길드 만들기를 신청했습니다. 승인을 기다려 주세요.");
    ev({{"ev", "guild_deny"}, {"why", "이름이 달라요"}});
    EXPECT_FALSE(app->guild_state().guild_waiting);
    EXPECT_EQ(notice(), "red:길드 만들기가 받아들여지지 않았습니다. (이름이 달라요)");
    // Without a reason the whole bracketed part is left out, not shown as empty brackets.
    ev({{"ev", "guild_deny"}});
    EXPECT_EQ(notice(), "red:길드 만들기가 받아들여지지 않았습니다.");
    // The refusal above already cleared the flag, so it is set by hand; otherwise the check after
    // guild_made would pass without proving anything.
    app->guild_state().guild_waiting = true;
    ev({{"ev", "guild_made"}, {"name", "별빛"}});
    EXPECT_FALSE(app->guild_state().guild_waiting);
    EXPECT_EQ(notice(), "ok:별빛 길드가 만들어졌습니다!");
}

// The page without a guild opens the request window through the staff feature's slot; its
// waiting line shows from an accepted request and goes with the answer, on the shown page.
TEST_F(StaffTest, TheNoGuildPageOpensTheRequestWindowAndDropsItsWaitingLineOnTheAnswer) {
    // The button's click goes through hooks.guild_new_open, so this covers the wiring between page
    // and window, not only the window itself.
    app->show_page("guild");
    click(page()->findChild<Btn*>("guild_make"));
    EXPECT_TRUE(request_window(*app));
    request_window(*app)->close();
    app->hooks.guild_new_open.replace(nullptr);  // unfilled: the button does nothing
    click(page()->findChild<Btn*>("guild_make"));
    EXPECT_FALSE(request_window(*app));

    // The label is searched for on each call because it comes and goes with the waiting state; a
    // pointer kept from an earlier lookup could outlive it.
    auto waiting = [this] { return page()->findChild<QLabel*>("guild_waiting"); };
    EXPECT_FALSE(waiting());
    const QJsonObject answers[] = {{{"ev", "guild_deny"}, {"why", "이름이 달라요"}},
                                   {{"ev", "guild_made"}, {"name", "별빛"}}};
    // Each round files a fresh accepted request first, so both the refusal and the approval start
    // from a visible waiting line.
    for (const QJsonObject& answer : answers) {
        SCOPED_TRACE(answer.value("ev").toString().toStdString());
        guild_new_result(*app, {{"what", "guild_new"}, {"ok", true}});
        ASSERT_TRUE(waiting());
        EXPECT_EQ(waiting()->text(), "길드 만들기를 신청했습니다. 승인을 기다려 주세요.");
        ev(answer);
        EXPECT_FALSE(waiting());
        EXPECT_TRUE(page()->findChild<Btn*>("guild_make"));  // still the page without a guild
    }
}

TEST_F(StaffTest, AnUnreadablePictureGoesToTheErrorBoxAndTheWindowStays) {
    QTemporaryDir dir;
    const QString junk = dir.filePath("junk.png");
    QFile f(junk);
    f.open(QIODevice::WriteOnly);
    f.write("not a picture at all");
    // Closed by hand because pick() reads the file while `f` is still in scope; unflushed bytes
    // would make it look empty instead of unreadable.
    f.close();
    QStringList errors;
    // An unreadable picture is reported through the error box, unlike the oversized one, which
    // gets a red notice. The replacement collects the texts so the test can count them.
    set_error_box([&](const QString&, const QString& text) { errors << text; });
    guild_new_open(*app);
    GuildNewWindow* w = request_window(*app);
    set_file_picker([&](QWidget*, const QString&, const QString&) { return junk; });
    w->pick();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(w->path().isEmpty());
    EXPECT_EQ(request_window(*app), w);
    // The replacement refers to the local `errors`, so it is taken out before that list is
    // destroyed.
    set_error_box({});
}

TEST_F(StaffTest, OpeningAnotherRequestWindowReplacesTheFirst) {
    guild_new_open(*app);
    // A QPointer turns null once the window is destroyed, which makes the deletion itself visible.
    // The wait allows for a deletion that happens later in the event loop.
    QPointer<GuildNewWindow> first = request_window(*app);
    guild_new_open(*app);
    test::wait_until([&] { return !first; }, 1000);
    EXPECT_FALSE(first);
    EXPECT_TRUE(request_window(*app));
}

TEST_F(StaffTest, ApprovalAsksFirstAndRefusalTakesAnOptionalReason) {
    const QJsonObject req{{"id", 7}, {"name", "별빛"}, {"nick", "LT새싹"}, {"shot", "a.png"}};
    // `yes` is the reply given to the confirmation, and `asked` collects each question as
    // "title|text".
    yes = false;
    guild_news_answer(*app, req, true);
    EXPECT_EQ(asked, QStringList{"길드 승인|별빛 길드를 만들까요?\nLT새싹님이 길드장이 됩니다."});
    // The event loop runs briefly before checking that nothing was sent, so a delayed send would
    // still be caught.
    test::spin(20);
    EXPECT_EQ(take(), "");  // no answer, no reload
    yes = true;
    guild_news_answer(*app, req, true);
    // Two messages are awaited, the answer and then the list request that refreshes the page.
    // Their order counts: a list asked for first could still contain the answered request.
    test::wait_until([&] { return sent.size() >= 2; }, 2000);
    EXPECT_EQ(take(), R"({"do":"guild_news_ok","id":7,"yes":true} {"do":"guild_news"})");

    // A refusal opens a text prompt for the reason. Closing that prompt cancels the refusal
    // altogether, while confirming it without text refuses with no reason.
    guild_news_answer(*app, req, false);
    ASSERT_TRUE(prompt());
    prompt()->close();  // cancelled
    test::spin(20);
    EXPECT_EQ(take(), "");
    guild_news_answer(*app, req, false);
    ASSERT_TRUE(prompt());
    // A reason of blanks only is trimmed to "" and still sent as "why". QJsonObject keeps its keys
    // sorted, hence id, why, yes in the expected text.
    prompt()->field()->setText("   ");
    prompt()->done();
    test::wait_until([&] { return sent.size() >= 2; }, 2000);
    EXPECT_EQ(take(), R"({"do":"guild_news_ok","id":7,"why":"","yes":false} {"do":"guild_news"})");
}

TEST_F(StaffTest, ScreenshotAddressesComeFromTheOneShotFunction) {
    struct Row {
        const char* server;
        const char* shot;
        const char* link;  // "" : refused
    };
    // The link follows the server address: wss becomes https, ws becomes http, and a port is kept.
    // The name is percent-encoded as UTF-8; a bare # would start a fragment and cut the address
    // short. Names with a slash or backslash, "..", and the empty name are refused, since they
    // don't name one file in the folder.
    const Row rows[] = {
        {"wss://kernoa.example:8443", "a.png", "https://kernoa.example:8443/guild_shots/a.png"},
        {"ws://127.0.0.1:47700", "a.png", "http://127.0.0.1:47700/guild_shots/a.png"},
        {"wss://kernoa.example", "길드 캡쳐 #1.png",
         "https://kernoa.example/guild_shots/%EA%B8%B8%EB%93%9C%20%EC%BA%A1%EC%B3%90%20%231.png"},
        {"wss://kernoa.example", "a/b", ""},
        {"wss://kernoa.example", "a\\b", ""},
        {"wss://kernoa.example", "..", ""},
        {"wss://kernoa.example", "", ""},
    };
    for (const Row& r : rows) {
        make(r.server);
        // A new scope for each row starts with no recorded links, so the comparison sees only what
        // this row opened.
        FakePlatformScope fake;
        guild_shot_open(*app, {{"shot", QString::fromUtf8(r.shot)}});
        if (*r.link) {
            EXPECT_EQ(fake->links, QStringList{QString::fromUtf8(r.link)}) << r.shot;
            EXPECT_EQ(notice(), "") << r.shot;
        } else {
            EXPECT_TRUE(fake->links.isEmpty()) << r.shot;
            EXPECT_EQ(notice(), "red:올라온 캡쳐가 없습니다.") << r.shot;
        }
    }
}

TEST_F(StaffTest, ApprovalPageShowsLoadingEmptyAndCards) {
    // Showing the page sends the list request by itself. Until the answer comes the page must say
    // "loading", which is distinct from the empty list answered next.
    app->show_page("guild_new");
    EXPECT_EQ(take(), R"({"do":"guild_news"})");
    EXPECT_TRUE(shows(page(), "불러오는 중…"));
    ev({{"ev", "guild_news"}, {"list", QJsonArray{}}});
    EXPECT_TRUE(shows(page(), "기다리는 신청이 없습니다"));
    ev({{"ev", "guild_news"},
        {"list", QJsonArray{QJsonObject{{"id", 1},
                                        {"name", "별빛"},
                                        {"server", "류트"},
                                        {"nick", "LT새싹"},
                                        {"at", "2026-10-24T03:05:00Z"}}}}});
    EXPECT_TRUE(shows(page(), "별빛"));
    EXPECT_TRUE(shows(page(), "류트 · 신청 LT새싹"));
    EXPECT_TRUE(btn(page(), "승인") && btn(page(), "거절") && btn(page(), "캡쳐 보기"));
    ev({{"ev", "guild_news_new"}, {"n", 3}});
    EXPECT_EQ(notice(), "ok:길드 만들기 신청이 3개 기다리고 있습니다.");
    // Without a count the notice falls back to a general sentence instead of naming a number.
    ev({{"ev", "guild_news_new"}});
    EXPECT_EQ(notice(), "ok:새 길드 만들기 신청이 있습니다.");
}

TEST(GuildAdm, FilterWhenAndLastTexts) {
    const QJsonArray guilds{
        QJsonObject{{"name", "Alpha"}, {"server", "류트"}, {"master", "LTxxABCyy"}},
        QJsonObject{{"name", "별빛"}, {"server", "류트"}, {"master", "LT하늘"}},
        QJsonObject{{"name", "abc단"}, {"server", "울프"}},
        QJsonObject{{"name", "LT"}, {"server", "류트"}},  // the code alone is not the bare name
    };
    struct Row {
        const char* q;
        const char* srv;
        QStringList names;
    };
    // The search ignores case and looks at guild names and at masters without their leading LT.
    // "abc" with 류트 finds Alpha through its master LTxxABCyy, while abc단 drops out by server. "lt"
    // finds only the guild named LT, though two masters start with these letters. An empty query
    // or server doesn't restrict, and the list order is kept.
    const Row rows[] = {
        {"", "", {"Alpha", "별빛", "abc단", "LT"}},
        {"abc", "류트", {"Alpha"}},
        {"ABC", "", {"Alpha", "abc단"}},
        {"", "울프", {"abc단"}},
        {"하늘", "", {"별빛"}},
        {"lt", "", {"LT"}},
        {"", "하프", {}},
    };
    for (const Row& r : rows) {
        QStringList got;
        for (const QJsonValue& v : adm_guild_filter(guilds, r.q, r.srv))
            got << v.toObject().value("name").toString();
        EXPECT_EQ(got, r.names) << r.q << " " << r.srv;
    }

    // 09:00 UTC falls on the same calendar day in zones from UTC-9 to UTC+14, so the expected date
    // holds for local time in those zones too.
    EXPECT_EQ(adm_guild_when("2026-10-24T09:00:00Z"), "26.10.24");
    EXPECT_EQ(adm_guild_when(""), "—");
    EXPECT_EQ(adm_guild_when("어제"), "—");
    // The clock is pinned to 2027-01-15 08:00:00 UTC, so 300 seconds earlier is 07:55:00, the time
    // handed to seen_text below. Relative texts would otherwise depend on when the test runs.
    set_text_clock([] { return QDateTime::fromSecsSinceEpoch(1800000000, QTimeZone::utc()); });
    EXPECT_EQ(adm_guild_last(QJsonValue()), "기록 없음");
    // Zero counts as "no record", like a missing value, and not as a moment in 1970. Text that
    // isn't a number gives a dash, while digits in a string are read as seconds.
    EXPECT_EQ(adm_guild_last(0), "기록 없음");
    EXPECT_EQ(adm_guild_last("글쎄"), "—");
    EXPECT_EQ(adm_guild_last(1800000000 - 300), seen_text("2027-01-15T07:55:00Z"));
    EXPECT_EQ(adm_guild_last("1799999700"), adm_guild_last(1799999700));
    // The clock is shared by the whole process, so it is put back for the tests that follow.
    set_text_clock(nullptr);
}

TEST_F(StaffTest, GuildListPageFiltersLocallyAndNamesTheMaster) {
    QJsonArray list;
    list.append(QJsonObject{{"id", 1},
                            {"name", "별빛"},
                            {"server", "류트"},
                            {"master", "LT하늘"},
                            {"mates", 5},
                            {"online", 2},
                            {"relay", QJsonObject{{"on", true}}},
                            {"stat", QJsonObject{{"senders", QJsonArray{"LT하늘", "LT바람"}}}}});
    // The second guild leaves out master, online, relay and stat, so its row shows the fallbacks:
    // a dash for the master and the relay as off.
    list.append(QJsonObject{{"id", 2}, {"name", "달빛"}, {"server", "울프"}, {"mates", 1}});
    app->show_page("guilds_adm");
    EXPECT_EQ(take(), R"({"do":"adm_guilds"})");
    ev({{"ev", "adm_guilds"}, {"list", list}});
    EXPECT_TRUE(shows(page(), "모든 서버 · 2개"));
    EXPECT_TRUE(shows(page(), "5명 · 접속 2"));
    EXPECT_TRUE(shows(page(), "켜짐 · 2명"));
    EXPECT_TRUE(shows(page(), "꺼짐"));
    EXPECT_TRUE(shows(page(), "—"));  // no master
    QString opened;
    app->hooks.profile_open.replace([&](App&, const QString& n) { opened = n; });
    // A dash stands for no master, so pressing it must not open a profile.
    for (QLabel* l : page()->findChildren<QLabel*>())
        if (l->text() == "—") press(l);
    EXPECT_EQ(opened, "");
    for (QLabel* l : page()->findChildren<QLabel*>())
        if (l->text() == "하늘") press(l);
    // The label shows the bare name, but the press has to pass on the full nick, LT included.
    EXPECT_EQ(opened, "LT하늘");

    click(btn(page(), "울프"));
    EXPECT_EQ(app->guild_adm_state().adm_guild_opt.value("srv"), "울프");
    EXPECT_TRUE(shows(page(), "달빛"));
    EXPECT_FALSE(shows(page(), "별빛"));
    EXPECT_TRUE(btn(page(), "울프")->strong());
    EXPECT_EQ(take(), "");  // filtering is local
    // The server choice stays in force while text is searched, so both conditions apply together.
    click(btn(page(), "류트"));
    auto* find = page()->findChild<Entry*>();
    find->setText("  없는이름 ");
    click(btn(page(), "찾기"));
    EXPECT_EQ(app->guild_adm_state().adm_guild_opt.value("q"), "없는이름");
    EXPECT_TRUE(shows(page(), "해당하는 길드가 없습니다."));
    click(btn(page(), "새로 불러오기"));
    EXPECT_EQ(take(), R"({"do":"adm_guilds"})");
}

TEST_F(StaffTest, SettingsWindowKeepsSwitchesOnRefreshAndClosesOnlyOnItsOwnSave) {
    const QJsonObject g{{"id", 1},
                        {"name", "별빛"},
                        {"server", "류트"},
                        {"relay", QJsonObject{{"on", true}, {"share", false}}},
                        {"stat", QJsonObject{}}};
    app->show_page("guilds_adm");
    ev({{"ev", "adm_guilds"}, {"list", QJsonArray{g}}});
    sent.clear();
    click(btn(page(), "설정"));
    auto* w = qobject_cast<GuildSetWindow*>(app->guild_adm_state().gset_win.data());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->stat_text(),
              "지금 상태 | 없음 | 0줄 | 기록 없음 | 아직 받은 기록이 없습니다 (이어 받기 기능이 들어가면 "
              "여기에 보입니다)");
    EXPECT_EQ(w->switches(), (QJsonObject{{"on", true}, {"share", false}, {"call", false}, {"boss", false}}));
    w->toggle("share")->flip();

    // The refreshed guild says on = false and has no share, the opposite of what the window shows.
    // Only the status text may follow it; taking over the switches would undo what the user has
    // not saved yet.
    QJsonObject g2 = g;
    g2["relay"] = QJsonObject{{"on", false}};
    g2["stat"] = QJsonObject{{"senders", QJsonArray{"LT하늘"}},
                             {"today", 12},
                             {"calib", 2},
                             {"small", QJsonArray{"LT가", "LT나", "LT다", "LT라"}}};
    // Another guild stands first, so the window must find its own by id and not by position.
    ev({{"ev", "adm_guilds"}, {"list", QJsonArray{QJsonObject{{"id", 9}}, g2}}});
    EXPECT_TRUE(w->stat_text().contains("하늘 | 12줄"));
    // The count covers all four members, but only the first three are named, again without LT.
    EXPECT_TRUE(w->stat_text().endsWith("맞추기 끝낸 길드원 2명 · 글자 크기 작음 알림 4명 (가, 나, 다)"));
    EXPECT_TRUE(w->toggle("share")->value());  // the user's flip stays
    EXPECT_TRUE(w->toggle("on")->value());
    const QString before = w->stat_text();
    // When the guild is missing from a refreshed list, the window keeps its last status text.
    ev({{"ev", "adm_guilds"}, {"list", QJsonArray{QJsonObject{{"id", 9}}}}});
    EXPECT_EQ(w->stat_text(), before);

    // Results: only this window's pending save of this guild closes it.
    done({{"what", "adm_guilds"}, {"ok", true}});
    EXPECT_EQ(app->guild_adm_state().gset_win, w);
    done({{"what", "adm_guild_set"}, {"ok", true}, {"name", "별빛"}});
    EXPECT_EQ(notice(), "ok:별빛 설정을 저장했습니다.");
    EXPECT_EQ(app->guild_adm_state().gset_win, w);  // nothing was saved from it
    link_up = false;
    // A save that could not be sent must not count as pending, or a later result for this guild
    // would close the window with nothing stored.
    w->save();
    EXPECT_EQ(notice(), "red:연결이 끊겨 있습니다.");
    EXPECT_FALSE(w->saving());
    link_up = true;
    // Drops whatever the failed attempt left behind, so the next check sees only the second save.
    sent.clear();
    w->save();
    EXPECT_EQ(take(),
              R"({"do":"adm_guild_set","id":1,"relay":{"boss":false,"call":false,"on":true,"share":true}})");
    // The result is for another guild, so the window stays open although its own save is pending.
    done({{"what", "adm_guild_set"}, {"ok", true}, {"name", "달빛"}});
    EXPECT_EQ(app->guild_adm_state().gset_win, w);
    // This failure carries no guild name. The save stays pending after it, since the success that
    // follows still closes the window.
    done({{"what", "adm_guild_set"}, {"ok", false}, {"why", "no_guild"}});
    EXPECT_EQ(notice(), "red:없어진 길드입니다. 목록을 새로 불러와 주세요.");
    done({{"what", "adm_guild_set"}, {"ok", true}, {"name", "별빛"}});
    EXPECT_FALSE(app->guild_adm_state().gset_win);
}
