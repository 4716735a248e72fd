#pragma once

// Turns rendered colours into DMX bytes: one channel mapper per LED type, the
// shared gamma 2.2 quantisation, the record of a fixture part routed to one
// universe, and the fill of one 512-byte universe from those records.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "effects/lin_rgba.hpp"
#include "engine/output/fixture_geometry.hpp"
#include "engine/output/fixture_kinds.hpp"

namespace glowmere::engine {

using effects::LinRgba;

inline constexpr std::size_t kDmxUniverseSize = 512;
// The most channels one LED takes (RGBCCT); callers of `map` pass this much room.
inline constexpr std::size_t kMaxLedChannels = 5;

using DmxUniverse = std::array<std::uint8_t, kDmxUniverseSize>;

// The gamma 2.2 table: entry i = round(255 * (i/255)^2.2). Built once, thread-safe.
const std::array<std::uint8_t, 256>& gamma_table();

// Clamp to 0..1, scale to 0..255 (halves away from zero), look up the gamma
// table. NaN gives 0.
std::uint8_t quantize_channel(float v);

class FixtureMapper {
public:
    virtual ~FixtureMapper() = default;

    // Writes the LED's channel bytes at the start of `out` and returns how many
    // were written: channel_count(), or fewer when `out` is shorter (never
    // past its end).
    virtual std::size_t map(const LinRgba& colour, std::span<std::uint8_t> out) const = 0;
    std::vector<std::uint8_t> to_vec(const LinRgba& colour) const;
    virtual std::size_t channel_count() const = 0;
    virtual std::vector<std::string> channel_names() const = 0;
    // Lets the per-slice mapping pick its loop once per slice instead of
    // calling `map` for every LED.
    virtual LedType led_type() const = 0;
};

class RgbMapper final : public FixtureMapper {
public:
    std::size_t map(const LinRgba& colour, std::span<std::uint8_t> out) const override;
    std::size_t channel_count() const override { return 3; }
    std::vector<std::string> channel_names() const override;
    LedType led_type() const override { return LedType::RGB; }
};

class RgbwMapper final : public FixtureMapper {
public:
    std::size_t map(const LinRgba& colour, std::span<std::uint8_t> out) const override;
    std::size_t channel_count() const override { return 4; }
    std::vector<std::string> channel_names() const override;
    LedType led_type() const override { return LedType::RGBW; }
};

// RGB plus warm and cold white; the white amount is shared between the two by
// the colour's own temperature, or by the fixture's kelvin when it has none.
class RgbWarmColdMapper final : public FixtureMapper {
public:
    explicit RgbWarmColdMapper(std::uint16_t kelvin) : kelvin_(kelvin) {}
    std::size_t map(const LinRgba& colour, std::span<std::uint8_t> out) const override;
    std::size_t channel_count() const override { return 5; }
    std::vector<std::string> channel_names() const override;
    LedType led_type() const override { return LedType::RGBCCT; }
    std::uint16_t kelvin() const { return kelvin_; }

private:
    std::uint16_t kelvin_;
};

// Brightness (gamma) and a linear colour-temperature channel.
class BrightnessCctMapper final : public FixtureMapper {
public:
    std::size_t map(const LinRgba& colour, std::span<std::uint8_t> out) const override;
    std::size_t channel_count() const override { return 2; }
    std::vector<std::string> channel_names() const override;
    LedType led_type() const override { return LedType::CCT; }
};

// The kelvin value only matters for RGBCCT. Never fails.
std::unique_ptr<FixtureMapper> create_fixture_mapper(LedType led_type, std::uint16_t kelvin);

// The part of one fixture routed to one universe (Art-Net, sACN) or one
// output (TPM2.net): the fixture's shape over the slice's pixels, and how
// those pixels become channel bytes.
struct FixtureSlice : FixtureGeometry {
    std::vector<std::uint8_t> color_order;  // empty: the mapper's own order
    std::unique_ptr<FixtureMapper> mapper;
    std::size_t skip_channels = 0;    // leading channels of the first LED already in the previous universe
    std::uint16_t start_address = 1;  // 1-based
    bool reverse = false;
};

// Maps one LED through the slice's mapper and colour order into `out` and
// returns the byte count (at most the mapper's channel count: a colour order
// of another length never produces more bytes than the LED has channels).
std::size_t map_led(const FixtureSlice& slice, const LinRgba& colour, std::span<std::uint8_t, kMaxLedChannels> out);

// Writes the slices' bytes into `universe` (which the caller has zeroed).
// Bytes that would land past channel 512 are dropped. Allocates nothing; the
// mapper, colour order and gamma table are chosen once per slice.
void map_fixtures_to_dmx(std::span<const FixtureSlice> slices, std::span<const LinRgba> pixels,
                         std::span<std::uint8_t, kDmxUniverseSize> universe);

// The same per-LED steps without addressing: appends every slice's bytes to
// `out` (a TPM2.net payload). Allocation-free once `out` has its capacity.
void append_fixture_bytes(std::span<const FixtureSlice> slices, std::span<const LinRgba> pixels,
                          std::vector<std::uint8_t>& out);

}  // namespace glowmere::engine
