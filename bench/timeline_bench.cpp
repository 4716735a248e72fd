// Timeline frame cost on 10,000 LEDs: one timeline step (audio refresh,
// position, the active segments rendered and blended, the loop crossfade's
// second render and mix) for 1, 5 and 20 overlapping whole-canvas segments,
// with and without the loop crossfade. Two effects side by side: a solid
// colour (the timeline's own cost: parameters, blending, mixing) and the
// rainbow (a typical per-LED effect on top). Goal: 20 segments under 2 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "effects/builtin/register_builtin_effects.hpp"
#include "effects/instantiate_effect.hpp"
#include "engine/render_context/render_context_builders.hpp"
#include "engine/render_loop_state.hpp"
#include "engine/render_loop_timeline.hpp"
#include "engine/timeline/layer_batch.hpp"
#include "engine/timeline/timeline_evaluation.hpp"
#include "engine/timeline/timeline_frame.hpp"
#include "engine/timeline/timeline_state.hpp"
#include "support/fake_clock.hpp"

using namespace glowmere;
using namespace glowmere::engine;

namespace {

constexpr std::size_t kLeds = 10000;

class NullShell final : public platform::Shell {
public:
    void emit_event(std::string_view, std::string) override {}
    bool send_channel(platform::ChannelId, std::span<const std::uint8_t>) override { return true; }
};

effects::EffectDefinition builtin(const std::string& id) {
    effects::EffectDefinition d;
    d.hfx_version = "1.0";
    d.id = id;
    d.computation = effects::BuiltInComputation{id};
    return d;
}

// `count` segments over the whole timeline, one per track, cycling through
// the blend modes, each with a fade-in, opacity and one automated parameter.
Sequence overlapping(std::size_t count, const std::string& effect, bool crossfade) {
    Sequence s;
    s.id = "bench";
    s.label = "Bench";
    s.duration_ms = 60000;
    s.loop_active = crossfade;
    s.loop_crossfade_ms = crossfade ? 2000 : 0;
    for (std::size_t i = 0; i < count; ++i) {
        SequenceSegment seg;
        seg.id = "seg-" + std::to_string(i);
        seg.effect_definition = builtin(effect);
        seg.start_ms = 0;
        seg.end_ms = s.duration_ms;
        seg.track = static_cast<std::uint32_t>(i);
        seg.blend_mode = static_cast<BlendMode>(i % 7);
        seg.opacity = 0.8;
        seg.transition = {100, 1000, Easing::EaseIn, Easing::EaseOut};
        seg.parameter.emplace("speed", 1.0);
        Keyframe a;
        a.time_ms = 0;
        a.value = 0.5;
        Keyframe b;
        b.time_ms = 60000;
        b.value = 2.0;
        b.easing = Easing::EaseInOut;
        seg.automations.push_back({"speed", {a, b}});
        s.segments.push_back(std::move(seg));
    }
    return s;
}

void BM_TimelineFrame(benchmark::State& bench, const std::string& effect, bool crossfade) {
    const auto count = static_cast<std::size_t>(bench.range(0));
    RenderLoopState state;
    state.shell = std::make_shared<NullShell>();
    state.clock = std::make_shared<platform::FakeClock>();
    state.led_count = kLeds;
    state.pixels.assign(kLeds, effects::kBlankPixel);
    state.canvas_scratch.assign(kLeds, effects::kBlankPixel);
    auto registry = make_opaque_box<TimelineEffectRegistry>();
    effects::register_builtin_effects(registry->effects);
    state.timeline.registry = std::move(registry);
    state.timeline.sequence = make_opaque_box<Sequence>(overlapping(count, effect, crossfade));
    // Paused inside the crossfade window (500 < 2000): renders twice with the
    // loop on, once without.
    state.timeline.playback_state = PlaybackState::Paused;
    state.timeline.position_ms = 500;

    for (auto _ : bench) {
        tick_sequence(state);
        benchmark::DoNotOptimize(state.pixels.data());
        ++state.frame_counter;
    }
    bench.counters["segments"] = static_cast<double>(count);
}

// One layer blended onto the frame, per mode: the timeline's own per-LED
// cost, apart from the effects and the worker pool.
void BM_BlendLayerSpan(benchmark::State& bench) {
    const auto mode = static_cast<BlendMode>(bench.range(0));
    const std::vector<effects::LinRgba> below(kLeds, effects::LinRgba{0.2f, 0.4f, 0.6f, 1.0f, 0.1f, 0.5f});
    const std::vector<effects::LinRgba> layer(kLeds, effects::LinRgba{0.7f, 0.3f, 0.5f, 0.8f, 0.2f, 0.25f});
    std::vector<effects::LinRgba> frame(kLeds);
    for (auto _ : bench) {
        // A fresh frame each time (the copy is timed too), or repeated
        // blending would drift into denormals.
        std::copy(below.begin(), below.end(), frame.begin());
        blend_layer_span(frame, layer, mode, 0.8f);
        benchmark::DoNotOptimize(frame.data());
    }
    bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations()) * static_cast<std::int64_t>(kLeds));
    bench.SetLabel(std::string(blend_mode_name(mode)));
}

// Where the handoff to the worker pool starts to pay: `layers` rainbow layers
// over `leds` LEDs, rendered and blended on the calling thread alone (0) or
// in ranges on the shared pool (1), side by side. The batch's threshold on
// LEDs × layers is chosen from this.
void BM_LayerBatchSerialVsPool(benchmark::State& bench) {
    const auto leds = static_cast<std::size_t>(bench.range(0));
    const auto layers = static_cast<std::size_t>(bench.range(1));
    const bool pooled = bench.range(2) != 0;
    effects::EffectRegistry registry;
    effects::register_builtin_effects(registry);
    std::vector<SegmentRuntime> runtimes(layers);
    std::vector<SequenceSegment> segments(layers);
    const effects::ParameterMap params;
    const auto ctx = build_strip_render_context(0, leds, 1.5, kSegmentTimeStep);
    for (auto& runtime : runtimes)
        runtime.instance = effects::instantiate_effect(registry, builtin("regenbogen")).value();
    std::vector<effects::LinRgba> frame(leds), canvas(leds);
    LayerBatch batch;
    auto& pool = platform::WorkerPool::shared();
    for (auto _ : bench) {
        for (std::size_t l = 0; l < layers; ++l)
            batch.add({runtimes[l].instance.get(), &params, ctx, static_cast<BlendMode>(l % 7), 0.8f, &segments[l],
                       &runtimes[l]});
        batch.render(frame, canvas, leds, true, pool, pooled ? 0 : static_cast<std::size_t>(-1));
        benchmark::DoNotOptimize(frame.data());
    }
    bench.counters["work"] = static_cast<double>(leds * layers);
    bench.SetLabel(pooled ? "pool" : "serial");
}

}  // namespace

BENCHMARK(BM_LayerBatchSerialVsPool)
    ->ArgsProduct({{256, 1024, 4096}, {1, 4, 16}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendLayerSpan)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TimelineFrame, solid, std::string("volltonfarbe"), false)
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TimelineFrame, solid_crossfade, std::string("volltonfarbe"), true)
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TimelineFrame, rainbow, std::string("regenbogen"), false)
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TimelineFrame, rainbow_crossfade, std::string("regenbogen"), true)
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMicrosecond);
