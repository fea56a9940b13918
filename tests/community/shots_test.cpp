// Pictures of the staff pages, their windows, the question page and the rankings, in the night and
// a light theme: DORZAN_SHOT_DIR=/tmp/x ./test_staff --gtest_filter=*Shots*
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "community/ask.h"
#include "community/ask_state.h"
#include "community/guild_adm.h"
#include "community/guild_adm_state.h"
#include "community/member_state.h"
#include "community/report_state.h"
#include "community/reports.h"
#include "fights/rank_state.h"
#include "fights/rankings.h"
#include "staff_fixture.h"
#include "ui/medal_colors.h"
#include "ui/medal_state.h"
#include "ui/medals.h"
#include "ui/theme.h"

using namespace dorzan;
using namespace dorzan::test;

namespace {

// Counts back from now in UTC, so the ages in the pictures stay the same whenever they are taken.
// Used for the fields that hold a date as text.
QString iso(int secs_ago) {
    return QDateTime::currentDateTimeUtc().addSecs(-secs_ago).toString(Qt::ISODate);
}
// The same age as epoch seconds, for the fields that hold a number. The two forms are not
// interchangeable in the sample data.
qint64 ep(int secs_ago) {
    return QDateTime::currentSecsSinceEpoch() - secs_ago;
}

// Six guilds that differ by index, so that one picture shows many states of a row: relay on or
// off, with or without statistics, nobody online, no last activity and no master.
QJsonArray guilds() {
    QJsonArray out;
    const char* names[] = {"새벽바람", "붉은달", "은빛서리", "푸른늑대", "하늘정원", "검은별"};
    const char* servers[] = {"류트", "울프", "만돌린", "하프"};
    // The four servers wrap around, so guild 4 is on the first one again. Even indexes have the
    // relay on and statistics filled in; odd ones have an empty "stat". Index 3 gets 0 for "last",
    // while the others move back by squares: 500, 2000 and 4500 seconds for the first three.
    for (int i = 0; i < 6; ++i) {
        QJsonObject g{{"id", i},
                      {"name", names[i]},
                      {"server", servers[i % 4]},
                      {"mates", 4 + i * 3},
                      {"online", i % 3},
                      {"made", iso(86400 * (20 + i * 30))},
                      {"last", i == 3 ? 0 : ep(500 * (i + 1) * (i + 1))},
                      {"relay", QJsonObject{{"on", i % 2 == 0}, {"share", true}}},
                      {"stat", i % 2 == 0 ? QJsonObject{{"senders", QJsonArray{"LT중계"}},
                                                        {"today", 120},
                                                        {"last", ep(60)},
                                                        {"calib", 3},
                                                        {"small", QJsonArray{"LT작은", "LT글씨"}}}
                                          : QJsonObject{}}};
        // Guild 4 has no "master" key at all, which is not the same as an empty name.
        if (i != 4) g["master"] = "LT길마" + QString::number(i);
        out.append(g);
    }
    return out;
}

// Two opposite cases: a chat line with its surroundings, several reasons, reporters and details,
// and an auction comment that has just one reason, one reporter and its own text.
QJsonArray report_groups() {
    QJsonArray ctx;
    // Seven lines around 512, the reported one. The age is 600 - k seconds, so 508 is 92 seconds
    // old and 514 is 86: higher ids are newer, as in a real chat.
    for (int k = 508; k <= 514; ++k)
        ctx.append(
            QJsonObject{{"id", k},
                        {"from", k == 512 ? "LT욕쟁이" : "LT지나가던"},
                        {"text", k == 512 ? "아주 나쁜 말을 길게 적은 줄입니다 정말로 길게" : "평범한 대화"},
                        {"at", iso(600 - k)}});
    return {QJsonObject{{"msg_id", 512},
                        {"nick", "LT욕쟁이"},
                        {"srv", "류트"},
                        {"ch", "전체"},
                        {"reasons", QJsonArray{"욕설·비하", "도배"}},
                        {"reporters", QJsonArray{"LT하늘", "LT바람", "WF달빛"}},
                        {"details", QJsonArray{"계속 욕해요", "도배도 합니다"}},
                        {"context", ctx},
                        {"at", iso(500)},
                        {"ids", QJsonArray{1, 2, 3}}},
            QJsonObject{{"msg_id", -77},
                        {"nick", "MD장사꾼"},
                        {"srv", "만돌린"},
                        {"ch", "cmt:검|5"},
                        {"reasons", QJsonArray{"현금 거래"}},
                        {"reporters", QJsonArray{"MD새벽"}},
                        {"msg_text", "현금 삽니다"},
                        {"at", iso(90000)},
                        {"ids", QJsonArray{5}}}};
}

// One page of the member list without its "ev" key, which the caller has to add before passing it
// on as an event.
QJsonObject members_page() {
    QJsonArray list;
    // The remainders mix the flags so that rows differ. Row 0 is an admin who is online, verified
    // and has the app; row 3 is both a moderator and blocked; row 5 is blocked without a role; row
    // 2 alone has a memo.
    for (int i = 0; i < 14; ++i)
        list.append(QJsonObject{{"nick", QString(i % 2 ? "WF" : "LT") + "가입자" + QString::number(i + 1)},
                                {"srv", i % 2 ? "울프" : "류트"},
                                {"joined", iso(86400 * i)},
                                {"seen", iso(3600 * i + 50)},
                                {"online", i % 4 == 0},
                                {"verified", i % 3 != 1},
                                {"app", i % 5 == 0},
                                {"role", i == 0 ? "admin" : (i == 3 ? "mod" : "")},
                                {"blocked", i == 5 || i == 3},
                                {"memo", i == 2 ? "예전에 신고 많이 받음" : ""}});
    // The totals are far larger than the 14 rows, and "more" is true, so the page is drawn as the
    // first part of a longer list.
    return {{"stats", QJsonObject{{"all", 1234}, {"today", 12}, {"online", 87}, {"app", 230}}},
            {"list", list},
            {"total", 450},
            {"page", 1},
            {"more", true}};
}

// Builds a complete ranking event with n teams of the given size. mine_at is the zero-based row
// that gets the user's own nick; -1 matches no row. prev is last month's podium and may be empty.
QJsonObject rank_list(int n, int mine_at, const QJsonArray& prev, int size = 4) {
    QJsonArray rows;
    for (int i = 0; i < n; ++i) {
        QJsonArray mates;
        // The number is i * 4 + k, so with teams of four no name repeats: row 1 holds 4 to 7.
        // Those are also the names of the podium's first team, and two of them wear crowns in the
        // pictures.
        for (int k = 0; k < size; ++k) mates.append(QString("WF") + "용사" + QString::number(i * 4 + k));
        if (i == mine_at) mates.replace(0, "LT하늘");
        // Times rise with the row, so the list is already in ranking order: 150, 153.37, 156.74
        // and so on.
        QJsonObject r{{"mates", mates}, {"secs", 150 + i * 3.37}, {"at", ep(i * 40000)}};
        // Rows 0, 4, 8 and so on are left without an id, so both kinds of row appear in the
        // pictures.
        if (i % 4) r["id"] = i;
        rows.append(r);
    }
    return {{"ev", "rank_list"},  {"boss", QString::fromUtf8(FIGHT_BOSSES[0])},
            {"size", size},       {"rows", rows},
            {"month", "2026-12"}, {"days_left", 16},
            {"prev", prev},       {"prev_month", "2026-11"}};
}

// The three places have teams of four, two and three, and a long word, a short one and none. The
// last has no "word_by" either, so the layout is seen with uneven content.
QJsonArray full_podium() {
    return {QJsonObject{{"mates", QJsonArray{"WF용사4", "WF용사5", "WF용사6", "WF용사7"}},
                        {"secs", 181.25},
                        {"word", "다음 시즌에도 1등 합니다! 모두 고생 많았어요 정말로 고마워요"},
                        {"word_by", "WF용사4"}},
            QJsonObject{{"mates", QJsonArray{"LT하늘", "LT바람"}},
                        {"secs", 196.5},
                        {"word", "고마워요 다들"},
                        {"word_by", "LT하늘"}},
            QJsonObject{{"mates", QJsonArray{"MD새벽", "MD달", "MD별"}}, {"secs", 210.0}, {"word", ""}}};
}

}  // namespace

TEST_F(StaffTest, Shots) {
    // Without the variable the test is skipped. It compares nothing: its result is the image
    // files, meant to be looked at.
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP();
    // Holds the sample picture and the lent fonts, and deletes them when it goes out of scope, so
    // it has to live until the last shot.
    QTemporaryDir tmp;
    QImage pic(800, 500, QImage::Format_RGB32);
    pic.fill(QColor(40, 60, 90));
    {
        // The block ends the painter before the image is saved; a QPainter should not still be
        // active on the image then.
        QPainter p(&pic);
        p.fillRect(100, 100, 600, 300, QColor(200, 180, 120));
    }
    const QString pic_path = tmp.filePath("길드정보.png");
    pic.save(pic_path);
    // The glowing names want the Windows font: lend them the Korean one this machine has.
    QDir(tmp.path()).mkpath("Fonts");
    // A copy that fails because the font is not installed is ignored, and the shots are then drawn
    // with whatever font is found.
    QFile::copy("/usr/share/fonts/truetype/nanum/NanumGothic.ttf", tmp.filePath("Fonts/malgun.ttf"));
    QFile::copy("/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf", tmp.filePath("Fonts/malgunbd.ttf"));
    qputenv("WINDIR", tmp.path().toLocal8Bit());
    for (const QString theme : {"night", "light"}) {
        // The theme and palette come before make(), so that the window is built in the new
        // colours. make() drops the previous hub, so each theme starts from fresh state.
        theme_set_current(theme);
        palette_init();
        make("wss://kernoa.example/ws");
        // make() leaves a plain verified user. The staff entries need the role first and then
        // show_admin to take it up.
        app->me.role = "admin";
        app->shell().show_admin(app->me);
        // Lets the event loop run so that pending layout and painting are done, then renders the
        // widget to a file such as reports_night.png. The folder must already exist, since saving
        // does not create it.
        auto shot = [&](QWidget* w, const QString& name) {
            test::spin(300);
            w->grab().save(dir + "/" + name + "_" + theme + ".png");
        };
        // Sent before any page is opened, so the staff menu has its counts in the shots that
        // follow.
        ev({{"ev", "report_count"}, {"n", 3}});
        ev({{"ev", "ask_count"}, {"n", 2}});

        app->show_page("guild_new");
        // The page is shown first and its list arrives afterwards, as from the server. One request
        // has a picture and the other has none, so both row forms are drawn.
        ev({{"ev", "guild_news"},
            {"list", QJsonArray{QJsonObject{{"id", 1},
                                            {"name", "별빛기사단"},
                                            {"server", "류트"},
                                            {"nick", "LT새싹"},
                                            {"at", iso(3600)},
                                            {"shot", "a.png"}},
                                QJsonObject{{"id", 2},
                                            {"name", "달그림자"},
                                            {"server", "울프"},
                                            {"nick", "WF그늘"},
                                            {"at", iso(90000)}}}}});
        shot(app->root, "guild_new");
        app->show_page("guilds_adm");
        ev({{"ev", "adm_guilds"}, {"list", guilds()}});
        shot(app->root, "guilds_adm");
        // The first settings button belongs to the first guild listed. value(0) gives null for an
        // empty list, which click reports as a failure instead of crashing.
        click(btns(page(), "설정").value(0));
        shot(app->guild_adm_state().gset_win, "guild_set");
        app->guild_adm_state().gset_win->close();

        app->show_page("reports");
        ev({{"ev", "reports"}, {"status", "open"}, {"list", report_groups()}});
        // Picks the group that has context lines, so the detail side is drawn with the reported
        // line among its neighbours.
        pick_report(*app, report_groups()[0].toObject());
        shot(app->root, "reports");
        app->show_page("members");
        QJsonObject m = members_page();
        // Turns the page data into an event, as members_page leaves the kind out.
        m["ev"] = "members";
        ev(m);
        shot(app->root, "members");
        app->show_page("mods");
        // Written straight into the state before the list arrives, in place of choosing a member
        // by hand.
        app->member_state().mod_pick_nick = "LT새싹";
        ev({{"ev", "mods"},
            {"list", QJsonArray{QJsonObject{{"nick", "LT가입자5"},
                                            {"perms", QJsonArray{"report", "ask"}},
                                            {"at", ep(86400 * 40)}},
                                QJsonObject{{"nick", "WF가입자10"},
                                            {"perms", QJsonArray{"guild", "gset", "rank"}},
                                            {"at", ep(86400 * 5)}}}}});
        shot(app->root, "mods");

        app->show_page("ask");
        // The draft and its attached picture are set in the state before the list event. The path
        // must name a real file, which is why the sample picture was saved to disk.
        app->ask_state().ask_shot = pic_path;
        app->ask_state().ask_draft = "경매장 검색이 가끔 멈춥니다.";
        // One question is answered and has a picture, the other is still waiting and has neither
        // reply nor picture.
        ev({{"ev", "ask_mine"},
            {"list", QJsonArray{QJsonObject{{"id", 1},
                                            {"status", "done"},
                                            {"kind", "오류"},
                                            {"at", ep(90000)},
                                            {"shot", "s.png"},
                                            {"text", "경매장 검색이 가끔 멈춥니다."},
                                            {"reply", "다음 판에서 고쳤습니다."}},
                                QJsonObject{{"id", 2},
                                            {"status", "wait"},
                                            {"kind", "건의"},
                                            {"at", ep(3000)},
                                            {"text", "달력에 주간 보기가 있으면 좋겠어요."}}}}});
        shot(app->root, "ask");
        app->show_page("ask_wait");
        ev({{"ev", "ask_wait"},
            {"list", QJsonArray{QJsonObject{{"id", 1},
                                            {"status", "done"},
                                            {"kind", "오류"},
                                            {"nick", "LT하늘"},
                                            {"at", ep(90000)},
                                            {"text", "경매장 검색이 가끔 멈춥니다."},
                                            {"reply", "고쳤습니다."}},
                                QJsonObject{{"id", 3},
                                            {"status", "wait"},
                                            {"kind", "계정 · 코드"},
                                            {"nick", "WF달빛"},
                                            {"at", ep(600)},
                                            {"shot", "x.png"},
                                            {"text", "부계정 인증이 안 됩니다."}}}}});
        shot(app->root, "ask_wait");

        open_report(*app, {{"from", "LT욕쟁이"},
                           {"text", "아주 나쁜 말을 길게 적은 줄입니다 정말로 길게 길게 길게"},
                           {"id", 512},
                           {"ch", "전체"},
                           {"at", iso(60)}});
        shot(app->report_state().report_win, "report_window");
        guild_new_open(*app);
        // Replaces the system's file dialog, which would otherwise wait for a person. It must be
        // set before pick() is called; TearDown clears it.
        set_file_picker([&](QWidget*, const QString&, const QString&) { return pic_path; });
        qobject_cast<GuildNewWindow*>(app->guild_adm_state().guild_win.data())->pick();
        shot(app->guild_adm_state().guild_win, "guild_request");

        // A moderator's menu.
        app->me.role = "mod";
        // A moderator sees only what the permissions allow, here reports and questions. show_admin
        // has to be called again for the menu to follow the changed role.
        app->me.perms = QStringList{"report", "ask"};
        app->shell().show_admin(app->me);
        app->show_page("home");
        shot(app->root, "mod_menu");

        // Rankings, with the crowns the hub keeps.
        app->me.role = "admin";
        const QString boss = QString::fromUtf8(FIGHT_BOSSES[0]);
        // "fresh" is added only when true, so the other crowns lack the key instead of holding
        // false.
        auto crown = [&](int rank, int size, const char* style, bool fresh) {
            QJsonObject c{
                {"rank", rank}, {"size", size}, {"boss", boss}, {"month", "2026-11"}, {"style", style}};
            if (fresh) c["fresh"] = true;
            return c;
        };
        // Keyed by nick, with names that also occur in the ranking or on the podium, so the crowns
        // have somewhere to appear. All three ranks, both styles and one fresh crown are covered.
        app->medal_state().crowns = QJsonObject{{"LT하늘", QJsonArray{crown(2, 4, "flag", false)}},
                                                {"WF용사4", QJsonArray{crown(1, 1, "flag", true)}},
                                                {"WF용사5", QJsonArray{crown(1, 4, "old", false)}},
                                                {"MD새벽", QJsonArray{crown(3, 4, "flag", false)}}};
        app->root->resize(1180, 1000);
        app->show_page("rank");
        // The page numbers start at 0 and fit five rows a page: the user's row 12 falls on page 2,
        // and 23 rows end on page 4.
        ev(rank_list(23, 12, full_podium()));
        rank_goto(*app, 0);
        shot(app->root, "rank_first");
        rank_goto(*app, 2);
        shot(app->root, "rank_mine");
        rank_goto(*app, 4);
        shot(app->root, "rank_last");
        // A hundred rows make the twenty pages of the file name. The podium has just two places
        // filled here, and page 7 lies away from both ends of the pager.
        ev(rank_list(100, 62, QJsonArray{full_podium()[0], full_podium()[1]}));
        rank_goto(*app, 7);
        shot(app->root, "rank_20pages");
        ev(rank_list(0, -1, {}));
        shot(app->root, "rank_empty");
        // The size changes and no list event follows, so the page is caught while it still waits
        // for the teams of three.
        app->rank_state().rank_size = 3;
        app->show_page("rank", true);
        shot(app->root, "rank_loading");
        // Opens the prompt with the word that the podium's second team already has, so the field
        // is drawn filled in.
        rank_word_open(*app, 2, "고마워요 다들");
        shot(prompt(), "rank_word");
        // Closed because prompt() returns the first visible one it finds, and the next theme's
        // pass opens its own.
        prompt()->close();
    }
    // The theme and palette are shared by the whole process, so they are put back for tests that
    // run later in the same program.
    theme_set_current("night");
    palette_init();
}
