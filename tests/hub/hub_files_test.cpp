// The account key file, the machine id, and the three settings readers of the hub's constructor.
#include <gtest/gtest.h>

#include <QFile>
#include <QSysInfo>

#include "chatlink/relay_client.h"
#include "chatlink/relay_state.h"
#include "hub/account_key.h"
#include "hub/app_const.h"
#include "hub/show_error.h"
#include "market/auc_windows.h"
#include "market/horn_alert.h"
#include "market/horn_state.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {
// Truncate drops whatever an earlier case left, and f closes when the helper returns, so a reader
// called next finds the whole content on disk. The ASSERT leaves only this helper, not the test
// that called it.
void put_file(const char* name, const QByteArray& bytes) {
    QFile f(base_dir() + "/" + QString::fromUtf8(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
// The result is ignored because a missing file is as good as a removed one, so this can run before
// a case as well as after it.
void drop_file(const char* name) {
    QFile::remove(base_dir() + "/" + QString::fromUtf8(name));
}
}  // namespace

TEST(AccountKey, WrittenAtomicallyForTheUserAloneAndReadBack) {
    ASSERT_TRUE(write_account_key("코드-1", "FP", 1700000000));
    QFile f(account_key_path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    EXPECT_EQ(raw, QByteArray(R"({"code":"\ucf54\ub4dc-1","fp":"FP","when":1700000000})"));
    // Qt keeps group rights in 0x0070 and rights of others in 0x0007, so the mask covers both. The
    // bits for the current user, 0x0700, lie outside it and are not judged here.
    EXPECT_EQ(QFile::permissions(account_key_path()) & 0x0077, 0);  // nobody but the owner
    EXPECT_TRUE(QFile::permissions(account_key_path()) & QFileDevice::ReadOwner);
    auto key = read_account_key();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->value("code").toString(), "코드-1");

    // Broken JSON, JSON that is not an object and an empty file all read as no key at all, so a
    // caller has one failure to handle.
    for (const QByteArray bad : {QByteArray("not json"), QByteArray("[1]"), QByteArray("")}) {
        put_file(ACCOUNT_KEY_FILE, bad);
        EXPECT_FALSE(read_account_key()) << bad.toStdString();
    }
    // The last bad file is still on disk here, so the removal has something to delete and reports
    // true.
    EXPECT_TRUE(remove_account_key());
    EXPECT_FALSE(read_account_key());
}

TEST(AccountKey, DeviceIdIsStableAndOpaque) {
    const QString id = device_id();
    EXPECT_EQ(id, device_id());
    EXPECT_EQ(id.size(), 32);
    const QByteArray raw = QSysInfo::machineUniqueId();
    // Some systems give no machine id, and every string contains the empty one, so the check would
    // fail there without the guard.
    if (!raw.isEmpty()) EXPECT_FALSE(id.contains(QString::fromLatin1(raw)));
}

TEST(HornAlertLoad, Table) {
    // Each syllable takes three bytes in UTF-8, 75 in all. A limit counted in bytes would
    // therefore cut this word elsewhere than one counted in characters.
    const QString long_word = QString(25, QChar(0xAC00));  // 25 Hangul syllables
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        HornAlert want;
    };
    // The wanted values stand in the order words, srv, sound, set. A missing key keeps its default
    // and still leaves `set` true, while a key of the wrong kind makes it false. Of the servers 해외
    // is dropped and the other two stay. Of eleven words the first ten remain, so "k" goes, the
    // number 1 becomes "1", and the 25 syllables are cut to 20.
    const QList<Case> cases{
        {"no file", std::nullopt, {{}, {}, true, false}},
        {"bad JSON", QByteArray("{oops"), {{}, {}, true, false}},
        {"a list", QByteArray("[1,2]"), {{}, {}, true, false}},
        {"all there",
         QByteArray(R"({"words":["보스","파티"],"srv":["하프","해외","류트"],"sound":false})"),
         {{"보스", "파티"}, {"하프", "류트"}, false, true}},
        {"sound missing", QByteArray(R"({"words":[],"srv":[]})"), {{}, {}, true, true}},
        {"eleven words, long and numbers",
         QByteArray(R"({"words":[")") + long_word.toUtf8() + R"(",1,"c","d","e","f","g","h","i","j","k"]})",
         {{long_word.left(20), "1", "c", "d", "e", "f", "g", "h", "i", "j"}, {}, true, true}},
        {"srv of the wrong kind keeps the words",
         QByteArray(R"({"words":["a"],"srv":"류트"})"),
         {{"a"}, {}, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the "no file" case could read what an earlier test left behind.
        drop_file(HORN_ALERT_FILE);
        if (c.file) put_file(HORN_ALERT_FILE, *c.file);
        const HornAlert a = horn_alert_load();
        EXPECT_EQ(a.words, c.want.words);
        EXPECT_EQ(a.srv, c.want.srv);
        EXPECT_EQ(a.sound, c.want.sound);
        EXPECT_EQ(a.set, c.want.set);
    }
    drop_file(HORN_ALERT_FILE);
}

TEST(FavorLoad, OnlyAListCounts) {
    drop_file(FAVOR_FILE);
    EXPECT_TRUE(favor_load().isEmpty());
    put_file(FAVOR_FILE, R"([{"name":"검","q":"검"}])");
    EXPECT_EQ(favor_load().size(), 1);
    // Valid JSON is not enough: an object holding the same fields as a list entry still gives an
    // empty list.
    put_file(FAVOR_FILE, R"({"name":"검"})");
    EXPECT_TRUE(favor_load().isEmpty());
    put_file(FAVOR_FILE, "[oops");
    EXPECT_TRUE(favor_load().isEmpty());
    drop_file(FAVOR_FILE);
}

TEST(RelayLoad, Table) {
    const QJsonObject cal{{"font", "나눔고딕 굵게"}, {"size", 15}};
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        RelayOptions want;
    };
    // One key of the wrong kind discards the whole file: in the last case `share` is fine, yet the
    // result equals the defaults. This is stricter than the horn settings, which keep the words
    // when `srv` is wrong. A null counts as a missing key and does no such harm.
    const QList<Case> cases{
        {"no file", std::nullopt, {}},
        {"bad JSON", QByteArray("{"), {}},
        {"not an object", QByteArray("[]"), {}},
        {"all four",
         QByteArray(R"({"share":false,"cal":{"font":"나눔고딕 굵게","size":15},"set":{},"phrase":"달빛"})"),
         {false, cal, QJsonObject{}, QString("달빛")}},
        {"some missing", QByteArray(R"({"share":true})"), {true, std::nullopt, std::nullopt, std::nullopt}},
        {"null reads as nothing", QByteArray(R"({"share":null,"phrase":null})"), {}},
        {"a key of the wrong kind", QByteArray(R"({"share":true,"cal":"x"})"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drop_file(RELAY_FILE);
        if (c.file) put_file(RELAY_FILE, *c.file);
        EXPECT_TRUE(relay_load() == c.want);
    }
    drop_file(RELAY_FILE);
}

TEST(ShowError, WritesTheFileAndShowsTheTail) {
    QString title, text;
    // The box writes into two locals by reference, so it has to be taken out again before the test
    // returns, which the last line does.
    set_error_box([&](const QString& t, const QString& x) { title = t, text = x; });
    // 901 characters with a distinct last one. The tail of 800 is 799 times 'a' plus 끝. Finding
    // that tail but not the one of 801 shows that the cut is exactly at 800.
    const QString trace = QString(900, 'a') + "끝";
    show_error(trace);
    QFile f(base_dir() + "/" + QString::fromUtf8(ERROR_FILE_NAME));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), trace);
    EXPECT_EQ(title, APP_NAME + " - 오류");
    EXPECT_TRUE(text.startsWith("문제가 생겼습니다."));
    EXPECT_TRUE(text.contains("오류기록.txt"));
    EXPECT_TRUE(text.endsWith(trace.right(800)));
    EXPECT_FALSE(text.contains(trace.right(801)));

    // The next error replaces the file whole: a reader of the last one keeps all of it.
    ASSERT_TRUE(f.seek(0));
    show_error(QStringLiteral("두 번째"));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), trace);
    // A fresh QFile looks the name up again and so reaches the new content, while `f` still holds
    // the file it opened before.
    QFile again(f.fileName());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(again.readAll()), "두 번째");
    set_error_box(nullptr);
}
