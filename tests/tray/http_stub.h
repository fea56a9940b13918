/*
 * Collects each request per socket until its headers are complete, counts a hit for its path, then
 * writes the stored answer and closes the connection. It runs on the event loop of the test's own
 * thread, so nothing is served unless the test waits or spins.
 */
#pragma once
// A tiny HTTP/1.0 server on 127.0.0.1 with canned answers by path, counting hits.
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

namespace dorzan::test {

class HttpStub : public QObject {
  public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool silent = false;  // accept and never answer
    };
    HttpStub() {
        // Port 0 lets the system choose a free port, which base() then puts into the address.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    void set(const QString& path, Answer a) { answers_[path] = std::move(a); }
    int hits(const QString& path) const { return hits_.value(path); }

  private:
    void serve(QTcpSocket* s) {
        // A request may arrive in several pieces. This reference dies at the remove below, so the
        // path is copied out first.
        QByteArray& in = pending_[s];
        in += s->readAll();
        if (!in.contains("\r\n\r\n")) return;
        // "GET /ok HTTP/1.1" split at spaces has "/ok" at index 1.
        const QString path = QString::fromLatin1(in.split(' ').value(1));
        pending_.remove(s);
        // Counted before the silent check, so a request left unanswered is still a hit.
        ++hits_[path];
        const Answer a = answers_.value(path, Answer{404, "no"});
        if (a.silent) return;
        s->write("HTTP/1.0 " + QByteArray::number(a.status) + " X\r\nContent-Length: " +
                 QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body);
        s->disconnectFromHost();
    }
    QTcpServer server_;
    QHash<QString, Answer> answers_;
    QHash<QString, int> hits_;
    QHash<QTcpSocket*, QByteArray> pending_;
};

}  // namespace dorzan::test
