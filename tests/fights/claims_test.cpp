// Record verification and fixes: the staff page from its events, the pick, the decision's checks,
// the count badge, the thumbnails from a loopback web server, and the fix window.
#include "fights/claims.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include "fights/rank_fix.h"
#include "fights/rank_state.h"
#include "hub/app.h"
#include "peer.h"
#include "platform/fake/fake_platform.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/main_view_menu.h"
#include "shell/page_routing.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/child_window.h"
#include "ui/floating.h"
#include "ui/pill.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/theme.h"
#include "ui/widgets.h"

using namespace dorzan;
using namespace dorzan::peer;

namespace {

// A plain picture encoded in memory, for the web server to hand out. The tests look at its size
// after decoding, not at its content.
QByteArray jpeg(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(40, 90, 160));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 80);
    return out;
}

// A waiting claim as the service lists it. The id is a QJsonValue because both numbers and strings
// occur as ids. The party is the submitter and one fixed mate.
QJsonObject claim(const QJsonValue& id, const QString& nick, QJsonObject shots, QJsonObject extra = {}) {
    QJsonObject c{
        {"id", id},         {"nick", nick},     {"boss", "탈라 가흐"}, {"secs", 245.25},
        {"font", "굵은체"}, {"at", 1765000000}, {"shots", shots},      {"mates", QJsonArray{nick, "LT루나"}}};
    // Copied last, so a field in extra replaces the default of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
    return c;
}

// Runs the client without a live link: the send hook collects its requests in `sent`, and the
// tests feed the service's events in by hand. A step is usually a call or an event, then take() to
// compare what was sent, then a look at the labels. The peer serves here as a plain web server for
// the pictures.
class Claims : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        set_base_dir(data.path());
        // Sets a theme only when none is current, then builds the palette from it before any
        // window is made.
        if (theme_now().isEmpty()) theme_set_current("night");
        palette_init();
        set_anim_instant(true);
        ASSERT_TRUE(web.listen());
        // The fix window's place is worked out from this area, whose middle is 960, 520.
        fake->area = WorkArea{0, 0, 1920, 1040};
        app = make_app();
        // Role and hook are set before the main window is built, so that they already hold while
        // it opens.
        app->me.role = "admin";
        app->hooks.notes_check.replace(nullptr);
        open_main(*app);
        mv = main_view(*app);
        ASSERT_TRUE(mv);
        // Whatever opening the window sends is dropped, so each test starts with an empty list.
        test::spin(50);
        sent.clear();
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Floating*>(w) || qobject_cast<ChildWindow*>(w)) delete w;
        app.reset();
        set_anim_instant(false);
    }
    // Separate from SetUp because some tests need a second app, either without a main window yet
    // or in another theme.
    std::unique_ptr<App> make_app() {
        AppOptions o;
        o.autostart = false;
        // Picture addresses are built on the link's address, so the fetches reach the test's own
        // web server.
        o.link.url = web.url();
        o.send_hook = [this](const QJsonObject& r) {
            sent << r;
            // Tells the client that the request went out, although nothing leaves the process.
            return true;
        };
        auto a = std::make_unique<App>(o, [](App& x) { return std::make_unique<MainShell>(x); });
        a->me.nick = a->me.main = "LT하늘";
        a->me.verified = true;
        return a;
    }
    // Returns what was sent since the last call as compact JSON, joined by spaces, and empties the
    // list. An empty string means nothing was sent. QJsonObject sorts its keys, so the expected
    // texts have them in alphabetical order and not in the order the client sets them.
    QString take() {
        QStringList out;
        for (const QJsonObject& r : sent)
            out << QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
        sent.clear();
        return out.join(' ');
    }
    // Replaced widgets are removed at once, so that the lookups by name below find the new ones
    // and not those waiting to be deleted.
    void ev(const QJsonObject& e) {
        app->on_event(e);
        flush();
    }
    // Carries out pending deleteLater() calls without running the event loop. Network replies are
    // not handled here, so a cell that is loading stays so.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void wait_list(const QJsonArray& claims) { ev({{"ev", "rank_wait"}, {"list", claims}}); }
    QStringList texts() const {
        QStringList out;
        for (QLabel* l : mv->page()->findChildren<QLabel*>())
            if (!l->text().isEmpty()) out << l->text();
        return out;
    }
    QLabel* shot(const char* kind) const {
        return mv->page()->findChild<QLabel*>(QStringLiteral("shot_") + kind);
    }
    // Empty when the page has no count pill, which differs from a pill showing 0.
    QString count_tag() const {
        Pill* p = mv->page()->findChild<Pill*>("claim_count");
        return p ? p->text() : QString();
    }
    QString facts() const {
        QLabel* l = mv->page()->findChild<QLabel*>("claim_facts");
        return l ? l->text() : QString();
    }
    // Empty when no diagnostic file has been written yet.
    QString diag_text() {
        QFile f(QDir(data.path()).filePath(DIAG_FILE_NAME));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    template <class W>
    W* window() const {
        // The first visible window of that type. One closed but not yet deleted is passed over, so
        // a test that opens the same kind again gets the new one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* x = qobject_cast<W*>(w); x && x->isVisible()) return x;
        return nullptr;
    }

    FakePlatformScope fake;
    QTemporaryDir data;
    Peer web;
    std::unique_ptr<App> app;
    MainView* mv = nullptr;
    QList<QJsonObject> sent;
};

}  // namespace

TEST_F(Claims, ThePageFromItsEventsAndThePick) {
    app->show_page("rank_wait");
    EXPECT_EQ(take(), R"({"do":"rank_wait"})");
    EXPECT_TRUE(texts().contains("불러오는 중…"));
    // Showing the page again this way must not send the request a second time.
    app->show_page("rank_wait", true);
    EXPECT_EQ(take(), "");

    // An empty list is an answer: the page goes from loading to saying that nothing is waiting.
    wait_list({});
    EXPECT_EQ(count_tag(), "대기 0");
    EXPECT_TRUE(texts().contains("기다리는 순위 등록이 없습니다"));

    const QJsonObject a = claim(11, "LT바람", {{"start", "a1.jpg"}, {"end", "a3.jpg"}, {"near", "a2.jpg"}},
                                {{"near", 231.5}, {"prev", 250}});
    const QJsonObject b = claim("b7", "LT루나", {{"start", "b1.jpg"}, {"end", "b3.jpg"}});
    wait_list({a, b});
    EXPECT_EQ(count_tag(), "대기 2");
    // The pick is kept as text even for a numeric id. With nothing picked before, the first claim
    // is taken.
    EXPECT_EQ(app->rank_state().rank_wait_pick, "11");
    ASSERT_TRUE(mv->page()->findChild<QWidget*>("claim_picked"));
    // The picked claim has its own object name, so of two claims one is left under the plain name.
    EXPECT_EQ(mv->page()->findChildren<QWidget*>("claim").size(), 1);
    // 245.25 s shows as 4:05.25. The last 5 % took 245.25 − 231.5 = 13.75 s, and the earlier best
    // of 250 s shows as 4:10.00.
    EXPECT_EQ(facts(),
              "시간 4:05.25 · 5%→0% 13.75초 · 이 사람의 이전 인정 최고 4:10.00 · 그림을 누르면 크게 봅니다");
    EXPECT_TRUE(texts().contains("바람 (류트) · 탈라 가흐 · 굵은체 · " + when_text(1765000000) + " 시작"));
    // The field shows the mates without their server prefix; accepting puts it back.
    EXPECT_EQ(mv->page()->findChild<QLineEdit*>("claim_party")->text(), "바람, 루나");

    // A claim without "near": the middle cell has no picture, the facts no 5 % part.
    rank_wait_select(*app, "b7");
    flush();
    EXPECT_EQ(app->rank_state().rank_wait_pick, "b7");
    EXPECT_EQ(shot("near")->text(), "그림 없음");
    // No reply can have come in yet, as flush() handles deferred deletes alone.
    EXPECT_EQ(shot("start")->text(), "불러오는 중…");
    // This claim also lacks "prev", so the part about the earlier best is gone too.
    EXPECT_EQ(facts(), "시간 4:05.25 · 그림을 누르면 크게 봅니다");

    // The picked claim gone from a new list: back to the first.
    wait_list({a});
    EXPECT_EQ(app->rank_state().rank_wait_pick, "11");
    EXPECT_EQ(count_tag(), "대기 1");
}

TEST_F(Claims, AcceptingReadsThePartyText) {
    const QJsonObject c = claim(5, "LT바람", {{"start", "s.jpg"}, {"end", "e.jpg"}});
    struct Case {
        const char* party;
        const char* sent;    // the mates sent, "" : nothing sent
        const char* notice;  // "" : none expected
    };
    // Names are split at commas and middle dots, trimmed, and empty pieces dropped: " , 바람,, ·  "
    // leaves one name. A name without a prefix takes that of the submitter, giving LT바람, and a
    // typed lt becomes LT. Another server's prefix is refused, and so is a party of none or of
    // five; in those cases a notice appears and nothing is sent.
    const Case cases[] = {
        {"바람 · 루나", R"(["LT바람","LT루나"])", ""},
        {" , 바람,, ·  ", R"(["LT바람"])", ""},
        {"lt구름, LT하늘", R"(["LT구름","LT하늘"])", ""},
        {"바람, WF별", "", "파티원은 올린 사람과 같은 서버여야 합니다."},
        {"", "", "파티원은 1~4명이어야 합니다."},
        {" · , ", "", "파티원은 1~4명이어야 합니다."},
        {"a, b, c, d, e", "", "파티원은 1~4명이어야 합니다."},
    };
    for (const Case& k : cases) {
        // Hidden first, so that a notice from the previous row cannot pass for this one's.
        mv->hide_notice();
        rank_decide(*app, c, true, QString::fromUtf8(k.party));
        const QString want =
            *k.sent ? QString(R"({"do":"rank_decide","id":5,"mates":%1,"ok":true})").arg(k.sent) : QString();
        EXPECT_EQ(take(), want) << k.party;
        EXPECT_EQ(mv->notice_shown() ? mv->notice_text() : QString(), QString::fromUtf8(k.notice)) << k.party;
    }
}

TEST_F(Claims, RefusingAsksForAReason) {
    const QJsonObject c = claim(5, "LT바람", {});
    // Refuses the claim, fills in the window that asks for the reason and confirms it. Posted
    // events are then delivered so that the answer takes effect, and flush() removes the closed
    // window before the next round looks for one.
    auto answer = [&](const QString& reason) {
        // The party text plays no part in a refusal: the request checked below has no mates.
        rank_decide(*app, c, false, "이건 안 읽힘");
        AskName* ask = window<AskName>();
        EXPECT_TRUE(ask);
        if (!ask) return;
        EXPECT_EQ(ask->windowTitle(), "순위 인정 거절");
        ask->field()->setText(reason);
        ask->done();
        QCoreApplication::sendPostedEvents();
        flush();
    };
    // A reason that is empty or only spaces sends nothing.
    for (const char* reason : {"", "   "}) {
        answer(QString::fromUtf8(reason));
        EXPECT_EQ(take(), "") << reason;
    }
    // Spaces around the reason are cut off before it is sent.
    answer(" 끝 그림이 흐립니다 ");
    EXPECT_EQ(take(), R"({"do":"rank_decide","id":5,"ok":false,"reason":"끝 그림이 흐립니다"})");
    // At most 60 characters reach the service.
    answer(QString(70, QChar(u'가')));
    // Read from the list directly, since the length of a single field matters here; the list is
    // then emptied by hand.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("reason").toString(), QString(60, QChar(u'가')));
    sent.clear();
    // Cancelled: nothing.
    rank_decide(*app, c, false, {});
    ASSERT_TRUE(window<AskName>());
    window<AskName>()->close();
    QCoreApplication::sendPostedEvents();
    flush();
    EXPECT_EQ(take(), "");
    // The service's answer brings up the notice but makes the client ask for nothing more.
    app->done({{"ev", "done"}, {"what", "rank_decide"}, {"ok", true}});
    EXPECT_EQ(mv->notice_text(), "처리했습니다.");
    EXPECT_EQ(take(), "");
}

TEST_F(Claims, TheCountBadgeBeforeAndWithTheWindow) {
    ev({{"ev", "rank_wait_count"}, {"n", 4}});
    EXPECT_EQ(mv->menu_state("rank_wait")->count, 4);
    // An event without a number counts as 0 and clears the badge.
    ev({{"ev", "rank_wait_count"}});
    EXPECT_EQ(mv->menu_state("rank_wait")->count, 0);

    // A count sent after the greeting may come before the main window: it waits for it.
    app.reset();
    // A fresh app with no main window, so there is no menu yet to put the count on.
    app = make_app();
    app->me.role = "admin";
    app->on_event({{"ev", "rank_wait_count"}, {"n", 3}});
    // The count is held as an optional until the window opens. The window takes it over and leaves
    // it empty, as checked at the end.
    EXPECT_EQ(app->rank_state().rank_wait_n, 3);
    open_main(*app);
    mv = main_view(*app);
    ASSERT_TRUE(mv);
    EXPECT_EQ(mv->menu_state("rank_wait")->count, 3);
    EXPECT_FALSE(app->rank_state().rank_wait_n);
}

TEST_F(Claims, ThumbnailsFromTheWebServer) {
    // gone.jpg gets no route, so its fetch fails. junk.jpg is answered with status 200 and a
    // picture type, but its body does not decode.
    web.route("/guild_shots/big.jpg", HttpReply{200, "image/jpeg", jpeg(2560, 1440)});
    web.route("/guild_shots/small.jpg", HttpReply{200, "image/jpeg", jpeg(120, 90)});
    web.route("/guild_shots/junk.jpg", HttpReply{200, "image/jpeg", "not a picture"});
    wait_list({claim(1, "LT바람", {{"start", "big.jpg"}, {"near", "gone.jpg"}, {"end", "small.jpg"}}),
               claim(2, "LT바람", {{"start", "junk.jpg"}, {"near", "../etc/x.jpg"}, {"end", "a\\b.jpg"}})});
    app->show_page("rank_wait", true);
    ASSERT_TRUE(test::wait_until(
        [&] {
            return !shot("start")->pixmap().isNull() && !shot("end")->pixmap().isNull() &&
                   shot("near")->text() == "받지 못함";
        },
        15000));
    // Fitted within 250 x 141, never enlarged; kept for the run under the name.
    EXPECT_EQ(shot("start")->pixmap().size(), QSize(250, 141));
    EXPECT_EQ(shot("end")->pixmap().size(), QSize(120, 90));
    EXPECT_TRUE(shot("start")->text().isEmpty());
    // What is kept is the scaled picture, not the full one. A failed fetch leaves no entry.
    EXPECT_EQ(app->rank_state().fight_thumbs.value("big.jpg").size(), QSize(250, 141));
    EXPECT_FALSE(app->rank_state().fight_thumbs.contains("gone.jpg"));
    // One line for gone.jpg; the two pictures that arrived write none.
    EXPECT_EQ(diag_text().count("확인 그림을 받지 못했습니다 : "), 1);

    // Names that make no address are not fetched; a body that is no picture is not received.
    const int asked = int(web.requests.size());
    // Of this claim's three names, junk.jpg alone makes an address, so the count of requests may
    // rise by exactly one.
    rank_wait_select(*app, "2");
    EXPECT_EQ(shot("near")->text(), "그림 없음");
    EXPECT_EQ(shot("end")->text(), "그림 없음");
    ASSERT_TRUE(test::wait_until([&] { return shot("start")->text() == "받지 못함"; }, 15000));
    EXPECT_EQ(int(web.requests.size()), asked + 1);
    // Names with a slash, a backslash or two dots give an empty address, which keeps a request
    // inside the picture folder.
    for (const char* name : {"..", "a/b", "x\\y", "../x"})
        EXPECT_TRUE(guild_shot_url(web.url().toString(), name).isEmpty());

    // Rebuilds while the fetches run: the dropped labels are left alone, the shown ones fill.
    web.delay("/guild_shots/", 200);
    rank_wait_select(*app, "1");
    rank_wait_select(*app, "1");
    // Deletes the labels of the earlier builds while replies are still held back, so a reply that
    // arrives later finds its label gone.
    flush();
    rank_wait_select(*app, "1");
    ASSERT_TRUE(test::wait_until(
        [&] { return !shot("start")->pixmap().isNull() && !shot("end")->pixmap().isNull(); }, 15000));
    // Waits 400 against a delay of 200, so that late replies for the dropped labels come in while
    // the test is still running.
    test::spin(400);
    flush();
}

TEST_F(Claims, TheFixWindow) {
    struct Names {
        const char* typed;
        const char* head;
        QStringList names;
    };
    // The second value is the prefix for names typed without one. A name that consists of nothing
    // but a prefix stays as it is, and an empty prefix adds nothing.
    const Names names[] = {
        {"바람, lt루나 · wf별", "LT", {"LT바람", "LT루나", "WF별"}},
        {" , 구름,, ", "LT", {"LT구름"}},
        {"LT", "MD", {"LT"}},
        {"하늘", "", {"하늘"}},
    };
    for (const Names& n : names)
        EXPECT_EQ(rank_fix_names(QString::fromUtf8(n.typed), n.head), n.names) << n.typed;

    // Differs from the size 3 of the list given to the window, so the request at the end shows
    // which of the two the refresh uses.
    app->rank_state().rank_size = 2;
    const QJsonObject row{
        {"id", 77}, {"mates", QJsonArray{"LT바람", "LT루나", "LT구름"}}, {"secs", 201.5}, {"at", 1765000000}};
    const QJsonObject list{{"boss", "탈라 가흐"}, {"size", 3}, {"rows", QJsonArray{row}}};
    ASSERT_TRUE(app->hooks.rank_fix_open);
    app->hooks.rank_fix_open(*app, row, list);
    RankFixWindow* w = window<RankFixWindow>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), QSize(460, 230));
    // Centred in the work area: 960 − 460 / 2 = 730 across and 520 − 230 / 2 = 405 down.
    EXPECT_EQ(w->pos(), QPoint(960 - 230, 520 - 115));
    // Here the names keep their prefix, unlike in the claim's party field.
    EXPECT_EQ(w->entry()->text(), "LT바람, LT루나, LT구름");

    // Two names for a run of three are turned down in the window itself, without asking the
    // service.
    w->entry()->setText("바람, 루나");
    w->save();
    EXPECT_EQ(w->note(), "인원 수가 달라요. 같은 수로 넣어 주세요.");
    EXPECT_EQ(take(), "");
    // Three names again, so this is sent, with the prefix added to each.
    w->entry()->setText("바람 · 루나, 새벽");
    w->save();
    EXPECT_EQ(take(), R"({"do":"rank_fix","id":77,"mates":["LT바람","LT루나","LT새벽"]})");

    struct Why {
        const char* why;
        const char* note;
    };
    // The part after a colon is the nickname concerned, shown without its prefix. A reason the
    // window has no words for, or an empty one, gets the general note.
    const Why whys[] = {
        {"size", "인원 수가 달라요."},
        {"gone", "이미 바뀐 기록입니다. 새로 불러와 주세요."},
        {"no_nick:LT없는이", "없는이 님은 가입하지 않은 닉네임입니다."},
        {"srv:WF별", "별 : 올린 사람과 같은 서버여야 합니다."},
        {"not_admin", "고치지 못했습니다."},
        {"", "고치지 못했습니다."},
    };
    // Fixing and withdrawing share the same notes.
    for (const char* what : {"rank_fix", "rank_undo"})
        for (const Why& y : whys) {
            app->done({{"ev", "done"}, {"what", what}, {"ok", false}, {"why", y.why}});
            EXPECT_EQ(w->note(), QString::fromUtf8(y.note)) << what << y.why;
        }
    // A failure leaves the window open, so the names can be corrected and sent again.
    EXPECT_TRUE(w->isVisible());

    // Withdrawing asks first.
    bool yes = false;
    // Stands in for the system's question box and answers with `yes`, which is captured by
    // reference so that the test can change the answer between calls.
    app->hooks.sys_ask.replace([&](App&, QWidget* owner, const QString& title, const QString& text) {
        EXPECT_EQ(owner, static_cast<QWidget*>(w));  // over the fix window, not the main window
        EXPECT_EQ(title, "순위에서 빼기");
        EXPECT_EQ(text, "이 기록을 순위에서 뺄까요?\n올린 사람 전투기록에는 '인정 취소'로 표시됩니다.");
        return yes;
    });
    // Answered with no, so nothing is sent.
    w->undo();
    EXPECT_EQ(take(), "");
    yes = true;
    w->undo();
    EXPECT_EQ(take(), R"({"do":"rank_undo","id":77})");

    // A success closes the window and asks for the list the rankings page shows now.
    QPointer<RankFixWindow> wp(w);
    app->done({{"ev", "done"}, {"what", "rank_fix"}, {"ok", true}});
    flush();
    EXPECT_EQ(mv->notice_text(), "기록을 고쳤습니다.");
    // Boss and size come from the rankings page's state, not from the list the window was opened
    // with, which had another boss and size 3.
    EXPECT_EQ(take(), R"({"boss":"브리 레흐 3관","do":"rank_list","size":2})");
    // The pointer is cleared only on deletion, so this shows that the window is gone and not
    // merely hidden.
    EXPECT_FALSE(wp);

    // The newest window takes the answers; one closed meanwhile still refreshes on success.
    app->hooks.rank_fix_open(*app, row, list);
    window<RankFixWindow>()->close();
    flush();
    mv->hide_notice();
    // With the window closed there is no place for the note, and a failure changed nothing, so
    // neither a notice nor a request follows.
    app->done({{"ev", "done"}, {"what", "rank_undo"}, {"ok", false}, {"why", "gone"}});
    EXPECT_FALSE(mv->notice_shown());
    EXPECT_EQ(take(), "");
    // A success did change the rankings, so the notice and the refresh come even without the
    // window.
    app->done({{"ev", "done"}, {"what", "rank_undo"}, {"ok", true}});
    EXPECT_EQ(mv->notice_text(), "순위에서 뺐습니다.");
    EXPECT_EQ(take(), R"({"boss":"브리 레흐 3관","do":"rank_list","size":2})");
}

// Pictures: DORZAN_SHOT_DIR=/tmp/shots test_rank_claims --gtest_filter=*Shots*
TEST_F(Claims, Shots) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "DORZAN_SHOT_DIR not set";
    QImage scene(1600, 900, QImage::Format_RGB32);
    {
        // The painter lives in its own block so that it is finished before the picture is saved.
        QPainter p(&scene);
        QLinearGradient g(0, 0, 0, 900);
        g.setColorAt(0, QColor(40, 50, 90));
        g.setColorAt(1, QColor(10, 12, 20));
        p.fillRect(scene.rect(), g);
        p.fillRect(QRect(500, 60, 600, 26), QColor(20, 8, 8));
        p.fillRect(QRect(503, 63, 594, 20), QColor(200, 40, 40));
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    scene.save(&buf, "JPG", 85);
    // lost.jpg gets no route, so the second claim shows a failed picture.
    web.route("/guild_shots/s.jpg", HttpReply{200, "image/jpeg", bytes});
    web.route("/guild_shots/e.jpg", HttpReply{200, "image/jpeg", bytes});
    const QJsonArray claims{
        claim(1, "LT바람", {{"start", "s.jpg"}, {"end", "e.jpg"}}, {{"prev", 250.5}}),
        claim(2, "WF달빛", {{"start", "s.jpg"}, {"near", "lost.jpg"}, {"end", "e.jpg"}}, {{"near", 231.5}}),
        claim(3, "MD새벽", {{"start", "s.jpg"}, {"end", "e.jpg"}})};
    for (const QString theme : {"night", "light"}) {
        theme_set_current(theme);
        palette_init();
        // The main window takes its colours when it is built, as after a theme change in the client.
        app.reset();
        app = make_app();
        app->me.role = "admin";
        app->hooks.notes_check.replace(nullptr);
        open_main(*app);
        mv = main_view(*app);
        mv->window()->resize(1180, 760);
        app->show_page("rank_wait", true);
        wait_list(claims);
        ASSERT_TRUE(test::wait_until(
            [&] { return !shot("start")->pixmap().isNull() && !shot("end")->pixmap().isNull(); }, 15000));
        // Gives the window time to lay out and paint before it is grabbed.
        test::spin(200);
        mv->window()->grab().save(QDir(dir).filePath("rank-wait-" + theme + ".png"));
        rank_wait_select(*app, "2");
        ASSERT_TRUE(test::wait_until(
            [&] { return shot("near")->text() == "받지 못함" && !shot("end")->pixmap().isNull(); }, 15000));
        test::spin(200);
        mv->window()->grab().save(QDir(dir).filePath("rank-wait-lost-" + theme + ".png"));
        wait_list({});
        test::spin(200);
        mv->window()->grab().save(QDir(dir).filePath("rank-wait-empty-" + theme + ".png"));

        const QJsonObject row{{"id", 77},
                              {"mates", QJsonArray{"LT바람", "LT루나", "LT구름"}},
                              {"secs", 201.5},
                              {"at", 1765000000}};
        app->hooks.rank_fix_open(*app, row, {{"boss", "탈라 가흐"}, {"size", 3}});
        RankFixWindow* w = window<RankFixWindow>();
        ASSERT_TRUE(w);
        // Two names for a party of three, to have the window's note in the picture.
        w->entry()->setText("바람, 루나");
        w->save();
        test::spin(200);
        w->grab().save(QDir(dir).filePath("rank-fix-" + theme + ".png"));
        // Closed and deleted before the next theme replaces the app.
        w->close();
        flush();
    }
}
