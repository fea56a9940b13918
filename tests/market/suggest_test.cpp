// Name suggestion by letter parts.
#include <gtest/gtest.h>

#include "market/item_suggest.h"
#include "support/qt_test_util.h"

using namespace dorzan;

// Checks how names are split into letters and how typed letters find them again. `jamo` splits
// text, `suggest_index` stores each name's letters and word starts, and `suggest_find` searches
// that index up to a limit.
TEST(Suggest, LettersOfSyllablesAndSingleCompounds) {
    EXPECT_EQ(jamo("소울"), "ㅅㅗㅇㅜㄹ");
    EXPECT_EQ(jamo("송"), "ㅅㅗㅇ");
    EXPECT_EQ(jamo("과"), "ㄱㅗㅏ");
    EXPECT_EQ(jamo("ㅘ"), "ㅗㅏ");
    EXPECT_EQ(jamo("닭"), "ㄷㅏㄹㄱ");
    EXPECT_EQ(jamo("ㄲ"), "ㄲ");
    EXPECT_EQ(jamo("Rune"), "rune");
    EXPECT_EQ(jamo("ÀΣ"), "àσ");
}

TEST(Suggest, FindsByLetterPartsFirstWordsFirst) {
    const SuggestIndex idx =
        suggest_index({"고대 소울 스톤", "소울스톤", "소울 스톤", "솔방울", "소우주", "미스릴-소울"});
    // Spaces are left out of the letters: 고대 takes 4 and 소울 takes 5, so the words start at 0, 4
    // and 9.
    EXPECT_EQ(idx[0].starts, (std::vector<int>{0, 4, 9}));
    EXPECT_EQ(idx[0].letters, "ㄱㅗㄷㅐㅅㅗㅇㅜㄹㅅㅡㅌㅗㄴ");
    const QStringList song = suggest_find(idx, "송");
    // 송 is ㅅㅗㅇ, which also opens 소울 and 소우주. First-word matches lead, and index order holds within
    // each group.
    EXPECT_EQ(song, (QStringList{"소울스톤", "소울 스톤", "소우주", "고대 소울 스톤", "미스릴-소울"}));
    EXPECT_EQ(suggest_find(idx, "소우"),
              (QStringList{"소울스톤", "소울 스톤", "소우주", "고대 소울 스톤", "미스릴-소울"}));
    EXPECT_EQ(suggest_find(idx, "솔"), QStringList{"솔방울"});
    EXPECT_EQ(suggest_find(idx, "소울 스톤"), (QStringList{"소울스톤", "소울 스톤", "고대 소울 스톤"}));
    // Separators alone leave no letters to search for.
    EXPECT_EQ(suggest_find(idx, "  - -\t"), QStringList{});
    EXPECT_EQ(suggest_find(idx, ""), QStringList{});
}

TEST(Suggest, LimitKeepsIndexOrder) {
    QStringList names;
    for (int i = 0; i < 70; ++i) names << QString("소울 %1").arg(i);
    names.prepend("작은 소울");  // a later-word match never pushes out a first-word one
    const SuggestIndex idx = suggest_index(names);
    const QStringList got = suggest_find(idx, "소울");
    // 60 is the limit when none is passed, so ten matches are dropped.
    ASSERT_EQ(got.size(), 60);
    EXPECT_EQ(got.front(), "소울 0");
    EXPECT_EQ(got.back(), "소울 59");
    EXPECT_EQ(suggest_find(idx, "소울", 40).size(), 40);
    EXPECT_EQ(suggest_find(idx, "작", 40), QStringList{"작은 소울"});
}
