// Live-slot rendering of the same 10,000 LEDs two ways, side by side:
//  - one slot without targets over every LED;
//  - 100 slots, each targeting its own 100-LED fixture.
// Targets resolve through the fixture index once, so the second should cost
// about what the first does; the ratio is reported as "targeted/untargeted".
// The same pair again with the fixtures placed on a canvas (one 100 x 1 cell
// per row) under 36-character ids, as real fixture ids are.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/effect_definition.hpp"
#include "effects/effect_instance.hpp"
#include "engine/live_slots.hpp"
#include "engine/output/fixture_index.hpp"
#include "support/recording_shell.hpp"

using namespace glowmere;
using namespace glowmere::engine;

namespace {

constexpr std::size_t kFixtures = 100;
constexpr std::size_t kLedsPerFixture = 100;
constexpr std::size_t kLeds = kFixtures * kLedsPerFixture;

// A moving hue ramp: a few float operations per LED.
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
            out[i] = {std::fabs(h * 6.0f - 3.0f) - 1.0f,
                      2.0f - std::fabs(h * 6.0f - 2.0f),
                      2.0f - std::fabs(h * 6.0f - 4.0f),
                      1.0f,
                      0.0f,
                      0.5f};
        }
    }
    std::optional<std::string> take_error() override { return std::nullopt; }
};

std::string fixture_id(std::size_t i) { return "fixture-" + std::to_string(i); }

// A UUID-shaped id: longer than the short-string buffer.
std::string long_fixture_id(std::size_t i) {
    std::string digits = std::to_string(i);
    return "0b6f2c3e-9d1a-4c5b-8e7f-" + std::string(12 - digits.size(), '0') + digits;
}

// 100 RGB fixtures laid over Art-Net universes of 170 LEDs, as the builder splits them.
std::vector<PlannedOutput> routes(std::string (*id_of)(std::size_t) = fixture_id) {
    std::vector<PlannedOutput> list;
    for (std::size_t start = 0, u = 0; start < kLeds; start += 170, ++u) {
        PlannedArtNetUniverse route;
        route.target = "127.0.0.1:6454";
        route.universe = static_cast<std::uint16_t>(u);
        const std::size_t end = std::min(start + 170, kLeds);
        for (std::size_t at = start; at < end;) {
            const std::size_t fixture = at / kLedsPerFixture;
            const std::size_t stop = std::min(end, (fixture + 1) * kLedsPerFixture);
            FixtureSlice slice;
            slice.fixture_id = id_of(fixture);
            slice.mapper = create_fixture_mapper(engine::LedType::RGB, 0);
            slice.pixel_start = at;
            slice.pixel_count = stop - at;
            route.slices.push_back(std::move(slice));
            at = stop;
        }
        list.push_back(std::move(route));
    }
    return list;
}

StartEffect slot(std::string id, std::optional<FixtureIds> targets) {
    StartEffect message;
    message.slot_id = std::move(id);
    message.effect_id = "ramp";
    message.target_fixture_ids = std::move(targets);
    message.instance = std::make_unique<RampEffect>();
    return message;
}

// Every fixture a 100 x 1 cell in its own row of a 100 x 100 canvas.
CanvasLayout canvas() {
    CanvasLayout layout;
    layout.breite = static_cast<std::int32_t>(kLedsPerFixture);
    layout.hoehe = static_cast<std::int32_t>(kFixtures);
    for (std::size_t i = 0; i < kFixtures; ++i) {
        CanvasFixture f;
        f.fixture_id = long_fixture_id(i);
        f.pixel_start = i * kLedsPerFixture;
        f.pixel_count = kLedsPerFixture;
        f.breite = kLedsPerFixture;
        f.hoehe = 1;
        f.y = static_cast<std::int32_t>(i);
        layout.fixtures.push_back(std::move(f));
    }
    return layout;
}

void run(benchmark::State& state, LiveSlots& slots, const FixtureIndex& index, const CanvasLayout* layout = nullptr) {
    glowmere::testing::RecordingShell shell;
    std::vector<effects::LinRgba> pixels(kLeds);
    LiveSlotFrame frame;
    frame.fixtures = &index;
    frame.layout = layout;
    frame.led_count = kLeds;
    frame.delta = 1.0 / 60;
    for (auto _ : state) {
        frame.now += std::chrono::milliseconds(16);
        slots.render(frame, pixels, shell);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLeds));
}

void BM_OneUntargetedSlot(benchmark::State& state) {
    const auto list = routes();
    const FixtureIndex index(list, nullptr);
    LiveSlots slots;
    slots.start(slot("all", std::nullopt), {});
    run(state, slots, index);
}
BENCHMARK(BM_OneUntargetedSlot)->Unit(benchmark::kMicrosecond);

void BM_HundredTargetedSlots(benchmark::State& state) {
    const auto list = routes();
    const FixtureIndex index(list, nullptr);
    LiveSlots slots;
    for (std::size_t i = 0; i < kFixtures; ++i)
        slots.start(slot("slot-" + std::to_string(i), FixtureIds{fixture_id(i)}), {});
    run(state, slots, index);
}
BENCHMARK(BM_HundredTargetedSlots)->Unit(benchmark::kMicrosecond);

void BM_OneUntargetedSlotOnCanvas(benchmark::State& state) {
    const auto list = routes(long_fixture_id);
    const auto layout = canvas();
    const FixtureIndex index(list, &layout);
    LiveSlots slots;
    slots.start(slot("all", std::nullopt), {});
    run(state, slots, index, &layout);
}
BENCHMARK(BM_OneUntargetedSlotOnCanvas)->Unit(benchmark::kMicrosecond);

void BM_HundredTargetedSlotsOnCanvas(benchmark::State& state) {
    const auto list = routes(long_fixture_id);
    const auto layout = canvas();
    const FixtureIndex index(list, &layout);
    LiveSlots slots;
    for (std::size_t i = 0; i < kFixtures; ++i)
        slots.start(slot("slot-" + std::to_string(i), FixtureIds{long_fixture_id(i)}), {});
    run(state, slots, index, &layout);
}
BENCHMARK(BM_HundredTargetedSlotsOnCanvas)->Unit(benchmark::kMicrosecond);

}  // namespace
