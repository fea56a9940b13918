// The wss trust matrix with certificates made at test time: only the trusted, matching, current
// certificate greets.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "hub/link.h"
#include "hub/note_queue.h"
#include "peer.h"
#include "support/qt_test_util.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {

// Runs the openssl command line tool and blocks until it ends. A program that cannot be started, a
// run past 30 s and a non-zero exit code all come back as false, so callers need one check.
bool openssl(const QStringList& args) {
    QProcess p;
    p.start("openssl", args);
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// An unreadable file gives an empty array, and a certificate built from that is null. The isNull
// check in the loop turns a leaf lost this way into a failed row.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A leaf for `san`, signed by the CA in `dir`, valid for `days` (negative: already expired).
std::optional<peer::Tls> leaf(const QString& dir, const QString& name, const QString& san, int days) {
    const QString key = dir + "/" + name + ".key", csr = dir + "/" + name + ".csr",
                  crt = dir + "/" + name + ".crt", ext = dir + "/" + name + ".ext";
    QFile e(ext);
    if (!e.open(QIODevice::WriteOnly)) return std::nullopt;
    e.write(("subjectAltName=" + san + "\n").toUtf8());
    // Closed before openssl runs, so that the other process finds the line on disk and not still
    // in this one's buffer.
    e.close();
    if (!openssl(
            {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=" + name}) ||
        !openssl({"x509", "-req", "-in", csr, "-CA", dir + "/ca.crt", "-CAkey", dir + "/ca.key",
                  "-CAcreateserial", "-out", crt, "-days", QString::number(days), "-extfile", ext}))
        return std::nullopt;
    return peer::Tls{QSslCertificate(read_all(crt), QSsl::Pem), QSslKey(read_all(key), QSsl::Rsa, QSsl::Pem)};
}

}  // namespace

TEST(TlsMatrix, OnlyTheTrustedCertificateIsAccepted) {
    QTemporaryDir dir;
    ASSERT_TRUE(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir.path() + "/ca.key",
                         "-out", dir.path() + "/ca.crt", "-days", "2", "-subj", "/CN=Test Root"}));
    const QSslCertificate ca(read_all(dir.path() + "/ca.crt"), QSsl::Pem);
    // A second root with the same file names in its own directory, so leaf() can sign with it
    // unchanged. The client is never given this root.
    QTemporaryDir other;
    ASSERT_TRUE(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", other.path() + "/ca.key",
                         "-out", other.path() + "/ca.crt", "-days", "2", "-subj", "/CN=Other Root"}));
    const auto self_signed = peer::make_test_cert(dir.path());
    ASSERT_TRUE(self_signed);

    struct Case {
        const char* name;
        std::optional<peer::Tls> tls;
        bool trust_ca;
        const char* want;
    };
    const Case cases[] = {
        {"trusted", leaf(dir.path(), "good", "IP:127.0.0.1", 2), true, "hello"},
        {"self-signed", self_signed, true, "down"},
        {"wrong host name", leaf(dir.path(), "wrong", "DNS:wrong.example", 2), true, "down"},
        {"unknown authority", leaf(other.path(), "stranger", "IP:127.0.0.1", 2), true, "down"},
        {"expired", leaf(dir.path(), "old", "IP:127.0.0.1", -1), true, "down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A leaf that could not be made stops the test here. Otherwise a row wanting "down" could
        // pass for lack of a certificate and not because of the one it names.
        ASSERT_TRUE(c.tls && !c.tls->cert.isNull());
        peer::Peer p;
        ASSERT_TRUE(p.listen(0, c.tls));
        p.hello_reply = QJsonObject{{"ok", true}};
        NoteQueue q;
        LinkOptions o;
        o.url = p.url();
        QSslConfiguration ssl = make_ssl();
        ssl.addCaCertificate(ca);  // only the test root is trusted
        o.ssl = ssl;
        // Far longer than the 8 s wait below, so a refused client makes no second attempt and the
        // hello count covers one connection.
        o.timing.retry_gap = 60000;
        o.timing.step = 10;
        Link link(&q, o);
        link.start("KEY", "FP");
        std::optional<Note> n;
        // The condition also stores the note it takes. After a timeout n stays empty and compares
        // as an empty string, which matches neither "hello" nor "down".
        test::wait_until([&] { return bool(n = q.take()); }, 8000);
        EXPECT_EQ(n ? n->kind : QString(), c.want);
        // A refused certificate must also mean that no hello, which carries the key, reached the
        // peer.
        EXPECT_EQ(p.of_kind("hello").size(), c.want == QString("hello") ? 1 : 0);
        link.close();
    }
}
