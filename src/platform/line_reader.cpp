#include "platform/line_reader.hpp"

#include <algorithm>
#include <cstring>

namespace glowmere::platform {
namespace {

// Above this the buffer is given back once it is empty again, so that one
// huge line does not hold its memory for the rest of the run.
constexpr std::size_t kKeptCapacity = 1024 * 1024;

}  // namespace

LineReader::LineReader(std::size_t max_line) : max_line_(std::max<std::size_t>(max_line, 1)) {}

void LineReader::feed(std::string_view bytes, const Handler& handler) {
    while (!bytes.empty()) {
        if (dropping_) {
            const void* end = std::memchr(bytes.data(), '\n', bytes.size());
            if (!end) return;  // still inside the long line
            const std::size_t at = static_cast<const char*>(end) - bytes.data();
            handler.too_long(buffer_);
            buffer_.clear();
            dropping_ = false;
            scanned_ = 0;
            bytes.remove_prefix(at + 1);
            continue;
        }
        // Take no more than the cap allows, so the buffer never outgrows it.
        const std::size_t room = max_line_ + 1 - buffer_.size();
        const std::size_t take = std::min(room, bytes.size());
        buffer_.append(bytes.data(), take);
        bytes.remove_prefix(take);

        std::size_t start = 0;
        for (;;) {
            const void* end = std::memchr(buffer_.data() + scanned_, '\n', buffer_.size() - scanned_);
            if (!end) break;
            const std::size_t at = static_cast<const char*>(end) - buffer_.data();
            handler.line(std::string_view(buffer_).substr(start, at - start));
            start = at + 1;
            scanned_ = start;
        }
        scanned_ = buffer_.size();
        drop_consumed(start);
        if (buffer_.size() > max_line_) {
            buffer_.resize(std::min(buffer_.size(), kTooLongPrefix));
            if (buffer_.capacity() > kKeptCapacity) buffer_.shrink_to_fit();
            dropping_ = true;
        }
    }
}

void LineReader::finish(const Handler& handler) {
    if (dropping_) handler.too_long(buffer_);
    else if (!buffer_.empty()) handler.line(buffer_);
    buffer_.clear();
    buffer_.shrink_to_fit();
    dropping_ = false;
    scanned_ = 0;
}

void LineReader::drop_consumed(std::size_t consumed) {
    if (consumed == 0) return;
    // Only the unfinished tail moves, and only once per line feed before it.
    buffer_.erase(0, consumed);
    scanned_ -= consumed;
    if (buffer_.capacity() > kKeptCapacity && buffer_.size() < kKeptCapacity / 4) buffer_.shrink_to_fit();
}

}  // namespace glowmere::platform
