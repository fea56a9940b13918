/*
 * Builds the syllable table on the first call from the included code list; later calls share it.
 */
#include "chatlink/ks_syllables.h"

namespace dorzan {

const std::u32string& ks_syllables() {
    static const std::u32string table = [] {
        static const char32_t codes[] = {
#include "ks_syllables.inc"
        };
        return std::u32string(codes, sizeof codes / sizeof codes[0]);
    }();
    return table;
}

}  // namespace dorzan
