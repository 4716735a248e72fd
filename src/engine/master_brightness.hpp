#pragma once

// The master brightness: the one clamp every brightness passes through, the
// cell through which the latest value reaches the render loop, and its
// application to a rendered frame.

#include <atomic>
#include <bit>
#include <cstdint>
#include <span>

#include "effects/lin_rgba.hpp"

namespace glowmere::engine {

// Holds a brightness to 0..1 wherever it comes from: NaN counts as 0, +∞ as
// 1 and −∞ as 0, and −0 is stored as 0. Every door stores and sends what
// this returns, so the value read back is the value on the wire.
float clamp_master_brightness(float value);

// Multiplies r, g, b and w by `brightness` and limits them to 0..1 (a and ct
// untouched); does nothing at 1.0 or above.
void scale_pixels_by_brightness(std::span<effects::LinRgba> pixels, float brightness);

// The latest master brightness for the render loop, which reads it once at
// the top of every frame. A brightness is a level, not an event: a writer
// only replaces the value, never waits and never takes room in the render
// queue, so a stream of changes cannot crowd out the discrete commands.
// Value and a count of writes share one lock-free word, so a reader sees a
// write whole and can tell a new write of the same value from none.
class MasterBrightnessCell {
public:
    struct Reading {
        float value = 1.0f;
        std::uint32_t writes = 0;  // wraps; only compared for change
    };

    void publish(float clamped);
    Reading latest() const;

private:
    std::atomic<std::uint64_t> word_{pack(1.0f, 0)};

    static std::uint64_t pack(float value, std::uint32_t writes) {
        return (std::uint64_t{writes} << 32) | std::bit_cast<std::uint32_t>(value);
    }
};

}  // namespace glowmere::engine
