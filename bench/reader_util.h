/*
 * Supplies what a benchmark needs around a reading: the paths of two fonts, clocks, a median, an
 * error tally and a table of looks. The font helpers rebuild their paths from g_dir on each call,
 * so a main has to set it first. A Variant goes through look_of to become the kit::Look a frame is
 * drawn with, and the readings of those frames are summed in a Tally, which works out its rates on
 * request.
 */
#pragma once
// What the chat-reading benchmarks share: the fonts beside the program, clocks, a median, the
// character error tally and the kit's look variants.
#include <QDir>
#include <QString>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "chat_kit.h"
#include "chatlink/guild_chat_eye.h"

namespace dorzan::bench {

// The program's folder, where the build puts the reader's fonts.
inline QString g_dir;

inline QString gothic() {
    return QDir(g_dir).filePath("NanumGothicBold.ttf");
}
inline QString classic() {
    return QDir(g_dir).filePath("Kernoa_Classic_TTF.ttf");
}
inline std::map<QString, QString> eye_fonts() {
    return {{FONT_GOTHIC, gothic()}, {FONT_CLASSIC, classic()}};
}

// Seconds of CPU of the whole process, all threads.
inline double cpu_now() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
inline double wall_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// Takes its own copy, so sorting leaves the caller's samples in order. An even count averages the
// middle two: {4, 1, 3, 2} gives 2.5. No samples give 0.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

using kit::edit_distance;

// Keeps raw counts so that merging weighs by length: 1 error in 10 characters added to 0 in 90
// gives 1 %, not the 5 % a mean of the two rates would give.
struct Tally {
    long chars = 0, errors = 0, lines = 0, heads = 0;
    void add(const Tally& o) {
        chars += o.chars;
        errors += o.errors;
        lines += o.lines;
        heads += o.heads;
    }
    double cer() const { return 100.0 * double(errors) / double(std::max(chars, 1L)); }
    double head() const { return 100.0 * double(heads) / double(std::max(lines, 1L)); }
};

// cer_variants fills this by position, so a new field belongs at the end.
struct Variant {
    const char* name;
    bool classic_font = false;
    double sx = 0, sy = 0;
    bool light = false;
    double gamma = 1, noise = 0;
    kit::Style style = kit::Style::Plain;
    kit::Colour colour = kit::GUILD;
    double fade = 1;
    bool raster_sx = false;
    kit::Raster raster = kit::Raster::Kit;
};

// The looks the error rate is reported on.
inline std::vector<Variant> cer_variants() {
    return {
        {"clean"},
        {"classic font", true},
        {"sub-pixel", false, 0.5, 0.25},
        {"light hinting", false, 0, 0, true},
        {"gamma 0.8", false, 0, 0, false, 0.8},
        {"gamma 1.25", false, 0, 0, false, 1.25},
        {"noise 6", false, 0, 0, false, 1, 6},
        {"tab outline", false, 0, 0, false, 1, 0, kit::Style::Outline, kit::NAME_YELLOW},
        {"tab bright", false, 0, 0, false, 1, 0, kit::Style::Bright, {235, 235, 235}},
        {"faded 0.85", false, 0, 0, false, 1, 0, kit::Style::Plain, kit::GUILD, 0.85},
    };
}

// Style, colour and fade are not carried over: they belong to the lines, and the caller has to set
// them there.
inline kit::Look look_of(const Variant& v, int size, unsigned seed) {
    kit::Look look{v.classic_font ? classic() : gothic(),
                   size,
                   v.sx,
                   v.sy,
                   v.light,
                   v.gamma,
                   v.noise,
                   seed,
                   v.raster_sx};
    look.raster = v.raster;
    return look;
}

}  // namespace dorzan::bench
