#pragma once
// The byte framing of the pipe between the hub and a worker, free of Qt so that both sides and the
// Win32 layer's own programs share it: a 4-byte big-endian length, then that many bytes of body,
// at most FRAME_BODY_MAX.
#include <cstddef>
#include <cstdint>
#include <string>

namespace dorzan {

inline constexpr std::uint32_t FRAME_BODY_MAX = 1u << 20;

// The length a frame header announces.
std::uint32_t frame_length(const char* head);
// Appends one frame for `body` to `out`; false (and nothing appended) when the body is too large.
bool frame_append(std::string& out, const char* body, std::size_t size);

// Cuts a byte stream into frame bodies. A partial frame waits for the rest; a frame announcing
// more than FRAME_BODY_MAX is passed over whole, without its bytes ever being held.
class FrameCutter {
  public:
    struct Sink {
        virtual void body(const char* data, std::size_t size) = 0;
        virtual void too_large(std::uint32_t announced) = 0;

      protected:
        ~Sink() = default;
    };
    void feed(const char* data, std::size_t size, Sink& sink);
    // Bytes of an unfinished frame are held (end of file now would cut a frame).
    bool mid_frame() const { return !buf_.empty() || skip_ > 0; }

  private:
    std::string buf_;
    std::uint64_t skip_ = 0;  // bytes of an oversized frame still to pass over
};

}  // namespace dorzan
