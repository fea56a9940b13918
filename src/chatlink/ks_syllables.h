#pragma once
// The 2,350 precomposed Hangul syllables of KS X 1001, in code order (equal to Unicode order).
#include <string>

namespace dorzan {

const std::u32string& ks_syllables();

}  // namespace dorzan
