// The reader on the kit's rendering zoo: for every rendering and size, the link on a 1920 × 702
// chat with the phrase (found, wall and CPU), the error rate after it on the kit's lines and on
// lines the kit never draws, and the same after 20 corrections. One summary block per rendering.
//   --zoo_sizes=all      every size the settings offer (default 13, 16, 20); or a list: 14,18
//   --zoo_only=TEXT      only renderings whose name holds TEXT
//   --zoo_frames=N       link frames per rendering and size (default 1)
// DORZAN_ZOO_DUMP=file: the link's settings and every reading (text, score, spans), for comparing
// two builds line by line.
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <random>

#include "chatlink/relay_files.h"
#include "kit_util.h"
#include "reader_util.h"

using namespace dorzan;
using namespace dorzan::bench;

namespace {

constexpr int W = 1920, LOWER = 702, EVAL_W = 900;
const QString PHRASES[] = {"도르잔 연동 바다새 노을빛", "도르잔 연동 구름떡 햇살",
                           "도르잔 연동 솔바람 별빛길", "도르잔 연동 은하수 밤하늘"};

std::vector<int> g_sizes = {13, 16, 20};
std::string g_only;
int g_frames = 1;

// Results of one link frame at one size. A frame numbered above 0 fills in the link's part and
// leaves the tallies empty; report tells such a cell by fixed.lines being 0. A failed link on
// frame 0 leaves fixed filled and seen empty.
struct Cell {
    int size = 0;
    bool found = false;
    double wall = 0, cpu = 0;
    Tally seen, unseen, seen20, unseen20, fixed;  // fixed: the truth's settings, no link
    int fixes = 0;
    // Letters of the lines never corrected nor in the phrase: how many, misread before and after.
    long other_chars = 0, other_before = 0, other_after = 0;
};
// Keyed by rendering name. BM_Zoo appends here and report reads it after the benchmarks have
// finished.
std::map<std::string, std::vector<Cell>> g_cells;

using LineMaker = kit::KitLine (*)(std::mt19937&, int);

FILE* g_dump = nullptr;

void dump_frame(GuildChatEye& eye, const cv::Mat& frame) {
    if (!g_dump || !eye.reader) return;
    const cv::Mat m = eye.color_map(frame);
    for (const auto& box : eye.find_lines(frame)) {
        const auto b = eye.best_read(m, box);
        if (!b) {
            std::fprintf(g_dump, "  %d -\n", box.y0);
            continue;
        }
        // Seventeen significant digits bring a double back exactly, so a diff of two dumps shows
        // even a last-bit change in score or offset.
        std::fprintf(g_dump, "  %d %s\t%.17g\t%.17g", box.y0, b->text.toUtf8().constData(), b->score,
                     b->r->g->sy);
        // Each segment is written as its code point in hex with its left and right x, so a shifted
        // boundary shows even where the text stays the same.
        for (const auto& sg : b->segs) std::fprintf(g_dump, " %X:%d-%d", unsigned(sg.ch), sg.x0, sg.x1);
        std::fprintf(g_dump, "\n");
    }
}

// Eight chat lines, two of another channel, the phrase `from_bottom` guild lines above the last.
std::vector<kit::KitLine> link_chat(std::mt19937& rng, const QString& phrase, int from_bottom) {
    std::vector<kit::KitLine> out;
    int guild_below = 0;
    bool placed = false;
    for (int i = 7; i >= 0; --i) {
        // Drawn even where the phrase replaces it, so the generator advances equally for any
        // from_bottom and the rest of the chat stays the same.
        kit::KitLine l = kit::zoo_line(rng, 14 + int(rng() % 16));
        const bool other = i == 5 || i == 2;
        if (other) {
            l.prefix = "[일반]";
            l.colour = {225, 225, 225};
        } else if (!placed && guild_below == from_bottom) {
            l = kit::link_line("하늘", phrase);
            placed = true;
        }
        if (!other) ++guild_below;
        out.insert(out.begin(), l);
    }
    return out;
}

std::vector<kit::KitFrame> eval_frames(const kit::ZooLook& z, int size, unsigned seed, LineMaker make,
                                       int n) {
    std::vector<kit::KitFrame> out;
    // One generator runs through all the frames, so the same seed and maker give the same text
    // again. The look's seed moves on by one per frame.
    std::mt19937 rng(seed);
    for (int f = 0; f < n; ++f) {
        std::vector<kit::KitLine> lines;
        for (int i = 0; i < 5; ++i) lines.push_back(make(rng, 16 + int(rng() % 24)));
        out.push_back(kit::make_frame(kit::zoo_look(z, gothic(), size, seed + unsigned(f)), lines, EVAL_W,
                                      5 * kit::pitch_of(size) + 30, 24));
    }
    return out;
}

// Reads the frames; with fixes_left, misread lines are corrected by their truth while any remain.
Tally read_frames(GuildChatEye& eye, const std::vector<kit::KitFrame>& frames, int* fixes_left = nullptr,
                  std::u32string* known = nullptr,
                  std::vector<std::pair<std::u32string, std::u32string>>* readings = nullptr) {
    Tally t;
    for (const kit::KitFrame& f : frames) {
        eye.cache.clear();  // the eye must read each picture, not remember an earlier reading of it
        dump_frame(eye, f.frame);
        const auto got = eye.reader ? eye.read(f.frame) : std::vector<ReadLine>{};
        for (const auto& tl : f.lines) {
            const std::u32string truth = q_to_u32(tl.line.text());
            // Lines are paired by height, not by order, so one missed line does not shift the
            // pairing of the rest. At a pitch of 20 a reading 11 px off still matches and one 12
            // px off does not; if several match, the last one wins.
            const ReadLine* r = nullptr;
            for (const auto& g : got)
                if (std::abs(g.y0 - tl.top) < f.pitch / 2 + 2) r = &g;
            // A line with no reading becomes an empty string, so its whole truth counts as errors
            // instead of dropping out of the rate.
            const std::u32string read = r ? q_to_u32(r->text) : std::u32string();
            const int errs = edit_distance(read, truth);
            if (errs && std::getenv("DORZAN_ZOO_SHOW"))
                std::printf("    read %s\n    want %s\n", u32_to_q(read).toUtf8().constData(),
                            tl.line.text().toUtf8().constData());
            t.chars += long(truth.size());
            t.errors += errs;
            t.lines += 1;
            // Counts a name read exactly, with its colon, whatever happened in the message after
            // it.
            t.heads += r && r->text.startsWith(tl.line.name + " :");
            if (readings) readings->emplace_back(read, truth);
            if (g_dump) std::fprintf(g_dump, "  read %s\n", u32_to_q(read).toUtf8().constData());
            // A correction needs the head read right, because learn_fix gets the whole reading but
            // just the message of the truth. The frame was read before this loop, so what is
            // learned here can help from the next frame on, not on the lines below.
            if (errs && r && fixes_left && *fixes_left > 0 && r->text.startsWith(tl.line.name + " : ")) {
                // Spent before the outcome is known: a refused correction uses up the budget too.
                --*fixes_left;
                const auto [learned, refused] = eye.learn_fix(r->text, tl.line.msg);
                if (std::getenv("DORZAN_ZOO_SHOW")) {
                    QString got;
                    for (const auto& [c, im] : learned) got += u32_to_q(std::u32string(1, c));
                    std::printf("    fix %s -> %s: learned \"%s\" refused \"%s\" why %s\n",
                                r->text.toUtf8().constData(), tl.line.msg.toUtf8().constData(),
                                got.toUtf8().constData(), refused.toUtf8().constData(),
                                eye.fix_why.join(" | ").toUtf8().constData());
                }
                // The whole message joins the known letters, also those read right or refused, so
                // the count of other letters holds none that a correction has shown.
                if (known) *known += q_to_u32(tl.line.msg);
            }
        }
    }
    return t;
}

// Runs one frame through the stages in a fixed order: link, fixed settings, reading after the
// link, corrections, reading again. The order matters because corrections change the eye for good,
// so the first readings must be taken before them.
Cell run_cell(const kit::ZooLook& z, int size, int frame_no, unsigned seed) {
    Cell c;
    c.size = size;
    std::mt19937 rng(seed);
    // The seed holds 1000 * size, a multiple of 4, so the phrase changes with the rendering and
    // the frame number, not with the size. The phrase's height does follow the size: at frame 0,
    // size 13 puts it one guild line above the last and size 16 on the last.
    const QString& phrase = PHRASES[(seed + unsigned(frame_no)) % 4];
    const auto lines = link_chat(rng, phrase, (frame_no + size) % 4);
    const kit::KitFrame f = kit::make_frame(kit::zoo_look(z, gothic(), size, seed), lines, W, LOWER, 24);
    GuildChatEye eye(eye_fonts());
    // The eye is built before the clocks start, so its construction is not part of the link's
    // time.
    const double w0 = wall_now(), c0 = cpu_now();
    const auto res = eye.link(f.frame, FONT_GOTHIC, size, TEXT_RGB, phrase, [](const QString&, double) {});
    c.wall = wall_now() - w0;
    c.cpu = cpu_now() - c0;
    if (g_dump)
        std::fprintf(g_dump, "%s %d %d: %s size %d sy %.17g hint %s fit %s x %d\n", z.name, size, frame_no,
                     eye.reader ? "linked" : "no link", eye.size.value_or(0), eye.sy.value_or(0.0),
                     eye.hint.toUtf8().constData(),
                     QByteArray::fromStdString(eye.fit.key()).toHex().constData(), eye.chat_x.value_or(0));
    // The column to compare with is taken from the picture, as the left edge of the first line
    // found; the kit's own chat_x stands in when no line is found.
    const auto boxes = find_lines(f.frame, TEXT_RGB, 90);
    const int x0 = boxes.empty() ? f.chat_x : boxes.front().x0;
    // A link counts as found when it gave a result and a reader, hit the exact size and placed the
    // column within 1 px.
    c.found = res && eye.reader && eye.size == size && eye.chat_x && std::abs(*eye.chat_x - x0) <= 1;
    if (std::getenv("DORZAN_ZOO_SHOW") && eye.reader)
        std::printf(
            "  linked %s %d px: size %d sy %.2f hint %s phase %.2f blur %.2f scale %.2f x %d (line x0 %d)\n",
            z.name, size, *eye.size, *eye.sy, eye.hint.toUtf8().constData(), double(eye.fit.sx),
            double(eye.fit.blur), double(eye.fit.scale), *eye.chat_x, x0);
    if (frame_no > 0) return c;  // further link frames count for the link alone

    // Three frames of five lines make 15 lines for each maker. The same pictures are read again
    // after the corrections, so a change in the rate comes from the learning and not from other
    // text.
    const auto seen = eval_frames(z, size, seed + 11, kit::zoo_line, 3);
    const auto unseen = eval_frames(z, size, seed + 23, kit::unseen_line, 3);
    // Fixed settings: the truth's size at offset 0, no hinting, the chat's column.
    GuildChatEye fixed(eye_fonts());
    kit::calibrate(fixed, FONT_GOTHIC, size, 0.0, x0);
    // Both line sets go into the one tally, 30 lines in all, to set against seen and unseen
    // together.
    c.fixed = read_frames(fixed, seen);
    c.fixed.add(read_frames(fixed, unseen));
    // Leaves seen empty while fixed is filled, the state by which report knows a failed link.
    if (!eye.reader) return c;
    std::vector<std::pair<std::u32string, std::u32string>> was, now;
    c.seen = read_frames(eye, seen);
    c.unseen = read_frames(eye, unseen, nullptr, nullptr, &was);
    int left = 20;
    std::u32string known = q_to_u32(phrase);
    // Up to 40 fresh frames of five lines, until 20 corrections are spent. Seeds from seed + 100
    // keep these apart from the frames the rate is measured on. A reader that errs seldom ends
    // with fewer than 20.
    for (unsigned s = seed + 100; left > 0 && s < seed + 140; ++s)
        read_frames(eye, eval_frames(z, size, s, kit::zoo_line, 1), &left, &known);
    c.fixes = 20 - left;
    c.seen20 = read_frames(eye, seen);
    c.unseen20 = read_frames(eye, unseen, nullptr, nullptr, &now);
    // Uses the known letters as they stand after the last correction, for the readings before and
    // after alike, so both counts cover the same letters. The number of letters is taken once,
    // since the truths are the same.
    for (const auto& [read, truth] : was) {
        const auto [n, m] = kit::misses_outside(read, truth, known);
        c.other_chars += n;
        c.other_before += m;
    }
    for (const auto& [read, truth] : now) c.other_after += kit::misses_outside(read, truth, known).second;
    return c;
}

void BM_Zoo(benchmark::State& st) {
    const kit::ZooLook& z = kit::zoo()[size_t(st.range(0))];
    for (auto _ : st) {
        auto& cells = g_cells[z.name];
        for (int size : g_sizes)
            for (int k = 0; k < g_frames; ++k) {
                // Depends on size, rendering and frame number alone, so a run can be repeated and
                // a single size looked at by itself: size 16, rendering 2, frame 1 gives 16079.
                const Cell c = run_cell(z, size, k, unsigned(1000 * size + 37 * st.range(0) + 5 * k));
                if (!c.found) std::printf("  link missed: %s %d px (frame %d)\n", z.name, size, k);
                cells.push_back(c);
            }
    }
    st.SetLabel(z.name);
}

// Makes a name fit for benchmark and target names, where a slash would read as a separator: "a
// b/50%" becomes "a_b-50p".
std::string slug(const char* name) {
    std::string s;
    for (const char* p = name; *p; ++p) s.push_back(*p == ' ' ? '_' : *p == '/' ? '-' : *p == '%' ? 'p' : *p);
    return s;
}

// at_most picks the direction of the comparison; a value equal to the goal is met either way.
void target(const std::string& name, double goal, double got, const char* unit, bool at_most) {
    const bool met = at_most ? got <= goal : got >= goal;
    std::printf("target: %s goal %g%s measured %.2f%s %s\n", name.c_str(), goal, unit, got, unit,
                met ? "met" : "missed");
}

void report() {
    std::printf("\n%-13s %4s %5s %7s %7s %8s %8s %8s %8s %8s %6s %5s\n", "rendering", "px", "found", "wall s",
                "cpu s", "fixed %", "link %", "unseen %", "+20 %", "unseen %", "names", "fixes");
    std::printf("%-13s %4s %s\n", "", "",
                "(other: unseen letters no fix or phrase held, misread before -> after the fixes)");
    for (const kit::ZooLook& z : kit::zoo()) {
        // Renderings left out by a name filter have no cells and get neither rows nor targets.
        auto it = g_cells.find(z.name);
        if (it == g_cells.end()) continue;
        Tally seen, unseen, seen20, unseen20, fixed;
        std::vector<double> walls;
        double worst_cpu = 0;
        int found = 0;
        for (const Cell& c : it->second) {
            walls.push_back(c.wall);
            worst_cpu = std::max(worst_cpu, c.cpu);
            found += c.found;
            // Further link frames have no readings; they have already counted above for time and
            // found, and would print a row of zeros here.
            if (!c.fixed.lines) continue;
            std::printf("%-13s %4d %5s %7.2f %7.2f %8.2f %8.2f %8.2f %8.2f %8.2f %6.1f %5d\n", z.name, c.size,
                        c.found ? "yes" : "NO", c.wall, c.cpu, c.fixed.cer(), c.seen.cer(), c.unseen.cer(),
                        c.seen20.cer(), c.unseen20.cer(), (c.seen.head() + c.unseen.head()) / 2, c.fixes);
            std::printf("%-13s %4s other %ld letters: %ld -> %ld\n", "", "", c.other_chars, c.other_before,
                        c.other_after);
            seen.add(c.seen);
            unseen.add(c.unseen);
            seen20.add(c.seen20);
            unseen20.add(c.unseen20);
            fixed.add(c.fixed);
        }
        // A size whose link failed reads nothing: all its characters count as errors.
        for (const Cell& c : it->second)
            if (c.fixed.lines && !c.seen.lines) {
                seen.chars += c.fixed.chars / 2;
                seen.errors += c.fixed.chars / 2;
                seen.lines += c.fixed.lines / 2;
            }
        const std::string n = "zoo." + slug(z.name);
        // The guard is needed because max_element of an empty range returns its end, which must
        // not be dereferenced.
        const double worst = walls.empty() ? 0 : *std::max_element(walls.begin(), walls.end());
        target(n + ".cer_link", z.own ? 0.25 : 2.0, seen.cer(), "%", true);
        target(n + ".cer_link_unseen", z.own ? 0.25 : 2.0, unseen.cer(), "%", true);
        target(n + ".cer_20_fixes", 0.5, seen20.cer(), "%", true);
        target(n + ".cer_20_fixes_unseen", 0.5, unseen20.cer(), "%", true);
        // Pools both line sets, the same lines the fixed tally covers, so the two rates can be
        // subtracted.
        Tally names = seen;
        names.add(unseen);
        // Never worse than fixed settings: the link's rate less the fixed settings' on the same lines.
        target(n + ".cer_link_less_fixed", 0.0, names.cer() - fixed.cer(), "%", true);
        target(n + ".names_exact", 99.0, names.head(), "%", false);
        target(n + ".link_found", 95.0, 100.0 * found / double(std::max<size_t>(1, walls.size())), "%",
               false);
        target(n + ".link_median", 5.0, median(walls), "s", true);
        target(n + ".link_worst", 15.0, worst, "s", true);
        target(n + ".link_cpu_worst", 10.0, worst_cpu, "s", true);
    }
}

// Takes the zoo's own flags out of argv.
void own_flags(int& argc, char** argv) {
    // Kept arguments are moved down over the removed ones. out starts at 1 to leave the program
    // name in place and cannot overtake i, so no argument is overwritten before it is looked at.
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Has to come before the prefix test below, which would match too and take "all" for a
        // list of numbers.
        if (!std::strcmp(a, "--zoo_sizes=all"))
            g_sizes.assign(RELAY_SIZES.begin(), RELAY_SIZES.end());
        else if (!std::strncmp(a, "--zoo_sizes=", 12)) {
            // The given list replaces the default sizes. Empty parts are skipped, and a part that
            // is not a number becomes size 0.
            g_sizes.clear();
            for (const QString& v : QString(a + 12).split(',', Qt::SkipEmptyParts))
                g_sizes.push_back(v.toInt());
        } else if (!std::strncmp(a, "--zoo_only=", 11))
            g_only = a + 11;
        else if (!std::strncmp(a, "--zoo_frames=", 13))
            g_frames = std::max(1, std::atoi(a + 13));
        else
            argv[out++] = argv[i];
    }
    argc = out;
}

}  // namespace

int main(int argc, char** argv) {
    g_dir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    if (!QFileInfo::exists(gothic())) {
        std::fprintf(stderr, "reader fonts not found beside %s\n", argv[0]);
        return 1;
    }
    own_flags(argc, argv);
    // Qt picks its platform when the application object is built, so this has to come first. A
    // platform set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // Qt's raster engine draws one of the renderings
    // Registered at run time because the names come from the kit. The index goes in as the
    // argument BM_Zoo looks up, and one iteration is fixed because each pass appends its cells
    // again.
    for (size_t i = 0; i < kit::zoo().size(); ++i)
        if (g_only.empty() || std::string(kit::zoo()[i].name).find(g_only) != std::string::npos)
            benchmark::RegisterBenchmark(("BM_Zoo/" + slug(kit::zoo()[i].name)).c_str(), BM_Zoo)
                ->Arg(int64_t(i))
                ->Unit(benchmark::kSecond)
                ->Iterations(1)
                ->UseRealTime();
    // A file that cannot be opened leaves g_dump null, which runs without a dump.
    if (const char* d = std::getenv("DORZAN_ZOO_DUMP")) g_dump = std::fopen(d, "w");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_dump) std::fclose(g_dump);
    report();
    return 0;
}
