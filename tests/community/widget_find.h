#pragma once
// Finding and clicking what a built tab or window shows, by its texts.
#include <gtest/gtest.h>

#include <QLabel>
#include <QStringList>
#include <QTest>

#include "ui/btn.h"

namespace dorzan::test {

// The non-empty label texts under w.
inline QStringList texts_of(QWidget* w) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty()) out << l->text();
    return out;
}
inline QStringList buttons_of(QWidget* w) {
    QStringList out;
    for (Btn* b : w->findChildren<Btn*>()) out << b->text();
    return out;
}
inline Btn* button(QWidget* w, const QString& text) {
    for (Btn* b : w->findChildren<Btn*>())
        if (b->text() == text) return b;
    return nullptr;
}
inline void click(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, 4));
}

}  // namespace dorzan::test
