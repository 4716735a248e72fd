#pragma once

// Where a fixture's DMX channels land across 512-channel universes, and the
// per-frame operations built on it: rendered channel bytes laid out as
// universe blocks, and a fixture's colour order applied to its bytes. Pure
// computation on copies of the device data.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "export/artnet_stream_writer.hpp"
#include "export/dmx_block.hpp"
#include "export/export_fixture.hpp"

namespace glowmere::exports {

// Half-open channel positions counted from channel 0 of a base universe.
struct ChannelRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend bool operator==(const ChannelRange&, const ChannelRange&) = default;
};

// The placement rule: the first LED at (universe − base) × 512 +
// (start_address − 1), both floored at 0; without `channel_align` an LED that
// does not fit the rest of its universe moves to the next one. Consecutive
// LEDs form one range; a moved LED starts a new one.
std::vector<ChannelRange> dmx_channel_ranges(const ExportChannelSpan& span, std::uint16_t base_universe);

// Where the placement rule without `channel_align` ends after `led_count` LEDs
// of `channels` each, beginning at `start` (saturating).
std::uint64_t aligned_end(std::uint64_t start, std::uint64_t led_count, std::uint64_t channels);

// The universes the ranges touch, range by range (16-bit; a universe shared
// by two ranges is listed twice).
std::vector<std::uint16_t> fold_channel_ranges(std::span<const ChannelRange> ranges, std::uint16_t base_universe);

// How one device's rendered frame becomes consecutive universe blocks.
struct FrameLayout {
    struct Copy {
        std::uint64_t source = 0;  // relative to the span's first byte
        std::uint64_t target = 0;
        std::uint64_t length = 0;
    };
    struct Span {
        std::uint64_t source = 0;  // first byte of the span in the rendered frame
        std::uint64_t bytes = 0;   // led_count × channels
        std::vector<Copy> copies;
    };
    std::uint16_t base_universe = 0;
    std::uint64_t block_count = 1;
    std::vector<Span> spans;

    std::uint64_t frame_bytes() const { return block_count * kDmxBlockSize; }
};

FrameLayout plan_frame_layout(std::span<const ExportChannelSpan> spans);

// `out` must hold frame_bytes(); it is zero-filled first. A span whose bytes
// run past the frame's end is left out; later spans overwrite earlier ones.
void lay_out_frame(const FrameLayout& layout, std::span<const std::uint8_t> frame, std::span<std::uint8_t> out);

struct UniverseFrames {
    std::vector<std::vector<std::uint8_t>> frames;  // block_count × 512 bytes each
    std::uint16_t base_universe = 0;
    std::uint64_t block_count = 1;
};

UniverseFrames collect_export_universes(const std::vector<std::vector<std::uint8_t>>& frames,
                                        std::span<const ExportChannelSpan> spans);

// Rewrites each LED's bytes by its fixture's colour order into `out` (cleared
// first): entry e takes the LED's byte e (0 past its channels), a shorter
// order keeps the remaining bytes, an empty one keeps all. Only the first
// min(fixtures, orders) fixtures are written.
void apply_color_order(std::span<const std::uint8_t> frame, std::span<const ExportFixture> fixtures,
                       std::span<const std::vector<std::uint8_t>> color_orders, std::vector<std::uint8_t>& out);
std::vector<std::uint8_t> apply_color_order(std::span<const std::uint8_t> frame,
                                            std::span<const ExportFixture> fixtures,
                                            std::span<const std::vector<std::uint8_t>> color_orders);
// The length apply_color_order gives for a frame of `frame_size` bytes.
std::size_t color_ordered_size(std::size_t frame_size, std::span<const ExportFixture> fixtures,
                               std::span<const std::vector<std::uint8_t>> color_orders);

// Ascending universe order, every list brought up to `frame_count` with zero blocks.
std::vector<UniverseBlocks> pad_universe_frames(std::map<std::uint16_t, std::vector<DmxBlock>> universes,
                                                std::uint64_t frame_count);

}  // namespace glowmere::exports
