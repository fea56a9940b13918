// The worker processes of the Win32 layer, run under Wine: this program is the hub and, started
// again with the worker marker, the worker. Qt-free; prints one fact a line for the host test.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/frame_codec.h"
#include "platform/win32/process_win32.h"

using namespace dorzan;
using namespace dorzan::win32;

namespace {

const wchar_t* const MARK = L"--dorzan-worker=stub";
const wchar_t* const PARENT = L"--parent";
constexpr int HANG_GRACE_MS = 500;

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string u(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), u.data(), n, nullptr, nullptr);
    return u;
}

std::wstring self_path() {
    std::wstring p(32768, L'\0');
    p.resize(GetModuleFileNameW(nullptr, p.data(), static_cast<DWORD>(p.size())));
    return p;
}

bool send_body(std::uintptr_t pipe, const std::string& body) {
    std::string f;
    return frame_append(f, body.data(), body.size()) && write_all(pipe, f.data(), f.size());
}

// ---- the worker ----

struct WorkerSink final : FrameCutter::Sink {
    std::uintptr_t out = 0;
    void body(const char* p, std::size_t n) override {
        const std::string b(p, n);
        if (b.rfind("echo ", 0) == 0) send_body(out, b);
        if (b.rfind("big", 0) == 0) send_body(out, "size " + std::to_string(n));
        if (b.rfind("exit ", 0) == 0) ExitProcess(static_cast<UINT>(std::stoi(b.substr(5))));
        if (b == "quit") ExitProcess(0);
        if (b == "hang") {  // deaf from now on, even to quit
            send_body(out, "hanging");
            Sleep(INFINITE);
        }
    }
    void too_large(std::uint32_t announced) override {
        send_body(out, "refused " + std::to_string(announced));
    }
};

int worker() {
    std::uintptr_t in = 0, out = 0;
    take_standard_pipes(in, out);
    // Stray output of every kind must never reach the pipe.
    std::printf("stray text on standard output\n");
    std::fflush(stdout);
    std::cout << "more stray text" << std::endl;
    DWORD wrote = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "raw\n", 4, &wrote, nullptr);

    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::string hello = "hello";
    for (int i = 1; i < argc; ++i) hello += "\x1f" + utf8(argv[i]);
    LocalFree(argv);
    send_body(out, hello);

    static WorkerSink sink;
    static FrameCutter cut;
    sink.out = out;
    static PipeReader reader;
    // The hub closed its end: nothing is left to do for it.
    reader.start(
        in, [](const char* p, std::size_t n) { cut.feed(p, n, sink); }, [] { ExitProcess(0); });
    Sleep(INFINITE);
    return 0;
}

// ---- the hub ----

struct Hub final : FrameCutter::Sink {
    Child child;
    PipeReader reader;
    std::uintptr_t to = 0;
    FrameCutter cut;
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::string> got;
    bool eof = false;

    ~Hub() {
        reader.stop(2000);
        close_pipe(to);
    }
    void body(const char* p, std::size_t n) override {
        std::lock_guard l(m);
        got.emplace_back(p, n);
        cv.notify_all();
    }
    void too_large(std::uint32_t) override {}

    bool start(const wchar_t* first, const std::vector<std::wstring>& extra = {}) {
        std::vector<std::wstring> args{first};
        args.insert(args.end(), extra.begin(), extra.end());
        std::wstring err;
        if (!child.start(self_path(), args, &err)) {
            std::printf("start-failed %s\n", utf8(err).c_str());
            return false;
        }
        to = child.take_to_child();
        return reader.start(
            child.take_from_child(), [this](const char* p, std::size_t n) { cut.feed(p, n, *this); },
            [this] {
                std::lock_guard l(m);
                eof = true;
                cv.notify_all();
            });
    }
    bool send(const std::string& b) { return send_body(to, b); }
    // The bounds only keep a broken run from hanging; nothing is measured with them.
    std::string next() {
        std::unique_lock l(m);
        if (!cv.wait_for(l, std::chrono::seconds(60), [&] { return !got.empty(); })) return "(none)";
        std::string b = std::move(got.front());
        got.pop_front();
        return b;
    }
    bool wait_eof() {
        std::unique_lock l(m);
        return cv.wait_for(l, std::chrono::seconds(60), [&] { return eof; });
    }
    int code() {
        int c = -1;
        return child.exit_code(c) ? c : -1;
    }
};

// Started by the hub as a hub of its own: starts a worker, tells its pid, then waits to be killed.
int parent() {
    std::uintptr_t in = 0, out = 0;
    take_standard_pipes(in, out);
    static Hub h;
    if (!h.start(MARK)) {
        send_body(out, "fail");
        return 1;
    }
    h.next();
    // Deaf, so that the end of its input cannot end it: only the job can.
    h.send("hang");
    h.next();
    send_body(out, "pid " + std::to_string(h.child.pid()));
    Sleep(INFINITE);
    return 0;
}

int hub() {
    std::printf("ready\n");
    std::fflush(stdout);
    const std::vector<std::wstring> tricky = {
        L"",           L"plain",       L"two words", L"quo\"te", L"back\\slash",     L"trail\\",
        L"trail sp\\", L"\\\\\"x\\\\", L"tab\there", L"한글 칸", L"\\\\srv\\share\\"};
    {
        // Made inheritable on purpose: the worker must not receive it all the same.
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE probe_r = nullptr, probe_w = nullptr;
        CreatePipe(&probe_r, &probe_w, &sa, 0);
        Hub h;
        if (!h.start(MARK, tricky)) return 3;
        std::string want = "hello\x1f" + utf8(MARK);
        for (const std::wstring& a : tricky) want += "\x1f" + utf8(a);
        std::printf("args %d\n", h.next() == want ? 1 : 0);
        CloseHandle(probe_w);
        DWORD avail = 0;
        const BOOL peek = PeekNamedPipe(probe_r, nullptr, 0, nullptr, &avail, nullptr);
        std::printf("inherit %d\n", !peek && GetLastError() == ERROR_BROKEN_PIPE ? 1 : 0);
        CloseHandle(probe_r);

        int in_order = 0;
        for (int i = 0; i < 1000; ++i) h.send("echo " + std::to_string(i));
        for (int i = 0; i < 1000 && h.next() == "echo " + std::to_string(i); ++i) ++in_order;
        std::printf("roundtrip %d\n", in_order);

        // A frame one byte over the limit is passed over whole; the next one still arrives.
        const std::uint32_t over = FRAME_BODY_MAX + 1;
        std::string raw = {char(over >> 24), char(over >> 16), char(over >> 8), char(over)};
        raw.append(over, 'x');
        write_all(h.to, raw.data(), raw.size());
        h.send("echo after");
        const std::string refused = h.next();
        std::printf("oversized %s|%s\n", refused.c_str(), h.next().c_str());
        std::string full = "big";
        full.resize(FRAME_BODY_MAX, 'x');
        h.send(full);
        std::printf("max %s\n", h.next().c_str());
        full.push_back('x');
        std::string f;
        std::printf("encode-refused %d %zu\n", frame_append(f, full.data(), full.size()) ? 0 : 1, f.size());

        h.send("exit 7");
        const bool ended = h.child.wait(60000);
        std::printf("exit %d %d %d\n", ended ? 1 : 0, h.code(), h.wait_eof() ? 1 : 0);
    }
    {
        // The end of its input ends a worker.
        Hub h;
        if (!h.start(MARK)) return 3;
        h.next();
        close_pipe(h.to);
        h.to = 0;
        const bool ended = h.child.wait(60000);
        std::printf("eof %d %d\n", ended ? 1 : 0, h.code());
    }
    {
        // Asked to quit, a worker ends by itself.
        Hub h;
        if (!h.start(MARK)) return 3;
        h.next();
        h.send("quit");
        const bool ended = h.child.wait(60000);
        std::printf("quit %d %d\n", ended ? 1 : 0, h.code());
    }
    {
        // A hung worker: asked, given its grace, then terminated.
        Hub h;
        if (!h.start(MARK)) return 3;
        h.next();
        h.send("hang");
        const std::string hanging = h.next();
        const ULONGLONG asked = GetTickCount64();
        h.send("quit");
        const bool in_grace = h.child.wait(HANG_GRACE_MS);
        const ULONGLONG term = GetTickCount64();
        h.child.terminate();
        const bool ended = h.child.wait(60000);
        std::printf("hung %s %d %d %d %llu\n", hanging.c_str(), in_grace ? 1 : 0, ended ? 1 : 0, h.code(),
                    static_cast<unsigned long long>(term - asked));
    }
    {
        // A hub killed without a word: its worker ends with it.
        Hub p;
        if (!p.start(PARENT)) return 3;
        const std::string said = p.next();
        DWORD pid = said.rfind("pid ", 0) == 0 ? static_cast<DWORD>(std::stoul(said.substr(4))) : 0;
        HANDLE w = pid ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid) : nullptr;
        const bool before = w && WaitForSingleObject(w, 0) == WAIT_TIMEOUT;
        p.child.terminate();
        p.child.wait(60000);
        const bool gone = w && WaitForSingleObject(w, 60000) == WAIT_OBJECT_0;
        std::printf("hubkill %s %d %d\n", said.c_str(), before ? 1 : 0, gone ? 1 : 0);
        if (w) CloseHandle(w);
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring first = argc > 1 ? argv[1] : L"";
    LocalFree(argv);
    if (first == MARK) return worker();
    if (first == PARENT) return parent();
    return hub();
}
