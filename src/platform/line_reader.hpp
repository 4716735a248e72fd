#pragma once

// Splits a byte stream into lines in linear time with bounded memory. Bytes
// come in chunks of any size; each line feed ends a line. A line longer than
// the cap is not kept: its first bytes are (enough to find the request's
// `id`), the rest is dropped up to its line feed, and it is reported once as
// too long. Memory stays below the cap plus one chunk.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace glowmere::platform {

inline constexpr std::size_t kMaxBridgeLine = 64 * 1024 * 1024;
// How much of a too-long line is kept for its reply.
inline constexpr std::size_t kTooLongPrefix = 64 * 1024;

class LineReader {
public:
    struct Handler {
        std::function<void(std::string_view line)> line;        // without its line feed
        std::function<void(std::string_view prefix)> too_long;  // the line's first bytes
    };

    explicit LineReader(std::size_t max_line = kMaxBridgeLine);

    // Hands every line completed by `bytes` to the handler, in order.
    void feed(std::string_view bytes, const Handler& handler);
    // End of input: a last line without its line feed still counts.
    void finish(const Handler& handler);

    // Bytes held for the line not yet ended (tests).
    std::size_t pending() const { return buffer_.size(); }
    std::size_t capacity() const { return buffer_.capacity(); }

private:
    void drop_consumed(std::size_t consumed);

    std::size_t max_line_;
    std::string buffer_;       // the start of the current line, then bytes not yet scanned
    std::size_t scanned_ = 0;  // bytes of buffer_ known to hold no line feed
    bool dropping_ = false;    // inside a too-long line: buffer_ holds its prefix only
};

}  // namespace glowmere::platform
