// Ranking claims against the stand-in and its demo: a clear submitted through the window reaches
// the service with three pictures that decode and comes back accepted; staff see the waiting
// claims with their pictures and decide; every staff kind is refused to other accounts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QWebSocket>

#include "demo.h"
#include "fights/claims.h"
#include "fights/fight_state.h"
#include "fights/fight_worker.h"
#include "fights/rank_state.h"
#include "fights/recorder.h"
#include "fights/submit.h"
#include "hub/account_key.h"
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
#include "ui/platform_services.h"

using namespace dorzan;
using namespace dorzan::peer;

namespace {

// Keeps the text of each notice in the caller's list before handing it on, so a test can still
// find one after a later notice has replaced it on screen. The list is held by reference and must
// outlive the window.
class NoticeLog : public MainShell {
  public:
    NoticeLog(App& app, QStringList& log) : MainShell(app), log_(log) {}
    void main_notice(const QString& text, bool ok) override {
        log_ << text;
        MainShell::main_notice(text, ok);
    }

  private:
    QStringList& log_;
};

class ClaimsDemo : public ::testing::Test {
  protected:
    void start(const QString& role) {
        ASSERT_TRUE(data.isValid());
        set_base_dir(data.path());
        // The recorder's picture folder lives in the data home: one of this test's own, so other
        // test programs emptying theirs leave these pictures alone.
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        set_anim_instant(true);
        // Listening comes first because the link's address is taken from the peer further down.
        ASSERT_TRUE(peer.listen());
        demo_attach(peer, ctx);
        demo_serve(peer);
        // The role goes into the context before hello() is called on it: the reply is built once
        // here and stored, so a role set later would not be in the stored greeting.
        demo_role(ctx, role);
        peer.hello_reply = ctx.hello();
        ASSERT_TRUE(write_account_key("K1", "FP"));
        AppOptions o;
        o.link.url = peer.url();
        o.link.version = "v1.6.5";
        // Small delays keep the start short. The times given to wait_until are upper limits, not
        // sleeps.
        o.link.timing.retry_gap = 150;
        o.link.timing.step = 10;
        o.version = "v1.6.5";
        // An empty config keeps settings stored on the machine out of the test.
        o.read_config = [] { return QJsonObject{}; };
        o.poll_gap = 5;
        o.begin_delay = 5;
        o.greet_main_delay = 30;
        app = std::make_unique<App>(o, [this](App& a) { return std::make_unique<NoticeLog>(a, notices); });
        app->hooks.notes_check.replace(nullptr);  // before the greeting opens the main window
        // The greeting opens the main window, so a view here also shows that the connection and
        // the hello went through.
        ASSERT_TRUE(test::wait_until([&] { return main_view(*app) != nullptr; }, 15000));
        mv = main_view(*app);
    }
    void TearDown() override {
        // Windows left open by a test go first, while the app they were opened with still exists.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Floating*>(w) || qobject_cast<ChildWindow*>(w)) delete w;
        app.reset();
        remove_account_key();
        set_anim_instant(false);
    }
    // Saves a plain picture in the recorder's folder for checks and returns its path. Its 1280 ×
    // 720 is the size the submit test expects after the trip to the service. An existing file of
    // that name is overwritten, hence the tag clear() puts before each name.
    QString picture(const QString& name) {
        const QString dir = QDir(fight_folder()).filePath("확인");
        QDir().mkpath(dir);
        QImage img(1280, 720, QImage::Format_RGB32);
        img.fill(QColor(120, 30, 30));
        const QString p = QDir(dir).filePath(name);
        EXPECT_TRUE(img.save(p, "PNG"));
        return p;
    }
    // A clear the recorder reports, logged by the stand-in; its run as the records page has it.
    QJsonObject clear(const QString& tag) {
        const int before = int(app->fight_state().fight_ids.size());
        fight_note(*app, {{"kind", "clear"},
                          {"boss", "탈라 가흐"},
                          {"secs", 245.25},
                          {"shots", QJsonObject{{"start", picture(tag + "s.png")},
                                                {"near", picture(tag + "n.png")},
                                                {"end", picture(tag + "e.png")}}}});
        // EXPECT and not ASSERT: the function returns a value, and ASSERT works only in void
        // functions.
        EXPECT_TRUE(
            test::wait_until([&] { return int(app->fight_state().fight_ids.size()) > before; }, 10000));
        int id = 0;
        // The map goes from the service's id, as text, to the client's sequence number. The entry
        // holding the current number is the run just logged; without one the id stays 0.
        for (auto it = app->fight_state().fight_ids.begin(); it != app->fight_state().fight_ids.end(); ++it)
            if (it.value() == app->fight_state().fight_seq) id = it.key().toInt();
        return {{"id", id}, {"boss", "탈라 가흐"}, {"secs", 245.25}, {"at", 1765000000}, {"result", "clear"}};
    }
    RankSubmitWindow* open(const QJsonObject& run) {
        rank_submit_open(*app, run);
        // The visibility test passes over a submit window that was closed but not yet deleted.
        // Null when none is showing.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<RankSubmitWindow*>(w); r && r->isVisible()) return r;
        return nullptr;
    }
    // Null until the page has built its picture cells.
    QLabel* shot(const char* kind) const {
        return mv->page()->findChild<QLabel*>(QStringLiteral("shot_") + kind);
    }

    // Declared first and so destroyed last, after the app and the peer.
    FakePlatformScope fake;  // no window services: no recorder process
    QTemporaryDir data;
    // Stands before the app so that it outlives the window writing to it.
    QStringList notices;
    Peer peer;
    DemoCtx ctx;
    std::unique_ptr<App> app;
    MainView* mv = nullptr;
};

}  // namespace

TEST_F(ClaimsDemo, ASubmittedClearHoldsItsPicturesAndComesBackAccepted) {
    start("member");
    RankSubmitWindow* w = open(clear("a"));
    ASSERT_TRUE(w);
    w->send();
    ASSERT_TRUE(test::wait_until([&] { return !peer.of_kind("rank_submit").isEmpty(); }, 30000));
    const QJsonObject shots = peer.of_kind("rank_submit").first().value("shots").toObject();
    // QJsonObject keeps its keys sorted, hence this order and not start, near, end.
    EXPECT_EQ(shots.keys(), (QStringList{"end", "near", "start"}));
    for (const QString& kind : shots.keys()) {
        // The files were saved as PNG, but the format is forced to JPG here, so this also checks
        // the conversion. A picture that fails to decode has an empty size and fails the
        // comparison.
        const QImage img =
            QImage::fromData(QByteArray::fromBase64(shots.value(kind).toString().toLatin1()), "JPG");
        EXPECT_EQ(img.size(), QSize(1280, 720)) << kind.toStdString();
    }
    // 245.25 s is 4 × 60 + 5.25, written 4:05.25. No mate was added, so the party counts as 1.
    ASSERT_TRUE(test::wait_until(
        [&] { return notices.contains("순위 등록이 인정되었습니다 · 탈라 가흐 4:05.25 · 1인"); }, 15000))
        << notices.join(" / ").toStdString();
    EXPECT_TRUE(notices.contains("순위 등록을 보냈습니다. 제작자가 확인하면 알려 드립니다."));

    // A party member already submitted this run.
    w = open(clear("b"));
    ASSERT_TRUE(w);
    // The refusal awaited below names this mate.
    w->add("새벽");
    w->send();
    ASSERT_TRUE(test::wait_until(
        [&] { return notices.contains("파티원 새벽 님이 이미 신청한 판입니다 (검증 대기)."); }, 30000))
        << notices.join(" / ").toStdString();
}

TEST_F(ClaimsDemo, StaffSeeTheClaimsWithTheirPicturesAndDecide) {
    start("mod:rank");
    // The menu entry is tested for null first, as the wait may begin before it exists.
    ASSERT_TRUE(test::wait_until(
        [&] { return mv->menu_state("rank_wait") && mv->menu_state("rank_wait")->count == 3; }, 10000));
    app->show_page("rank_wait");
    ASSERT_TRUE(test::wait_until(
        [&] {
            return shot("start") && !shot("start")->pixmap().isNull() && !shot("near")->pixmap().isNull() &&
                   !shot("end")->pixmap().isNull();
        },
        15000));
    EXPECT_EQ(shot("start")->pixmap().size(), QSize(250, 141));
    // This claim has no middle picture, so its cell says so instead of loading.
    rank_wait_select(*app, "702");
    EXPECT_EQ(shot("near")->text(), "그림 없음");
    rank_decide(*app, app->rank_state().rank_wait_data->value("list").toArray().at(1).toObject(), true,
                "달빛, 그늘");
    ASSERT_TRUE(test::wait_until([&] { return notices.contains("처리했습니다."); }, 10000));
    // The new count is awaited separately, since it need not arrive together with the notice.
    ASSERT_TRUE(test::wait_until([&] { return mv->menu_state("rank_wait")->count == 2; }, 10000));
    EXPECT_EQ(app->rank_state().rank_wait_data->value("list").toArray().size(), 2);
    // With the decided claim out of the list, the pick has moved from 702 to 701.
    EXPECT_EQ(app->rank_state().rank_wait_pick, "701");
}

TEST(ClaimsDemoStaff, EveryStaffKindIsRefusedToOthers) {
    Peer p;
    ASSERT_TRUE(p.listen());
    DemoCtx ctx;
    demo_attach(p, ctx);
    QWebSocket ws;
    QList<QJsonObject> got;
    QObject::connect(&ws, &QWebSocket::textMessageReceived,
                     [&](const QString& t) { got << QJsonDocument::fromJson(t.toUtf8()).object(); });
    ws.open(p.url());
    ASSERT_TRUE(test::wait_until([&] { return ws.state() == QAbstractSocket::ConnectedState; }));
    // The ids need not belong to real claims: any answer other than not_admin counts as let
    // through.
    const QJsonObject asks[] = {{{"do", "rank_wait"}},
                                {{"do", "rank_decide"}, {"id", 0}, {"ok", false}, {"reason", "x"}},
                                {{"do", "rank_fix"}, {"id", 1}, {"mates", QJsonArray{"LT없는이"}}},
                                {{"do", "rank_undo"}, {"id", 1}}};
    // The second role is staff too, but for other areas, and must be refused like a member. The
    // role changes while the same connection stays open.
    for (const char* role : {"member", "mod:report,guild", "mod:rank"}) {
        demo_role(ctx, role);
        for (const QJsonObject& a : asks) {
            // Emptied before each request so that first() cannot be the answer to the one before.
            got.clear();
            ws.sendTextMessage(QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)));
            ASSERT_TRUE(test::wait_until([&] { return !got.isEmpty(); }, 5000));
            const bool refused = got.first().value("why") == "not_admin";
            // Checks both directions: the other roles are refused, and mod:rank is not.
            EXPECT_EQ(refused, QString(role) != "mod:rank")
                << role << " " << a.value("do").toString().toStdString();
        }
    }
}
