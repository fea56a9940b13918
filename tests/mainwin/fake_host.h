/*
 * Answers the frame's questions from fields that a test sets beforehand, and appends the actions
 * the frame asks for to calls, in order. Actions change no field: show_page leaves page_ as it
 * was.
 */
#pragma once
// A recording stand-in for the hub as the main window's frame sees it.
#include <QPixmap>
#include <QStringList>

#include "shell/main_view.h"

namespace dorzan::test {

struct FakeHost : MainViewHost {
    QString role_, guild_, page_ = "home";
    QStringList perms_;
    QStringList calls;
    QString window_title() const override { return "title"; }
    void char_menu(QPoint) override { calls << "char_menu"; }
    void reconnect() override { calls << "reconnect"; }
    void toggle_online() override { calls << "toggle_online"; }
    void show_page(const QString& key) override { calls << "page:" + key; }
    void update_now() override { calls << "update_now"; }
    QString guild_name() const override { return guild_; }
    QString role() const override { return role_; }
    QStringList perms() const override { return perms_; }
    QString page() const override { return page_; }
    void show_home_forced() override { calls << "home_forced"; }
    // A filled square of the requested size, so the frame has a real picture to lay out.
    QPixmap emblem_badge(int side) override {
        QPixmap p(side, side);
        p.fill(Qt::gray);
        return p;
    }
};

}  // namespace dorzan::test
