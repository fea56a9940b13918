// Link-phrase calibration on 1920 × 1080 kit frames (the lower 65 %, eight chat lines): both fonts at
// every size the settings give; waiting attempts; reading after a link; other rasterisers before and
// after learning from corrections; the cost of one learning.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <set>

#include "chatlink/ks_syllables.h"
#include "reader_util.h"
#include "target.h"

using namespace dorzan;
using namespace dorzan::bench;

namespace {

constexpr int W = 1920, LOWER = 702;  // 65 % of 1080
const QString PHRASES[] = {"도르잔 연동 바다새 노을빛", "도르잔 연동 구름떡 햇살",
                           "도르잔 연동 솔바람 별빛길", "도르잔 연동 은하수 밤하늘"};

// The letters a link on this phrase is expected to learn, as a set, so a repeated syllable counts
// once. Syllables count if the table holds them, jamo if they are not among the basic ones; spaces
// are neither and drop out.
std::set<char32_t> learnable(const QString& phrase) {
    static const std::u32string basic = U"ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅊㅋㅌㅍㅎ";
    const std::u32string& ks = ks_syllables();
    // The colon is expected with any phrase: it stands between name and message in the line's
    // head.
    std::set<char32_t> out{U':'};
    for (char32_t c : q_to_u32(phrase)) {
        // Binary search relies on ks_syllables being sorted by code point.
        const bool syl = std::binary_search(ks.begin(), ks.end(), c);
        if (syl || (is_jamo(c) && basic.find(c) == std::u32string::npos)) out.insert(c);
    }
    return out;
}

// Eight chat lines of the lower window, the phrase `from_bottom` guild lines above the last one,
// other channels' lines between.
std::vector<kit::KitLine> chat_with(std::mt19937& rng, const QString* phrase, int from_bottom) {
    std::vector<kit::KitLine> out;
    int guild_below = 0;
    for (int i = 7; i >= 0; --i) {
        kit::KitLine l = kit::random_line(rng, 14 + int(rng() % 16));
        const bool other = i == 5 || i == 2;
        if (other) {
            l.prefix = "[일반]";
            l.colour = {225, 225, 225};
        } else if (phrase && guild_below == from_bottom) {
            l = kit::link_line("하늘", *phrase);
            // Clearing the local pointer marks the phrase as placed, so no line above takes it
            // again; the caller's string is untouched.
            phrase = nullptr;
        }
        if (!other) ++guild_below;
        out.insert(out.begin(), l);
    }
    return out;
}

kit::Look chat_look(const QString& font, int px, unsigned seed) {
    kit::Look look{font, px};
    look.seed = seed;
    look.panel = kit::Colour{16, 18, 26};
    look.panel_w = 900;
    return look;
}

struct LinkRow {
    bool ok = false;
    double wall = 0;
    int from_bottom = 0;
    double cpu = 0;  // the process's, the link's helper threads included
};
// Filled by the benchmarks below and summed up in main. The waiting times are milliseconds of CPU,
// the link times seconds.
std::vector<LinkRow> g_links;
std::vector<double> g_wait_known, g_wait_new_line;

// Goes through 26 frames, two fonts at 13 sizes, in one pass. k numbers them and seeds both the
// chat and the look, so a missed frame can be drawn again exactly.
void BM_Link(benchmark::State& st) {
    for (auto _ : st) {
        int k = 0;
        for (bool cls : {false, true})
            for (int px = 13; px <= 25; ++px, ++k) {
                std::mt19937 rng(unsigned(1000 + k));
                // The phrase and its height both follow k % 4, so they move together: the last
                // phrase is the one shown three guild lines above the bottom.
                const QString& phrase = PHRASES[k % 4];
                const int from_bottom = k % 4;
                const auto lines = chat_with(rng, &phrase, from_bottom);
                const kit::KitFrame f = kit::make_frame(
                    chat_look(cls ? classic() : gothic(), px, unsigned(k)), lines, W, LOWER, 24);
                // A fresh eye for each frame, so nothing learned at one size can help the next.
                GuildChatEye eye(eye_fonts());
                const double t0 = wall_now();
                const double c0 = cpu_now();
                const auto res = eye.link(f.frame, cls ? FONT_CLASSIC : FONT_GOTHIC, px, TEXT_RGB, phrase,
                                          [](const QString&, double) {});
                // Braces evaluate from left to right, so both clocks are read here, before the
                // checks below add their own work. ok stays false until these have passed.
                LinkRow row{false, wall_now() - t0, from_bottom, cpu_now() - c0};
                const auto boxes = find_lines(f.frame, TEXT_RGB, 90);
                const int x0 = boxes.empty() ? f.chat_x : boxes.front().x0;
                if (res && eye.reader && eye.size == px && eye.chat_x && std::abs(*eye.chat_x - x0) <= 1) {
                    // The sets must be equal: a letter missing and a letter too many both fail the
                    // row, even with size and column right.
                    std::set<char32_t> got;
                    for (const auto& [c, im] : res->learned) got.insert(c);
                    row.ok = got == learnable(phrase);
                }
                if (!row.ok)
                    std::printf(
                        "  link missed: %s %d px, phrase %d from the bottom: why '%s' size %d x %d (%d)\n",
                        cls ? "classic" : "gothic", px, from_bottom, eye.why.toUtf8().constData(),
                        eye.size.value_or(0), eye.chat_x.value_or(-1), x0);
                g_links.push_back(row);
            }
    }
}
BENCHMARK(BM_Link)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Waiting for the phrase: attempts every 1.5 s on a chat that scrolls.
void BM_Waiting(benchmark::State& st) {
    for (auto _ : st) {
        for (bool cls : {false, true}) {
            std::mt19937 rng(cls ? 77u : 78u);
            std::vector<kit::KitLine> all;
            for (int i = 0; i < 14; ++i) {
                kit::KitLine l = kit::random_line(rng, 14 + int(rng() % 16));
                // Indices 1, 4, 7, 10 and 13 become lines of another channel, so the scrolling
                // brings in both kinds.
                if (i % 3 == 1) {
                    l.prefix = "[일반]";
                    l.colour = {225, 225, 225};
                }
                all.push_back(l);
            }
            // One eye serves all the attempts with a font, so whatever it keeps from one attempt
            // shows in the time of the next.
            GuildChatEye eye(eye_fonts());
            const QString font = cls ? FONT_CLASSIC : FONT_GOTHIC;
            // Shows the eight lines that end before index end, so raising end by one scrolls the
            // chat by one line. Values from 8 to 14 stay within the 14 lines made above.
            auto frame_at = [&](int end) {
                std::vector<kit::KitLine> shown(all.begin() + (end - 8), all.begin() + end);
                return kit::make_frame(chat_look(cls ? classic() : gothic(), 14, 5), shown, W, LOWER, 24);
            };
            // The phrase is not put into this chat, so each attempt measures a search with nothing
            // to find.
            auto attempt = [&](const kit::KitFrame& f) {
                const double c0 = cpu_now();
                eye.link(f.frame, font, 14, TEXT_RGB, PHRASES[0], [](const QString&, double) {});
                return (cpu_now() - c0) * 1e3;
            };
            // Its time is thrown away: all the lines are new to the eye, which is neither of the
            // two cases measured.
            attempt(frame_at(8));
            for (int end = 9; end <= 14; ++end) {
                const kit::KitFrame f = frame_at(end);
                const double ms = attempt(f);
                // A new other-channel line leaves the same four guild lines, scrolled.
                (all[size_t(end - 1)].guild() ? g_wait_new_line : g_wait_known).push_back(ms);
                g_wait_known.push_back(attempt(f));  // the same lines again
            }
        }
    }
}
BENCHMARK(BM_Waiting)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Calibrates a fresh eye from a link frame of the variant's look (the phrase typed in guild chat).
std::unique_ptr<GuildChatEye> linked(const Variant& v, int size, unsigned seed) {
    // The eye is returned whether or not the link succeeded; callers tell by its reader being
    // null.
    auto eye = std::make_unique<GuildChatEye>(eye_fonts());
    std::mt19937 rng(seed);
    std::vector<kit::KitLine> lines{kit::random_line(rng, 20), kit::link_line("하늘", PHRASES[seed % 4])};
    // seed + 99 gives the link frame a look seed of its own, apart from those of the frames read
    // later. The phrase index must be the same in the line drawn and in the call to link.
    const kit::KitFrame f =
        kit::make_frame(look_of(v, size, seed + 99), lines, 900, 3 * kit::pitch_of(size) + 24, 24);
    eye->link(f.frame, v.classic_font ? FONT_CLASSIC : FONT_GOTHIC, size, TEXT_RGB, PHRASES[seed % 4]);
    return eye;
}

// Reads two frames of five lines, as the reader's own table does; `fix` may take corrections.
Tally read_variant(GuildChatEye& eye, const Variant& v, int size, unsigned seed, int frames = 2,
                   int* fixes_left = nullptr) {
    Tally t;
    // The same seed gives the same lines, which lets a caller read once before and once after
    // learning and compare the two rates.
    std::mt19937 rng(seed);
    for (int frame = 0; frame < frames; ++frame) {
        std::vector<kit::KitLine> lines;
        for (int i = 0; i < 5; ++i) {
            kit::KitLine l = kit::random_line(rng, 16 + int(rng() % 24));
            // Set line by line because look_of does not pass these three on.
            l.style = v.style;
            l.colour = v.colour;
            l.fade = v.fade;
            lines.push_back(l);
        }
        const kit::KitFrame f = kit::make_frame(look_of(v, size, seed + unsigned(frame)), lines, 900,
                                                5 * kit::pitch_of(size) + 30, 24);
        // Without a reader there are no readings, so a failed link is charged with every character
        // instead of being left out.
        const auto got = eye.reader ? eye.read(f.frame) : std::vector<ReadLine>{};
        for (const auto& tl : f.lines) {
            const std::u32string truth = q_to_u32(tl.line.text());
            const ReadLine* r = nullptr;
            for (const auto& g : got)
                if (std::abs(g.y0 - tl.top) < kit::pitch_of(size) / 2 + 2) r = &g;
            const std::u32string read = r ? q_to_u32(r->text) : std::u32string();
            const int errs = edit_distance(read, truth);
            t.chars += long(truth.size());
            t.errors += errs;
            t.lines += 1;
            t.heads += r && r->text.startsWith(tl.line.name + " :");
            // Corrections are taken after the frame has been read, so they act from the next frame
            // on. The head must be right, since the truth handed over is the message alone.
            if (errs && r && fixes_left && *fixes_left > 0 && r->text.startsWith(tl.line.name + " : ")) {
                --*fixes_left;
                eye.learn_fix(r->text, tl.line.msg);
            }
        }
    }
    return t;
}

// Left by the two report functions for main's closing line; they stay 0 when the error rates are
// skipped.
double g_cer_link = 0, g_heads_link = 0, g_other_before = 0, g_other_after = 0;
std::vector<double> g_fix_cpu, g_ai_cpu, g_rebuild_cpu;

void report_after_link() {
    const std::vector<Variant> variants = cer_variants();
    Tally all;
    std::printf("\nreading after a link\n%-14s %6s %8s %8s %8s %8s\n", "variant", "size", "lines", "chars",
                "cer %", "heads %");
    for (int size : {13, 14, 16, 18}) {
        Tally per;
        for (size_t vi = 0; vi < variants.size(); ++vi) {
            // The link is made on plain guild text, so of the variant just its font and raster
            // settings reach the calibration; style, colour and fade come in with the lines read
            // afterwards.
            Variant lv = variants[vi];
            lv.style = kit::Style::Plain;
            lv.colour = kit::GUILD;
            lv.fade = 1;
            auto eye = linked(lv, size, unsigned(100 * size + vi));
            const Tally t = read_variant(*eye, variants[vi], size, unsigned(100 * size + vi));
            std::printf("%-14s %6d %8ld %8ld %8.2f %8.1f%s\n", variants[vi].name, size, t.lines, t.chars,
                        t.cer(), t.head(), eye->reader ? "" : "  (link failed)");
            // Ten variants of ten lines make 100 lines for each size and 400 overall. The counts
            // are pooled, so long lines weigh more than short ones.
            per.add(t);
        }
        std::printf("%-14s %6d %8ld %8ld %8.2f %8.1f\n", "all variants", size, per.lines, per.chars,
                    per.cer(), per.head());
        all.add(per);
    }
    g_cer_link = all.cer();
    g_heads_link = all.head();
    std::printf("overall after a link: %ld lines, cer %.2f%%, heads exact %.1f%%\n", all.lines, g_cer_link,
                g_heads_link);
    Variant raster{"x-phase 0.5", false, 0.5, 0.25};
    raster.raster_sx = true;
    std::printf("stress, not in the overall: every glyph rasterised at x phase 0.5\n");
    for (int size : {13, 14, 16, 18}) {
        Variant lv = raster;
        // The 2 is the place of "sub-pixel" in cer_variants, which has the same offsets. Both rows
        // therefore read the same text and differ in raster_sx alone; reordering the table would
        // break that pairing.
        auto eye = linked(lv, size, unsigned(100 * size + 2));
        const Tally t = read_variant(*eye, raster, size, unsigned(100 * size + 2));
        std::printf("%-14s %6d %8ld %8ld %8.2f %8.1f\n", raster.name, size, t.lines, t.chars, t.cer(),
                    t.head());
    }
}

void report_other_rasterisers() {
    std::printf("\nother rasterisers: after the link, then after learn_fix of 20 corrected lines\n");
    std::printf("%-14s %6s %10s %10s %10s %10s\n", "raster", "size", "cer link", "heads", "cer +20", "heads");
    Tally before_all, after_all;
    for (auto [name, ras] : {std::pair{"ft hinted", kit::Raster::FtHinted}, std::pair{"qt", kit::Raster::Qt}})
        for (int size : {13, 14, 16}) {
            Variant v{name};
            v.raster = ras;
            // The 50 keeps the two rasterisers apart: sizes 13 to 16 give 7013 to 7016 for one and
            // 7063 to 7066 for the other.
            const unsigned seed = unsigned(7000 + size + (ras == kit::Raster::Qt ? 50 : 0));
            auto eye = linked(v, size, seed);
            // Four frames, 20 lines, read again with the same seed after the corrections.
            const Tally before = read_variant(*eye, v, size, seed + 1, 4);
            int fixes = 20;
            // Single frames of new lines, at most 40, until the 20 corrections are used up. A
            // refused one counts as used.
            for (unsigned s = seed + 100; fixes > 0 && s < seed + 140; ++s)
                read_variant(*eye, v, size, s, 1, &fixes);
            const Tally after = read_variant(*eye, v, size, seed + 1, 4);
            std::printf("%-14s %6d %9.2f%% %9.1f%% %9.2f%% %9.1f%%  (%d fixes)%s\n", name, size, before.cer(),
                        before.head(), after.cer(), after.head(), 20 - fixes,
                        eye->reader ? "" : "  (link failed)");
            before_all.add(before);
            after_all.add(after);
        }
    g_other_before = before_all.cer();
    g_other_after = after_all.cer();
}

// learn_fix and learn_ai of a one-syllable change, and set_bank's Reader rebuild.
void BM_LearnOne(benchmark::State& st) {
    const Variant v{"clean"};
    auto eye = linked(v, 14, 1400);
    for (auto _ : st) {
        // The seed grows with the samples taken, so each recorded sample is followed by a
        // different line.
        std::mt19937 rng(unsigned(g_fix_cpu.size() + 5));
        const kit::KitLine l = kit::random_line(rng, 24);
        const kit::KitFrame f = kit::make_frame(look_of(v, 14, 3), {l}, 900, 60, 24);
        const auto got = eye->read(f.frame);
        if (got.empty()) continue;
        const QString text = got[0].text;
        std::u32string body = q_to_u32(text.mid(text.indexOf(" : ") + 3));
        size_t at = 0;
        while (at < body.size() && !is_syllable(body[at])) ++at;
        if (at == body.size()) continue;
        const char32_t was = body[at];
        // Picks a syllable that is sure to differ from the one read, so there is one change to
        // learn.
        body[at] = was == U'가' ? U'나' : U'가';
        double c0 = cpu_now();
        eye->learn_fix(text, u32_to_q(body));
        g_fix_cpu.push_back((cpu_now() - c0) * 1e3);
        // Copied before the clock starts, so the copy is not timed and set_bank gets images that
        // do not live in the eye it is changing.
        const BankImages keep = eye->bank;
        c0 = cpu_now();
        eye->set_bank(&keep);
        g_rebuild_cpu.push_back((cpu_now() - c0) * 1e3);
        // Not timed. It lets learn_ai start as learn_fix did, on an eye that has just read this
        // frame.
        eye->read(f.frame);
        c0 = cpu_now();
        eye->learn_ai(text, u32_to_q(body));
        g_ai_cpu.push_back((cpu_now() - c0) * 1e3);
    }
}
BENCHMARK(BM_LearnOne)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    g_dir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    if (!QFileInfo::exists(gothic())) {
        std::fprintf(stderr, "reader fonts not found beside %s\n", argv[0]);
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // Qt's text drawing for one of the rasterisers
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::vector<double> walls;
    double worst = 0, worst4 = 0, worst_cpu = 0;
    int ok = 0;
    for (const auto& r : g_links) {
        walls.push_back(r.wall);
        worst_cpu = std::max(worst_cpu, r.cpu);
        worst = std::max(worst, r.wall);
        // Three guild lines below the phrase make it the fourth from the bottom, counting guild
        // lines alone.
        if (r.from_bottom == 3) worst4 = std::max(worst4, r.wall);
        ok += r.ok;
    }
    std::printf(
        "link: %d of %zu frames found the size, chat_x and the phrase's letters; median %.2f s wall, worst "
        "%.2f s, worst with the phrase the fourth line %.2f s\n",
        ok, g_links.size(), median(walls), worst, worst4);
    std::printf(
        "waiting: %.1f ms CPU median (max %.1f) on lines already tried, %.0f ms median (max %.0f) with "
        "one new candidate line\n",
        median(g_wait_known),
        g_wait_known.empty() ? 0 : *std::max_element(g_wait_known.begin(), g_wait_known.end()),
        median(g_wait_new_line),
        g_wait_new_line.empty() ? 0 : *std::max_element(g_wait_new_line.begin(), g_wait_new_line.end()));
    std::printf(
        "learn_fix %.1f ms CPU, learn_ai %.1f ms CPU, set_bank's Reader rebuild %.1f ms CPU (medians)\n",
        median(g_fix_cpu), median(g_ai_cpu), median(g_rebuild_cpu));
    // Being set is enough, whatever the value: "0" skips the error rates as well.
    if (!std::getenv("DORZAN_BENCH_SKIP_CER")) {
        report_after_link();
        report_other_rasterisers();
    }
    std::printf("link: ok %d/%zu median %.1f s worst %.1f s wait %.0f ms cer %.2f%% other %.1f%%→%.1f%%\n",
                ok, g_links.size(), median(walls), worst, median(g_wait_known), g_cer_link, g_other_before,
                g_other_after);
    // Keeps the division defined when a filter left BM_Link out; the share found is then 0 %.
    const double n = double(std::max<size_t>(g_links.size(), 1));
    // Of the 26 frames one may be missed: 25 give 96.2 %, 24 give 92.3 %.
    bench::print_target_at_least("link.found", 95, "%", 100.0 * ok / n);
    bench::print_target("link.median_wall", 5, "s", median(walls));
    bench::print_target("link.worst_wall", 15, "s", worst);
    bench::print_target("link.worst_cpu", 10, "s", worst_cpu);
    return 0;
}
