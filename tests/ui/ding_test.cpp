/*
 * Decodes the chime that ding_wav builds and measures its pitch and loudness, then checks how
 * play_ding stores and plays it. The playing tests run against a fake platform that records the
 * paths it is given and a temporary base folder, both of which must be in place before play_ding
 * is called. A last test checks which root certificates the default TLS configuration holds after
 * make_ssl.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>

#include "platform/fake/fake_platform.h"
#include "support/qt_test_util.h"
#include "ui/platform_services.h"
#include "ui/ui_test_scopes.h"

using namespace dorzan;
using dorzan::test::BaseDirScope;

namespace {
quint32 u32(const QByteArray& b, int at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 u16(const QByteArray& b, int at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// The samples begin after the 44-byte header; dividing by 32768 maps them to -1 up to just below
// 1.
std::vector<double> samples(const QByteArray& wav) {
    std::vector<double> s;
    for (int i = 44; i + 1 < wav.size(); i += 2)
        s.push_back(qFromLittleEndian<qint16>(wav.constData() + i) / 32768.0);
    return s;
}

// Each cycle changes sign twice, so half the changes divided by the seconds covered gives the
// pitch. For 100 to 1650 that is 1550 / 22050 = 0.0703 s, and 186 changes give 93 / 0.0703, about
// 1323 Hz. The end must lie above the start.
double crossings_hz(const std::vector<double>& s, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return n / 2.0 / ((to - from) / 22050.0);
}

double rms(const std::vector<double>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += s[i] * s[i];
    return std::sqrt(sum / (to - from));
}
}  // namespace

TEST(Ding, ATwoNoteChimeOfTheStatedForm) {
    const QByteArray wav = ding_wav();
    // 44 header bytes and 7056 samples of 2 bytes make 44 + 14112 = 14156. The RIFF size checked
    // below leaves out the first 8 bytes, giving 14148.
    ASSERT_EQ(wav.size(), 14156);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(u32(wav, 4), 14148u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u16(wav, 20), 1);  // PCM
    EXPECT_EQ(u16(wav, 22), 1);  // mono
    EXPECT_EQ(u32(wav, 24), 22050u);
    EXPECT_EQ(u16(wav, 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(u32(wav, 40), 14112u);

    const auto s = samples(wav);
    ASSERT_EQ(s.size(), 7056u);
    // 80 ms is 1764 samples, so neither this range nor the next one touches the change of note.
    EXPECT_NEAR(crossings_hz(s, 100, 1650), 1320, 40);   // the first 80 ms
    EXPECT_NEAR(crossings_hz(s, 1900, 4500), 1760, 40);  // then the higher note
    EXPECT_GT(rms(s, 100, 1650), 0.2);
    EXPECT_LT(rms(s, 6000, 7056), rms(s, 1800, 2800) / 4);  // fading out
    EXPECT_LT(std::abs(s.back()), 0.01);                    // no click at the end
}

TEST(Ding, FileWrittenOnceThenPlayedAsItIs) {
    FakePlatformScope fake;
    QTemporaryDir dir;
    BaseDirScope base(dir.path());
    play_ding();
    const QString path = dir.filePath(QString::fromUtf8(DING_FILE_NAME));
    ASSERT_EQ(fake->wavs, QStringList{path});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ding_wav());
    f.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList{QString::fromUtf8(DING_FILE_NAME)});  // no leftovers

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));  // the user's own chime stays
    f.write("mine");
    f.close();
    play_ding();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "mine");
    EXPECT_EQ(fake->wavs.size(), 2);
}

TEST(Ding, UnwritableFolderWritesALineAndPlaysNothing) {
    FakePlatformScope fake;
    QTemporaryDir dir;
    {
        BaseDirScope base(dir.filePath("missing"));
        play_ding();
    }
    EXPECT_TRUE(fake->wavs.isEmpty());
    // The diagnostic line went nowhere (its folder is missing too); the call itself did not fail.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

TEST(TrustStore, CarriesBothIsrgRootsAndBecomesTheDefault) {
    const auto roots = isrg_roots();
    ASSERT_EQ(roots.size(), 2);
    QStringList names;
    for (const auto& c : roots) names << c.subjectInfo(QSslCertificate::CommonName).join("");
    EXPECT_EQ(names, (QStringList{"ISRG Root X1", "ISRG Root X2"}));
    ASSERT_TRUE(QSslSocket::supportsSsl());
    // Has to run before the default configuration is read below, since the roots are expected to
    // be there by then.
    const QSslConfiguration cfg = make_ssl();
    EXPECT_EQ(cfg.peerVerifyMode(), QSslSocket::VerifyPeer);
    const auto cas = QSslConfiguration::defaultConfiguration().caCertificates();
    for (const auto& r : roots) EXPECT_TRUE(cas.contains(r));
    EXPECT_GT(cas.size(), 2);  // the system roots stay
}
