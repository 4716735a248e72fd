/*
 * Turns one linear colour into the channel bytes of one LED. A mapper computes its bytes through
 * the shared channel functions and the gamma steps, then copies as many as the destination holds.
 * map_led sits on top and rearranges those bytes by the slice's colour order. Both tables are
 * built on first use, the steps from the gamma table.
 */
#include "engine/output/fixture_mapper.hpp"

#include <algorithm>
#include <cmath>

#include "engine/output/led_channels.hpp"

namespace glowmere::engine {

namespace {

std::array<std::uint8_t, 256> build_gamma_table() {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        // For example, i = 128 gives 255 * 0.2195 = 55.98, stored as 56.
        const float v = 255.0f * std::pow(static_cast<float>(i) / 255.0f, 2.2f);
        const float r = std::clamp(std::round(v), 0.0f, 255.0f);  // halves away from zero
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r);
    }
    return table;
}

std::size_t write_bytes(std::span<std::uint8_t> out, const std::uint8_t* bytes, std::size_t count) {
    const std::size_t n = std::min(out.size(), count);
    std::copy_n(bytes, n, out.begin());
    return n;
}

}  // namespace

const std::array<std::uint8_t, 256>& gamma_table() {
    static const std::array<std::uint8_t, 256> table = build_gamma_table();
    return table;
}

const channels::GammaSteps& channels::gamma_steps() {
    static const GammaSteps steps = gamma_steps_of(gamma_table());
    return steps;
}

// For v = 0.5 the index is 0.5 * 510 = 255, which holds gamma entry 128, so the result is 56.
std::uint8_t quantize_channel(float v) { return channels::quantize(channels::gamma_steps(), v); }

std::vector<std::uint8_t> FixtureMapper::to_vec(const LinRgba& colour) const {
    std::array<std::uint8_t, kMaxLedChannels> bytes{};
    const std::size_t n = map(colour, bytes);
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::size_t RgbMapper::map(const LinRgba& c, std::span<std::uint8_t> out) const {
    // The channel function writes all its bytes whatever the size of out, so they go to a local
    // buffer first and write_bytes does the cutting.
    std::uint8_t bytes[3];
    channels::rgb(channels::gamma_steps(), c, bytes);
    return write_bytes(out, bytes, 3);
}
std::vector<std::string> RgbMapper::channel_names() const { return {"Red", "Green", "Blue"}; }

std::size_t RgbwMapper::map(const LinRgba& c, std::span<std::uint8_t> out) const {
    std::uint8_t bytes[4];
    channels::rgbw(channels::gamma_steps(), c, bytes);
    return write_bytes(out, bytes, 4);
}
std::vector<std::string> RgbwMapper::channel_names() const { return {"Red", "Green", "Blue", "White"}; }

std::size_t RgbWarmColdMapper::map(const LinRgba& c, std::span<std::uint8_t> out) const {
    std::uint8_t bytes[5];
    // The fixture's share applies only when the colour's temperature is within 0.01 of 0.5. At
    // 4600 K it is 1900 / 3800 = 0.5, an even split of the white.
    channels::rgb_warm_cold(channels::gamma_steps(), c, channels::kelvin_cold_share(kelvin_), bytes);
    return write_bytes(out, bytes, 5);
}
std::vector<std::string> RgbWarmColdMapper::channel_names() const {
    return {"Red", "Green", "Blue", "Warm White", "Cold White"};
}

std::size_t BrightnessCctMapper::map(const LinRgba& c, std::span<std::uint8_t> out) const {
    std::uint8_t bytes[2];
    // Only the brightness goes through the gamma steps. Black without white or a temperature of
    // its own gives 0 and 128, since the temperature then rests at the middle.
    channels::brightness_cct(channels::gamma_steps(), c, bytes);
    return write_bytes(out, bytes, 2);
}
std::vector<std::string> BrightnessCctMapper::channel_names() const { return {"Brightness", "Color Temperature"}; }

std::unique_ptr<FixtureMapper> create_fixture_mapper(LedType led_type, std::uint16_t kelvin) {
    switch (led_type) {
        case LedType::RGB: return std::make_unique<RgbMapper>();
        case LedType::RGBW: return std::make_unique<RgbwMapper>();
        case LedType::RGBCCT: return std::make_unique<RgbWarmColdMapper>(kelvin);
        case LedType::CCT: return std::make_unique<BrightnessCctMapper>();
    }
    // Reached only by a value outside the enumerators; the caller still gets a mapper.
    return std::make_unique<RgbMapper>();
}

std::size_t map_led(const FixtureSlice& slice, const LinRgba& colour, std::span<std::uint8_t, kMaxLedChannels> out) {
    if (!slice.mapper) return 0;
    if (slice.color_order.empty()) return slice.mapper->map(colour, out);

    // The order may read any byte after another was written, so the mapped bytes need a buffer
    // apart from out.
    std::array<std::uint8_t, kMaxLedChannels> raw{};
    const std::size_t k = slice.mapper->map(colour, raw);
    const auto& order = slice.color_order;
    const std::size_t group = order.size();
    if (group == k) {  // the usual case: a permutation of the LED's channels
        for (std::size_t m = 0; m < k; ++m) out[m] = order[m] < k ? raw[order[m]] : 0;
        return k;
    }
    // The mapped bytes are taken in groups of `group`; each order entry picks
    // a byte of its group (0 when outside it). The output is cut at the
    // channel count, so an order of another length never writes past the LED.
    for (std::size_t m = 0; m < k; ++m) {
        // group is not zero here, as an empty order returned above. With four channels and the
        // order 2, 1, 0, the first three outputs are raw[2], raw[1], raw[0]. The fourth starts a
        // new group at base 3 with length 1, where entry 2 lies outside, so it is 0.
        const std::size_t base = (m / group) * group;
        const std::size_t group_len = std::min(group, k - base);
        const std::size_t e = order[m % group];
        out[m] = e < group_len ? raw[base + e] : 0;
    }
    return k;
}

}  // namespace glowmere::engine
