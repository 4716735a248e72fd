// Frame cost of the output step for 10k, 100k and 200k RGB LEDs (59, 589 and
// 1177 universes of 170 LEDs): mapping alone, mapping plus packet building,
// and the whole step with sends to loopback sinks, side by side. The
// "allocs/frame" counter comes from the counting operator new shared with
// the tests.
//
// BM_UniverseSending sets the worker-pool thresholds: the same output step
// from 8 to 1,177 universes with everything on the calling thread, with the
// mapping on the pool, and with mapping and sending on the pool. "CPU" is the
// calling (render) thread's time, "proc_us" the whole process's per frame.

#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <limits>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/output/output_router.hpp"
#include "protocol/artnet_packet.hpp"
#include "protocol/sacn_packet.hpp"
#include "support/allocation_counter.hpp"
#include "support/loopback_sink.hpp"
#include "util/log.hpp"

namespace {

using namespace glowmere;
using engine::LinRgba;

// Measures the output path in growing stages, all fed from routes that hold one slice of up to 170
// RGB LEDs each. The first three benchmarks walk the routes themselves and reuse one universe
// buffer, adding packet building where wanted. The others move the routes into an OutputRouter as
// its configuration and let it send to a loopback sink, which has to exist first because the
// routes carry its target. Routes, pixels and the router's first frame are dealt with before the
// baselines are read, so the counters cover repeated frames only.
constexpr std::size_t kLedsPerUniverse = 170;  // 510 of 512 channels

using glowmere::testing::LoopbackSink;

// Gives repeatable values within 0 to 1; the first three channels follow a ramp that restarts
// every 997 pixels. Pixel 498, for example, has t of about 0.4995 and so nearly equal first and
// second channels.
std::vector<LinRgba> make_pixels(std::size_t n) {
    std::vector<LinRgba> pixels(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i % 997) / 997.0f;
        pixels[i] = {t, 1.0f - t, 0.5f * t, 1.0f, 0.0f, 0.5f};
    }
    return pixels;
}

// One universe of the plan's type (Art-Net or sACN) per 170 LEDs.
template <class Route = engine::PlannedArtNetUniverse>
std::vector<Route> make_routes(std::size_t leds, const std::string& target) {
    std::vector<Route> routes;
    // start steps through the LEDs while u numbers the universes from 1, as universe 0 is not
    // valid in sACN. No LEDs means no routes.
    for (std::size_t start = 0, u = 1; start < leds; start += kLedsPerUniverse, ++u) {
        Route route;
        route.target = target;
        // The number must fit 16 bits; the largest plan here reaches 1,177, and counts above
        // 65,535 would wrap round.
        route.universe = static_cast<std::uint16_t>(u);
        engine::FixtureSlice slice;
        slice.mapper = engine::create_fixture_mapper(engine::LedType::RGB, 0);
        slice.pixel_start = start;
        // The last universe takes what is left: with 10,000 LEDs, 58 full ones cover 9,860 and the
        // 59th gets 140.
        slice.pixel_count = std::min(kLedsPerUniverse, leds - start);
        slice.color_order = {1, 0, 2};  // GRB strips are common
        route.slices.push_back(std::move(slice));
        routes.push_back(std::move(route));
    }
    return routes;
}

template <class Route>
void planned_outputs(engine::OutputConfig& config, std::vector<Route> routes) {
    // Each route is moved out of the by-value vector, so the configuration ends up owning the
    // slices. Outputs already in the configuration stay in front.
    for (auto& route : routes) config.outputs.emplace_back(std::move(route));
}

// Call it after the timed loop, when the iteration count is final. allocations is the growth of
// the counter over the loop, not its absolute value: 300 over 100 frames is reported as 3.
void report(benchmark::State& state, std::size_t universes, long allocations) {
    state.counters["universes"] = static_cast<double>(universes);
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    // The rate flag makes the library divide the frame count by the measured time.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MapOnly(benchmark::State& state) {
    const auto leds = static_cast<std::size_t>(state.range(0));
    const auto pixels = make_pixels(leds);
    // The target is only stored in the routes; this benchmark never sends anything.
    const auto routes = make_routes(leds, "127.0.0.1:1");
    engine::DmxUniverse universe{};
    const long before = glowmere::testing::allocation_count();
    for (auto _ : state) {
        for (const auto& route : routes) {
            // Cleared for each route because the buffer is shared: without it, a shorter last
            // universe would keep channels of the one before.
            universe.fill(0);
            engine::map_fixtures_to_dmx(route.slices, pixels, universe);
            benchmark::DoNotOptimize(universe.data());
        }
    }
    report(state, routes.size(), glowmere::testing::allocation_count() - before);
}

void BM_MapAndBuildArtDmx(benchmark::State& state) {
    const auto leds = static_cast<std::size_t>(state.range(0));
    const auto pixels = make_pixels(leds);
    const auto routes = make_routes(leds, "127.0.0.1:1");
    engine::DmxUniverse universe{};
    // Lives outside the loop and is overwritten for each route, so packet storage adds no
    // allocation per frame.
    protocol::ArtDmxPacket packet{};
    const long before = glowmere::testing::allocation_count();
    for (auto _ : state) {
        for (const auto& route : routes) {
            universe.fill(0);
            engine::map_fixtures_to_dmx(route.slices, pixels, universe);
            (void)protocol::write_artdmx_packet(route.universe, 1, universe, packet);
            benchmark::DoNotOptimize(packet.data());
        }
    }
    report(state, routes.size(), glowmere::testing::allocation_count() - before);
}

void BM_MapAndBuildSacn(benchmark::State& state) {
    const auto leds = static_cast<std::size_t>(state.range(0));
    const auto pixels = make_pixels(leds);
    const auto routes = make_routes<engine::PlannedSacnUniverse>(leds, "127.0.0.1:1");
    // Derived once before the loop, so its cost is not part of the packet-building figure.
    const auto cid = protocol::derive_sacn_cid();
    engine::DmxUniverse universe{};
    protocol::SacnPacket packet{};
    const long before = glowmere::testing::allocation_count();
    for (auto _ : state) {
        for (const auto& route : routes) {
            universe.fill(0);
            engine::map_fixtures_to_dmx(route.slices, pixels, universe);
            protocol::write_sacn_packet(cid, protocol::kSacnSourceName, 100, 0, route.universe, universe, packet);
            benchmark::DoNotOptimize(packet.data());
        }
    }
    report(state, routes.size(), glowmere::testing::allocation_count() - before);
}

void run_output_step(benchmark::State& state, engine::OutputProtocol protocol) {
    const auto leds = static_cast<std::size_t>(state.range(0));
    const auto pixels = make_pixels(leds);
    // Declared before the router and therefore destroyed after it, so the sink outlives whatever
    // sends to it.
    LoopbackSink sink;
    engine::OutputConfig config;
    // The protocol only decides the type of the planned routes; router, pixels and timed loop are
    // the same for both.
    if (protocol == engine::OutputProtocol::ArtNet) planned_outputs(config, make_routes(leds, sink.target()));
    else planned_outputs(config, make_routes<engine::PlannedSacnUniverse>(leds, sink.target()));
    // Counted now because the configuration is moved into the router below and must not be read
    // afterwards.
    const std::size_t universes = config.outputs.size();
    engine::OutputRouter router;
    router.apply_config(std::move(config));
    // Sent before the allocation baseline is read, so one-off work on the first frame does not
    // count against the later ones.
    router.send_frame(pixels, 1);  // warm up
    std::uint64_t frame = 2;
    const long before = glowmere::testing::allocation_count();
    // Frame numbers continue from the warm-up frame and rise by one, so no number is sent twice.
    for (auto _ : state) router.send_frame(pixels, frame++);
    report(state, universes, glowmere::testing::allocation_count() - before);
}

// Sums the CPU time of all threads in the process, in microseconds: 2 s and 500,000 ns become
// 2,000,500. Only the difference of two readings is useful here.
double process_cpu_us() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// range(0): universes; range(1): 0 all on the calling thread, 1 mapping on
// the pool, 2 mapping and sending on the pool.
void BM_UniverseSending(benchmark::State& state) {
    const auto universes = static_cast<std::size_t>(state.range(0));
    const auto mode = state.range(1);
    // A whole multiple of 170, so make_routes returns exactly the requested number of universes,
    // all full: 8 universes are 1,360 LEDs.
    const std::size_t leds = universes * kLedsPerUniverse;
    const auto pixels = make_pixels(leds);
    LoopbackSink sink;
    engine::OutputConfig config;
    planned_outputs(config, make_routes(leds, sink.target()));
    // The largest possible size serves as a threshold that no universe count here reaches, while 0
    // is reached by every count.
    constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
    engine::UniverseSendingOptions options;
    // Mode 0 leaves both thresholds out of reach, mode 1 lowers only the mapping one to 0, and
    // mode 2 lowers both.
    options.parallel_map_from = mode >= 1 ? 0 : kNever;
    options.parallel_send_from = mode >= 2 ? 0 : kNever;
    engine::OutputRouter router(std::make_shared<platform::SystemClock>(), options);
    router.apply_config(std::move(config));
    router.send_frame(pixels, 1);  // warm up
    std::uint64_t frame = 2;
    const double cpu0 = process_cpu_us();
    for (auto _ : state) router.send_frame(pixels, frame++);
    // Can exceed the wall-clock time per frame when several threads work at once: three threads
    // busy for 100 us add up to 300 us.
    state.counters["proc_us"] = (process_cpu_us() - cpu0) / static_cast<double>(state.iterations());
    state.counters["universes"] = static_cast<double>(universes);
}

void BM_OutputStepArtNet(benchmark::State& state) { run_output_step(state, engine::OutputProtocol::ArtNet); }
void BM_OutputStepSacn(benchmark::State& state) { run_output_step(state, engine::OutputProtocol::Sacn); }

void led_counts(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_MapOnly)->Apply(led_counts);
BENCHMARK(BM_MapAndBuildArtDmx)->Apply(led_counts);
BENCHMARK(BM_MapAndBuildSacn)->Apply(led_counts);
BENCHMARK(BM_OutputStepArtNet)->Apply(led_counts);
BENCHMARK(BM_OutputStepSacn)->Apply(led_counts);
// Every universe count is paired with every mode, 21 runs in all. Wall-clock time decides the
// iteration count and the reported rate, since the calling thread's CPU time leaves out work
// handed to the pool.
BENCHMARK(BM_UniverseSending)
    ->ArgsProduct({{8, 16, 32, 64, 128, 589, 1177}, {0, 1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
