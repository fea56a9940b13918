// The client's real shell: its message boxes, and the ends of the run (a deleted account, refused on
// the splash or stopped while a question box waits). Runs that quit go through the application's own
// loop, as the client does, so the loops unwind the way they do for a user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "community/people_pages.h"
#include "community/people_state.h"
#include "hub/account_key.h"
#include "hub/app.h"
#include "hub/app_const.h"
#include "shell/page_routing.h"
#include "shell/restart.h"
#include "shell/shell_state.h"
#include "shell/update.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/dialogs.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {

struct SeenBox {
    QString text;
    QWidget* parent = nullptr;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class ShellBoxes : public ::testing::Test {
  protected:
    void SetUp() override {
        set_anim_instant(true);
        AppOptions o;
        o.autostart = false;
        o.send_hook = [this](const QJsonObject& r) {
            sent << r.value("do").toString();
            return true;
        };
        app = std::make_unique<App>(o);  // the client's own shell
        app->me.nick = app->me.main = "LT하늘";
        app->me.verified = true;
        // Answers every message box as it appears, and notes what it was.
        QObject::connect(&answer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                boxes.push_back({box->text(), box->parentWidget(), box->textFormat(), box->icon()});
                box->accept();
            }
        });
        answer_.start(5);
    }
    void TearDown() override {
        answer_.stop();
        app.reset();
        remove_account_key();
        set_anim_instant(false);
    }
    // Runs fn from the application's loop and returns the loop's exit code once the run ends.
    static int run_in_loop(std::function<void()> fn) {
        QTimer::singleShot(0, qApp, std::move(fn));
        QTimer guard;  // only a hung run reaches it
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(60000);
        return QApplication::exec();
    }
    void handle(const QString& kind, const QString& why) {
        app->q.put(kind, {why});
        app->poll();
    }

    std::unique_ptr<App> app;
    QStringList sent;
    std::vector<SeenBox> boxes;
    QTimer answer_;
};

}  // namespace

TEST_F(ShellBoxes, BoxesArePlainTextOverTheWindowTheUserSees) {
    const QString rich = "<b>굵게</b> 아님";
    QWidget* splash = qobject_cast<QWidget*>(app->shell().splash());
    ASSERT_TRUE(splash && splash->isVisible());
    app->shell().warn_box(APP_NAME, rich);
    app->shell().splash_fade_out([this] { app->shell().open_main(); });
    ASSERT_TRUE(test::wait_until([&] { return app->shell().main_exists() && !app->shell().splash(); }));
    app->shell().info_box(APP_NAME, rich);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].parent, splash);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[1].parent, app->root.data());
    EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
    for (const SeenBox& b : boxes) {
        EXPECT_EQ(b.text, rich);
        EXPECT_EQ(b.format, Qt::PlainText);
    }
}

TEST_F(ShellBoxes, TheSystemQuestionStandsOverTheWindowThatAsks) {
    app->shell().splash_fade_out([this] { app->shell().open_main(); });
    ASSERT_TRUE(test::wait_until([&] { return app->shell().main_exists() && !app->shell().splash(); }));
    QWidget asking;
    asking.show();
    sys_ask(*app, &asking, "제목", "물음");
    sys_ask(*app, "제목", "물음");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].parent, &asking);
    EXPECT_EQ(boxes[1].parent, app->root.data());  // no asking window: the one the user sees
}

TEST_F(ShellBoxes, AFinalStopOnTheMainWindowWarnsAndStaysOpen) {
    open_main(*app);
    handle("stopped", "elsewhere");
    ASSERT_TRUE(test::wait_until([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0].text, why_text("elsewhere", {}));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(app->root && app->root->isVisible());
}

namespace {
QList<AskBox*> asks_up() {
    QList<AskBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<AskBox*>(w); b && b->isVisible()) out << b;
    return out;
}
QString text_of(QWidget* w) {
    QStringList parts;
    for (QLabel* l : w->findChildren<QLabel*>()) parts << l->text();
    return parts.join('\n');
}
QJsonObject invitation(int id) {
    return {{"ev", "guild_invite"}, {"id", id}, {"name", QString("길드%1").arg(id)}, {"by", "WF달빛"}};
}
}  // namespace

TEST_F(ShellBoxes, InvitationsAndAStopWaitTheirTurnWithoutALoopOfTheirOwn) {
    open_main(*app);
    // What stacked questions would show: several boxes up at once, timers run inside a question's
    // own loop. Such a loop is answered no at once, so a fault fails here instead of hanging.
    const int base = QThread::currentThread()->loopLevel();
    int most_up = 0, deepest = base;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QList<AskBox*> up = asks_up();
        most_up = std::max(most_up, int(up.size()));
        const int level = QThread::currentThread()->loopLevel();
        deepest = std::max(deepest, level);
        if (level > base)
            for (AskBox* b : up) b->no();
    });
    watch.start(2);

    for (int id = 1; id <= 15; ++id) app->q.put("event", {invitation(id)});
    app->poll();
    ASSERT_TRUE(test::wait_until([&] { return asks_up().size() == 1; }));
    // Handled while a question is up: the branch returns at once, and the same invitation again
    // waits as one question.
    app->q.put("event", {invitation(16)});
    app->q.put("event", {invitation(4)});
    app->poll();
    handle("stopped", "elsewhere");
    handle("stopped", "elsewhere");
    EXPECT_EQ(app->boxes.waiting(), 16);  // invitations 2 to 16 and one warning

    for (int id = 1; id <= 16; ++id) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(test::wait_until([&] { return asks_up().size() == 1; }));
        test::spin(20);
        ASSERT_EQ(asks_up().size(), 1);
        EXPECT_TRUE(text_of(asks_up()[0]).contains(QString("길드%1 길드에").arg(id)))
            << text_of(asks_up()[0]).toStdString();
        EXPECT_TRUE(boxes.empty());  // the warning waits behind the questions
        asks_up()[0]->yes();
        ASSERT_TRUE(test::wait_until([&] { return sent.count("guild_invite_ok") == id; }));
    }
    ASSERT_TRUE(test::wait_until([&] { return !boxes.empty(); }));
    test::spin(50);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, why_text("elsewhere", {}));
    EXPECT_TRUE(asks_up().isEmpty());
    EXPECT_FALSE(app->boxes.showing());
    EXPECT_EQ(most_up, 1);
    EXPECT_EQ(deepest, base);
}

TEST_F(ShellBoxes, DeletedRefusalOnTheSplashRemovesTheKeyAndEnds) {
    ASSERT_TRUE(write_account_key("코드", "FP"));
    QPointer<QWidget> root = app->root;
    const int rc = run_in_loop([this] { handle("hello_fail", "deleted"); });
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(read_account_key());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, why_text("deleted", {}));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_FALSE(root);  // gone once the loop ended
}

TEST_F(ShellBoxes, DeletedStopWhileAQuestionBoxWaitsEndsCleanly) {
    ASSERT_TRUE(write_account_key("코드", "FP"));
    open_main(*app);
    app->people_state().inbox_box = "in";
    app->people_state().notes["in"] = QJsonArray{QJsonObject{{"id", 1}}};
    // The question is asked from a button of the window the end destroys.
    auto* button = new QPushButton(app->root);
    QObject::connect(button, &QPushButton::clicked, [this] { delete_all_notes(*app); });
    bool stop_sent = false;
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<AskBox*>(w) && w->isVisible() && !stop_sent) {
                stop_sent = true;
                handle("stopped", "deleted");  // from inside the question's loop
            }
    });
    stop.start(5);
    QPointer<QWidget> root = app->root;
    const int rc = run_in_loop([button] { button->click(); });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(stop_sent);
    EXPECT_FALSE(sent.contains("note_del_all"));  // the question counts as unanswered
    EXPECT_FALSE(read_account_key());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, why_text("deleted", {}));
    EXPECT_FALSE(root);
}

TEST_F(ShellBoxes, AnUpdateWithoutItsLauncherSaysSoAndKeepsRunning) {
    app->shell().splash_fade_out([this] { app->shell().open_main(); });
    ASSERT_TRUE(test::wait_until([&] { return app->shell().main_exists() && !app->shell().splash(); }));
    ASSERT_TRUE(launcher_path_in(exe_dir()).isEmpty());  // no launcher beside the test
    app->shell_state().new_ver = "1.7.0";
    QStringList asked;
    app->hooks.sys_ask.replace([&](App&, QWidget*, const QString& title, const QString&) {
        asked << title;
        return true;
    });
    update_now(*app);
    EXPECT_EQ(asked, QStringList{"새 버전으로 바꾸기"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("실행기를 찾지 못했습니다.")) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].parent, app->root.data());
    EXPECT_TRUE(app->root && app->root->isVisible());
}
