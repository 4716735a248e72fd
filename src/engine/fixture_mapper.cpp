#include "engine/fixture_mapper.hpp"

#include <algorithm>
#include <cmath>

#include "util/unit_interval.hpp"

namespace glowmere::engine {

namespace {

std::array<std::uint8_t, 256> build_gamma_table() {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const float v = 255.0f * std::pow(static_cast<float>(i) / 255.0f, 2.2f);
        const float r = std::clamp(std::round(v), 0.0f, 255.0f);  // halves away from zero
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r);
    }
    return table;
}

// Rounds a value in 0..255 to the nearest integer, halves away from zero.
// Exact (the fraction x - trunc(x) is computed without rounding) and cheaper
// than std::round, which matters at one call per channel per LED.
unsigned round_byte_range(float x) {
    const auto whole = static_cast<unsigned>(x);
    return x - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole;
}

// Linear 0..1 → 0..255 with halves away from zero; NaN gives 0.
std::uint8_t to_linear_byte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<std::uint8_t>(round_byte_range(v * 255.0f));
}

// A colour temperature within 0.01 of 0.5 means "none of its own"; NaN too.
bool has_own_temperature(float ct) { return std::fabs(ct - 0.5f) > 0.01f; }

std::size_t write_bytes(std::span<std::uint8_t> out, std::initializer_list<std::uint8_t> bytes) {
    const std::size_t n = std::min(out.size(), bytes.size());
    std::copy_n(bytes.begin(), n, out.begin());
    return n;
}

}  // namespace

const std::array<std::uint8_t, 256>& gamma_table() {
    static const std::array<std::uint8_t, 256> table = build_gamma_table();
    return table;
}

namespace {

using GammaTable = std::array<std::uint8_t, 256>;

// quantize_channel with the table already at hand: the mappers fetch it once
// per LED instead of once per channel.
inline std::uint8_t quantize(const GammaTable& table, float v) {
    if (!(v > 0.0f)) return table[0];  // below 0 or NaN
    if (v >= 1.0f) return table[255];
    return table[round_byte_range(v * 255.0f)];
}

}  // namespace

std::uint8_t quantize_channel(float v) { return quantize(gamma_table(), v); }

std::vector<std::uint8_t> FixtureMapper::to_vec(const LinRgba& colour) const {
    std::array<std::uint8_t, kMaxLedChannels> bytes{};
    const std::size_t n = map(colour, bytes);
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::size_t RgbMapper::map(const LinRgba& c, std::span<std::uint8_t> out) const {
    const auto& t = gamma_table();
    return write_bytes(out, {quantize(t, c.r * c.a), quantize(t, c.g * c.a),
                             quantize(t, c.b * c.a)});
}
std::vector<std::string> RgbMapper::channel_names() const { return {"Red", "Green", "Blue"}; }

std::size_t RgbwMapper::map(const LinRgba& c, std::span<std::uint8_t> out) const {
    const auto& t = gamma_table();
    return write_bytes(out, {quantize(t, c.r * c.a), quantize(t, c.g * c.a),
                             quantize(t, c.b * c.a), quantize(t, c.w * c.a)});
}
std::vector<std::string> RgbwMapper::channel_names() const { return {"Red", "Green", "Blue", "White"}; }

std::size_t RgbWarmColdMapper::map(const LinRgba& c, std::span<std::uint8_t> out) const {
    const auto& t = gamma_table();
    float cold = has_own_temperature(c.ct)
                     ? c.ct
                     : (static_cast<float>(kelvin_) - 2700.0f) / 3800.0f;  // 2700 K → 0, 6500 K → 1
    cold = util::unit_level(cold);
    const float white = c.w * c.a;
    return write_bytes(out, {quantize(t, c.r * c.a), quantize(t, c.g * c.a),
                             quantize(t, c.b * c.a), quantize(t, (1.0f - cold) * white),
                             quantize(t, cold * white)});
}
std::vector<std::string> RgbWarmColdMapper::channel_names() const {
    return {"Red", "Green", "Blue", "Warm White", "Cold White"};
}

std::size_t BrightnessCctMapper::map(const LinRgba& c, std::span<std::uint8_t> out) const {
    const auto& t = gamma_table();
    const float red = c.r * c.a;
    const float blue = c.b * c.a;
    const float brightness =
        c.w > 0.0f ? c.a * c.w : 0.2126f * red + 0.7152f * (c.a * c.g) + 0.0722f * blue;
    float temperature = 0.5f;
    if (has_own_temperature(c.ct)) {
        temperature = util::unit_level(c.ct);
    } else if (red + blue > 0.0f) {
        temperature = util::unit_level(blue / (red + blue));  // reddish is warm, bluish cold
    }
    // The temperature channel is linear: no gamma.
    return write_bytes(out, {quantize(t, brightness), to_linear_byte(temperature)});
}
std::vector<std::string> BrightnessCctMapper::channel_names() const {
    return {"Brightness", "Color Temperature"};
}

std::unique_ptr<FixtureMapper> create_fixture_mapper(protocol::LedType led_type, std::uint16_t kelvin) {
    switch (led_type) {
        case protocol::LedType::RGB: return std::make_unique<RgbMapper>();
        case protocol::LedType::RGBW: return std::make_unique<RgbwMapper>();
        case protocol::LedType::RGBCCT: return std::make_unique<RgbWarmColdMapper>(kelvin);
        case protocol::LedType::CCT: return std::make_unique<BrightnessCctMapper>();
    }
    return std::make_unique<RgbMapper>();
}

std::size_t map_led(const FixtureSlice& slice, const LinRgba& colour,
                    std::span<std::uint8_t, kMaxLedChannels> out) {
    if (!slice.mapper) return 0;
    if (slice.color_order.empty()) return slice.mapper->map(colour, out);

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
        const std::size_t base = (m / group) * group;
        const std::size_t group_len = std::min(group, k - base);
        const std::size_t e = order[m % group];
        out[m] = e < group_len ? raw[base + e] : 0;
    }
    return k;
}

namespace {

// Calls `emit(byte)` for every byte of the slice in output order; stops when
// `emit` returns false.
template <class Emit>
void walk_slice(const FixtureSlice& slice, std::span<const LinRgba> pixels, Emit&& emit) {
    if (slice.pixel_start >= pixels.size() || slice.pixel_count == 0) return;
    const std::size_t end = slice.pixel_start + std::min(slice.pixel_count, pixels.size() - slice.pixel_start);
    const std::size_t n = end - slice.pixel_start;
    std::array<std::uint8_t, kMaxLedChannels> bytes{};
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t index = slice.reverse ? end - 1 - j : slice.pixel_start + j;
        const std::size_t k = map_led(slice, pixels[index], bytes);
        const std::size_t first = j == 0 ? std::min(slice.skip_channels, k) : 0;
        for (std::size_t b = first; b < k; ++b) {
            if (!emit(bytes[b])) return;
        }
    }
}

}  // namespace

void map_fixtures_to_dmx(std::span<const FixtureSlice> slices, std::span<const LinRgba> pixels,
                         std::span<std::uint8_t, kDmxUniverseSize> universe) {
    for (const auto& slice : slices) {
        std::size_t pos = slice.start_address == 0 ? 0 : slice.start_address - 1u;
        walk_slice(slice, pixels, [&](std::uint8_t byte) {
            if (pos >= kDmxUniverseSize) return false;  // the rest would land past channel 512
            universe[pos++] = byte;
            return true;
        });
    }
}

void append_fixture_bytes(std::span<const FixtureSlice> slices, std::span<const LinRgba> pixels,
                          std::vector<std::uint8_t>& out) {
    for (const auto& slice : slices) {
        walk_slice(slice, pixels, [&](std::uint8_t byte) {
            out.push_back(byte);
            return true;
        });
    }
}

}  // namespace glowmere::engine
