/*
 * Builds one hub per test on demand and wires its overlay to values the test can change by hand. A
 * test sets the clock, the game rectangle or the front answer, acts through the helpers, then
 * reads back the overlay's own fields, the shell's recorded calls or the files in the temporary
 * folder. The hub and the overlay come into being at first use, so anything they read while being
 * built must be set before that.
 */
#pragma once
// A hub with a recording shell whose overlay runs on a test clock, a scripted game window and
// front-window answer, with its settings file in a folder of the test's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "chatlink/overlay.h"
#include "chatlink/overlay_draw.h"
#include "chatlink/overlay_state.h"
#include "hub/app.h"
#include "hub/rec_shell.h"
#include "platform/fake/fake_platform.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"

namespace dorzan::test {

class OverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        set_base_dir(dir.path());
        set_anim_instant(true);
        fake->area = WorkArea{0, 0, 1920, 1040};
    }
    void TearDown() override {
        // The overlay's windows go before the hub is reset, while what they were built on still
        // exists.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("overlay_window")) delete w;
        app.reset();
        set_anim_instant(false);
    }
    App& hub() {
        if (!app) {
            AppOptions o;
            o.autostart = false;
            o.send_hook = [](const QJsonObject&) { return true; };
            app = std::make_unique<App>(o, [this](App&) {
                auto s = std::make_unique<RecShell>();
                s->main_on = true;
                // The hub owns the shell; this bare pointer is good only until the reset in
                // TearDown, and is null until hub() has run.
                shell = s.get();
                return s;
            });
            app->me.nick = app->me.main = QStringLiteral("LT하늘");
        }
        return *app;
    }
    // The overlay on the test's clock, locator and front answer.
    GameChatOverlay& ov() {
        GameChatOverlay& o = game_overlay(hub());
        // The seams go in once, so a test that puts its own locator in place keeps it through
        // later calls.
        if (!seamed) {
            o.clock = [this] { return t; };
            o.locate = [this] { return game; };
            o.front_ok = [this] { return front; };
            seamed = true;
        }
        return o;
    }
    // The locator is asked afresh at the next use.
    void relocate() { ov().rect_at = -1e9; }
    void line(const QString& from, const QString& text, QJsonObject more = {}) {
        more["from"] = from;
        more["text"] = text;
        ov().add(more);
    }
    QStringList notices() const {
        QStringList out;
        for (const QString& c : shell->calls)
            if (c.startsWith("ok:") || c.startsWith("red:")) out << c;
        return out;
    }
    QJsonObject saved() const {
        QFile f(ovl_path());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    void write_settings(const QByteArray& bytes) {
        QFile f(ovl_path());
        // A failed assertion leaves only this helper, not the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList diag_lines() const {
        QFile f(QDir(dir.path()).filePath(QString::fromUtf8(DIAG_FILE_NAME)));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    FakePlatformScope fake;
    std::unique_ptr<App> app;
    RecShell* shell = nullptr;
    double t = 100000;
    std::optional<GameRect> game = GameRect{0, 0, 1280, 720};
    bool front = true;
    bool seamed = false;
};

}  // namespace dorzan::test
