/*
 * Checks the rules behind the sign-up and verify screens without a window or a connection. A typed
 * name is cleaned first and judged afterwards, a word's remaining time becomes a deadline first
 * and a text later, and reason codes turn into messages. Tables hold the edge cases, and an
 * unknown reason must always end in a general message.
 */
#include "shell/signup_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/qt_test_util.h"

using namespace dorzan;

TEST(SignupRules, NicknameRule) {
    struct Case {
        const char* typed;
        bool ok;
        // Compared for refused names as well: cleaning takes out whitespace and nothing else, so a
        // forbidden character or a seventeenth letter stays for the rule to refuse.
        const char* cleaned;
    } cases[] = {
        {"가나다", true, "가나다"},
        {"Abc123", true, "Abc123"},
        {"가나다라마바사아자차카타파하가나", true, "가나다라마바사아자차카타파하가나"},       // 16
        {"가나다라마바사아자차카타파하가나다", false, "가나다라마바사아자차카타파하가나다"},  // 17
        {"abcdefghijklmnop", true, "abcdefghijklmnop"},
        {"abcdefghijklmnopq", false, "abcdefghijklmnopq"},
        {" 가 나\t다\n", true, "가나다"},  // inner blanks removed
        {"가\u3000나", true, "가나"},      // ideographic space is whitespace too
        {"가나 다라마바사아자차카타파하가나다", false, "가나다라마바사아자차카타파하가나다"},
        {"ab-cd", false, "ab-cd"},
        {"ab_cd", false, "ab_cd"},
        {"ＡＢＣ", false, "ＡＢＣ"},  // full-width letters
        {"１２", false, "１２"},      // full-width digits
        {"ㄱㄴ", false, "ㄱㄴ"},      // lone jamo
        {"가", false, "가"},      // conjoining jamo
        {"漢字", false, "漢字"},
        {"Ωmega", false, "Ωmega"},
        {"é", false, "é"},
        {"", false, ""},
        {"   ", false, ""},
        {"힣가", true, "힣가"},
    };
    for (const auto& c : cases) {
        const QString cleaned = signup_clean_name(QString::fromUtf8(c.typed));
        EXPECT_EQ(cleaned, QString::fromUtf8(c.cleaned)) << c.typed;
        // The verdict is on the cleaned text, so blanks do not count towards the 16 characters,
        // and a name of blanks alone fails as an empty one.
        EXPECT_EQ(signup_name_ok(cleaned), c.ok) << c.typed;
    }
}

TEST(SignupRules, CountdownTexts) {
    const qint64 now = 1'800'000'000;
    struct Case {
        // A double, as JSON numbers are, so fractions and NaN are possible input.
        double left;
        // Seconds that pass between receiving the word and drawing the line.
        qint64 later;
        const char* text;
        bool expired;
    } cases[] = {
        {65, 0, "남은 시간 1 : 05", false},
        {65, 1, "남은 시간 1 : 04", false},
        {245, 0, "남은 시간 4 : 05", false},
        {9.9, 0, "남은 시간 0 : 09", false},  // whole seconds
        {600, 0, "남은 시간 10 : 00", false},
        {65, 65, "번호가 만료되었습니다. 새 번호를 받아 주세요.", true},
        {0, 0, "번호가 만료되었습니다. 새 번호를 받아 주세요.", true},    // missing reads as 0
        {-30, 0, "번호가 만료되었습니다. 새 번호를 받아 주세요.", true},  // negative
        {std::numeric_limits<double>::quiet_NaN(), 0, "번호가 만료되었습니다. 새 번호를 받아 주세요.", true},
    };
    for (const auto& c : cases) {
        // The deadline is fixed once and then read at a later time: 65 seconds read one second
        // later leave 64, shown as 1 : 04, and read 65 seconds later leave 0, which already counts
        // as expired.
        const auto line = countdown_line(word_until(now, c.left), now + c.later);
        EXPECT_EQ(line.text, QString::fromUtf8(c.text)) << c.left << "+" << c.later;
        EXPECT_EQ(line.expired, c.expired) << c.left;
    }
}

TEST(SignupRules, ShoutTexts) {
    // The arguments are the reason, who shouted, on which server, and then the user's own
    // character and server. A wrong name uses the two characters, a wrong server the two servers.
    EXPECT_EQ(signup_shout_text("other_name", "남캐", "", "내캐", "류트"),
              "다른 캐릭터가 외쳤습니다 (남캐). 내캐 캐릭터로 외쳐 주세요.");
    // An empty name leaves empty brackets and does not switch to another message.
    EXPECT_EQ(signup_shout_text("other_name", "", "", "내캐", "류트"),
              "다른 캐릭터가 외쳤습니다 (). 내캐 캐릭터로 외쳐 주세요.");
    EXPECT_EQ(signup_shout_text("other_server", "", "울프", "내캐", "류트"),
              "다른 서버에서 외쳤습니다 (울프). 류트 서버에서 외쳐 주세요.");
    // This reason and the unknown ones ignore the names passed along.
    EXPECT_EQ(signup_shout_text("busy", "", "", "x", "y"), "잠시 문제가 있었습니다. 다시 외쳐 주세요.");
    EXPECT_EQ(signup_shout_text("", "", "", "x", "y"), "확인하지 못했습니다. 다시 외쳐 주세요.");

    // The verify screen has no typed name or server to compare with, so its texts take the reason
    // and a single detail.
    EXPECT_EQ(verify_shout_text("other_name", "남캐"),
              "다른 캐릭터가 외쳤습니다 (남캐). 코드에 적힌 캐릭터로 외쳐 주세요.");
    EXPECT_EQ(verify_shout_text("other_server", "하프"), "다른 서버에서 외쳤습니다 (하프).");
    EXPECT_EQ(verify_shout_text("busy", ""), "잠시 문제가 있었습니다. 다시 외쳐 주세요.");
    EXPECT_EQ(verify_shout_text("weird", "x"), "확인하지 못했습니다. 다시 외쳐 주세요.");
}

TEST(SignupRules, RefusalTexts) {
    EXPECT_EQ(signup_why("bad_name"), "닉네임은 띄어쓰기 없이 한글 · 영어 · 숫자로 16자까지 넣어 주세요.");
    EXPECT_EQ(signup_why("down"), "도르잔 서버에 접속하지 못했습니다. 인터넷을 확인해 주세요.");
    // An unknown and an empty reason give the same text, so a reason code new to the client still
    // shows something readable.
    EXPECT_EQ(signup_why("nope"), "가입하지 못했습니다.");
    EXPECT_EQ(signup_why(""), "가입하지 못했습니다.");
}
