/*
 * Compares rendering an effect in ranges on a worker pool with rendering it in one serial call.
 * The first test does this for the built-in effects over several layouts and parameter sets and
 * wants identical bytes. The others use a probe effect that counts its calls and adds 1 to each
 * LED it writes, which shows how the work was split, when it stays serial, and what happens to an
 * exception thrown inside a range.
 */
#include "effects/range_rendering.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "effect_test_support.hpp"

namespace glowmere::effects {
namespace {

using testing::grid_context;
using testing::params;
using testing::strip_context;

struct Variant {
    const char* name;
    ParameterMap values;
};

// Every pattern switch the built-in effects have, besides their defaults.
std::vector<Variant> variants() {
    std::vector<Variant> out;
    out.push_back({"defaults", {}});
    // The mode is passed as a double, 0.0 to 3.0, not as an integer value.
    for (int m = 0; m < 4; ++m) out.push_back({"modus", params({{"modus", ParameterValue(double(m))}})});
    for (const char* p : {"alternierend", "zufall", "welle"})
        out.push_back({p, params({{"muster", ParameterValue(EnumValue{p})}})});
    // Three switches are set together, so mirroring, reversal and a changed speed also meet in one
    // render.
    out.push_back({"mirrored", params({{"spiegel", ParameterValue(true)},
                                       {"umkehren", ParameterValue(true)},
                                       {"geschwindigkeit", ParameterValue(2.5)}})});
    return out;
}

TEST(RangeRendering, EveryBuiltinEffectGivesTheSerialPixelsBitForBit) {
    platform::WorkerPool pool(7);
    audio::AudioLevels audio;
    audio.bass = 0.4f;
    audio.mids = 0.2f;
    audio.highs = 0.7f;
    audio.beat = true;
    // The layouts differ in shape, size and time. 4097 is odd, so it cannot be cut into an even
    // number of equal ranges, and ranges of unequal length have to join without a gap.
    std::vector<RenderContext> contexts = {grid_context(160, 100, 2.5), strip_context(20000, 61.3),
                                           strip_context(4097, 0.0)};
    contexts[0].audio = audio;
    for (const auto& entry : builtin_effects()) {
        const auto effect = entry.make();
        // An effect may be split only if no LED depends on another; without this check a dependent
        // effect would be rendered serially twice and the comparison would prove nothing.
        ASSERT_TRUE(effect->independent_leds()) << entry.id;
        for (const auto& ctx : contexts) {
            for (const auto& variant : variants()) {
                // Three spare LEDs follow the ones in the context. Both buffers start with the
                // same filler, so a write past led_count by one path alone shows up in the
                // comparison.
                std::vector<LinRgba> serial(ctx.led_count + 3, testing::kUntouched);
                std::vector<LinRgba> ranged = serial;
                effect->render(ctx, variant.values, serial);
                render_effect(*effect, ctx, variant.values, ranged, pool);
                // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as
                // different, while NaNs with the same bits count as equal.
                EXPECT_EQ(std::memcmp(serial.data(), ranged.data(), serial.size() * sizeof(LinRgba)), 0)
                    << entry.id << " " << variant.name << " " << ctx.led_count << " LEDs";
            }
        }
    }
}

// Records the ranges it was asked for.
class RangeProbe final : public Effect {
public:
    // With the default of -1 no LED index matches, so the probe does not throw.
    explicit RangeProbe(bool independent, int throw_at = -1) : independent_(independent), throw_at_(throw_at) {}
    std::string_view id() const override { return "probe"; }
    std::string_view name() const override { return "Probe"; }
    std::string_view description() const override { return ""; }
    std::vector<ParameterDefinition> parameters() const override { return {}; }
    bool independent_leds() const override { return independent_; }
    void render(const RenderContext& ctx, const ParameterMap& p, std::span<LinRgba> out) const override {
        // A whole render passes through render_range as well, so one serial call counts once in
        // both counters.
        ++whole_renders;
        render_range(ctx, p, out, LedRange{});
    }
    void render_range(const RenderContext& ctx, const ParameterMap&, std::span<LinRgba> out,
                      LedRange range) const override {
        ++range_renders;
        // The end of a range may lie beyond the LEDs, so it is cut to the context and to the
        // buffer before the loop writes.
        const std::size_t end = std::min({range.end, ctx.led_count, out.size()});
        for (std::size_t i = range.first; i < end; ++i) {
            if (static_cast<int>(i) == throw_at_) throw std::runtime_error("range failed");
            out[i].r += 1.0f;  // a second write of an LED would show as 2
        }
    }
    // The counters are atomic because ranges run on several threads at once, and mutable because
    // the render methods are const.
    mutable std::atomic<int> whole_renders{0};
    mutable std::atomic<int> range_renders{0};

private:
    bool independent_;
    int throw_at_;
};

TEST(RangeRendering, RangesCoverEveryLedOnceAndSmallOutputsStaySerial) {
    platform::WorkerPool pool(3);
    const auto ctx = strip_context(50000);
    {
        RangeProbe probe(true);
        std::vector<LinRgba> out(ctx.led_count + 5);
        render_effect(probe, ctx, {}, out, pool);
        EXPECT_EQ(probe.whole_renders.load(), 0);
        // Three workers and the calling thread make 4 threads, and 4 x 4 gives 16 ranges.
        EXPECT_EQ(probe.range_renders.load(), 16);  // four ranges per thread
        // A skipped LED would read 0 and one in two overlapping ranges 2. The five spare LEDs at
        // the end must stay at 0.
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i].r, i < ctx.led_count ? 1.0f : 0.0f) << i;
    }
    const struct {
        const char* name;
        bool independent;
        std::size_t leds;
        std::size_t workers;
    } serial_cases[] = {
        {"dependent LEDs", false, 50000, 3},
        {"below the threshold", true, kParallelRenderMinLeds - 1, 3},
        {"no workers", true, 50000, 0},
    };
    for (const auto& c : serial_cases) {
        platform::WorkerPool own(c.workers);
        RangeProbe probe(c.independent);
        const auto small = strip_context(c.leds);
        std::vector<LinRgba> out(c.leds);
        render_effect(probe, small, {}, out, own);
        // A split render would leave whole_renders at 0, so the pair 1 and 1 identifies the serial
        // path.
        EXPECT_EQ(probe.whole_renders.load(), 1) << c.name;
        EXPECT_EQ(probe.range_renders.load(), 1) << c.name;
    }
}

TEST(RangeRendering, AFailedRangeIsRethrownAfterTheOthersFinish) {
    platform::WorkerPool pool(3);
    const auto ctx = strip_context(20000);
    RangeProbe probe(true, 12345);
    std::vector<LinRgba> out(ctx.led_count);
    // The other ranges write into the same buffer, so the exception may only leave the call once
    // they are done; otherwise they could write into memory the caller has already freed.
    EXPECT_THROW(render_effect(probe, ctx, {}, out, pool), std::runtime_error);
    // The first and last LED lie outside the range that fails at LED 12345, and both must have
    // been written in spite of it.
    EXPECT_EQ(out.front().r, 1.0f);
    EXPECT_EQ(out.back().r, 1.0f);
}

}  // namespace
}  // namespace glowmere::effects
