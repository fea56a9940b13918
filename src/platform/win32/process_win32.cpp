/*
 * Starts a child process with pipes on its standard input and output, and moves bytes over such
 * pipes. Child::start makes the pipes, the job and the suspended process in turn, and fills the
 * members only once all of it has worked. The parent then takes its ends and reads either with
 * read_exact or on a PipeReader's thread, which shares a State with its reader. In the worker,
 * take_standard_pipes belongs before anything that reads or prints, since it claims the standard
 * handles.
 */
#include "platform/win32/process_win32.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <mutex>

namespace dorzan::win32 {

namespace {

// Reads the last error before another call can change it, so callers use it straight after the
// failure. The result looks like "CreatePipe : 5 Access is denied."; the number stays when the
// system has no text.
std::wstring error_text(const wchar_t* what) {
    const DWORD code = GetLastError();
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text = n && buf ? std::wstring(buf, n) : std::wstring();
    if (buf) LocalFree(buf);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return std::wstring(what) + L" : " + std::to_wstring(code) + (text.empty() ? L"" : L" " + text);
}

HANDLE as_handle(std::uintptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

std::uintptr_t as_int(HANDLE h) {
    return reinterpret_cast<std::uintptr_t>(h);
}

// Win32 uses both null and INVALID_HANDLE_VALUE for no handle, so neither is closed. The cleanup
// in Child::start depends on this for steps it never reached.
void close(HANDLE& h) {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
}

bool valid(HANDLE h) {
    return h && h != INVALID_HANDLE_VALUE;
}

}  // namespace

std::wstring quote_arg(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    // Backslashes are literal except in front of a quote, where each one is doubled.
    std::wstring out = L"\"";
    std::size_t i = 0;
    for (;;) {
        std::size_t slashes = 0;
        while (i < arg.size() && arg[i] == L'\\') ++i, ++slashes;
        if (i == arg.size()) {
            out.append(slashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"')
            out.append(slashes * 2 + 1, L'\\');
        else
            out.append(slashes, L'\\');
        out.push_back(arg[i++]);
    }
    out.push_back(L'"');
    return out;
}

std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& args) {
    // The program's own word is read up to the next quote, without escapes; a path holds none.
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring& a : args) line += L" " + quote_arg(a);
    return line;
}

// ---- Child ----

Child::~Child() {
    close_pipe(to_child_);
    close_pipe(from_child_);
    HANDLE p = process_, j = job_;
    close(p);
    close(j);  // the job's last handle: a process still in it ends here
}

bool Child::start(const std::wstring& program, const std::vector<std::wstring>& args, std::wstring* error) {
    auto fail = [&](const wchar_t* what) {
        if (error) *error = error_text(what);
        return false;
    };
    if (process_) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return fail(L"Child::start");
    }
    HANDLE in_r = nullptr, in_w = nullptr, out_r = nullptr, out_w = nullptr, err = nullptr;
    HANDLE job = nullptr;
    LPPROC_THREAD_ATTRIBUTE_LIST attrs = nullptr;
    PROCESS_INFORMATION pi{};
    bool ok = false;
    std::wstring why;
    auto note = [&](const wchar_t* what) { why = error_text(what); };
    do {
        // Made without inheritance; only the child's two ends become inheritable, and only the
        // handle list decides what the child receives.
        if (!CreatePipe(&in_r, &in_w, nullptr, 0) || !CreatePipe(&out_r, &out_w, nullptr, 0)) {
            note(L"CreatePipe");
            break;
        }
        if (!SetHandleInformation(in_r, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) ||
            !SetHandleInformation(out_w, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
            note(L"SetHandleInformation");
            break;
        }
        // Handles on the list must be inheritable, so the child gets an inheritable copy and this
        // process's own handle keeps its flags.
        HANDLE own_err = GetStdHandle(STD_ERROR_HANDLE);
        if (valid(own_err) && !DuplicateHandle(GetCurrentProcess(), own_err, GetCurrentProcess(), &err, 0,
                                               TRUE, DUPLICATE_SAME_ACCESS))
            err = nullptr;  // no standard error for the child, then
        HANDLE list[3] = {in_r, out_w, err};
        const DWORD count = err ? 3 : 2;
        SIZE_T size = 0;
        // This first call is expected to fail; it only writes the size needed.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attrs = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(HeapAlloc(GetProcessHeap(), 0, size));
        if (!attrs || !InitializeProcThreadAttributeList(attrs, 1, 0, &size)) {
            if (attrs) HeapFree(GetProcessHeap(), 0, attrs);
            attrs = nullptr;
            note(L"InitializeProcThreadAttributeList");
            break;
        }
        if (!UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, list,
                                       count * sizeof(HANDLE), nullptr, nullptr)) {
            note(L"UpdateProcThreadAttribute");
            break;
        }
        job = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
        limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!job || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit)) {
            note(L"CreateJobObject");
            break;
        }
        STARTUPINFOEXW si{};
        si.StartupInfo.cb = sizeof si;
        si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        si.StartupInfo.hStdInput = in_r;
        si.StartupInfo.hStdOutput = out_w;
        si.StartupInfo.hStdError = err;
        si.lpAttributeList = attrs;
        // CreateProcessW may write into the command line, so it gets a mutable string.
        std::wstring line = command_line(program, args);
        // Suspended until it is in the job, so that nothing it starts can slip out of it.
        if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                            EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | CREATE_NO_WINDOW |
                                CREATE_UNICODE_ENVIRONMENT,
                            nullptr, nullptr, &si.StartupInfo, &pi)) {
            note(L"CreateProcessW");
            break;
        }
        // The process has not run yet. It is ended and its handles closed here, because the shared
        // cleanup below does not touch pi.
        if (!AssignProcessToJobObject(job, pi.hProcess)) {
            note(L"AssignProcessToJobObject");
            TerminateProcess(pi.hProcess, TERMINATED_CODE);
            WaitForSingleObject(pi.hProcess, 5000);
            close(pi.hProcess);
            close(pi.hThread);
            break;
        }
        ResumeThread(pi.hThread);
        close(pi.hThread);
        ok = true;
    } while (false);
    if (attrs) {
        DeleteProcThreadAttributeList(attrs);
        HeapFree(GetProcessHeap(), 0, attrs);
    }
    // If this process kept out_w, reading from the child would never reach end of file; if it kept
    // in_r, writing to a dead child would not fail.
    close(in_r);  // the child's ends live in the child only
    close(out_w);
    close(err);
    if (!ok) {
        close(in_w);
        close(out_r);
        close(job);
        if (error) *error = why;
        return false;
    }
    process_ = pi.hProcess;
    job_ = job;
    pid_ = pi.dwProcessId;
    to_child_ = as_int(in_w);
    from_child_ = as_int(out_r);
    return true;
}

// Zeroing the member passes ownership to the caller: the destructor then finds nothing to close,
// and a second call gives 0.
std::uintptr_t Child::take_to_child() {
    const std::uintptr_t h = to_child_;
    to_child_ = 0;
    return h;
}

std::uintptr_t Child::take_from_child() {
    const std::uintptr_t h = from_child_;
    from_child_ = 0;
    return h;
}

bool Child::wait(int ms) {
    if (!process_) return true;
    return WaitForSingleObject(process_, ms < 0 ? INFINITE : static_cast<DWORD>(ms)) == WAIT_OBJECT_0;
}

bool Child::exit_code(int& code) {
    // STILL_ACTIVE is also a code a process may end with: the handle's state decides.
    if (!process_ || WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return false;
    DWORD c = 0;
    if (!GetExitCodeProcess(process_, &c)) return false;
    code = static_cast<int>(c);
    return true;
}

// Ends the child itself, not other processes in its job, and may return before it is gone; wait()
// tells when it is.
void Child::terminate() {
    if (process_) TerminateProcess(process_, TERMINATED_CODE);
}

// ---- pipes ----

bool write_all(std::uintptr_t pipe, const char* data, std::size_t size) {
    // Pieces of at most 1 MiB keep the count within a DWORD: 2.5 MiB is asked for as 1, 1 and 0.5.
    // On failure, part of the data may already be in the pipe.
    while (size > 0) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
        if (!WriteFile(as_handle(pipe), data, want, &n, nullptr)) return false;
        data += n;
        size -= n;
    }
    return true;
}

// False can come after part of data was filled, so the content counts only on true.
bool read_exact(std::uintptr_t pipe, char* data, std::size_t size) {
    while (size > 0) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
        if (!ReadFile(as_handle(pipe), data, want, &n, nullptr)) return false;  // broken: end of file
        data += n;
        size -= n;
    }
    return true;
}

void close_pipe(std::uintptr_t pipe) {
    HANDLE h = as_handle(pipe);
    close(h);
}

// ---- PipeReader ----

struct PipeReader::State {
    std::recursive_mutex m;  // held while a callback runs; a callback may stop its own reader
    bool stopped = false;
    Got got;
    Eof eof;
    HANDLE pipe = nullptr;
    HANDLE thread = nullptr;
    DWORD thread_id = 0;
};

namespace {

DWORD WINAPI reader_main(void* param) {
    // The heap-held pointer carries the thread's own share of State, which therefore outlives a
    // PipeReader destroyed while the thread still runs.
    auto* hold = static_cast<std::shared_ptr<PipeReader::State>*>(param);
    const std::shared_ptr<PipeReader::State> st = *hold;
    delete hold;
    std::vector<char> buf(64 * 1024);
    for (;;) {
        DWORD n = 0;
        // Fails when the other end is gone (end of file) and when stop() cancels it.
        if (!ReadFile(st->pipe, buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr)) break;
        // A zero-byte write at the other end makes the read succeed with nothing; that is not end
        // of file.
        if (n == 0) continue;
        std::lock_guard l(st->m);
        // Tested under the same lock that stop() takes to set it, so no chunk is delivered after
        // stop() returns. Leaving this way also skips eof below.
        if (st->stopped) break;
        if (st->got) st->got(buf.data(), n);
    }
    {
        std::lock_guard l(st->m);
        if (!st->stopped && st->eof) st->eof();
        st->stopped = true;
    }
    CloseHandle(st->pipe);
    return 0;
}

}  // namespace

bool PipeReader::start(std::uintptr_t pipe, Got got, Eof eof) {
    // This refusal leaves the pipe with the caller, whereas a failed thread creation closes it
    // below.
    if (st_) return false;
    auto st = std::make_shared<State>();
    st->got = std::move(got);
    st->eof = std::move(eof);
    st->pipe = as_handle(pipe);
    auto* hold = new std::shared_ptr<State>(st);
    st->thread = CreateThread(nullptr, 0, reader_main, hold, 0, &st->thread_id);
    if (!st->thread) {
        delete hold;
        CloseHandle(st->pipe);
        return false;
    }
    st_ = std::move(st);
    return true;
}

void PipeReader::stop(int wait_ms) {
    if (!st_) return;
    // Moving st_ out makes a later stop(), such as the destructor's, do nothing, and lets start()
    // be used again.
    const std::shared_ptr<State> st = std::move(st_);
    {
        // Waits for a callback in progress on the reader's thread, and wait_ms does not bound
        // that. The caller must not hold a lock that a callback needs.
        std::lock_guard l(st->m);
        st->stopped = true;
    }
    // Called from a callback, this is the reader's own thread, which cannot wait for itself; it
    // ends once the callback returns and reader_main sees the flag.
    if (GetCurrentThreadId() != st->thread_id) {
        // A read may begin just after a cancel: cancel again until the thread is gone.
        const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(wait_ms < 0 ? 0 : wait_ms);
        // A round waits about 10 ms, so wait_ms 1000 allows roughly 100 cancels, and 0 still makes
        // one.
        for (;;) {
            CancelSynchronousIo(st->thread);
            if (WaitForSingleObject(st->thread, 10) == WAIT_OBJECT_0) break;
            if (GetTickCount64() >= until) break;
        }
    }
    // Closes only the handle; a thread still running keeps its State and closes the pipe itself.
    CloseHandle(st->thread);
}

// ---- the worker's side ----

void take_standard_pipes(std::uintptr_t& in, std::uintptr_t& out) {
    // The copies are not inheritable, so a program started by the worker does not hold the pipe
    // open through them. One that cannot be made comes back as 0.
    const HANDLE self = GetCurrentProcess();
    HANDLE own_in = nullptr, own_out = nullptr;
    // Private copies first: the C runtime closes the originals when its descriptors move.
    if (!DuplicateHandle(self, GetStdHandle(STD_INPUT_HANDLE), self, &own_in, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        own_in = nullptr;
    if (!DuplicateHandle(self, GetStdHandle(STD_OUTPUT_HANDLE), self, &own_out, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        own_out = nullptr;
    in = as_int(own_in);
    out = as_int(own_out);
    const int null_in = _open("NUL", _O_RDONLY | _O_BINARY);
    if (null_in >= 0) {
        _dup2(null_in, 0);
        _close(null_in);
    }
    // _dup2 gives 0 on success: descriptor 1 then follows standard error, so a stray print cannot
    // land among the bytes sent to the parent. Otherwise it goes to NUL.
    if (_dup2(2, 1) != 0) {
        const int null_out = _open("NUL", _O_WRONLY | _O_BINARY);
        if (null_out >= 0) {
            _dup2(null_out, 1);
            _close(null_out);
        }
    }
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    // GetStdHandle callers do not go through the C runtime's descriptors, so these handles are
    // switched as well.
    SetStdHandle(STD_OUTPUT_HANDLE, valid(err) ? err : nullptr);
    SetStdHandle(STD_INPUT_HANDLE, nullptr);
}

}  // namespace dorzan::win32
