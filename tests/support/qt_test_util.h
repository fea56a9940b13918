#pragma once
// Helpers for tests: waiting on the event loop with a time-out, readable Qt values on failure.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <ostream>

namespace dorzan::test {

// Runs the event loop until cond() holds or ms pass; returns whether it held.
inline bool wait_until(const std::function<bool()>& cond, int ms = 5000) {
    QDeadlineTimer dl(ms);
    while (!cond()) {
        if (dl.hasExpired()) return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for ms milliseconds.
inline void spin(int ms) {
    QDeadlineTimer dl(ms);
    while (!dl.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

// What an input method sends while a syllable is composed (and, with `commit`, when one ends).
inline void send_preedit(QObject* box, const QString& preedit, const QString& commit = {}) {
    QInputMethodEvent e(preedit, {});
    e.setCommitString(commit);
    QCoreApplication::sendEvent(box, &e);
}

// The themes a screenshot row takes: the dark one and a light one, or the comma list in
// DORZAN_SHOT_THEMES (for example "night,ivory,sakura").
inline QStringList shot_themes() {
    const QStringList asked = qEnvironmentVariable("DORZAN_SHOT_THEMES").split(',', Qt::SkipEmptyParts);
    return asked.isEmpty() ? QStringList{"night", "light"} : asked;
}

}  // namespace dorzan::test

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QJsonObject& o, std::ostream* os) {
    *os << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}
QT_END_NAMESPACE
