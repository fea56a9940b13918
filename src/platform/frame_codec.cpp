/*
 * Builds length-prefixed frames and cuts them out of a byte stream again. FrameCutter::feed takes
 * chunks of any size and hands them to cut, which reports to the sink and says how much it used.
 * Between calls the cutter keeps either an unfinished frame in buf_ or a count in skip_, not both,
 * because a skip is left over only when the input is used up.
 */
#include "platform/frame_codec.h"

#include <algorithm>

namespace dorzan {

namespace {

// Takes the whole frames at the front of p[0, n); gives how many bytes were used.
std::size_t cut(const char* p, std::size_t n, std::uint64_t& skip, FrameCutter::Sink& sink) {
    std::size_t at = 0;
    while (n - at >= 4) {
        const std::uint32_t len = frame_length(p + at);
        if (len > FRAME_BODY_MAX) {
            sink.too_large(len);
            // With 10 bytes left after the header and len 2,000,000, here is 10 and skip becomes
            // 1,999,990 for later feeds.
            at += 4;
            const std::size_t here = static_cast<std::size_t>(std::min<std::uint64_t>(n - at, len));
            at += here;
            skip = len - here;
            continue;
        }
        if (n - at - 4 < len) break;
        sink.body(p + at + 4, len);
        at += 4 + std::size_t(len);
    }
    return at;
}

}  // namespace

std::uint32_t frame_length(const char* head) {
    // Read as unsigned, since bytes from 0x80 up would otherwise sign-extend into the higher bits.
    const auto* u = reinterpret_cast<const unsigned char*>(head);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}

bool frame_append(std::string& out, const char* body, std::size_t size) {
    if (size > FRAME_BODY_MAX) return false;
    const auto n = static_cast<std::uint32_t>(size);
    const char head[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    out.append(head, 4);
    out.append(body, size);
    return true;
}

void FrameCutter::feed(const char* data, std::size_t size, Sink& sink) {
    if (skip_ > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, size));
        skip_ -= n;
        data += n;
        size -= n;
    }
    if (size == 0) return;
    if (buf_.empty()) {
        // Whole frames straight from the caller's bytes; only an unfinished tail is held.
        const std::size_t at = cut(data, size, skip_, sink);
        buf_.assign(data + at, size - at);
        return;
    }
    buf_.append(data, size);
    // The sink gets pointers into buf_ here, good only until the erase below.
    const std::size_t at = cut(buf_.data(), buf_.size(), skip_, sink);
    buf_.erase(0, at);
}

}  // namespace dorzan
