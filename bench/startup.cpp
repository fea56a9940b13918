// Start-up of the real client: under an X server of its own, against the stand-in of the service,
// with a stored demo key and a fresh data folder each run. Beside it, a bare Qt window with one
// label. Figures per run (medians over the repetitions, and their ratios, at the end):
//   first_frame_ms  exec to the first painted frame (the splash; the bare window's label)
//   main_up_ms      exec to the main window painted (the client only)
//   cpu_ms          process CPU time until then (the main window; the bare window's first frame)
//   rss5_mb/pss5_mb resident and proportional memory 5 s after that
//   rss_idle_mb/... the same after --idle seconds (60 by default; 0 skips it; the client only),
//                   in the first --idle_runs client runs (all by default)
// Usage: bench_startup [--runs=5] [--idle=60] [--idle_runs=N] [benchmark flags]
// Build it without sanitizers (Release), as the client is shipped.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "target.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int g_runs = 5;
int g_idle = 60;
// The default, 1073741824, works as no limit.
int g_idle_runs = 1 << 30;  // client runs that wait idle, from the first
// Filled by start_x as ":<number>" and handed to each launched program as DISPLAY, so start_x must
// succeed before the first run.
std::string g_display;
fs::path g_dir;  // where the bench and its two programs live

// CLOCK_MONOTONIC is shared by all processes on the machine, so a mark written by the child can be
// subtracted from a time taken here. Another clock would make the differences meaningless.
long long now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Takes an absolute time, so work done between two waits does not push the later one back. A time
// already past returns at once.
void sleep_until_ns(long long t) {
    const long long d = t - now_ns();
    if (d > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(d));
}

struct Env {
    std::vector<std::string> vars;
    // The old entry goes first because getenv commonly returns the first match: with "DISPLAY=:0"
    // still in front, an appended "DISPLAY=:99" would be ignored.
    void set(const std::string& k, const std::string& v) {
        drop(k);
        vars.push_back(k + "=" + v);
    }
    void drop(const std::string& k) {
        // The '=' is part of the match, so dropping DISPLAY leaves a name such as DISPLAY_X alone.
        // rfind from position 0 tests the start of the string only, which also spares
        // WAYLAND_DISPLAY.
        std::erase_if(vars, [&](const std::string& s) { return s.rfind(k + "=", 0) == 0; });
    }
    // The pointers lead into vars and end with the null that exec expects. Any later set or drop
    // can leave them dangling, so take them last and keep the Env alive while they are in use.
    std::vector<char*> ptrs() {
        std::vector<char*> p;
        for (auto& s : vars) p.push_back(s.data());
        p.push_back(nullptr);
        return p;
    }
};

Env base_env() {
    Env e;
    for (char** v = environ; *v; ++v) e.vars.emplace_back(*v);
    // A platform choice or Wayland display inherited from the caller's session could send the
    // windows somewhere other than the bench's X server. The trace path is dropped here too, and
    // one_run sets a fresh one for the measured program alone.
    e.drop("QT_QPA_PLATFORM");
    e.drop("DORZAN_START_TRACE");
    e.drop("WAYLAND_DISPLAY");
    return e;
}

// Spawns argv in a process group of its own; stdout and stderr to /dev/null unless `out_fd`.
pid_t spawn(const std::vector<std::string>& argv, Env env, int out_fd = -1, int keep_fd = -1) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (out_fd < 0) {
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
    }
    (void)keep_fd;  // inherited as it is (no CLOEXEC)
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    // Group 0 means a new group whose id equals the child's pid. stop_group relies on this when it
    // signals -pid.
    posix_spawnattr_setpgroup(&at, 0);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETPGROUP);
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    auto ev = env.ptrs();
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] has to be a path to the program. A failure is
    // returned as -1, which stop_group accepts and ignores.
    if (posix_spawn(&pid, a[0], &fa, &at, a.data(), ev.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    return pid;
}

// Asks the group to end, waits up to about 2 s (100 checks, 20 ms apart), then kills it. The pid
// must be an unreaped child, or waitpid never matches and the full wait is spent for nothing.
void stop_group(pid_t pid) {
    // The guard matters because of the negation below: -1 from a failed spawn would become
    // kill(1), aimed at the init process, and 0 would signal the bench's own group.
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid) {
            kill(-pid, SIGKILL);  // what it started goes with it
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-pid, SIGKILL);
    // Blocks until the killed leader is reaped, so that no zombie stays behind.
    waitpid(pid, nullptr, 0);
}

// Makes a real loopback connection and closes it at once, so the listener sees a short-lived
// client. With nobody listening the connect is refused quickly, which keeps the polling in main
// cheap.
bool port_open(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// Rss and Pss of a process in MB, from smaps_rollup.
std::pair<double, double> memory_mb(pid_t pid) {
    // A process that has gone leaves nothing to read, and both figures stay 0.
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    double rss = 0, pss = 0;
    long kb = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        // A new stream per line keeps a failed number from spoiling the next one: the header line
        // holds an address range and permissions, so its kb fails to parse, and its key matches
        // neither test. Values are in kB, so 61440 gives 60 MB.
        ls >> key >> kb;
        if (key == "Rss:") rss = kb / 1024.0;
        if (key == "Pss:") pss = kb / 1024.0;
    }
    return {rss, pss};
}

// Resident MB by kind of mapping, from smaps: the heap, other anonymous memory, each font file, the
// Qt, array and other libraries, other files.
std::map<std::string, double> memory_parts(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::map<std::string, double> out;
    // Carries over from a mapping's header line to the field lines below it, so each Rss is added
    // to the mapping last named.
    std::string line, kind = "anonymous";
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string first;
        ls >> first;
        // A header starts with an address range such as "7f10-7f20", while field names end in ':'.
        // The dash test comes first, so back() is never called on an empty string.
        if (first.find('-') != std::string::npos && first.back() != ':') {
            std::string perms, off, dev, inode, path;
            ls >> perms >> off >> dev >> inode;
            // The path is the rest of the line, since file names may hold spaces. Anonymous
            // mappings have none and leave it empty.
            std::getline(ls >> std::ws, path);
            // The order of the tests decides the kind: "libQt6Core.so.6" also contains ".so", so
            // the Qt and array libraries must be tested before the general library case.
            const auto has = [&](const char* s) { return path.find(s) != std::string::npos; };
            if (path.empty() || path[0] == '[')
                kind = path == "[heap]" ? "heap" : "anonymous";
            else if (has(".ttf") || has(".otf") || has(".ttc"))
                kind = "font " + fs::path(path).filename().string();
            else if (has("libQt6"))
                kind = "qt";
            else if (has("libopencv"))
                kind = "opencv";
            else if (has(".so"))
                kind = "other libraries";
            else if (has("memfd:") || has("/SYSV") || has("/dev/shm"))
                kind = "shared memory";
            else
                kind = "other files";
        } else if (first == "Rss:") {
            long kb = 0;
            ls >> kb;
            out[kind] += kb / 1024.0;
        }
    }
    return out;
}

// Marks of a trace file: name -> (monotonic ns, cpu ns).
std::map<std::string, std::pair<long long, long long>> read_marks(const fs::path& p) {
    // emplace keeps the first entry of a repeated name. A trace file that does not exist yet gives
    // an empty map, which the polling loop in one_run takes as not ready.
    std::map<std::string, std::pair<long long, long long>> out;
    std::ifstream in(p);
    std::string name;
    long long t = 0, cpu = 0;
    while (in >> name >> t >> cpu) out.emplace(name, std::make_pair(t, cpu));
    return out;
}

// A zero can mean "not measured": main_up_ms stays 0 for the bare window, and the idle figures
// count only when idled is set.
struct Run {
    double first_frame_ms = 0, main_up_ms = 0, cpu_ms = 0, rss5 = 0, pss5 = 0, rss_idle = 0, pss_idle = 0;
    bool idled = false;
    std::map<std::string, double> marks_ms;  // every mark, from exec
    std::map<std::string, double> parts5;    // resident MB by kind 5 s after, the client only
};

// Filled by bm_start after each successful run. one_run reads the size of g_client as the number
// of client runs already done.
std::vector<Run> g_client, g_bare;

std::optional<Run> one_run(const fs::path& program, bool client) {
    char tmpl[] = "/tmp/dorzan_startup_XXXXXX";
    if (!mkdtemp(tmpl)) return std::nullopt;
    const fs::path home(tmpl);
    const fs::path data = home / "도르잔";
    fs::create_directories(data);
    {
        std::ofstream key(data / "계정키.json");
        key << R"({"code":"demo-key","fp":"","when":0})";
    }
    // Leaves the key readable and writable by its owner alone.
    fs::permissions(data / "계정키.json", fs::perms::owner_read | fs::perms::owner_write);
    const fs::path trace = home / "trace.txt";
    Env env = base_env();
    env.set("DISPLAY", g_display);
    env.set("XDG_DATA_HOME", home.string());
    env.set("DORZAN_START_TRACE", trace.string());
    // Taken just before the spawn, so the cost of process creation is part of each figure.
    const long long t0 = now_ns();
    const pid_t pid = spawn({program.string()}, env);
    if (pid <= 0) return std::nullopt;
    const std::string want = client ? "main_up" : "first_frame";
    std::map<std::string, std::pair<long long, long long>> marks;
    const long long deadline = t0 + 30'000'000'000LL;
    int status = 0;
    bool exited = false;
    // The times come from the marks themselves, so the 5 ms polling step delays only when the
    // bench notices a mark, not what it reports. The marks are read before the exit check.
    while (now_ns() < deadline) {
        marks = read_marks(trace);
        if (marks.count(want)) break;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::optional<Run> out;
    if (marks.count(want)) {
        Run r;
        // Nanoseconds to milliseconds: a mark 180000000 ns after t0 becomes 180.
        for (auto& [name, v] : marks) r.marks_ms[name] = (v.first - t0) / 1e6;
        r.first_frame_ms = marks.count("first_frame") ? (marks["first_frame"].first - t0) / 1e6 : 0;
        r.main_up_ms = client ? (marks["main_up"].first - t0) / 1e6 : 0;
        r.cpu_ms = marks[want].second / 1e6;
        // Both waits count from this mark and not from when it was noticed, so the memory readings
        // fall at the same age in each run.
        const long long up = marks[want].first;
        sleep_until_ns(up + 5'000'000'000LL);
        std::tie(r.rss5, r.pss5) = memory_mb(pid);
        if (client) r.parts5 = memory_parts(pid);
        // The size is the count of earlier client runs: with --idle_runs=2 the runs that see 0 and
        // 1 wait, and the one that sees 2 does not. The wait includes the first 5 s, so --idle=60
        // adds about 55 s.
        if (client && g_idle > 0 && int(g_client.size()) < g_idle_runs) {
            sleep_until_ns(up + g_idle * 1'000'000'000LL);
            std::tie(r.rss_idle, r.pss_idle) = memory_mb(pid);
            r.idled = true;
        }
        out = r;
    } else if (exited) {
        // A client that finds another instance on its single-instance port wakes it and leaves.
        std::fprintf(stderr, "startup: %s exited (status %d) before %s; is another client running?\n",
                     program.c_str(), status, want.c_str());
    } else {
        std::fprintf(stderr, "startup: %s did not reach %s in 30 s\n", program.c_str(), want.c_str());
    }
    // An exited child was already reaped in the loop, so stop_group would wait its 2 s in vain.
    // Killing the group directly still reaches anything left in it.
    if (exited)
        kill(-pid, SIGKILL);  // whatever it left behind
    else
        stop_group(pid);
    // Comes after the processes are stopped, so they do not write into a folder being removed. The
    // error code keeps a failed removal from throwing and losing the run.
    std::error_code ec;
    fs::remove_all(home, ec);
    return out;
}

void report(benchmark::State& state, const Run& r, bool client) {
    // The library expects seconds here, and UseManualTime makes it report this value instead of
    // the time spent in the loop, which includes the memory waits.
    state.SetIterationTime((client ? r.main_up_ms : r.first_frame_ms) / 1000.0);
    state.counters["first_frame_ms"] = r.first_frame_ms;
    if (client) state.counters["main_up_ms"] = r.main_up_ms;
    state.counters["cpu_ms"] = r.cpu_ms;
    state.counters["rss5_mb"] = r.rss5;
    state.counters["pss5_mb"] = r.pss5;
    // Without an idle wait the counters are left out rather than shown as 0.
    if (r.idled) {
        state.counters["rss_idle_mb"] = r.rss_idle;
        state.counters["pss_idle_mb"] = r.pss_idle;
    }
}

void bm_start(benchmark::State& state, bool client) {
    const fs::path program = g_dir / (client ? "bench_startup_client" : "bench_startup_bare");
    for (auto _ : state) {
        auto r = one_run(program, client);
        // A failed launch marks the repetition as an error and adds nothing to the vectors, so the
        // medians cover successful runs only.
        if (!r) {
            state.SkipWithError("no window");
            break;
        }
        report(state, *r, client);
        (client ? g_client : g_bare).push_back(*r);
    }
}

// Takes a copy because it sorts. An even count averages the middle two: 1, 2, 3, 4 gives 2.5. An
// empty list gives 0, which summary treats as no bare figure.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class F>
double med(const std::vector<Run>& runs, F f) {
    std::vector<double> v;
    for (const Run& r : runs) v.push_back(f(r));
    return median(v);
}

// The same over the runs that waited idle.
template <class F>
double med_idled(F f) {
    std::vector<double> v;
    for (const Run& r : g_client)
        if (r.idled) v.push_back(f(r));
    return median(v);
}

void summary() {
    // With no client run, for example when a filter selects only the bare window, nothing is
    // printed, not even the bare figures.
    if (g_client.empty()) return;
    // A bare value of 0 means there is no counterpart and prints the client alone, which also
    // avoids dividing by zero.
    auto row = [](const char* name, double c, double b, const char* unit) {
        if (b > 0)
            std::printf("  %-30s %9.1f %-3s  bare %8.1f %-3s  ratio %5.1fx\n", name, c, unit, b, unit, c / b);
        else
            std::printf("  %-30s %9.1f %s\n", name, c, unit);
    };
    std::printf("\nmedians of %zu client runs and %zu bare-window runs:\n", g_client.size(), g_bare.size());
    row("first painted frame", med(g_client, [](auto& r) { return r.first_frame_ms; }),
        med(g_bare, [](auto& r) { return r.first_frame_ms; }), "ms");
    row("main window painted", med(g_client, [](auto& r) { return r.main_up_ms; }), 0, "ms");
    row("CPU until then", med(g_client, [](auto& r) { return r.cpu_ms; }),
        med(g_bare, [](auto& r) { return r.cpu_ms; }), "ms");
    row("resident 5 s later", med(g_client, [](auto& r) { return r.rss5; }),
        med(g_bare, [](auto& r) { return r.rss5; }), "MB");
    row("proportional 5 s later", med(g_client, [](auto& r) { return r.pss5; }),
        med(g_bare, [](auto& r) { return r.pss5; }), "MB");
    if (g_idle > 0) {
        char label[64];
        std::snprintf(label, sizeof label, "resident after %d s idle", g_idle);
        row(label, med_idled([](auto& r) { return r.rss_idle; }), 0, "MB");
        std::snprintf(label, sizeof label, "proportional after %d s idle", g_idle);
        row(label, med_idled([](auto& r) { return r.pss_idle; }), 0, "MB");
    }
    using dorzan::bench::print_target;
    const double first = med(g_client, [](auto& r) { return r.first_frame_ms; });
    const double first_bare = med(g_bare, [](auto& r) { return r.first_frame_ms; });
    const double rss5 = med(g_client, [](auto& r) { return r.rss5; });
    print_target("startup.first_frame", 250, "ms", first);
    if (first_bare > 0) print_target("startup.first_frame_to_bare", 3, "x", first / first_bare);
    print_target("startup.cpu_until_main", 600, "ms", med(g_client, [](auto& r) { return r.cpu_ms; }));
    print_target("startup.resident_5s", 60, "MB", rss5);
    // Takes the median of each run's own growth, not the difference of two medians. Runs going 50
    // to 51, 60 to 60 and 70 to 75 give 1, while the medians, 60 and 60, would give 0.
    if (g_idle > 0)
        print_target("startup.idle_growth", 1, "MB", med_idled([](auto& r) { return r.rss_idle - r.rss5; }));
    // A kind that a run did not have adds no zero, so its median covers only the runs where it
    // appeared.
    std::map<std::string, std::vector<double>> parts;
    for (const Run& r : g_client)
        for (auto& [k, v] : r.parts5) parts[k].push_back(v);
    std::printf("client resident 5 s later by mapping (median MB):\n");
    for (auto& [k, v] : parts) std::printf("  %-30s %9.1f MB\n", k.c_str(), median(v));
    std::printf("client marks (median ms from exec):\n");
    std::map<std::string, std::vector<double>> marks;
    for (const Run& r : g_client)
        for (auto& [k, v] : r.marks_ms) marks[k].push_back(v);
    // Time comes first in the pair, so sorting lists the marks in the order they were reached.
    // Equal times fall back to the name.
    std::vector<std::pair<double, std::string>> order;
    for (auto& [k, v] : marks) order.emplace_back(median(v), k);
    std::sort(order.begin(), order.end());
    for (auto& [t, k] : order) std::printf("  %-30s %9.1f ms\n", k.c_str(), t);
}

// One X server for every run; its display number comes back on a pipe.
pid_t start_x() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    Env env = base_env();
    // The child inherits the pipe's write end under the same descriptor number, which is why that
    // number can go on its command line.
    const pid_t pid = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                             "1920x1080x24", "-nolisten", "tcp"},
                            env, -1, fds[1]);
    // The bench must drop its own write end: otherwise read would never see the end of the pipe if
    // the server died without answering, and the loop below would hang.
    close(fds[1]);
    char buf[32] = {};
    std::string got;
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf - 1);
        if (n <= 0) break;
        got.append(buf, size_t(n));
        // The number may arrive in pieces, so reading goes on until the newline: "99\n" ends up as
        // ":99".
        if (got.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!got.empty() && (got.back() == '\n' || got.back() == ' ')) got.pop_back();
    if (got.empty()) {
        stop_group(pid);
        return -1;
    }
    g_display = ":" + got;
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    // Collects what is left for the benchmark library, which expects the program name first. atoi
    // turns text that is no number into 0, which the limits raise to 1 for the two run counts and
    // leave as 0, no idle wait, for --idle.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            g_runs = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strncmp(argv[i], "--idle=", 7) == 0)
            g_idle = std::max(0, std::atoi(argv[i] + 7));
        else if (std::strncmp(argv[i], "--idle_runs=", 12) == 0)
            g_idle_runs = std::max(1, std::atoi(argv[i] + 12));
        else
            rest.push_back(argv[i]);
    }
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    // Resolved from the running executable, so the bench finds its programs from any working
    // directory.
    g_dir = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path peer = g_dir.parent_path() / "bin" / "dorzan_peer";

    const pid_t x = start_x();
    if (x <= 0) {
        std::fprintf(stderr, "startup: no X server (Xvfb)\n");
        return 1;
    }
    const pid_t standin =
        spawn({peer.string(), std::to_string(STARTUP_WS_PORT), std::to_string(STARTUP_RPC_PORT)}, base_env());
    for (int i = 0; i < 100 && !port_open(STARTUP_WS_PORT); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!port_open(STARTUP_WS_PORT)) {
        std::fprintf(stderr, "startup: the stand-in did not start (%s)\n", peer.c_str());
        stop_group(standin);
        stop_group(x);
        return 1;
    }
    // Registered after the flags are read, since g_runs is taken here. One iteration per
    // repetition makes each launch a separate sample.
    benchmark::RegisterBenchmark("client_start", [](benchmark::State& s) { bm_start(s, true); })
        ->Iterations(1)
        ->Repetitions(g_runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_window_start", [](benchmark::State& s) { bm_start(s, false); })
        ->Iterations(1)
        ->Repetitions(g_runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    stop_group(standin);
    stop_group(x);
    return 0;
}
