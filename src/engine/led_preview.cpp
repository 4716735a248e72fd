/*
 * Turns a rendered frame into a preview message and decides when one goes out. due counts frames
 * against the interval in force, and send encodes into a reused buffer and hands it to the shell.
 * Both need a stored channel, which a failed send drops until set_channel supplies another.
 */
#include "engine/led_preview.hpp"

#include <algorithm>

#include "util/log.hpp"
#include "util/unit_interval.hpp"

namespace glowmere::engine {
namespace {

// Truncates rather than rounds: a level of 0.5 gives 127.5 and so the byte 127.
inline std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(util::unit_level(v) * 255.0f); }

}  // namespace

void encode_preview_frame_into(std::span<const effects::LinRgba> pixels, std::uint64_t time_ms,
                               std::vector<std::uint8_t>& out) {
    const std::size_t n = pixels.size();
    out.resize(kPreviewHeaderSize + 3 * n);
    std::uint8_t* p = out.data();
    p[0] = 1;
    p[1] = 0;
    p[2] = 0;
    p[3] = 0;
    const auto count = static_cast<std::uint32_t>(n);
    // Least significant byte first, whatever the host's byte order: 300 LEDs become 44, 1, 0, 0.
    // The time below is laid out the same way in eight bytes.
    for (int i = 0; i < 4; ++i) p[4 + i] = static_cast<std::uint8_t>(count >> (8 * i));
    for (int i = 0; i < 8; ++i) p[8 + i] = static_cast<std::uint8_t>(time_ms >> (8 * i));
    p += kPreviewHeaderSize;
    for (const auto& px : pixels) {
        float r = px.r * px.a;
        float g = px.g * px.a;
        float b = px.b * px.a;
        if (px.w > 0.0f) {
            // Simulate the white channel: warm white adds (1.0, 0.6, 0.2), cold (0.9, 0.95, 1.0).
            const float f = util::unit_level(px.ct);
            // White is scaled by alpha like the colours; with a = 1, w = 0.5 and ct = 0 it adds
            // 0.5, 0.3 and 0.1 to r, g and b.
            const float aw = px.a * px.w;
            r = std::min(1.0f, r + aw * (0.9f * f + (1.0f - f)));
            g = std::min(1.0f, g + aw * (0.95f * f + 0.6f * (1.0f - f)));
            b = std::min(1.0f, b + aw * (0.2f * (1.0f - f) + f));
        }
        p[0] = to_byte(r);
        p[1] = to_byte(g);
        p[2] = to_byte(b);
        p += 3;
    }
}

std::vector<std::uint8_t> encode_preview_frame(std::span<const effects::LinRgba> pixels, std::uint64_t time_ms) {
    std::vector<std::uint8_t> out;
    encode_preview_frame_into(pixels, time_ms, out);
    return out;
}

std::uint8_t automatic_preview_interval(std::size_t led_count) {
    if (led_count <= 30000) return 1;
    if (led_count <= 150000) return 2;
    return 4;
}

std::uint8_t clamp_preview_interval(std::uint8_t frames) {
    if (frames == 0) return 1;
    return frames > 60 ? 60 : frames;
}

void LedPreview::set_channel(std::optional<platform::ChannelId> channel) {
    // An explicit interval has to be set after the channel, since a new channel discards it;
    // unsubscribing keeps it.
    if (channel) interval_.reset();
    channel_ = channel;
    counter_ = 0;
}

void LedPreview::set_interval(std::optional<std::uint8_t> frames) {
    interval_ = frames ? std::optional<std::uint8_t>(clamp_preview_interval(*frames)) : std::nullopt;
    counter_ = 0;
}

bool LedPreview::due(std::size_t led_count) {
    const std::uint8_t interval = interval_ ? *interval_ : automatic_preview_interval(led_count);
    // Stops at 255 so that a long stretch without a channel cannot wrap the counter back below the
    // interval.
    if (counter_ < 255) ++counter_;
    if (counter_ < interval || !channel_) return false;
    counter_ = 0;
    return true;
}

void LedPreview::send(platform::Shell& shell, std::span<const effects::LinRgba> pixels, std::uint64_t time_ms) {
    if (!channel_) return;
    encode_preview_frame_into(pixels, time_ms, buffer_);
    bool sent = false;
    try {
        sent = shell.send_channel(*channel_, buffer_);
    } catch (...) {
        sent = false;
    }
    if (!sent) {
        log::warn("render_loop", "Preview channel send failed ({}); stopping preview stream", "channel closed");
        channel_.reset();
    }
}

}  // namespace glowmere::engine
