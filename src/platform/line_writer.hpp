#pragma once

// Serialised output of the stdio bridge: replies, events and channel frames
// come from several threads (the main thread, the async task pool, the render
// thread) and leave as whole lines, in the order they were handed over, from
// one writer thread. Handing over never waits for the reader of the output:
// lines are queued, and channel frames are dropped instead when too many
// frame bytes are already waiting (a preview frame is worth nothing late).
// Answers are never dropped. Events are coalesced when the reader falls
// behind: while kMaxWaitingEvents events (or kMaxWaitingEventBytes of them)
// wait, a new event takes the place of the oldest waiting event of the same
// name, which is then not written; the front end still learns the latest
// state of every kind, and the queue cannot grow with a stream of events.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell.hpp"

namespace glowmere::platform {

class LineWriter {
public:
    // Frame bytes allowed to wait before new frames are dropped.
    static constexpr std::size_t kMaxPendingFrameBytes = 8 * 1024 * 1024;
    // Events allowed to wait before new ones replace older ones of their name.
    static constexpr std::size_t kMaxWaitingEvents = 1024;
    static constexpr std::size_t kMaxWaitingEventBytes = 4 * 1024 * 1024;

    // Starts the writer thread; `fd` stays open and owned by the caller.
    explicit LineWriter(int fd);
    ~LineWriter();  // writes what is queued, then stops
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // One JSON object without the line feed (an answer: never dropped).
    void write_line(std::string line);
    // An event named `name`, composed by `compose(std::string&)` into a
    // recycled line (it is empty when handed over, and runs under the
    // writer's lock: keep it short). Allocates nothing once the lines have
    // their capacity.
    template <class Compose>
    void compose_event(std::string_view name, Compose&& compose) {
        {
            std::lock_guard lock(mutex_);
            if (broken_) return;
            if (waiting_events_ >= kMaxWaitingEvents || waiting_event_bytes_ >= kMaxWaitingEventBytes) coalesce(name);
            Item& item = push_item();
            item.kind = Item::Kind::Event;
            item.name.assign(name);
            item.line.clear();
            compose(item.line);
            ++waiting_events_;
            waiting_event_bytes_ += item.line.size();
            ++handed_;
        }
        wake_.notify_one();
    }
    // {"channel":n,"data":"<base64>"}; false when the frame was dropped.
    bool write_frame(ChannelId channel, std::span<const std::uint8_t> data);
    // Waits until everything handed over so far has been written, the
    // output failed, or `limit` has passed (a reader that stopped reading must
    // not hold the process). True when all was written.
    bool flush(std::chrono::milliseconds limit = std::chrono::seconds(2));
    // Frames dropped so far because the reader fell behind.
    std::uint64_t dropped_frames() const;
    // Events replaced by a later one of their name so far.
    std::uint64_t coalesced_events() const;

private:
    struct Item {
        enum class Kind : std::uint8_t { Line, Event, Frame, Replaced };
        std::string line;                 // a ready line (answer or event), or
        std::vector<std::uint8_t> frame;  // a frame to encode
        std::string name;                 // an event's name
        ChannelId channel = 0;
        Kind kind = Kind::Line;
    };

    // With the lock held: the oldest waiting event named `name` is not
    // written after all.
    void coalesce(std::string_view name);
    // With the lock held: drops the replaced slots from the queue.
    void compact();
    // A replaced event's line buffer above this is given back at once.
    static constexpr std::size_t kKeptLineCapacity = 4096;

    // The next free slot of the queue, grown (the only allocation) when the
    // backlog is longer than ever before. With the lock held.
    Item& push_item();

    void run();
    void write_all(const std::string& text);

    int fd_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    // A ring of slots whose line and frame buffers are reused: the writer
    // swaps its own buffers with a slot's instead of taking them away, so
    // capacity circulates and a steady stream of events allocates nothing.
    std::vector<Item> ring_ = std::vector<Item>(16);
    std::size_t head_ = 0;  // oldest queued slot
    std::size_t queued_ = 0;
    std::size_t pending_frame_bytes_ = 0;
    std::size_t waiting_events_ = 0;
    std::size_t waiting_event_bytes_ = 0;
    std::size_t replaced_waiting_ = 0;  // replaced slots still in the queue
    std::uint64_t coalesced_ = 0;
    std::uint64_t handed_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t dropped_ = 0;
    bool stopping_ = false;
    bool broken_ = false;  // the output is gone; everything is discarded
    std::thread thread_;
};

}  // namespace glowmere::platform
