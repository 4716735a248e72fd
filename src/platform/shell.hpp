#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace glowmere::platform {

// A binary channel the front end opened (preview frames travel on it).
using ChannelId = std::uint32_t;

// The window-shell side every piece talks to: named events with JSON payloads
// and binary channels. Headless here; the stdio bridge and tests provide it.
class Shell {
public:
    virtual ~Shell() = default;

    // `payload_json` is one compact JSON value. Must be callable from any thread.
    virtual void emit_event(std::string_view name, std::string payload_json) = 0;

    // The same for a caller that keeps its payload in a buffer of its own (the
    // render thread): a shell that can take the text without a copy overrides it.
    virtual void emit_event_text(std::string_view name, std::string_view payload_json) {
        emit_event(name, std::string(payload_json));
    }

    // Sends one binary frame on a channel; false when the channel is gone.
    // Must be callable from any thread and must not block for long.
    virtual bool send_channel(ChannelId channel, std::span<const std::uint8_t> data) = 0;
};

// Events are a courtesy to the front end: a failure to emit never fails the
// command or the frame that emits.
inline void emit_quietly(Shell& shell, std::string_view name, std::string payload_json) {
    try {
        shell.emit_event(name, std::move(payload_json));
    } catch (...) {
    }
}
inline void emit_text_quietly(Shell& shell, std::string_view name, std::string_view payload_json) {
    try {
        shell.emit_event_text(name, payload_json);
    } catch (...) {
    }
}

}  // namespace glowmere::platform
