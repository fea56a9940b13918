// The single-instance guard under a burst of starts: 30 within one second, ten rounds, in a
// private network namespace so that the real port is ours.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <iostream>

#include "hub/app_const.h"
#include "hub/note_queue.h"
#include "hub/single_instance.h"
#include "support/qt_test_util.h"

namespace {

QString helper() {
    return qEnvironmentVariable("DORZAN_TEST_BIN") + "/hardening_one_start";
}

bool runs(const QStringList& cmd) {
    QProcess p;
    p.start(cmd[0], cmd.mid(1));
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

TEST(SingleInstance, ThirtyStartsASecondTenRounds) {
    QStringList cmd;
    QString port = QString::number(dorzan::ONE_PORT);
    QString where;
    if (runs({"unshare", "-n", "true"})) {
        cmd = {"unshare", "-n"};
        where = "unshare -n";
    } else if (runs({"unshare", "-rn", "true"})) {
        cmd = {"unshare", "-rn"};
        where = "unshare -rn";
    } else {
        // No private namespace: a port nobody else uses in this run.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = QString::number(probe.serverPort());
        where = "no private network namespace, port " + port;
    }
    cmd << helper() << "storm" << port << "10"
        << "30";
    QProcess p;
    p.start(cmd[0], cmd.mid(1));
    ASSERT_TRUE(p.waitForFinished(180000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression row(
        R"(round (\d+) owners (\d+) woke (\d+) none (\d+) wakes (-?\d+) overflows (-?\d+))");
    int rounds = 0, woke = 0, none = 0;
    long overflows = -1;  // the namespace's count of full listen queues, after the last round
    for (auto it = row.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        SCOPED_TRACE(m.captured(0).toStdString());
        ++rounds;
        EXPECT_EQ(m.captured(2).toInt(), 1) << "owners";
        EXPECT_EQ(m.captured(3).toInt() + m.captured(4).toInt(), 29);
        // Every start that reports a wake was read by the owner's listener.
        EXPECT_EQ(m.captured(5).toInt(), m.captured(3).toInt());
        woke += m.captured(3).toInt();
        none += m.captured(4).toInt();
        overflows = m.captured(6).toLong();
    }
    EXPECT_EQ(rounds, 10) << out.toStdString();
    std::cout << "single instance (" << where.toStdString() << "): 300 starts, " << woke
              << " woke the owner, " << none << " ran without a listener, " << overflows
              << " listen queue overflows\n";
    ::testing::Test::RecordProperty("woke", woke);
    ::testing::Test::RecordProperty("without_listener", none);
}

// Second starts that arrive together are taken in one accept; every one of them is still read.
TEST(SingleInstance, WakesArrivingTogetherAreAllRead) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    dorzan::OneOptions opt;
    opt.port = probe.serverPort();
    probe.close();
    dorzan::OneResult owner = dorzan::one_instance(false, opt);
    ASSERT_TRUE(owner.server);
    dorzan::NoteQueue q;
    dorzan::OneListener listener(std::move(owner.server), &q);
    std::vector<std::unique_ptr<QTcpSocket>> starts;
    for (int i = 0; i < 8; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, opt.port);
        starts.push_back(std::move(s));
    }
    for (auto& s : starts) {
        ASSERT_TRUE(s->waitForConnected(2000));
        s->write(dorzan::ONE_WORD);
        s->waitForBytesWritten(2000);
        s->disconnectFromHost();
    }
    EXPECT_TRUE(dorzan::test::wait_until([&] { return q.size() >= 8; }, 3000)) << q.size();
    dorzan::test::spin(300);
    EXPECT_EQ(q.size(), 8u);
}
