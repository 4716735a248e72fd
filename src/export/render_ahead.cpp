#include "export/render_ahead.hpp"

#include <algorithm>
#include <utility>

namespace glowmere::exports {

RenderAhead::RenderAhead(RenderFrame render, std::uint64_t frame_count, std::size_t pixels)
    : RenderAhead(
          [render = std::move(render)](std::uint64_t first, std::span<RenderedFrame* const> outs) {
              for (std::size_t k = 0; k < outs.size(); ++k) render(first + k, *outs[k]);
          },
          1, frame_count, pixels) {}

RenderAhead::RenderAhead(RenderFrames render, std::size_t set_size, std::uint64_t frame_count, std::size_t pixels)
    : render_(std::move(render)), set_size_(std::max<std::size_t>(set_size, 1)), frame_count_(frame_count) {
    // Room for the set being rendered, a set ready and the caller's frame.
    slots_.resize(std::max(kMinWaitedFrames + 1, 2 * set_size_ + 1));
    for (auto& slot : slots_) slot.pixels.assign(pixels, effects::kBlankPixel);
    set_outs_.reserve(set_size_);
}

RenderAhead::~RenderAhead() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    room_changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

RenderedFrame& RenderAhead::frame(std::uint64_t index) {
    std::unique_lock lock(mutex_);
    if (held_) {
        // The frame handed out last is done with: its slot is free again.
        held_ = false;
        head_ = (head_ + 1) % slots_.size();
        --ready_;
        ++head_index_;
        if (free_slots() >= room_wanted_) room_changed_.notify_one();
    }
    if (head_index_ == index && ready_ == 0 && running_) {
        // Wait for a set of frames rather than the next one: the worker then
        // wakes this thread once per set instead of once per frame. Slots stay
        // free, so the worker goes on rendering while this thread wakes up.
        const std::size_t waited = std::min(std::max(kMinWaitedFrames, set_size_), slots_.size() - 1);
        wanted_ = static_cast<std::size_t>(std::min<std::uint64_t>(waited, frame_count_ - index));
        ready_changed_.wait(lock, [&] { return ready_ >= wanted_ || !running_; });
        wanted_ = 1;
    }
    if (head_index_ != index || ready_ == 0) {
        // A failed set reaches the caller at the first frame it did not deliver.
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        // Not the next frame in order (or the first): stop the worker, drop
        // what it rendered and render this frame here.
        running_ = false;
        ready_changed_.wait(lock, [&] { return !rendering_; });
        head_ = 0;
        ready_ = 0;
        lock.unlock();
        RenderedFrame* const out = &slots_[0];
        render_(index, std::span(&out, 1));
        lock.lock();
        ready_ = 1;
        head_index_ = index;
        next_ = index + 1;
        running_ = next_ < frame_count_;
        if (running_ && !worker_.joinable()) worker_ = std::thread([this] { work(); });
        room_changed_.notify_one();
    }
    held_ = true;
    return slots_[head_];
}

void RenderAhead::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A whole set at a time (the rest of the frames at the end).
        auto set_frames = [&] {
            return static_cast<std::size_t>(std::min<std::uint64_t>(set_size_, frame_count_ - next_));
        };
        room_changed_.wait(lock, [&] {
            if (stop_) return true;
            if (!running_ || next_ >= frame_count_) return false;
            room_wanted_ = set_frames();
            return free_slots() >= room_wanted_;
        });
        room_wanted_ = 1;
        if (stop_) return;
        const std::uint64_t first = next_;
        const std::size_t count = set_frames();
        set_outs_.clear();
        for (std::size_t k = 0; k < count; ++k) set_outs_.push_back(&slots_[(head_ + ready_ + k) % slots_.size()]);
        rendering_ = true;
        lock.unlock();
        std::exception_ptr failed;
        try {
            render_(first, set_outs_);
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        rendering_ = false;
        if (failed) {
            failure_ = failed;
            running_ = false;
        } else if (running_) {
            ready_ += count;
            next_ += count;
        }
        if (ready_ >= wanted_ || !running_) ready_changed_.notify_one();
    }
}

}  // namespace glowmere::exports
