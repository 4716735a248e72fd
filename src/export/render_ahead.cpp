#include "export/render_ahead.hpp"

#include <algorithm>
#include <utility>

namespace glowmere::exports {

RenderAhead::RenderAhead(RenderFrame render, std::uint64_t frame_count, std::size_t pixels)
    : render_(std::move(render)), frame_count_(frame_count) {
    for (auto& slot : slots_) slot.assign(pixels, effects::kBlankPixel);
}

RenderAhead::~RenderAhead() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    room_changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

std::span<const effects::LinRgba> RenderAhead::frame(std::uint64_t index) {
    std::unique_lock lock(mutex_);
    if (held_) {
        // The frame handed out last is done with: its slot is free again.
        held_ = false;
        head_ = (head_ + 1) % kSlots;
        --ready_;
        ++head_index_;
        room_changed_.notify_one();
    }
    if (head_index_ == index && ready_ == 0 && running_) {
        // Wait for a set of frames rather than the next one: the worker then
        // wakes this thread once per set instead of once per frame. One slot
        // stays free, so the worker goes on rendering while this thread
        // wakes up.
        wanted_ = static_cast<std::size_t>(std::min<std::uint64_t>(kSlots - 1, frame_count_ - index));
        ready_changed_.wait(lock, [&] { return ready_ >= wanted_ || !running_; });
        wanted_ = 1;
    }
    if (head_index_ != index || ready_ == 0) {
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        // Not the next frame in order (or the first): stop the worker, drop
        // what it rendered and render this frame here.
        running_ = false;
        ready_changed_.wait(lock, [&] { return !rendering_; });
        head_ = 0;
        ready_ = 0;
        lock.unlock();
        render_(index, slots_[0]);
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
        room_changed_.wait(lock, [&] { return stop_ || (running_ && ready_ < kSlots && next_ < frame_count_); });
        if (stop_) return;
        const std::uint64_t index = next_;
        auto& out = slots_[(head_ + ready_) % kSlots];
        rendering_ = true;
        lock.unlock();
        std::exception_ptr failed;
        try {
            render_(index, out);
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        rendering_ = false;
        if (failed) {
            failure_ = failed;
            running_ = false;
        } else if (running_) {
            ++ready_;
            ++next_;
        }
        if (ready_ >= wanted_ || !running_) ready_changed_.notify_one();
    }
}

}  // namespace glowmere::exports
