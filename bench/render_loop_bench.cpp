// Render loop figures:
//  - pacing lateness (frame start minus its deadline) over 10 s at 60 and
//    240 fps on the real clock, p50 and p99;
//  - render-thread work of one frame for 100k LEDs (effect, brightness,
//    preview, mapping and Art-Net sending to loopback), excluding the pacing
//    wait: the loop runs on a fake clock, and the wall time is measured.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "effects/effect_definition.hpp"
#include "effects/effect_instance.hpp"
#include "engine/render_loop.hpp"
#include "support/fake_clock.hpp"
#include "support/loopback_sink.hpp"

using namespace glowmere;
using namespace glowmere::engine;

namespace {

class NullShell final : public platform::Shell {
public:
    void emit_event(std::string_view, std::string) override {}
    bool send_channel(platform::ChannelId, std::span<const std::uint8_t>) override { return true; }
};

// A moving hue ramp: a typical per-LED effect cost (a few float ops per LED).
class RampEffect final : public effects::EffectInstance {
public:
    const effects::EffectDefinition& definition() const override {
        static const effects::EffectDefinition def{};
        return def;
    }
    void render(const RenderContext& ctx, const effects::ParameterMap&, std::span<effects::LinRgba> out) override {
        const auto& pos = *ctx.positions_1d;
        const std::size_t n = std::min({ctx.led_count, out.size(), pos.size()});
        const float shift = static_cast<float>(ctx.time * 0.25);
        for (std::size_t i = 0; i < n; ++i) {
            float h = pos[i] + shift;
            h -= std::floor(h);
            const float r = std::fabs(h * 6.0f - 3.0f) - 1.0f;
            const float g = 2.0f - std::fabs(h * 6.0f - 2.0f);
            const float b = 2.0f - std::fabs(h * 6.0f - 4.0f);
            out[i] = {
                std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f), 1.0f, 0.0f, 0.5f};
        }
    }
    std::optional<std::string> take_error() override { return std::nullopt; }
};

OutputConfig artnet_config(std::size_t leds, const std::string& target) {
    OutputConfig config;
    constexpr std::size_t kPerUniverse = 170;
    for (std::size_t start = 0, u = 0; start < leds; start += kPerUniverse, ++u) {
        PlannedArtNetUniverse route;
        route.target = target;
        route.universe = static_cast<std::uint16_t>(u);
        FixtureSlice slice;
        // Appended, not "F" + ...: GCC 12 at -O3 warns a false -Wrestrict there.
        slice.fixture_id = "F";
        slice.fixture_id += std::to_string(u);
        slice.mapper = create_fixture_mapper(engine::LedType::RGB, 0);
        slice.pixel_start = start;
        slice.pixel_count = std::min(kPerUniverse, leds - start);
        route.slices.push_back(std::move(slice));
        config.outputs.push_back(std::move(route));
    }
    config.led_count = leds;
    return config;
}

void frame_work(benchmark::State& state, bool with_outputs) {
    const auto leds = static_cast<std::size_t>(state.range(0));
    glowmere::testing::LoopbackSink sink;
    auto [sender, receiver] = make_render_queue();
    auto clock = std::make_shared<platform::FakeClock>();
    RenderLoop loop(std::move(receiver), {std::make_shared<NullShell>(), clock, nullptr, nullptr});
    OutputConfig config = with_outputs ? artnet_config(leds, sink.target()) : OutputConfig{};
    config.led_count = leds;
    try_send_render_command(sender, ApplyDeviceConfig{std::move(config)});
    try_send_render_command(sender,
                            StartEffect{"slot-1", "ramp", std::nullopt, std::make_unique<RampEffect>(), {}, {}});
    try_send_render_command(sender, SetPreviewChannel{1});
    sender.publish_master_brightness(0.8f);
    for (int i = 0; i < 10; ++i) loop.run_frame();

    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) loop.run_frame();
    const double per_frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() /
                             static_cast<double>(state.iterations());

    state.counters["leds"] = static_cast<double>(leds);
    state.counters["universes"] = static_cast<double>(loop.state().outputs->route_count());
    // Share of one core that this work takes at 60 frames per second.
    state.counters["core_share_at_60fps"] = per_frame * 60.0;
}

void BM_FrameWork_ArtNet(benchmark::State& state) { frame_work(state, true); }
void BM_FrameWork_NoOutputs(benchmark::State& state) { frame_work(state, false); }

BENCHMARK(BM_FrameWork_ArtNet)->Arg(100'000)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_FrameWork_NoOutputs)->Arg(100'000)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

// Runs the real loop (idle apart from a 1000-LED slot) for 10 s and records
// how late each frame starts after its deadline.
void BM_PacingLateness(benchmark::State& state) {
    const auto fps = static_cast<std::uint32_t>(state.range(0));
    std::vector<double> lateness_us;
    for (auto _ : state) {
        auto [sender, receiver] = make_render_queue();
        RenderLoop loop(std::move(receiver), {std::make_shared<NullShell>(), nullptr, nullptr, nullptr});
        OutputConfig config;
        config.led_count = 1000;
        try_send_render_command(sender, ApplyDeviceConfig{std::move(config)});
        try_send_render_command(sender,
                                StartEffect{"slot-1", "ramp", std::nullopt, std::make_unique<RampEffect>(), {}, {}});
        try_send_render_command(sender, SetTargetFps{fps});
        loop.run_frame();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        lateness_us.reserve(static_cast<std::size_t>(fps) * 11);
        while (std::chrono::steady_clock::now() < end) {
            const auto deadline = loop.pacer().deadline();
            loop.run_frame();
            // run_frame returns as soon as its wait ends: the next frame starts now.
            const auto late = std::chrono::steady_clock::now() - deadline;
            lateness_us.push_back(std::chrono::duration<double, std::micro>(late).count());
        }
    }
    std::sort(lateness_us.begin(), lateness_us.end());
    auto pct = [&](double p) {
        return lateness_us.empty() ? 0.0 : lateness_us[static_cast<std::size_t>(p * (lateness_us.size() - 1))];
    };
    state.counters["frames"] = static_cast<double>(lateness_us.size());
    state.counters["late_p50_us"] = pct(0.50);
    state.counters["late_p99_us"] = pct(0.99);
    state.counters["late_max_us"] = lateness_us.empty() ? 0.0 : lateness_us.back();
}

BENCHMARK(BM_PacingLateness)->Arg(60)->Arg(240)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
