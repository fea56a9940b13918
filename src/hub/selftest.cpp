/*
 * Tries the bundled libraries with one small operation apiece, then looks up the font files, and
 * turns the first failure into an exit code. The probes arrive as functions, so a caller can swap
 * one without changing the order.
 */
#include "hub/selftest.h"

#include <ft2build.h>

#include <QLibrary>
#include FT_FREETYPE_H
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#pragma GCC diagnostic pop

#include "ui/platform_services.h"
#include "ui/relay_fonts.h"

namespace dorzan {

SelfTestChecks default_selftest_checks() {
    SelfTestChecks c;
    c.freetype = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) return false;
        FT_Done_FreeType(lib);
        return true;
    };
    c.arrays = [] {
        try {
            const cv::Mat a = cv::Mat::ones(2, 2, CV_32F);
            // Four elements of 1 + 1 sum to 8, which floating point holds exactly, so plain
            // equality works.
            return cv::sum(a + a)[0] == 8.0;
        } catch (...) {
            return false;
        }
    };
    c.grabber = [] {
        if (is_windows()) return true;  // GDI is part of the system
        QLibrary x11(QStringLiteral("X11"), 6);
        return x11.load();
    };
    c.find = [](const QString& name) { return res_path(name); };
    return c;
}

int selftest(const SelfTestChecks& c) {
    // An unset check counts as failed; calling an empty std::function would throw instead.
    for (const auto& check : {c.freetype, c.arrays, c.grabber})
        if (!check || !check()) return 3;
    for (const char* font : RELAY_FONT_FILES)
        if (!c.find || c.find(QString::fromUtf8(font)).isEmpty()) return 4;
    return 0;
}

}  // namespace dorzan
