/*
 * Queues output in a ring under one mutex and lets a single thread turn it into bytes on a file
 * descriptor. Producers fill a slot, count it in handed_ and signal wake_; run() swaps the front
 * slot out, formats and writes it without the lock, then counts it in written_ and signals
 * drained_. flush() compares the two counters, so a path that removes an item has to add to
 * written_ as well. A failed write sets broken_, after which producers queue nothing more and
 * run() discards what is left.
 */
#include "platform/line_writer.hpp"

#include <errno.h>
#include <pthread.h>
#include <unistd.h>

#include "util/base64.hpp"

namespace glowmere::platform {

LineWriter::LineWriter(int fd) : fd_(fd) {
    // Started in the constructor's body, when the ring, the mutex and the counters already exist,
    // because run() uses them at once.
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "stdout-writer");
        run();
    });
}

LineWriter::~LineWriter() {
    {
        // The flag changes under the lock so that run() cannot test it, miss the notification and
        // then sleep on while join() waits.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

LineWriter::Item& LineWriter::push_item() {
    // A full ring doubles and is laid out again from index 0: with 16 slots and head_ at 5, old
    // slot 5 becomes 0 and old slot 4 becomes 15.
    if (queued_ == ring_.size()) {
        std::vector<Item> grown(ring_.size() * 2);
        for (std::size_t k = 0; k < queued_; ++k) std::swap(grown[k], ring_[(head_ + k) % ring_.size()]);
        ring_.swap(grown);
        head_ = 0;
    }
    // The slot still carries the contents of its last use, so callers overwrite the fields that
    // its kind needs.
    return ring_[(head_ + queued_++) % ring_.size()];
}

void LineWriter::write_line(std::string line) {
    {
        std::lock_guard lock(mutex_);
        if (broken_) return;
        Item& item = push_item();
        item.kind = Item::Kind::Line;
        item.line = std::move(line);
        ++handed_;
    }
    wake_.notify_one();
}

bool LineWriter::write_frame(ChannelId channel, std::span<const std::uint8_t> data) {
    {
        std::lock_guard lock(mutex_);
        if (broken_) return true;
        // Counts raw bytes, before base64 makes them a third longer, and includes a frame that is
        // just being written. A total of exactly the limit still fits.
        if (pending_frame_bytes_ + data.size() > kMaxPendingFrameBytes) {
            ++dropped_;
            return false;
        }
        Item& item = push_item();
        item.frame.assign(data.begin(), data.end());
        item.channel = channel;
        item.kind = Item::Kind::Frame;
        pending_frame_bytes_ += data.size();
        ++handed_;
    }
    wake_.notify_one();
    return true;
}

bool LineWriter::flush(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The target is fixed here, so lines handed over during the wait do not prolong it.
    const std::uint64_t target = handed_;
    return drained_.wait_for(lock, limit, [&] { return written_ >= target || broken_; }) && !broken_;
}

std::uint64_t LineWriter::dropped_frames() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

std::uint64_t LineWriter::coalesced_events() const {
    std::lock_guard lock(mutex_);
    return coalesced_;
}

void LineWriter::coalesce(std::string_view name) {
    for (std::size_t k = 0; k < queued_; ++k) {
        Item& item = ring_[(head_ + k) % ring_.size()];
        // Walking from head_ makes the first match the oldest. Without a match nothing changes,
        // and the new event is queued as usual.
        if (item.kind != Item::Kind::Event || item.name != name) continue;
        item.kind = Item::Kind::Replaced;
        --waiting_events_;
        waiting_event_bytes_ -= item.line.size();
        if (item.line.capacity() > kKeptLineCapacity) std::string().swap(item.line);
        ++coalesced_;
        // The slot stays in place to spare moving the others, until the 1025th replaced one
        // triggers compact(). That call moves slots, so `item` must not be used after it.
        if (++replaced_waiting_ > kMaxWaitingEvents) compact();
        return;
    }
}

void LineWriter::compact() {
    // Live slots move up in order; the replaced ones become free slots.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < queued_; ++k) {
        Item& item = ring_[(head_ + k) % ring_.size()];
        if (item.kind == Item::Kind::Replaced) continue;
        // Swapping keeps the buffers for reuse: of A, replaced, B the first two slots become A, B,
        // and the replaced one falls behind the kept range.
        if (kept != k) std::swap(ring_[(head_ + kept) % ring_.size()], item);
        ++kept;
    }
    written_ += queued_ - kept;  // as far as flush() is concerned, they are done
    queued_ = kept;
    replaced_waiting_ = 0;
    drained_.notify_all();
}

void LineWriter::write_all(const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::lock_guard lock(mutex_);
            broken_ = true;  // the reader went away: nothing more can be delivered
            return;
        }
        // write() may take only part of the text, so the loop goes on with the rest.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void LineWriter::run() {
    std::string text;  // reused for every line
    Item item;         // swapped with the slot it takes, buffers and all
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || queued_ > 0; });
            if (queued_ == 0) break;  // stopping and drained
            Item& front = ring_[head_];
            // The slot receives the buffers of the item written before. The name stays behind, as
            // writing does not need it.
            std::swap(item.line, front.line);
            std::swap(item.frame, front.frame);
            item.channel = front.channel;
            item.kind = front.kind;
            // The event stops counting as waiting once it is taken, and coalesce() can no longer
            // reach it.
            if (item.kind == Item::Kind::Event) {
                --waiting_events_;
                waiting_event_bytes_ -= item.line.size();
            } else if (item.kind == Item::Kind::Replaced) {
                --replaced_waiting_;
            }
            head_ = (head_ + 1) % ring_.size();
            // An empty queue starts again at the first slot: a slow stream of
            // lines keeps reusing the few slots whose buffers have grown.
            if (--queued_ == 0) head_ = 0;
        }
        text.clear();
        if (item.kind == Item::Kind::Replaced) {
            // A later event of its name took its place: nothing to write.
        } else if (item.kind == Item::Kind::Frame) {
            text += "{\"channel\":";
            text += std::to_string(item.channel);
            text += ",\"data\":\"";
            util::base64_append(text, item.frame);
            text += "\"}\n";
        } else {
            text += item.line;
            text += '\n';
        }
        bool broken;
        {
            std::lock_guard lock(mutex_);
            broken = broken_;
        }
        // After a failure items still pass through here unwritten, so the queue drains and the
        // destructor's join() can return.
        if (!broken && !text.empty()) write_all(text);
        {
            std::lock_guard lock(mutex_);
            if (item.kind == Item::Kind::Frame) pending_frame_bytes_ -= item.frame.size();
            ++written_;
        }
        drained_.notify_all();
    }
    drained_.notify_all();
}

}  // namespace glowmere::platform
