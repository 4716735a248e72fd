#include "platform/line_writer.hpp"

#include <errno.h>
#include <pthread.h>
#include <unistd.h>

#include "util/base64.hpp"

namespace glowmere::platform {

LineWriter::LineWriter(int fd) : fd_(fd) {
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "stdout-writer");
        run();
    });
}

LineWriter::~LineWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void LineWriter::write_line(std::string line) {
    {
        std::lock_guard lock(mutex_);
        if (broken_) return;
        Item item;
        item.line = std::move(line);
        queue_.push_back(std::move(item));
        ++handed_;
    }
    wake_.notify_one();
}

bool LineWriter::write_frame(ChannelId channel, std::span<const std::uint8_t> data) {
    {
        std::lock_guard lock(mutex_);
        if (broken_) return true;
        if (pending_frame_bytes_ + data.size() > kMaxPendingFrameBytes) {
            ++dropped_;
            return false;
        }
        Item item;
        if (!spare_buffers_.empty()) {
            item.frame = std::move(spare_buffers_.back());
            spare_buffers_.pop_back();
        }
        item.frame.assign(data.begin(), data.end());
        item.channel = channel;
        item.is_frame = true;
        pending_frame_bytes_ += data.size();
        queue_.push_back(std::move(item));
        ++handed_;
    }
    wake_.notify_one();
    return true;
}

bool LineWriter::flush(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = handed_;
    return drained_.wait_for(lock, limit, [&] { return written_ >= target || broken_; }) && !broken_;
}

std::uint64_t LineWriter::dropped_frames() const {
    std::lock_guard lock(mutex_);
    return dropped_;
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
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void LineWriter::run() {
    std::string text;  // reused for every line
    for (;;) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) break;  // stopping and drained
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        text.clear();
        if (item.is_frame) {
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
        if (!broken) write_all(text);
        {
            std::lock_guard lock(mutex_);
            if (item.is_frame) {
                pending_frame_bytes_ -= item.frame.size();
                if (spare_buffers_.size() < 8) spare_buffers_.push_back(std::move(item.frame));
            }
            ++written_;
        }
        drained_.notify_all();
    }
    drained_.notify_all();
}

}  // namespace glowmere::platform
