// Mapping cost per LED and LED type: 1,000 universes filled from the pixel
// buffer by map_fixtures_to_dmx, plain and with a colour order, forwards and
// reversed. Side by side, the same universes filled the per-LED way (one
// virtual map call per LED and one step per byte), as a reference.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/output/fixture_mapper.hpp"
#include "support/allocation_counter.hpp"

namespace {

using namespace glowmere;
using engine::LedType;
using engine::LinRgba;

// Times the filling of DMX universes from synthetic pixels and reports the time per LED and the
// allocations per frame. make_plan prepares the slices and pixels before the clock starts; run
// then walks the whole plan in each iteration, so one iteration is one frame of 1,000 universes.
// Every universe is written into the same buffer, which is cleared first. A template flag chooses
// between the engine's mapper and map_per_led at compile time, so both paths share the plan and
// the loop.
constexpr std::size_t kUniverses = 1000;

// Channel values are ramps within 0 to 1 that start again every 997 pixels. As 997 is prime, the
// pattern does not line up with the universe size and neighbouring universes get different data.
// The result is the same on every run.
std::vector<LinRgba> make_pixels(std::size_t n) {
    std::vector<LinRgba> pixels(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i % 997) / 997.0f;
        pixels[i] = {t, 1.0f - t, 0.5f * t, 1.0f, 0.3f * t, i % 3 == 0 ? 0.5f : t};
    }
    return pixels;
}

struct Plan {
    std::vector<std::vector<engine::FixtureSlice>> universes;
    std::vector<LinRgba> pixels;
    std::size_t leds = 0;
};

// As many whole LEDs of the type as fit into each universe.
Plan make_plan(LedType type, bool ordered, bool reverse) {
    const std::size_t k = engine::led_type_channel_count(type);
    // Whole division leaves the rest of the universe unused: 512 / 3 gives 170 RGB LEDs, so 510
    // channels are filled and 2 stay zero.
    const std::size_t per_universe = engine::kDmxUniverseSize / k;
    Plan plan;
    plan.leds = per_universe * kUniverses;
    plan.pixels = make_pixels(plan.leds);
    for (std::size_t u = 0; u < kUniverses; ++u) {
        engine::FixtureSlice slice;
        slice.mapper = engine::create_fixture_mapper(type, 4000);
        // Slices follow each other without gaps or overlap. For RGB, universe index 2 starts at
        // pixel 340, and the last slice ends exactly at the end of the pixel buffer.
        slice.pixel_start = u * per_universe;
        slice.pixel_count = per_universe;
        slice.reverse = reverse;
        if (ordered) {
            slice.color_order.resize(k);
            // Rotates the channels by one place: {1, 2, 0} for three channels, {1, 2, 3, 0} for
            // four. Each index occurs exactly once and none keeps its own place.
            for (std::size_t m = 0; m < k; ++m) slice.color_order[m] = static_cast<std::uint8_t>((m + 1) % k);
        }
        std::vector<engine::FixtureSlice> slices;
        // Moved in with push_back, since an initialiser list would copy the slice.
        slices.push_back(std::move(slice));
        plan.universes.push_back(std::move(slices));
    }
    return plan;
}

// The per-LED way, for comparison: a virtual map call per LED, a byte at a time.
void map_per_led(std::span<const engine::FixtureSlice> slices, std::span<const LinRgba> pixels,
                 engine::DmxUniverse& universe) {
    for (const auto& slice : slices) {
        // Start addresses count from 1, and 0 is treated like 1: both begin at byte 0, while 10
        // begins at byte 9.
        std::size_t pos = slice.start_address == 0 ? 0 : slice.start_address - 1u;
        // Cut to the pixels that exist; a slice starting beyond the buffer then has no LEDs and
        // its loop never runs.
        const std::size_t end = std::min(slice.pixel_start + slice.pixel_count, pixels.size());
        std::array<std::uint8_t, engine::kMaxLedChannels> bytes{};
        for (std::size_t j = 0; slice.pixel_start + j < end; ++j) {
            // Reversed slices count down from the clamped end: with start 170 and count 170, the
            // first LED sent is pixel 339.
            const std::size_t index = slice.reverse ? end - 1 - j : slice.pixel_start + j;
            const std::size_t n = engine::map_led(slice, pixels[index], bytes);
            // Only the first LED sent loses channels, and at most all of its own. A skip of 2 on
            // an RGB LED writes just its third byte, at the start position.
            for (std::size_t b = (j == 0 ? std::min(slice.skip_channels, n) : 0); b < n; ++b) {
                // Bytes past the end of the universe are dropped. pos stays at the end, so later
                // LEDs write nothing either.
                if (pos >= universe.size()) break;
                universe[pos++] = bytes[b];
            }
        }
    }
}

template <bool PerLed>
void run(benchmark::State& state, LedType type, bool ordered, bool reverse) {
    const Plan plan = make_plan(type, ordered, reverse);
    engine::DmxUniverse universe{};
    // Read after the plan is built, so setup allocations stay out of the per-frame figure.
    const long before = glowmere::testing::allocation_count();
    for (auto _ : state) {
        for (const auto& slices : plan.universes) {
            universe.fill(0);
            if constexpr (PerLed) map_per_led(slices, plan.pixels, universe);
            else engine::map_fixtures_to_dmx(slices, plan.pixels, universe);
            benchmark::DoNotOptimize(universe.data());
            // Makes the compiler assume that memory is read here, so it cannot discard the mapped
            // bytes as overwritten by the next fill.
            benchmark::ClobberMemory();
        }
    }
    const double leds = static_cast<double>(plan.leds) * static_cast<double>(state.iterations());
    // The rate flag divides by the elapsed time and the invert flag turns LEDs per second into
    // seconds per LED: 2e9 LEDs in 4 s give 2 ns.
    state.counters["ns/LED"] = benchmark::Counter(leds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/frame"] =
        static_cast<double>(glowmere::testing::allocation_count() - before) / static_cast<double>(state.iterations());
}

void BM_Map(benchmark::State& s, LedType t, bool o, bool r) { run<false>(s, t, o, r); }
void BM_MapPerLedReference(benchmark::State& s, LedType t, bool o, bool r) { run<true>(s, t, o, r); }

// After the label come the LED type, the ordered flag and the reverse flag. The label is only the
// printed name; the flags decide what runs.
BENCHMARK_CAPTURE(BM_Map, RGB, LedType::RGB, false, false);
BENCHMARK_CAPTURE(BM_MapPerLedReference, RGB, LedType::RGB, false, false);
BENCHMARK_CAPTURE(BM_Map, RGB_GRB, LedType::RGB, true, false);
BENCHMARK_CAPTURE(BM_MapPerLedReference, RGB_GRB, LedType::RGB, true, false);
BENCHMARK_CAPTURE(BM_Map, RGB_reversed, LedType::RGB, false, true);
BENCHMARK_CAPTURE(BM_Map, RGBW, LedType::RGBW, false, false);
BENCHMARK_CAPTURE(BM_MapPerLedReference, RGBW, LedType::RGBW, false, false);
BENCHMARK_CAPTURE(BM_Map, RGBW_ordered, LedType::RGBW, true, false);
BENCHMARK_CAPTURE(BM_Map, RGBCCT, LedType::RGBCCT, false, false);
BENCHMARK_CAPTURE(BM_MapPerLedReference, RGBCCT, LedType::RGBCCT, false, false);
BENCHMARK_CAPTURE(BM_Map, CCT, LedType::CCT, false, false);
BENCHMARK_CAPTURE(BM_MapPerLedReference, CCT, LedType::CCT, false, false);

}  // namespace
