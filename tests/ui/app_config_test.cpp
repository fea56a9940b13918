// call_server and read_app_config against a small HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "support/qt_test_util.h"
#include "ui/call_server.h"
#include "ui/platform_services.h"
#include "ui/ui_test_scopes.h"

using namespace dorzan;
using dorzan::test::diag_text;

namespace {

// The failure test searches the whole log for this text, so it has to stay something that no
// ordinary log line would hold by chance.
const QString KEY = "sb_publishable_TESTKEYtestkey123456_abcd1234";

// Answers each request with the scripted status and body, or never answers when hang is set.
class TinyHttp {
  public:
    int status = 200;
    QByteArray body = "{}";
    bool hang = false;
    QByteArray request;  // the last request, head and body

    // Port 0 lets the system pick a free port. The server works through the event loop of the
    // thread that made it, so a call_server made on that same thread gets its answer only because
    // events run while it waits.
    TinyHttp() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { on_data(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    // Compares names in lower case and takes the first matching line. Splitting at the line feed
    // leaves a carriage return, which trimmed() drops: for "apikey: abc\r" the name has 6
    // characters, mid(7) gives " abc\r", and the result is "abc".
    QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : request.split('\n'))
            if (line.toLower().startsWith(name.toLower() + ":")) return line.mid(name.size() + 1).trimmed();
        return {};
    }
    QByteArray request_body() const { return request.mid(request.indexOf("\r\n\r\n") + 4); }

  private:
    // TCP may deliver a request in pieces, so bytes gather per socket until the blank line and
    // Content-Length bytes after it have come. With the blank line found at 100 and a length of
    // 18, nothing is answered below 100 + 4 + 18 = 122 bytes. A missing length header counts as 0.
    void on_data(QTcpSocket* s) {
        QByteArray& buf = pending_[s];
        buf += s->readAll();
        const int end = buf.indexOf("\r\n\r\n");
        if (end < 0) return;
        int length = 0;
        for (const QByteArray& line : buf.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toInt();
        if (buf.size() < end + 4 + length) return;
        // buf refers into pending_, so this copy has to come before the entry is removed.
        request = buf;
        pending_.remove(s);
        if (hang) return;
        s->write("HTTP/1.1 " + QByteArray::number(status) +
                 " X\r\nContent-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }
    QTcpServer server_;
    QMap<QTcpSocket*, QByteArray> pending_;
};

// Points the settings at a test server for one block. It keeps no copy of the earlier settings, so
// leaving an inner scope does not bring the outer URL back.
struct SupaScope {
    explicit SupaScope(const QString& url) { set_supa_settings(url, KEY); }
    ~SupaScope() { reset_supa_settings(); }
};

}  // namespace

TEST(CallServer, PostsJsonWithTheKeyHeaders) {
    TinyHttp http;
    // The extra slash must not show up in the request path, which is expected to start with a
    // single one.
    SupaScope supa(http.url() + "/");
    http.body = R"({"ok": true})";
    const auto reply = call_server("get_app_config", QJsonObject{{"p_app", "dorzan"}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->toObject().value("ok"), true);
    EXPECT_TRUE(http.request.startsWith("POST /rest/v1/rpc/get_app_config HTTP/1.1\r\n"))
        << http.request.toStdString();
    EXPECT_EQ(http.header("apikey"), KEY.toUtf8());
    EXPECT_EQ(http.header("Authorization"), "Bearer " + KEY.toUtf8());
    EXPECT_EQ(http.header("Content-Type"), "application/json");
    EXPECT_EQ(http.request_body(), R"({"p_app":"dorzan"})");
}

TEST(CallServer, FailuresGiveNothingAndOneLineWithoutTheKey) {
    TinyHttp http;
    SupaScope supa(http.url());
    QFile::remove(base_dir() + "/" + QString::fromUtf8(DIAG_FILE_NAME));
    // Each row fails for one reason: the last has a good status and body, so only the missing
    // answer can fail it, after the 0.4 second limit.
    const struct {
        int status;
        QByteArray body;
        bool hang;
        const char* kind;
    } cases[] = {
        {500, R"({"message": "boom"})", false, "network"},
        {200, "not json", false, "json"},
        {200, "{}", true, "timeout"},
    };
    for (const auto& c : cases) {
        http.status = c.status;
        http.body = c.body;
        http.hang = c.hang;
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(call_server("get_app_config", {}, 0.4)) << c.kind;
        EXPECT_LT(t.elapsed(), 3000) << c.kind;
        const QStringList lines = diag_text().split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().contains(QString::fromUtf8("서버 요청 실패 : get_app_config · ") + c.kind))
            << lines.last().toStdString();
    }
    {
        SupaScope nowhere("");
        EXPECT_FALSE(call_server("x", {}));
    }
    // Three rows and the call under the inner scope leave 3 + 1 = 4 lines, which holds only
    // because the log file was removed first.
    EXPECT_EQ(diag_text().split('\n', Qt::SkipEmptyParts).size(), 4);
    EXPECT_FALSE(diag_text().contains(KEY));
}

TEST(CallServer, AQuitOfItsThreadGivesNothingWithoutAFalseParseFailure) {
    TinyHttp http;
    SupaScope supa(http.url());
    http.hang = true;
    QFile::remove(base_dir() + "/" + QString::fromUtf8(DIAG_FILE_NAME));
    // The outer optional tells whether the call came back at all, the inner one what it returned.
    std::optional<std::optional<QJsonValue>> got;
    std::unique_ptr<QThread> th(QThread::create([&] { got = call_server("get_app_config", {}, 60); }));
    th->start();
    ASSERT_TRUE(test::wait_until([&] { return !http.request.isEmpty(); }));
    th->quit();  // what a quit of the client does to the start-up check
    // 20 seconds is far below the call's own limit of 60, so a finish in time comes from the quit
    // and not from the timeout.
    ASSERT_TRUE(test::wait_until([&] { return th->isFinished(); }, 20000));
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
    EXPECT_FALSE(diag_text().contains(QString::fromUtf8("· json"))) << diag_text().toStdString();
    EXPECT_TRUE(diag_text().contains(QString::fromUtf8("서버 요청 실패 : get_app_config · stopped")))
        << diag_text().toStdString();
}

TEST(ReadAppConfig, PicksOurRowOrNothing) {
    TinyHttp http;
    SupaScope supa(http.url());
    // The reply may be a list of rows or a bare object. An object naming another app is refused,
    // one naming none is accepted, and an entry that is not an object counts as no row.
    const struct {
        QByteArray reply;
        QJsonObject want;
    } cases[] = {
        {R"([{"app": "dorzan", "min_version": "v1.2.0", "download_url": "https://d.example/"}, {"app": "x"}])",
         {{"app", "dorzan"}, {"min_version", "v1.2.0"}, {"download_url", "https://d.example/"}}},
        {R"([])", {}},
        {R"({"app": "other", "min_version": "9.9.9"})", {}},
        {R"({"min_version": "1.0"})", {{"min_version", "1.0"}}},
        {R"([5])", {}},
        {R"(null)", {}},
    };
    for (const auto& c : cases) {
        http.body = c.reply;
        EXPECT_EQ(read_app_config(), c.want) << c.reply.toStdString();
    }
    http.status = 404;
    EXPECT_EQ(read_app_config(), QJsonObject());
}

TEST(ReadAppConfig, WorksFromAThreadOfItsOwn) {
    TinyHttp http;
    SupaScope supa(http.url());
    http.body = R"({"app": "dorzan", "min_version": "v2"})";
    QJsonObject got;
    std::unique_ptr<QThread> th(QThread::create([&] { got = read_app_config(); }));
    th->start();
    // The server stays on this thread, so the wait has to keep running events; got is read only
    // after the other thread has finished.
    ASSERT_TRUE(test::wait_until([&] { return th->isFinished(); }, 5000));
    EXPECT_EQ(got.value("min_version"), "v2");
}
