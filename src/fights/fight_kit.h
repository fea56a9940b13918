#pragma once
// Small layout and click helpers the fight pages and windows share.
#include <QPoint>
#include <QString>
#include <functional>

class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace dorzan {

QVBoxLayout* vbox(QWidget* w, int l = 0, int t = 0, int r = 0, int b = 0, int sp = 0);
QHBoxLayout* hbox(QWidget* w, int l = 0, int t = 0, int r = 0, int b = 0, int sp = 0);
// A 1-px rule in colour.
QFrame* rule(QWidget* parent, const QString& colour);
// A widget n characters (the width of "0" in its font) wide.
void chars_wide(QWidget* w, int n);
// A release of a mouse button on w calls fn with the pointer's screen position; with `deep` the
// widgets inside w count too. The cursor becomes a hand.
void fight_click_at(QWidget* w, std::function<void(QPoint)> fn, bool deep = false);
void fight_click(QWidget* w, std::function<void()> fn, bool deep = false);

}  // namespace dorzan
