#pragma once
// A hub with the main window open whose requests are recorded instead of sent; the kit's yes/no
// answers what the test says and counts the questions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "hub/app.h"
#include "platform/fake/fake_platform.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/child_window.h"
#include "ui/floating.h"
#include "ui/platform_services.h"
#include "ui/theme.h"

namespace dorzan::test {

class PeopleFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        set_base_dir(data.path());
        if (theme_now().isEmpty()) theme_set_current("night");
        palette_init();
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
        app->hooks.ask.replace([this](App&, const QString& title, const QString& text, const QString&) {
            asked << title + "|" + text;
            return answer;
        });
        // The patch-notes check 1.5 s after the window opens would land in a slow test's requests.
        app->hooks.notes_check.replace(nullptr);
        open_main(*app);
        mv = main_view(*app);
        ASSERT_TRUE(mv);
        // The new window's own moves and resizes, which close floating panels, are done with.
        spin(100);
        sent.clear();
    }
    void TearDown() override {
        // Panels and windows without the kit's host have no parent: they go before the hub.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Floating*>(w) || qobject_cast<ChildWindow*>(w)) delete w;
        app.reset();
        set_anim_instant(false);
    }
    // The requests sent since the last call, as compact JSON joined by blanks.
    QString take() {
        QStringList out;
        for (const QJsonObject& r : sent)
            out << QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
        sent.clear();
        return out.join(' ');
    }
    // One event through the router; widgets a redraw dropped are gone afterwards.
    void ev(const QJsonObject& e) {
        app->on_event(e);
        flush();
    }
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    QString diag_text() {
        QFile f(QDir(data.path()).filePath(DIAG_FILE_NAME));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The notice line's text while it shows a failure, else empty.
    QString red_notice() { return mv->notice_shown() && !mv->notice_ok() ? mv->notice_text() : QString(); }
    static QJsonObject person(const QString& nick, bool online = true, bool mob = false) {
        return {{"nick", nick}, {"online", online}, {"mob", mob}, {"seen", "2026-12-14T21:10:00Z"}};
    }

    FakePlatformScope fake;  // no window services: the client counts as the front program
    QTemporaryDir data;
    std::unique_ptr<App> app;
    MainView* mv = nullptr;
    QList<QJsonObject> sent;
    QStringList asked;
    bool answer = true;
    bool link_up = true;
};

}  // namespace dorzan::test
