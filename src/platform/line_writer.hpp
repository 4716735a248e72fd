#pragma once

// Serialised output of the stdio bridge: replies, events and channel frames
// come from several threads (the main thread, the async task pool, the render
// thread) and leave as whole lines, in the order they were handed over, from
// one writer thread. Handing over never waits for the reader of the output:
// lines are queued, and channel frames are dropped instead when too many
// frame bytes are already waiting (a preview frame is worth nothing late).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell.hpp"

namespace glowmere::platform {

class LineWriter {
public:
    // Frame bytes allowed to wait before new frames are dropped.
    static constexpr std::size_t kMaxPendingFrameBytes = 8 * 1024 * 1024;

    // Starts the writer thread; `fd` stays open and owned by the caller.
    explicit LineWriter(int fd);
    ~LineWriter();  // writes what is queued, then stops
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // One JSON object without the line feed.
    void write_line(std::string line);
    // {"channel":n,"data":"<base64>"}; false when the frame was dropped.
    bool write_frame(ChannelId channel, std::span<const std::uint8_t> data);
    // Waits until everything handed over so far has been written, the
    // output failed, or `limit` has passed (a reader that stopped reading must
    // not hold the process). True when all was written.
    bool flush(std::chrono::milliseconds limit = std::chrono::seconds(2));
    // Frames dropped so far because the reader fell behind.
    std::uint64_t dropped_frames() const;

private:
    struct Item {
        std::string line;                // a ready line, or
        std::vector<std::uint8_t> frame;  // a frame to encode
        ChannelId channel = 0;
        bool is_frame = false;
    };

    void run();
    void write_all(const std::string& text);

    int fd_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<Item> queue_;
    std::vector<std::vector<std::uint8_t>> spare_buffers_;  // recycled frame buffers
    std::size_t pending_frame_bytes_ = 0;
    std::uint64_t handed_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t dropped_ = 0;
    bool stopping_ = false;
    bool broken_ = false;  // the output is gone; everything is discarded
    std::thread thread_;
};

}  // namespace glowmere::platform
