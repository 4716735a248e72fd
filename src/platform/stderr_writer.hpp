#pragma once

// Lines for standard error (the start-up block, WARN and ERROR log lines)
// from any thread, written at once or not at all: a reader that never drains
// a pipe must not stall a thread that logs. A line that cannot be written at
// once is dropped and counted; the next line that gets through is preceded
// by "stderr: <n> lines dropped", and report_dropped() says it at the end.
//
// Writes never block: on a pipe or terminal through a descriptor of our own
// opened non-blocking (O_NONBLOCK on the shared one would change it for
// every process writing there), on a socket with MSG_DONTWAIT, and a regular
// file never waits for a reader. When a line goes out only in part, its rest
// waits and goes first; while it cannot, new lines are dropped.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "util/unique_fd.hpp"

namespace glowmere::platform {

// "stderr: <n> lines dropped\n"
std::string dropped_lines_text(std::uint64_t count);

class StderrWriter {
public:
    // `fd` (normally 2) stays open and owned by the caller.
    explicit StderrWriter(int fd);
    StderrWriter(const StderrWriter&) = delete;
    StderrWriter& operator=(const StderrWriter&) = delete;

    // One whole line, ending in '\n'.
    void write_line(std::string_view line);
    // Writes the count of dropped lines, if any and if it can be written now.
    void report_dropped();

    std::uint64_t dropped_lines();

private:
    enum class Kind { Plain, OwnNonBlocking, Socket, Broken };

    // Puts `text` on its way: false when nothing of it could be written.
    bool offer(std::string_view text);
    // Writes what it can without waiting; -1 when nothing could be written.
    long write_some(std::string_view text);

    std::mutex mutex_;
    Kind kind_ = Kind::Broken;
    int fd_ = -1;
    util::UniqueFd own_;
    std::string rest_;  // the unwritten end of a line that went out in part
    std::uint64_t dropped_ = 0;
};

}  // namespace glowmere::platform
