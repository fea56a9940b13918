// Fuzz entry: the bytes a hub sends its worker. The first frame is read byte-exact as the worker
// reads it, the rest goes through the reader thread's decoder whole and in small pieces: both
// must give the same frames.
#include <cstdint>
#include <cstring>

#include "fuzz_folder.h"
#include "hub/worker_pipe.h"

using namespace dorzan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test::fuzz_data_folder();  // any line for the diagnostic log goes there
    const char* p = reinterpret_cast<const char*>(data);
    size_t at = 0;
    FrameDecoder first_dec([](const QString&) {});
    (void)read_first_frame(
        [&](char* out, qsizetype n) {
            if (size - at < static_cast<size_t>(n)) return false;
            if (n > 0) std::memcpy(out, p + at, static_cast<size_t>(n));
            at += static_cast<size_t>(n);
            return true;
        },
        first_dec);
    std::vector<QJsonObject> whole, pieces;
    FrameDecoder a([](const QString&) {}), b([](const QString&) {});
    a.feed(p + at, static_cast<qsizetype>(size - at), whole);
    for (size_t i = at; i < size;) {
        const size_t n = std::min<size_t>(1 + static_cast<unsigned char>(p[i]) % 16, size - i);
        b.feed(p + i, static_cast<qsizetype>(n), pieces);
        i += n;
    }
    if (whole != pieces || a.mid_frame() != b.mid_frame()) __builtin_trap();
    return 0;
}
