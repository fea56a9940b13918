/*
 * Suggests item names while the user is still typing, by comparing strings of single Korean
 * letters instead of whole syllables. suggest_index spells out each name once and notes where its
 * words begin; suggest_find spells the query the same way and scans the index. Both go through
 * put_letters, and matching depends on that: a change to the spelling means the index must be
 * built again.
 */
#include "market/item_suggest.h"

namespace dorzan {

// The three tables follow Unicode's order of initials, vowels and finals, because put_letters
// computes their indices. Entries must not be moved.
const char16_t* const HANGUL_CHO[19] = {u"ㄱ", u"ㄲ", u"ㄴ", u"ㄷ", u"ㄸ", u"ㄹ", u"ㅁ", u"ㅂ", u"ㅃ", u"ㅅ",
                                        u"ㅆ", u"ㅇ", u"ㅈ", u"ㅉ", u"ㅊ", u"ㅋ", u"ㅌ", u"ㅍ", u"ㅎ"};
const char16_t* const HANGUL_JUNG[21] = {u"ㅏ",   u"ㅐ",   u"ㅑ",   u"ㅒ",   u"ㅓ",   u"ㅔ",   u"ㅕ",
                                         u"ㅖ",   u"ㅗ",   u"ㅗㅏ", u"ㅗㅐ", u"ㅗㅣ", u"ㅛ",   u"ㅜ",
                                         u"ㅜㅓ", u"ㅜㅔ", u"ㅜㅣ", u"ㅠ",   u"ㅡ",   u"ㅡㅣ", u"ㅣ"};
// Index 0 is empty: a syllable without a final adds nothing.
const char16_t* const HANGUL_JONG[28] = {u"",     u"ㄱ",   u"ㄲ",   u"ㄱㅅ", u"ㄴ",   u"ㄴㅈ", u"ㄴㅎ",
                                         u"ㄷ",   u"ㄹ",   u"ㄹㄱ", u"ㄹㅁ", u"ㄹㅂ", u"ㄹㅅ", u"ㄹㅌ",
                                         u"ㄹㅍ", u"ㄹㅎ", u"ㅁ",   u"ㅂ",   u"ㅂㅅ", u"ㅅ",   u"ㅆ",
                                         u"ㅇ",   u"ㅈ",   u"ㅊ",   u"ㅋ",   u"ㅌ",   u"ㅍ",   u"ㅎ"};

// The pairs must agree with the tables above, or a compound letter typed alone would no longer
// match the syllables containing it.
const char16_t* HANGUL_SPLIT(char16_t c) {
    switch (c) {
        case u'ㅘ':
            return u"ㅗㅏ";
        case u'ㅙ':
            return u"ㅗㅐ";
        case u'ㅚ':
            return u"ㅗㅣ";
        case u'ㅝ':
            return u"ㅜㅓ";
        case u'ㅞ':
            return u"ㅜㅔ";
        case u'ㅟ':
            return u"ㅜㅣ";
        case u'ㅢ':
            return u"ㅡㅣ";
        case u'ㄳ':
            return u"ㄱㅅ";
        case u'ㄵ':
            return u"ㄴㅈ";
        case u'ㄶ':
            return u"ㄴㅎ";
        case u'ㄺ':
            return u"ㄹㄱ";
        case u'ㄻ':
            return u"ㄹㅁ";
        case u'ㄼ':
            return u"ㄹㅂ";
        case u'ㄽ':
            return u"ㄹㅅ";
        case u'ㄾ':
            return u"ㄹㅌ";
        case u'ㄿ':
            return u"ㄹㅍ";
        case u'ㅀ':
            return u"ㄹㅎ";
        case u'ㅄ':
            return u"ㅂㅅ";
        default:
            return nullptr;
    }
}

namespace {
// Appends the letters of one code point.
void put_letters(QString& out, char32_t cp) {
    // Precomposed syllables are numbered by initial, vowel and final, with 21 * 28 = 588 per
    // initial. For 한 (U+D55C) c is 10588: initial 18, vowel 0, final 4, giving ㅎㅏㄴ.
    const int c = int(cp) - 0xAC00;
    if (c >= 0 && c < 11172) {
        out += QStringView(HANGUL_CHO[c / 588]);
        out += QStringView(HANGUL_JUNG[(c % 588) / 28]);
        out += QStringView(HANGUL_JONG[c % 28]);
        return;
    }
    // Without this test the cast would cut off the high bits, and a larger code point could pass
    // for a compound letter.
    if (cp < 0x10000)
        if (const char16_t* two = HANGUL_SPLIT(char16_t(cp))) {
            out += QStringView(two);
            return;
        }
    // Unicode lower case, one code point (a few characters fold to more; the full form is fine too).
    out += QString::fromUcs4(&cp, 1).toLower();
}

bool is_gap(char32_t cp) {
    return cp == U' ' || cp == U'-';
}
}  // namespace

QString jamo(const QString& text) {
    QString out;
    out.reserve(text.size() * 3);
    for (const char32_t cp : text.toUcs4()) put_letters(out, cp);
    return out;
}

SuggestIndex suggest_index(const QStringList& names) {
    SuggestIndex index;
    index.reserve(std::size_t(names.size()));
    for (const QString& name : names) {
        SuggestEntry e;
        e.name = name;
        e.letters.reserve(name.size() * 3);
        // Set at the beginning and after a gap, but used only when a letter follows, so repeated
        // or trailing gaps add no start. "붉은 검" gives seven letters for its first word and the
        // starts 0 and 7.
        bool word = true;
        for (const char32_t cp : name.toUcs4()) {
            if (is_gap(cp)) {
                word = true;
                continue;
            }
            if (word) {
                e.starts.push_back(int(e.letters.size()));
                word = false;
            }
            put_letters(e.letters, cp);
        }
        index.push_back(std::move(e));
    }
    return index;
}

QStringList suggest_find(const SuggestIndex& index, const QString& text, int limit) {
    QString bare;
    // Names are indexed without blanks and hyphens, so the query drops them too and may run across
    // word borders.
    for (const char32_t cp : text.toUcs4())
        if (!QChar::isSpace(cp) && cp != U'-') bare += QString::fromUcs4(&cp, 1);
    const QString q = jamo(bare);
    if (q.isEmpty() || limit <= 0) return {};
    const QStringView qv(q);
    const QChar first = q.front();
    QStringList head, later;
    for (const SuggestEntry& e : index) {
        const QStringView letters(e.letters);
        // Also guarantees that front() below has a letter to read, since the query isn't empty.
        if (letters.size() < qv.size()) continue;
        if (letters.front() == first && letters.startsWith(qv)) {
            head << e.name;
            if (head.size() >= limit) return head;  // a full first group ends the search
            continue;
        }
        // Enough later-word matches are held, but the scan goes on: names beginning with the query
        // still take precedence.
        if (later.size() >= limit) continue;
        // Start 0 was covered by the test on the whole name.
        for (std::size_t i = 1; i < e.starts.size(); ++i) {
            const int at = e.starts[i];
            // Starts ascend, so the words after this one have even fewer letters left.
            if (letters.size() - at < qv.size()) break;
            if (letters[at] == first && letters.mid(at).startsWith(qv)) {
                later << e.name;
                break;
            }
        }
    }
    // With a limit of 60 and 45 names in the first group, at most 15 of the others follow.
    head += later.mid(0, limit - head.size());
    return head;
}

}  // namespace dorzan
