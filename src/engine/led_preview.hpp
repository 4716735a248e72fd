#pragma once

// The LED preview stream: binary frames of a 16-byte header and three colour
// bytes per LED, sent on the front end's channel every few frames.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "effects/lin_rgba.hpp"
#include "platform/shell.hpp"

namespace glowmere::engine {

inline constexpr std::size_t kPreviewHeaderSize = 16;

// Writes the frame for `pixels` at `time_ms` into `out` (resized, capacity kept).
void encode_preview_frame_into(std::span<const effects::LinRgba> pixels, std::uint64_t time_ms,
                               std::vector<std::uint8_t>& out);
std::vector<std::uint8_t> encode_preview_frame(std::span<const effects::LinRgba> pixels, std::uint64_t time_ms);

// Frames between previews when the front end set none: 1 up to 30000 LEDs,
// 2 up to 150000, else 4.
std::uint8_t automatic_preview_interval(std::size_t led_count);

// Clamps an explicit interval to 1..60.
std::uint8_t clamp_preview_interval(std::uint8_t frames);

// The render thread's preview state.
class LedPreview {
public:
    // A new channel returns to the automatic interval; none unsubscribes.
    void set_channel(std::optional<platform::ChannelId> channel);
    void set_interval(std::optional<std::uint8_t> frames);

    // Counts one non-idle frame; true when a frame is to be sent now.
    bool due(std::size_t led_count);

    // Encodes and sends; a failed send logs once and ends the stream.
    void send(platform::Shell& shell, std::span<const effects::LinRgba> pixels, std::uint64_t time_ms);

    std::optional<platform::ChannelId> channel() const { return channel_; }
    std::optional<std::uint8_t> interval() const { return interval_; }
    std::uint8_t counter() const { return counter_; }

private:
    std::optional<platform::ChannelId> channel_;
    std::optional<std::uint8_t> interval_;
    std::uint8_t counter_ = 0;
    std::vector<std::uint8_t> buffer_;  // reused between frames
};

}  // namespace glowmere::engine
