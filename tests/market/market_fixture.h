#pragma once
// A hub with its main window open offscreen, requests recorded instead of sent, a data folder of
// its own, the fake platform (chimes recorded) and a kit host whose toasts the test reads.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>

#include "hub/app.h"
#include "platform/fake/fake_platform.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/platform_services.h"
#include "ui/toasts.h"

namespace dorzan::test {

class MarketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        set_anim_instant(true);
        ASSERT_TRUE(dir.isValid());
        old_base = base_dir();
        set_base_dir(dir.path());
        make();
    }
    void make() {
        AppOptions o;
        o.autostart = false;
        o.send_hook = [this](const QJsonObject& r) {
            sent << r;
            return link_up;
        };
        drop_app();
        app = std::make_unique<App>(o, [](App& a) { return std::make_unique<MainShell>(a); });
        app->me.nick = app->me.main = "LT하늘";
        app->me.verified = true;
    }
    void TearDown() override {
        drop_app();
        set_base_dir(old_base);
        set_anim_instant(false);
    }
    // Toasts dropped meanwhile go with their timers before the hub and its toasts do.
    void drop_app() {
        if (!app) return;
        app->toasts().close_all();
        spin(20);
        app.reset();
    }
    void open_page(const QString& key) {
        // The patch-notes check 1.5 s after the window opens would land in a slow test's requests.
        app->hooks.notes_check.replace(nullptr);
        open_main(*app);
        mv = main_view(*app);
        ASSERT_TRUE(mv);
        app->show_page(key);
    }
    void feed(const QJsonObject& ev) { app->on_event(ev); }
    // The kinds sent since the last call, with their fields, as compact JSON.
    QStringList take() {
        QStringList out;
        for (const QJsonObject& r : sent)
            out << QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
        sent.clear();
        return out;
    }
    QStringList kinds() {
        QStringList out;
        for (const QJsonObject& r : sent) out << r.value("do").toString();
        sent.clear();
        return out;
    }
    // The texts of a toast window's labels.
    static QStringList toast_texts(QWidget* win) {
        QStringList out;
        if (!win) return out;
        for (QLabel* l : win->findChildren<QLabel*>()) out << l->text();
        return out;
    }

    FakePlatformScope fake;
    QTemporaryDir dir;
    QString old_base;
    std::unique_ptr<App> app;
    MainView* mv = nullptr;
    QList<QJsonObject> sent;
    bool link_up = true;
};

}  // namespace dorzan::test
