/*
 * Stands in for a platform shell by appending each event and channel frame to its own list in
 * arrival order. One mutex guards both lists, so senders on other threads can run while a test
 * reads. Readers get copies, which stay valid after later sends or a clear. The order between an
 * event and a frame is not kept.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/shell.hpp"

namespace glowmere::testing {

// A shell that keeps everything it is handed: the events and frames a test
// checks.
class RecordingShell final : public platform::Shell {
public:
    struct Event {
        std::string name;
        std::string payload_json;
    };
    struct ChannelFrame {
        platform::ChannelId channel;
        std::vector<std::uint8_t> data;
    };

    void emit_event(std::string_view name, std::string payload_json) override {
        std::lock_guard lock(mutex_);
        events_.push_back({std::string(name), std::move(payload_json)});
    }
    bool send_channel(platform::ChannelId channel, std::span<const std::uint8_t> data) override {
        std::lock_guard lock(mutex_);
        // The span only borrows the sender's bytes, so they are copied before the call returns.
        frames_.push_back({channel, std::vector<std::uint8_t>(data.begin(), data.end())});
        // Senders always see a successful delivery, whatever the channel.
        return true;
    }

    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<Event> events_named(std::string_view name) const {
        std::lock_guard lock(mutex_);
        std::vector<Event> out;
        for (const auto& e : events_)
            if (e.name == name) out.push_back(e);
        return out;
    }
    std::vector<ChannelFrame> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
        frames_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
    std::vector<ChannelFrame> frames_;
};

}  // namespace glowmere::testing
