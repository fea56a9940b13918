#pragma once
// The guild-chat reader's fonts, shipped with the program.

namespace dorzan {

// Renderer font name -> its resource file beside the program.
struct RelayFontFile {
    const char* name;
    const char* file;
};
inline constexpr RelayFontFile RELAY_FONTS[] = {{"나눔고딕 굵게", "NanumGothicBold.ttf"},
                                                {"케르옛체", "Kernoa_Classic_TTF.ttf"}};
// The reader's two font files, shipped with the program.
inline constexpr const char* RELAY_FONT_FILES[] = {RELAY_FONTS[0].file, RELAY_FONTS[1].file};

}  // namespace dorzan
