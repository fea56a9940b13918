#pragma once
// A hub with the real main window whose requests are recorded, the kit's and the system's yes/no
// answered by the test, and helpers to find and press what a page drew.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "community/staff_tools.h"
#include "hub/app.h"
#include "platform/fake/fake_platform.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/child_window.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace dorzan::test {

class StaffTest : public ::testing::Test {
  protected:
    void SetUp() override { make("wss://kernoa.example:8443/ws"); }
    void make(const QString& server) {
        app.reset();
        set_anim_instant(true);
        AppOptions o;
        o.autostart = false;
        o.link.url = QUrl(server);
        o.send_hook = [this](const QJsonObject& r) {
            sent.push_back(r);
            return link_up;
        };
        app = std::make_unique<App>(o, [](App& a) { return std::make_unique<MainShell>(a); });
        app->me.nick = app->me.main = "LT하늘";
        app->me.verified = true;
        app->hooks.ask.replace([this](App&, const QString& title, const QString& text, const QString&) {
            asked << title + "|" + text;
            return yes;
        });
        app->hooks.sys_ask.replace([this](App&, QWidget*, const QString& title, const QString& text) {
            asked << title + "|" + text;
            return yes;
        });
        // The patch-notes check 1.5 s after the window opens would land in a slow test's requests.
        app->hooks.notes_check.replace(nullptr);
        open_main(*app);
        mv = main_view(*app);
        ASSERT_TRUE(mv);
        sent.clear();
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ChildWindow*>(w)) delete w;
        app.reset();
        set_file_picker({});
        set_anim_instant(false);
    }
    void ev(const QJsonObject& o) { app->on_event(o); }
    void done(const QJsonObject& o) {
        QJsonObject d = o;
        d["ev"] = "done";
        app->on_event(d);
    }
    // The requests sent since the last take, compact JSON joined by blanks.
    QString take() {
        QStringList out;
        for (const QJsonObject& r : sent)
            out << QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
        sent.clear();
        return out.join(' ');
    }
    QStringList kinds() {
        QStringList out;
        for (const QJsonObject& r : sent) out << r.value("do").toString();
        sent.clear();
        return out;
    }
    QWidget* page() const { return mv->page(); }
    QString notice() const {
        return mv->notice_shown() ? (mv->notice_ok() ? "ok:" : "red:") + mv->notice_text() : "";
    }

    std::unique_ptr<App> app;
    MainView* mv = nullptr;
    std::vector<QJsonObject> sent;
    QStringList asked;
    bool yes = true;
    bool link_up = true;
};

// Every label text under w, in creation order.
inline QStringList texts(QWidget* w) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty()) out << l->text();
    return out;
}
inline bool shows(QWidget* w, const QString& text) {
    return texts(w).contains(text);
}
inline Btn* btn(QWidget* w, const QString& text) {
    for (Btn* b : w->findChildren<Btn*>())
        if (b->text() == text) return b;
    return nullptr;
}
inline QList<Btn*> btns(QWidget* w, const QString& text) {
    QList<Btn*> out;
    for (Btn* b : w->findChildren<Btn*>())
        if (b->text() == text) out << b;
    return out;
}
inline void click(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}
inline void press(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mousePress(w, Qt::LeftButton, {}, w->rect().center());
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
}
// The open AskName prompt, or nothing.
inline AskName* prompt() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<AskName*>(w); a && a->isVisible()) return a;
    return nullptr;
}
// Answers the next input card (ask_text) with text, or cancels it when text is nothing.
inline void answer_card(std::optional<QString> text) {
    QTimer::singleShot(0, [text] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* c = qobject_cast<InputCard*>(w)) {
                if (!text) return c->no();
                c->field()->setText(*text);
                return c->yes();
            }
    });
}

}  // namespace dorzan::test
