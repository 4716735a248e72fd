/*
 * Places LED bytes on DMX channels and reorders them by colour. dmx_channel_ranges applies the
 * placement rule to one span, plan_frame_layout turns the ranges of all spans into a list of
 * copies, and lay_out_frame replays that list on a frame, so the placement is worked out once
 * however many frames follow. The colour order is a separate step on the rendered bytes, with the
 * output length computed beforehand. Positions are 64-bit, count from the base universe, and
 * saturate where large inputs could overflow them.
 */
#include "export/channel_layout.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "export/saturating_math.hpp"

namespace glowmere::exports {
namespace {

constexpr std::uint64_t kBlock = kDmxBlockSize;

// Always moves on: 511 gives 512, but 512 gives 1024. Callers therefore use it only for a position
// inside a block.
std::uint64_t next_boundary(std::uint64_t p) { return sat_add(p - p % kBlock, kBlock); }

// Zero channels would divide by zero further on, and an LED wider than a block would fit no
// universe.
bool placeable(std::uint64_t channels) { return channels >= 1 && channels <= kBlock; }

// With base 2, universe 3 and address 10 this is 1 × 512 + 9 = 521.
std::uint64_t first_position(const ExportChannelSpan& span, std::uint16_t base_universe) {
    const std::uint64_t universe = span.universe > base_universe ? span.universe - base_universe : 0;
    const std::uint64_t address = span.start_address > 0 ? span.start_address - 1u : 0;
    return universe * kBlock + address;
}

}  // namespace

// Computes in closed form the end that dmx_channel_ranges reaches by stepping through universes.
// 200 LEDs of 3 channels from 0: 170 fit the first universe and end at 510, the other 30 start at
// 512 and end at 602.
std::uint64_t aligned_end(std::uint64_t start, std::uint64_t led_count, std::uint64_t channels) {
    if (led_count == 0 || !placeable(channels)) return start;
    std::uint64_t p = start;
    if (p % kBlock + channels > kBlock) p = next_boundary(p);
    const std::uint64_t take = std::min(led_count, (kBlock - p % kBlock) / channels);
    p = sat_add(p, take * channels);
    const std::uint64_t left = led_count - take;
    // When the LEDs fill a block exactly, as 128 of 4 channels do, p is already on the boundary
    // and moving again would skip a universe.
    if (left == 0) return p;
    // Every further universe starts with an LED and holds `per` of them.
    const std::uint64_t begin = p % kBlock == 0 ? p : next_boundary(p);
    const std::uint64_t per = kBlock / channels;
    // The minus one leaves 1 to `per` LEDs for the last universe, so 170 RGB LEDs end after their
    // 510 bytes and not at the next boundary.
    const std::uint64_t full = (left - 1) / per;
    return sat_add(sat_add(begin, sat_mul(full, kBlock)), (left - full * per) * channels);
}

std::vector<ChannelRange> dmx_channel_ranges(const ExportChannelSpan& span, std::uint16_t base_universe) {
    std::vector<ChannelRange> ranges;
    const std::uint64_t c = span.channels;
    if (span.led_count == 0 || !placeable(c)) return ranges;
    std::uint64_t p = first_position(span, base_universe);
    // LEDs may straddle a boundary here, so the whole span is one unbroken run.
    if (span.channel_align) {
        ranges.push_back({p, sat_add(p, sat_mul(span.led_count, c))});
        return ranges;
    }
    // Universe by universe: the LEDs that fit the rest of it, then a move.
    for (std::uint64_t left = span.led_count; left > 0 && p != kSaturated;) {
        if (p % kBlock + c > kBlock) p = next_boundary(p);
        const std::uint64_t take = std::min(left, (kBlock - p % kBlock) / c);
        // Without a gap the last range simply grows: 4-channel LEDs run on through 512, while
        // 3-channel ones leave 510 and 511 free and start a new range.
        if (!ranges.empty() && ranges.back().end == p) ranges.back().end = sat_add(p, take * c);
        else ranges.push_back({p, sat_add(p, take * c)});
        p = ranges.back().end;
        left -= take;
    }
    return ranges;
}

std::vector<std::uint16_t> fold_channel_ranges(std::span<const ChannelRange> ranges, std::uint16_t base_universe) {
    std::vector<std::uint16_t> universes;
    for (const auto& r : ranges) {
        if (r.end <= r.start) continue;
        // The end is exclusive, hence the minus one: 0 to 512 touches one universe, 510 to 600
        // touches two.
        for (std::uint64_t k = r.start / kBlock; k <= (r.end - 1) / kBlock; ++k)
            universes.push_back(static_cast<std::uint16_t>(base_universe + k));
    }
    return universes;
}

FrameLayout plan_frame_layout(std::span<const ExportChannelSpan> spans) {
    FrameLayout layout;
    // The lowest universe of all spans, including those without LEDs, becomes block 0.
    if (!spans.empty())
        layout.base_universe = std::min_element(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
                                   return a.universe < b.universe;
                               })->universe;
    std::uint64_t end = 0;
    std::uint64_t source = 0;
    for (const auto& span : spans) {
        FrameLayout::Span planned;
        planned.source = source;
        planned.bytes = sat_mul(span.led_count, span.channels);
        std::uint64_t led_bytes = 0;  // bytes of the span's LEDs before this range
        for (const auto& range : dmx_channel_ranges(span, layout.base_universe)) {
            // The source is relative to the span, the target to the whole output: 200 RGB LEDs
            // from channel 0 become 510 bytes from 0 to 0 and 90 bytes from 510 to 512.
            planned.copies.push_back({led_bytes, range.start, range.end - range.start});
            led_bytes = sat_add(led_bytes, range.end - range.start);
            end = std::max(end, range.end);
        }
        // Advances even for a span that got no copies, since its bytes still count in the source
        // frame.
        source = sat_add(source, planned.bytes);
        layout.spans.push_back(std::move(planned));
    }
    layout.block_count = std::max<std::uint64_t>(1, end / kBlock + (end % kBlock != 0));
    return layout;
}

void lay_out_frame(const FrameLayout& layout, std::span<const std::uint8_t> frame, std::span<std::uint8_t> out) {
    // Channels that no copy reaches, such as the gap before a moved LED, must read zero even when
    // the caller reuses the buffer.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    for (const auto& span : layout.spans) {
        // Comparing with the remainder avoids the sum of source and bytes, which could overflow;
        // the test of source has to come first so that the subtraction cannot wrap.
        if (span.bytes == 0 || span.source > frame.size() || span.bytes > frame.size() - span.source) continue;
        for (const auto& copy : span.copies) {
            if (copy.target >= out.size()) continue;
            const std::uint64_t n = std::min(copy.length, out.size() - copy.target);
            std::memcpy(out.data() + copy.target, frame.data() + span.source + copy.source, n);
        }
    }
}

UniverseFrames collect_export_universes(const std::vector<std::vector<std::uint8_t>>& frames,
                                        std::span<const ExportChannelSpan> spans) {
    const FrameLayout layout = plan_frame_layout(spans);
    UniverseFrames result;
    result.base_universe = layout.base_universe;
    result.block_count = layout.block_count;
    result.frames.reserve(frames.size());
    for (const auto& frame : frames) {
        std::vector<std::uint8_t> laid_out(layout.frame_bytes());
        lay_out_frame(layout, frame, laid_out);
        result.frames.push_back(std::move(laid_out));
    }
    return result;
}

void apply_color_order(std::span<const std::uint8_t> frame, std::span<const ExportFixture> fixtures,
                       std::span<const std::vector<std::uint8_t>> color_orders, std::vector<std::uint8_t>& out) {
    // Sized first and written through a pointer: this runs for every LED of
    // every frame.
    const std::size_t n = std::min(fixtures.size(), color_orders.size());
    // The loops below write without bounds checks, so color_ordered_size must walk the fixtures
    // exactly as they do; change both together. `frame` must not view `out`, as resizing may move
    // its storage.
    out.resize(color_ordered_size(frame.size(), fixtures, color_orders));
    std::uint8_t* to = out.data();
    const std::uint8_t* from = frame.data();
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t c = static_cast<std::size_t>(channels_of(fixtures[i].led_type));
        const auto& order = color_orders[i];
        // Counts only whole LEDs still in the frame: 10 bytes left hold 3 RGB LEDs.
        const std::size_t leds = static_cast<std::size_t>(
            std::min<std::uint64_t>(fixtures[i].led_count, pos <= frame.size() ? (frame.size() - pos) / c : 0));
        const std::uint8_t* led = from + pos;
        if (order.empty()) {
            std::memcpy(to, led, leds * c);
            to += leds * c;
        } else if (c == 3 && order.size() == 3 && order[0] < 3 && order[1] < 3 && order[2] < 3) {
            // The indices were checked once above, so this common case needs no test per byte.
            // Order 1, 0, 2 turns 10, 20, 30 into 20, 10, 30.
            const std::uint8_t a = order[0], b = order[1], d = order[2];
            for (std::size_t j = 0; j < leds; ++j, led += 3, to += 3) {
                to[0] = led[a];
                to[1] = led[b];
                to[2] = led[d];
            }
        } else {
            // Writes the larger of channel count and order length per LED: order 2, 1, 0, 7 on
            // three channels gives four bytes, the last one 0.
            for (std::size_t j = 0; j < leds; ++j, led += c) {
                for (const std::uint8_t e : order) *to++ = e < c ? led[e] : std::uint8_t{0};
                for (std::size_t k = order.size(); k < c; ++k) *to++ = led[k];
            }
        }
        pos += leds * c;
    }
}

std::size_t color_ordered_size(std::size_t frame_size, std::span<const ExportFixture> fixtures,
                               std::span<const std::vector<std::uint8_t>> color_orders) {
    const std::size_t n = std::min(fixtures.size(), color_orders.size());
    std::size_t total = 0;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t c = static_cast<std::size_t>(channels_of(fixtures[i].led_type));
        const std::size_t leds = static_cast<std::size_t>(
            std::min<std::uint64_t>(fixtures[i].led_count, pos <= frame_size ? (frame_size - pos) / c : 0));
        total += leds * std::max(c, color_orders[i].size());
        pos += leds * c;
    }
    return total;
}

std::vector<std::uint8_t> apply_color_order(std::span<const std::uint8_t> frame,
                                            std::span<const ExportFixture> fixtures,
                                            std::span<const std::vector<std::uint8_t>> color_orders) {
    std::vector<std::uint8_t> out;
    out.reserve(frame.size());
    apply_color_order(frame, fixtures, color_orders, out);
    return out;
}

std::vector<UniverseBlocks> pad_universe_frames(std::map<std::uint16_t, std::vector<DmxBlock>> universes,
                                                std::uint64_t frame_count) {
    std::vector<UniverseBlocks> padded;
    padded.reserve(universes.size());
    for (auto& [universe, blocks] : universes) {
        // Only lengthens; a list with more than `frame_count` blocks keeps them all.
        if (blocks.size() < frame_count) blocks.resize(static_cast<std::size_t>(frame_count), DmxBlock{});
        padded.push_back({universe, std::move(blocks)});
    }
    return padded;
}

}  // namespace glowmere::exports
