#pragma once

// Renders an export's frames ahead on a thread of its own: while the caller
// maps and writes frame i, the effects and blending of the next frames run on
// another core. A few frames are kept ready, so the two threads rarely wait
// for each other. Frames are asked for in order (as an export does) and
// rendered in order, in sets of up to `set_size` consecutive frames handed to
// the render together (which may render a set's frames side by side).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "effects/lin_rgba.hpp"

namespace glowmere::exports {

// One frame kept ready: its pixels, and whatever the render derives from
// them (an export's channel bytes per device).
struct RenderedFrame {
    std::vector<effects::LinRgba> pixels;
    std::vector<std::vector<std::uint8_t>> bytes;
};

class RenderAhead {
public:
    // Renders frame `index` into `out` (its pixels sized to the frame's).
    using RenderFrame = std::function<void(std::uint64_t index, RenderedFrame& out)>;
    // Renders frames first, first + 1, ... into outs[0], outs[1], ...
    using RenderFrames = std::function<void(std::uint64_t first, std::span<RenderedFrame* const> outs)>;

    RenderAhead(RenderFrame render, std::uint64_t frame_count, std::size_t pixels);
    RenderAhead(RenderFrames render, std::size_t set_size, std::uint64_t frame_count, std::size_t pixels);
    ~RenderAhead();
    RenderAhead(const RenderAhead&) = delete;
    RenderAhead& operator=(const RenderAhead&) = delete;

    // Frame `index`: taken from the frames rendered ahead when it is the next
    // one in order, else rendered here once the worker has stopped. The
    // frame is the caller's until the next call (it may take the buffers
    // out, swapping in its own). An exception of the render reaches the
    // caller here.
    RenderedFrame& frame(std::uint64_t index);

private:
    // Frames the caller waits for at once (fewer at the end), so that the
    // worker wakes it once per few frames.
    static constexpr std::size_t kMinWaitedFrames = 5;

    void work();
    std::size_t free_slots() const { return slots_.size() - ready_; }

    RenderFrames render_;
    std::size_t set_size_;
    std::uint64_t frame_count_;
    std::vector<RenderedFrame> slots_;
    std::vector<RenderedFrame*> set_outs_;  // the slots of the set being rendered

    std::mutex mutex_;
    std::condition_variable ready_changed_;  // the caller waits for a frame
    std::condition_variable room_changed_;   // the worker waits for a free slot or a new start
    std::size_t head_ = 0;                   // slot of the oldest frame kept (the one handed out last, if held)
    std::size_t ready_ = 0;                  // rendered frames kept, from head_ on
    std::size_t wanted_ = 1;                 // frames kept before the waiting caller is woken
    std::size_t room_wanted_ = 1;            // free slots before the waiting worker is woken
    bool held_ = false;                      // the caller holds slot head_
    std::uint64_t head_index_ = 0;           // frame index in slot head_
    std::uint64_t next_ = 0;                 // the frame the worker renders next
    bool running_ = false;                   // the worker may render ahead
    bool rendering_ = false;                 // the worker is inside a render
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread worker_;  // started with the first frame rendered ahead
};

}  // namespace glowmere::exports
