/*
 * Small Qt widget helpers: fonts, easing, colour blending, labels and a button. Btn rebuilds its
 * whole style sheet from strong_ whenever its state is set. The badge count enters the caption
 * only while set_text runs, so set_badge has to come first for the count to show.
 */
#pragma once
// TEMPORARY stand-ins until the widget kit lands; removed at the merge.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <functional>

#include "ui/theme.h"

namespace dorzan {

inline QFont kit_font(int size, bool bold = false) {
    QFont f(QStringList{"맑은 고딕", "NanumGothic"});
    f.setPointSize(size);
    f.setBold(bold);
    return f;
}

// Cubic ease-out, fast at first: 0.5 gives 1 - 0.125 = 0.875. Inputs outside 0 to 1 are clamped.
inline double ease(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return 1 - std::pow(1 - t, 3);
}

// Takes colours with or without '#'. If either one does not parse, b comes back unblended; black
// to white at 0.5 gives #808080.
inline QString hex_mix(const QString& a, const QString& b, double t) {
    QColor ca(a.startsWith('#') ? a : "#" + a), cb(b.startsWith('#') ? b : "#" + b);
    if (!ca.isValid() || !cb.isValid()) return b.startsWith('#') ? b : "#" + b;
    auto m = [t](int x, int y) { return int(std::nearbyint(x + (y - x) * t)); };
    return QColor(m(ca.red(), cb.red()), m(ca.green(), cb.green()), m(ca.blue(), cb.blue())).name();
}

inline QLabel* label(QWidget* parent, const QString& text = {}, const QString& fg = SILVER, int size = 10,
                     bool bold = false) {
    auto* l = new QLabel(text, parent);
    l->setFont(kit_font(size, bold));
    l->setStyleSheet(QString("color:%1;background:transparent;").arg(fg));
    return l;
}

// Drops the first two characters whatever they are, without checking for a known server code.
inline QString bare_nick(const QString& n) { return n.size() > 2 ? n.mid(2) : n; }

class Btn : public QPushButton {
public:
    Btn(QWidget* parent, const QString& text, std::function<void()> command, bool strong = false, int size = 9,
        int width = -1, int height = 28)
        : QPushButton(text, parent), strong_(strong) {
        setFont(kit_font(size));
        // A width of 0 or less leaves the width to the layout. Both sizes grow by 8, so the
        // default height 28 becomes 36.
        if (width > 0) setFixedWidth(width + 8);
        setFixedHeight(height + 8);
        connect(this, &QPushButton::clicked, this, [command] {
            if (command) command();
        });
        style_me();
    }
    void set_badge(int n) {
        badge_ = n;
        style_me();
    }
    void set_strong(bool on) {
        strong_ = on;
        style_me();
    }
    // Counts above 99 show as 99, while badge() still returns the full number.
    void set_text(const QString& t) { setText(badge_ ? t + QString(" (%1)").arg(std::min(badge_, 99)) : t); }
    int badge() const { return badge_; }
    bool strong() const { return strong_; }

private:
    void style_me() {
        setStyleSheet(QString("background:%1;color:%2;border:none;border-radius:7px;")
                          .arg(strong_ ? BTN_ON : BTN, SILVER));
    }
    bool strong_ = false;
    int badge_ = 0;
};

}  // namespace dorzan
