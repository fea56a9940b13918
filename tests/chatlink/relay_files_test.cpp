// The relay's settings key, its two files (kill -9 mid-write included) and the glyph packs.
#include "chatlink/relay_files.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include "chatlink/relay_client.h"
#include "relay_writer.h"
#include "support/qt_test_util.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {
// Each test gets a folder of its own, and set_base_dir() points the relay's files at it. That
// setting is shared by the whole process, so a test that changes it relies on the next SetUp() to
// set it again.
class RelayFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        set_base_dir(dir.path());
    }
    QString path(const char* name) const { return dir.path() + "/" + QString::fromUtf8(name); }
    // Writes raw bytes past the relay's own save functions, which is how broken files are put in
    // place.
    void write(const char* name, const QByteArray& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const char* name) {
        QFile f(path(name));
        // An ASSERT cannot be used in a function that returns a value, so a file that fails to
        // open is reported here and reads as empty.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir dir;
};

// Encodes `n` equal bytes. A glyph takes one byte per pixel, so a 2 by 2 record needs `b64(4)`.
QByteArray b64(int n, char v = 'x') {
    return QByteArray(n, v).toBase64();
}
}  // namespace

// The colour has to be there and yet does not appear in the key. Scale and size must be among the
// accepted values: 110 and 125 pass but 120 does not, 20 passes but 21 does not, and 15.5 is
// refused instead of being rounded.
TEST(RelayKey, NeedsAllFourValid) {
    const struct {
        QJsonObject style;
        QString key;
    } rows[] = {
        {{{"font", "나눔고딕"}, {"color", "#fff200"}, {"scale", 110}, {"size", 15}}, "나눔고딕|110|15"},
        {{{"font", "케르옛체"}, {"color", "#ffffff"}, {"scale", 125}, {"size", 20}}, "케르옛체|125|20"},
        {{{"font", "나눔고딕"}, {"scale", 110}, {"size", 15}}, ""},  // no colour
        {{{"font", "나눔고딕 굵게"}, {"color", "#fff200"}, {"scale", 110}, {"size", 15}},
         ""},  // a renderer name
        {{{"font", "나눔고딕"}, {"color", "#fff200"}, {"scale", 120}, {"size", 15}}, ""},
        {{{"font", "나눔고딕"}, {"color", "#fff200"}, {"scale", 110}, {"size", 21}}, ""},
        {{{"font", "나눔고딕"}, {"color", "#fff200"}, {"scale", 110}, {"size", 15.5}}, ""},
        {{}, ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(relay_key(r.style), r.key) << QJsonDocument(r.style).toJson().toStdString();
    EXPECT_EQ(relay_key(std::optional<QJsonObject>{}), "");
}

TEST_F(RelayFilesTest, SettingsRoundTripWithTheFourKeysAndKoreanAsIs) {
    RelayOptions o;
    o.share = true;
    o.set = QJsonObject{{"font", "나눔고딕"}, {"size", 15}};
    o.phrase = "도르잔 연동 가나다";
    ASSERT_TRUE(relay_save(o));
    const QByteArray bytes = read(RELAY_FILE);
    EXPECT_TRUE(bytes.contains("도르잔 연동 가나다"));
    const QJsonObject back = QJsonDocument::fromJson(bytes).object();
    // `cal` was never set but is written as null, so the file has all four keys whatever is filled
    // in. QJsonObject returns them in sorted order.
    EXPECT_EQ(back.keys(), (QStringList{"cal", "phrase", "set", "share"}));
    EXPECT_TRUE(back.value("cal").isNull());
    EXPECT_TRUE(relay_load() == o);
    // A folder that cannot be written: quietly false, nothing thrown.
    set_base_dir(dir.path() + "/missing/deeper");
    EXPECT_FALSE(relay_save(o));
}

TEST_F(RelayFilesTest, BankEscapedAndReadBackForItsKeyOnly) {
    BankImages g;
    // Two rows by three columns, so a mix-up of height and width would show.
    cv::Mat a(2, 3, CV_32F);
    a.setTo(0.5);
    a.at<float>(0, 0) = 1.7f;   // clipped to 255
    a.at<float>(1, 2) = -0.2f;  // clipped to 0
    g[U'늘'] = a;
    g[U'A'] = cv::Mat(1, 1, CV_32F, cv::Scalar(1));
    const QJsonArray packs = relay_glyph_pack(g);
    ASSERT_EQ(packs.size(), 2);
    // U+0041 comes before U+B298, so 'A' is first although it was added last.
    EXPECT_EQ(packs[0]["c"].toString(), "A");  // the map's order
    EXPECT_EQ(packs[1]["h"].toInt(), 2);
    EXPECT_EQ(packs[1]["w"].toInt(), 3);
    // Pixels go row by row: the clipped 1.7 comes first as ff, the clipped -0.2 last as 00, and
    // 0.5 * 255 = 127.5 is cut to 7f. The length is given because the data ends in a zero byte.
    EXPECT_EQ(QByteArray::fromBase64(packs[1]["d"].toString().toLatin1()),
              QByteArray("\xff\x7f\x7f\x7f\x7f\x00", 6));
    ASSERT_TRUE(relay_bank_save("나눔고딕|100|16", packs, "st-9"));
    const QByteArray bytes = read(RELAY_BANK);
    EXPECT_TRUE(bytes.contains("\\ub298"));  // 늘
    EXPECT_TRUE(
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_FALSE(bytes.contains("늘"));
    EXPECT_EQ(relay_bank_stamp("나눔고딕|100|16"), "st-9");
    EXPECT_EQ(relay_bank_stamp("나눔고딕|100|15"), "");
    const BankImages back = relay_bank_load("나눔고딕|100|16");
    ASSERT_EQ(back.size(), 2u);
    // What comes back is 127 / 255, about 0.498 and not 0.5, since a pixel is stored in one byte.
    EXPECT_NEAR(back.at(U'늘').at<float>(0, 1), 127 / 255.0, 1e-6);
    EXPECT_TRUE(relay_bank_load("나눔고딕|100|15").empty());
}

TEST_F(RelayFilesTest, MalformedBanksReadAsEmptyOrSkipTheBadRecord) {
    const QString key = "k";
    // Gives the braced list its type, so that it becomes an object inside the array.
    auto rec = [](QJsonObject o) { return o; };
    const QJsonObject good{{"c", "가"}, {"h", 2}, {"w", 2}, {"d", QString(b64(4))}};
    // The good record stands first in the mixed rows, so 1 means that just the bad one was skipped
    // and 0 that the whole bank was refused.
    const struct {
        QByteArray file;
        size_t glyphs;
    } rows[] = {
        {"", 0},
        {"{not json", 0},
        {"[]", 0},
        {QJsonDocument(QJsonObject{{"key", key}, {"glyphs", "x"}}).toJson(), 0},
        {QJsonDocument(QJsonObject{{"key", key}, {"glyphs", QJsonArray{good}}}).toJson(), 1},
        // A record without a field, or with broken Base64: the whole bank is empty.
        {QJsonDocument(QJsonObject{{"key", key},
                                   {"glyphs", QJsonArray{good, rec({{"c", "나"}, {"h", 2}, {"d", "AAAA"}})}}})
             .toJson(),
         0},
        {QJsonDocument(
             QJsonObject{{"key", key},
                         {"glyphs", QJsonArray{good, rec({{"c", "나"}, {"h", 2}, {"w", 2}, {"d", "@@"}})}}})
             .toJson(),
         0},
        // A wrong byte count, a size outside 1..256 or more than one character: that record only.
        {QJsonDocument(
             QJsonObject{{"key", key},
                         {"glyphs",
                          QJsonArray{good, rec({{"c", "나"}, {"h", 2}, {"w", 3}, {"d", QString(b64(4))}})}}})
             .toJson(),
         1},
        {QJsonDocument(
             QJsonObject{{"key", key},
                         {"glyphs", QJsonArray{good, rec({{"c", "나"}, {"h", 0}, {"w", 3}, {"d", ""}})}}})
             .toJson(),
         1},
        {QJsonDocument(
             QJsonObject{
                 {"key", key},
                 {"glyphs",
                  QJsonArray{good, rec({{"c", "나"}, {"h", 257}, {"w", 1}, {"d", QString(b64(257))}})}}})
             .toJson(),
         1},
        {QJsonDocument(
             QJsonObject{
                 {"key", key},
                 {"glyphs",
                  QJsonArray{good, rec({{"c", "나다"}, {"h", 1}, {"w", 1}, {"d", QString(b64(1))}})}}})
             .toJson(),
         1},
    };
    int i = 0;
    for (const auto& r : rows) {
        write(RELAY_BANK, r.file);
        EXPECT_EQ(relay_bank_load(key).size(), r.glyphs) << "row " << i;
        ++i;
    }
    // A stamp the service sent as a number reads as its text.
    write(RELAY_BANK,
          QJsonDocument(QJsonObject{{"key", key}, {"glyphs", QJsonArray{good}}, {"stamp", 5}}).toJson());
    EXPECT_EQ(relay_bank_stamp(key), "5");
}

// A writer killed at any point of its writes leaves each file as it was or as it was rewritten,
// never torn, and no more than its own temporary file beside them.
TEST_F(RelayFilesTest, BothFilesSurviveKillNineMidWrite) {
    // Both files exist before the first kill, so a missing file cannot be mistaken for a torn one.
    // They are not reset between rounds, and each writer starts from what the last one left.
    ASSERT_TRUE(relay_save(test::writer_options(0)));
    ASSERT_TRUE(relay_bank_save(test::WRITER_KEY, test::writer_glyphs(0), "v0"));
    const RelayOptions versions[] = {test::writer_options(0), test::writer_options(1)};
    int torn_settings = 0, torn_banks = 0, rewrites = 0;
    for (int i = 0; i < 40; ++i) {
        QProcess p;
        p.start(qEnvironmentVariable("DORZAN_TEST_BIN") + "/relay_stub", {"--write", dir.path()});
        // Past its start-up, then at a random point of its rewrites.
        ASSERT_TRUE(p.waitForReadyRead(60000));
        // Between 0 and 59 ms, so the kills fall at different points of the writing.
        QThread::msleep(QRandomGenerator::global()->bounded(0, 60));
        ::kill(pid_t(p.processId()), SIGKILL);
        // The writer has to be gone before the files are read, or they could still change between
        // the checks.
        p.waitForFinished();
        const RelayOptions got = relay_load();
        // A result counts as torn when it equals neither version. The settings and the bank are
        // judged apart, since a kill between the two writes can rightly leave them at different
        // versions.
        torn_settings += !(got == versions[0] || got == versions[1]);
        rewrites += got == versions[1];
        const QString stamp = relay_bank_stamp(test::WRITER_KEY);
        const size_t glyphs = relay_bank_load(test::WRITER_KEY).size();
        // Stamp and glyph count must belong together: "v0" with the count of version 1 is a mix of
        // two writes.
        torn_banks += !((stamp == "v0" && glyphs == size_t(test::writer_glyph_count(0))) ||
                        (stamp == "v1" && glyphs == size_t(test::writer_glyph_count(1))));
    }
    EXPECT_EQ(torn_settings, 0);
    EXPECT_EQ(torn_banks, 0);
    // Without this the test would also pass with a writer that changed nothing.
    EXPECT_GT(rewrites, 0) << "the writer never got through a rewrite";
    // The two files and at most one temporary file for each. After 40 kills a larger number would
    // mean that leftovers pile up instead of being reused.
    EXPECT_LE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}
