// The per-slice mapping into universes and TPM2.net payloads. The mapper's
// LED type, the colour order and the gamma table are settled once per slice;
// the LEDs that fit whole are then written straight into the destination by
// an inline loop for that type. Only the edges (a first LED whose leading
// channels went to the previous universe, an LED cut at channel 512, a colour
// order of another length) go through the per-LED `map_led`.

#include <algorithm>
#include <cstddef>

#include "engine/output/fixture_mapper.hpp"
#include "engine/output/led_channels.hpp"

namespace glowmere::engine {
namespace {

// The LEDs of one slice in output order: index, index + step, ...
struct SliceWalk {
    std::ptrdiff_t first = 0;
    std::ptrdiff_t step = 1;
    std::size_t count = 0;
    std::ptrdiff_t index(std::size_t j) const { return first + step * static_cast<std::ptrdiff_t>(j); }
};

SliceWalk walk_of(const FixtureSlice& slice, std::span<const LinRgba> pixels) {
    if (slice.pixel_start >= pixels.size() || slice.pixel_count == 0 || !slice.mapper) return {};
    const std::size_t count = std::min(slice.pixel_count, pixels.size() - slice.pixel_start);
    const auto start = static_cast<std::ptrdiff_t>(slice.pixel_start);
    if (slice.reverse) return {start + static_cast<std::ptrdiff_t>(count) - 1, -1, count};
    return {start, 1, count};
}

// Writes LED j through the general per-LED path, dropping its first `skip`
// bytes and every byte at or past `limit`. Returns the new position.
std::size_t write_led_bytes(const FixtureSlice& slice, const LinRgba& colour, std::size_t skip, std::uint8_t* dest,
                            std::size_t pos, std::size_t limit) {
    std::array<std::uint8_t, kMaxLedChannels> bytes{};
    const std::size_t k = map_led(slice, colour, bytes);
    for (std::size_t b = std::min(skip, k); b < k && pos < limit; ++b) dest[pos++] = bytes[b];
    return pos;
}

// Output byte m of an LED is mapped byte from[m]; index kZero reads a 0 (a
// colour-order entry past the LED's channels).
constexpr std::size_t kZero = kMaxLedChannels;
using ByteSources = std::array<std::uint8_t, kMaxLedChannels>;

// The n LEDs from LED j on, written whole; the pixel pointer steps with the
// walk, so the loop has no index arithmetic.
template <std::size_t K, bool Identity, class Fill>
std::size_t write_whole_leds(Fill&& fill, const LinRgba* pixels, const SliceWalk& walk, std::size_t j, std::size_t n,
                             const ByteSources& from, std::uint8_t* dest, std::size_t pos) {
    if (n == 0) return pos;
    const LinRgba* colour = pixels + walk.index(j);
    std::uint8_t* out = dest + pos;
    for (std::size_t i = 0; i < n; ++i, colour += walk.step, out += K) {
        if constexpr (Identity) {
            fill(*colour, out);
        } else {
            std::uint8_t raw[kMaxLedChannels + 1];
            raw[kZero] = 0;  // the rest is written by fill
            fill(*colour, raw);
            for (std::size_t m = 0; m < K; ++m) out[m] = raw[from[m]];
        }
    }
    return pos + n * K;
}

template <std::size_t K, class Fill>
std::size_t write_whole_leds(Fill&& fill, bool identity, const LinRgba* pixels, const SliceWalk& walk, std::size_t j,
                             std::size_t n, const ByteSources& from, std::uint8_t* dest, std::size_t pos) {
    if (identity) return write_whole_leds<K, true>(fill, pixels, walk, j, n, from, dest, pos);
    return write_whole_leds<K, false>(fill, pixels, walk, j, n, from, dest, pos);
}

// Writes the slice's bytes from `pos` on, never at or past `limit`; returns
// the position after the last byte written.
std::size_t write_slice(const FixtureSlice& slice, std::span<const LinRgba> pixels, std::uint8_t* dest, std::size_t pos,
                        std::size_t limit) {
    const SliceWalk walk = walk_of(slice, pixels);
    if (walk.count == 0) return pos;
    const FixtureMapper& mapper = *slice.mapper;
    const LedType type = mapper.led_type();
    const std::size_t k = led_type_channel_count(type);

    // A colour order of another length than the channel count regroups the
    // bytes; that rare case keeps the per-LED path throughout.
    const auto& order = slice.color_order;
    const bool identity = order.empty();
    if (!identity && order.size() != k) {
        for (std::size_t j = 0; j < walk.count && pos < limit; ++j)
            pos = write_led_bytes(slice, pixels[walk.index(j)], j == 0 ? slice.skip_channels : 0, dest, pos, limit);
        return pos;
    }
    ByteSources from{};
    for (std::size_t m = 0; m < k && !identity; ++m) from[m] = order[m] < k ? order[m] : kZero;

    std::size_t j = 0;
    if (slice.skip_channels > 0 && pos < limit) {
        pos = write_led_bytes(slice, pixels[walk.index(0)], slice.skip_channels, dest, pos, limit);
        j = 1;
    }
    const std::size_t room = pos < limit ? (limit - pos) / k : 0;
    const std::size_t whole = std::min(walk.count - j, room);
    const auto& table = channels::gamma_steps();
    const LinRgba* base = pixels.data();
    switch (type) {
        case LedType::RGB:
            pos = write_whole_leds<3>([&](const LinRgba& c, std::uint8_t* out) { channels::rgb(table, c, out); },
                                      identity, base, walk, j, whole, from, dest, pos);
            break;
        case LedType::RGBW:
            pos = write_whole_leds<4>([&](const LinRgba& c, std::uint8_t* out) { channels::rgbw(table, c, out); },
                                      identity, base, walk, j, whole, from, dest, pos);
            break;
        case LedType::RGBCCT: {
            const auto& warm_cold = static_cast<const RgbWarmColdMapper&>(mapper);
            const float fixture_cold = channels::kelvin_cold_share(warm_cold.kelvin());
            pos = write_whole_leds<5>(
                [&](const LinRgba& c, std::uint8_t* out) { channels::rgb_warm_cold(table, c, fixture_cold, out); },
                identity, base, walk, j, whole, from, dest, pos);
            break;
        }
        case LedType::CCT:
            pos = write_whole_leds<2>(
                [&](const LinRgba& c, std::uint8_t* out) { channels::brightness_cct(table, c, out); }, identity, base,
                walk, j, whole, from, dest, pos);
            break;
    }
    j += whole;
    // An LED cut at the limit writes its leading bytes; the rest are dropped.
    if (j < walk.count && pos < limit) pos = write_led_bytes(slice, pixels[walk.index(j)], 0, dest, pos, limit);
    return pos;
}

}  // namespace

void map_fixtures_to_dmx(std::span<const FixtureSlice> slices, std::span<const LinRgba> pixels,
                         std::span<std::uint8_t, kDmxUniverseSize> universe) {
    for (const auto& slice : slices) {
        const std::size_t pos = slice.start_address == 0 ? 0 : slice.start_address - 1u;
        write_slice(slice, pixels, universe.data(), pos, kDmxUniverseSize);
    }
}

void append_fixture_bytes(std::span<const FixtureSlice> slices, std::span<const LinRgba> pixels,
                          std::vector<std::uint8_t>& out) {
    // Room for every LED in full first (within the reserved capacity in the
    // frame), then cut back to what was written.
    std::size_t most = 0;
    for (const auto& slice : slices) {
        const SliceWalk walk = walk_of(slice, pixels);
        if (walk.count > 0) most += walk.count * slice.mapper->channel_count();
    }
    std::size_t pos = out.size();
    out.resize(pos + most);
    for (const auto& slice : slices) pos = write_slice(slice, pixels, out.data(), pos, out.size());
    out.resize(pos);
}

}  // namespace glowmere::engine
