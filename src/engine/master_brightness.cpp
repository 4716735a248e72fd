/*
 * Limits brightness, applies it to pixels and passes the latest value between threads. A publisher
 * packs the value and a write count into one atomic word, and a reader unpacks both from a single
 * load.
 */
#include "engine/master_brightness.hpp"

#include "util/unit_interval.hpp"

namespace glowmere::engine {

// unit_level already gives NaN → 0, +∞ → 1, −∞ → 0 and turns −0 into +0
// (anything not above 0 becomes the literal 0).
float clamp_master_brightness(float value) { return util::unit_level(value); }

void scale_pixels_by_brightness(std::span<effects::LinRgba> pixels, float brightness) {
    // Written as a negation so that NaN also returns here.
    if (!(brightness < 1.0f)) return;  // at 1.0 the frame stays exactly as rendered
    for (auto& p : pixels) {
        p.r = util::unit_level(p.r * brightness);
        p.g = util::unit_level(p.g * brightness);
        p.b = util::unit_level(p.b * brightness);
        p.w = util::unit_level(p.w * brightness);
    }
}

void MasterBrightnessCell::publish(float clamped) {
    std::uint64_t seen = word_.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the count is rebuilt from the newest word and no
    // concurrent write goes uncounted.
    while (!word_.compare_exchange_weak(seen, pack(clamped, static_cast<std::uint32_t>(seen >> 32) + 1),
                                        std::memory_order_relaxed)) {
    }
}

MasterBrightnessCell::Reading MasterBrightnessCell::latest() const {
    const std::uint64_t word = word_.load(std::memory_order_relaxed);
    return {std::bit_cast<float>(static_cast<std::uint32_t>(word)), static_cast<std::uint32_t>(word >> 32)};
}

}  // namespace glowmere::engine
