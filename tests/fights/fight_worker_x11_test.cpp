// The real recorder worker process against the game-window fixture on an X server: a fail by a
// dark screen, and a short clear dropped with its "버림" line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "bar_kit.h"
#include "fights/bar_reader.h"
#include "hub/worker_pipe.h"
#include "hub/workers.h"
#include "support/game_window.h"
#include "support/qt_test_util.h"

using namespace dorzan;
using dorzan::test::GameWindow;
using dorzan::test::wait_until;

namespace {
struct Worker {
    std::shared_ptr<FrameQueue> q = std::make_shared<FrameQueue>();
    WorkerProc proc;
    std::vector<QJsonObject> notes;
    size_t seen = 0;  // notes already looked at by a wait
    bool start(const QString& folder) {
        WorkerSpawn s;
        s.program = qEnvironmentVariable("DORZAN_TEST_BIN") + "/worker_stub";
        s.args = worker_args("fight");
        s.first = {{"folder", folder}};
        return proc.start("fight", s, q);
    }
    // Until a note satisfies `want`, looking at every note that came.
    bool wait_note(const std::function<bool(const QJsonObject&)>& want, int ms = 60000) {
        return wait_until(
            [&] {
                for (auto& n : q->take(1000)) notes.push_back(std::move(n));
                while (seen < notes.size())
                    if (want(notes[seen++])) return true;
                return false;
            },
            ms);
    }
};

bool kind(const QJsonObject& n, const char* k) {
    return n.value("kind").toString() == QLatin1String(k);
}
}  // namespace

TEST(FightWorkerX11, FailAndDroppedClear) {
    GameWindow game({1280, 720});
    barkit::Spec s;  // 브리 레흐 3관 in the gothic font
    auto draw = [](const barkit::Spec& sp) { return barkit::render(sp).rgb; };
    game.show_frame(draw(s));
    game.show();
    game.move_client({40, 40});
    ASSERT_TRUE(game.wait_painted());

    QTemporaryDir dir;
    Worker w;
    ASSERT_TRUE(w.start(dir.path()));
    ASSERT_TRUE(w.wait_note([](const QJsonObject& n) { return kind(n, "start"); })) << "no fight started";
    s.hp = 50;
    game.show_frame(draw(s));
    ASSERT_TRUE(
        w.wait_note([](const QJsonObject& n) { return kind(n, "now") && n.value("hp").toDouble() == 50.0; }));
    s.dark = true;
    game.show_frame(draw(s));
    ASSERT_TRUE(w.wait_note([](const QJsonObject& n) { return kind(n, "fail"); }));
    const QJsonObject fail = w.notes.back();
    EXPECT_EQ(fail.value("boss").toString(), QString::fromUtf8("브리 레흐 3관"));
    EXPECT_EQ(fail.value("font").toString(), QString::fromUtf8("나눔고딕"));
    EXPECT_EQ(fail.value("diag").toObject().value("min").toDouble(), 50.0);

    // A new fight ends at 0 % long before 120 s: dropped.
    s = barkit::Spec{};
    game.show_frame(draw(s));
    ASSERT_TRUE(w.wait_note([](const QJsonObject& n) { return kind(n, "start"); }));
    s.hp = 0;
    game.show_frame(draw(s));
    ASSERT_TRUE(
        w.wait_note([](const QJsonObject& n) { return kind(n, "now") && n.value("hp").toDouble() == 0.0; }));
    test::spin(600);  // a second zero reading
    s.bar = false;
    game.show_frame(draw(s));
    const QString log_path = QDir(dir.path()).filePath(QString::fromUtf8("전투기록_진단.txt"));
    auto log_has = [&](const QString& part) {
        QFile f(log_path);
        return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(part);
    };
    EXPECT_TRUE(wait_until([&] { return log_has(QString::fromUtf8("버림 : 브리 레흐 3관 ")); }, 60000))
        << [&] {
               QFile f(log_path);
               f.open(QIODevice::ReadOnly);
               return f.readAll().toStdString();
           }();
    EXPECT_TRUE(log_has(QString::fromUtf8("인식 시작 · 견본 40장")));
    EXPECT_TRUE(log_has(QString::fromUtf8("✖ 실패 : 브리 레흐 3관 · 암전")));
    QFile ev(QDir(dir.path()).filePath(QString::fromUtf8("전투기록.jsonl")));
    ASSERT_TRUE(ev.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = ev.readAll().split('\n');
    EXPECT_EQ(lines.size(), 4);  // start, fail, start, and the last newline
    EXPECT_FALSE(QDir(QDir(dir.path()).filePath(QString::fromUtf8("확인"))).entryList(QDir::Files).isEmpty());
    w.proc.stop(std::nullopt, 0, 2000);
}
