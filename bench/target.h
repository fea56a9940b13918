#pragma once
// Goals and the one line per goal that scripts/bench.sh reads:
//   target: <name> goal <value><unit> measured <value><unit> <met|missed>
// A goal judged on wall time also prints `cpu: <name> <value><unit>` beside it.
// A program either declares its goals against its benchmarks' runs (DORZAN_GOAL, read by the
// reporter that run_benchmarks installs) or prints a figure it took itself (print_target).
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace dorzan::bench {

// What a goal reads from its benchmark's run: CPU time, wall time (manual time where the run uses
// it), or a counter the benchmark sets, already in the goal's unit.
struct Goal {
    std::string name;  // one word: letters, digits, '_', '.', '/'
    std::string run;   // the benchmark and its arguments: "BM_live_line/5000"
    double limit = 0;
    std::string unit;  // ns, us, ms, s, or the counter's own (MB, %, ...)
    std::string what;  // "cpu", "wall", or a counter's name
};

inline std::vector<Goal>& goals() {
    static std::vector<Goal> g;
    return g;
}

inline bool goal(Goal g) {
    goals().push_back(std::move(g));
    return true;
}

// The full size sets (scripts/bench.sh --full); the default run takes the smaller ones.
inline bool full() {
    const char* v = std::getenv("DORZAN_BENCH_FULL");
    return v && *v && std::string(v) != "0";
}

// Wall time and this thread's CPU time since start(), in milliseconds.
class Stopwatch {
  public:
    Stopwatch() { start(); }
    void start() {
        wall0_ = std::chrono::steady_clock::now();
        cpu0_ = thread_cpu();
    }
    double wall_ms() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0_).count();
    }
    double cpu_ms() const { return (thread_cpu() - cpu0_) * 1e3; }
    static double thread_cpu() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }

  private:
    std::chrono::steady_clock::time_point wall0_;
    double cpu0_ = 0;
};

inline std::string figure(double v) {
    char b[32];
    if (v > -0.1 && v < 0.1)
        std::snprintf(b, sizeof b, "%.3g", v);
    else if (v < 10)
        std::snprintf(b, sizeof b, "%.2f", v);
    else
        std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

inline void print_target(const std::string& name, double limit, const std::string& unit, double measured) {
    std::printf("target: %s goal %s%s measured %s%s %s\n", name.c_str(), figure(limit).c_str(), unit.c_str(),
                figure(measured).c_str(), unit.c_str(), measured <= limit ? "met" : "missed");
    std::fflush(stdout);
}

// A goal the figure must reach rather than stay under (a share found, a share read right).
inline void print_target_at_least(const std::string& name, double floor, const std::string& unit,
                                  double measured) {
    std::printf("target: %s goal %s%s measured %s%s %s\n", name.c_str(), figure(floor).c_str(), unit.c_str(),
                figure(measured).c_str(), unit.c_str(), measured >= floor ? "met" : "missed");
    std::fflush(stdout);
}

inline void print_cpu(const std::string& name, double measured, const std::string& unit) {
    std::printf("cpu: %s %s%s\n", name.c_str(), figure(measured).c_str(), unit.c_str());
    std::fflush(stdout);
}

// Seconds per unit of a time unit's name; 0 for a unit that is no time.
inline double per_second(const std::string& unit) {
    if (unit == "ns") return 1e9;
    if (unit == "us") return 1e6;
    if (unit == "ms") return 1e3;
    if (unit == "s") return 1;
    return 0;
}

inline double in_seconds(double v, benchmark::TimeUnit u) {
    return v / benchmark::GetTimeUnitMultiplier(u);
}

// The console report, then one line per declared goal whose benchmark ran. With repetitions the
// median is taken.
class TargetReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal: scripts/bench.sh keeps the output in files.
    TargetReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median) continue;
            const std::string key =
                r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            if (!median && seen_.count(key) && seen_[key].median) continue;
            Seen& s = seen_[key];
            s.median = median;
            s.cpu = in_seconds(r.GetAdjustedCPUTime(), r.time_unit);
            s.wall = in_seconds(r.GetAdjustedRealTime(), r.time_unit);
            s.counters.clear();
            for (const auto& [k, c] : r.counters) s.counters[k] = c.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Goal& g : goals()) {
            auto it = seen_.find(g.run);
            if (it == seen_.end()) continue;
            const Seen& s = it->second;
            if (g.what == "cpu" || g.what == "wall") {
                const double k = per_second(g.unit);
                print_target(g.name, g.limit, g.unit, (g.what == "cpu" ? s.cpu : s.wall) * k);
                if (g.what == "wall") print_cpu(g.name, s.cpu * k, g.unit);
                continue;
            }
            auto c = s.counters.find(g.what);
            if (c != s.counters.end()) print_target(g.name, g.limit, g.unit, c->second);
        }
    }

  private:
    struct Seen {
        bool median = false;
        double cpu = 0, wall = 0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Seen> seen_;
};

// Initialise, run what the command line selects with the goals' reporter, shut down.
inline void run_benchmarks(int* argc, char** argv) {
    benchmark::Initialize(argc, argv);
    TargetReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    benchmark::Shutdown();
}

}  // namespace dorzan::bench

#define DORZAN_GOAL_CAT2(a, b) a##b
#define DORZAN_GOAL_CAT(a, b) DORZAN_GOAL_CAT2(a, b)
// DORZAN_GOAL("chat.page_build_5000", "BM_page_build", 300, "ms", "cpu");
#define DORZAN_GOAL(...) \
    static const bool DORZAN_GOAL_CAT(dorzan_goal_, __LINE__) = ::dorzan::bench::goal({__VA_ARGS__})
