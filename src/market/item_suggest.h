#pragma once
// Item-name suggestion by Korean letter parts: every syllable spelled out as initial, vowel and
// final, compound letters split in two, matched at the start of the name or of one of its words.
#include <QString>
#include <QStringList>
#include <vector>

namespace dorzan {

extern const char16_t* const HANGUL_CHO[19];
extern const char16_t* const HANGUL_JUNG[21];
extern const char16_t* const HANGUL_JONG[28];
// A compound letter typed alone -> its two letters; nullptr for any other character.
const char16_t* HANGUL_SPLIT(char16_t c);

// The letter string of a text: syllables spelled out, other characters in lower case.
QString jamo(const QString& text);

struct SuggestEntry {
    QString name;
    QString letters;          // without blanks and hyphens
    std::vector<int> starts;  // offsets in letters where a word begins
};
using SuggestIndex = std::vector<SuggestEntry>;

SuggestIndex suggest_index(const QStringList& names);
// Names whose letters start with the query, then names where it starts a later word; at most limit.
QStringList suggest_find(const SuggestIndex& index, const QString& text, int limit = 60);

}  // namespace dorzan
