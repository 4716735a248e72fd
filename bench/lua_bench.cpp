// Lua effect rendering: serial against parallel at the sizes around the
// parallel threshold and above, and the cost of one host-function call.
// BM_LuaParallelSpeedup renders both ways in every iteration and reports the
// ratio (serial time / parallel time) as `speedup`.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "effects/lua/lua_effect.hpp"

namespace fx = glowmere::effects;
namespace fl = glowmere::effects::lua;
namespace effects = glowmere::effects;

namespace {

// Builds small Lua scripts into effects and times how long they take to fill a pixel buffer that
// is allocated once per run. The rainbow script and the one-statement loops both pass through
// make_effect and end in render_frames, which holds the timed loop and the counters. The speed-up
// benchmark keeps a loop of its own, because it drives two effects with one shared context.
// Animation time is advanced by hand, 1/60 s per frame, so the rendered frames do not depend on
// the speed of the machine.
constexpr const char* kRainbowBody = R"lua(
function render()
  for_each_led(function(i) set_led_hsv(i, i * 0.5 + time * 60, 1, 1) end)
end
)lua";

// Throws with the loader's message when the script is rejected, so a broken script cannot yield a
// figure. The caller becomes the sole owner of the effect.
std::unique_ptr<fl::LuaEffect> make_effect(const std::string& source) {
    fx::EffectDefinition def;
    def.id = "bench";
    def.computation = fx::LuaComputation{source};
    auto made = fl::make_lua_effect(std::move(def));
    if (!made) throw std::runtime_error(made.error());
    return std::move(made).value();
}

std::unique_ptr<fl::LuaEffect> rainbow(bool parallel) {
    // Both variants share one body and differ only in this leading assignment, so their times
    // compare the same work. The std::string is needed because two character pointers cannot be
    // joined with +.
    return make_effect(std::string(parallel ? "parallel = true\n" : "") + kRainbowBody);
}

void render_frames(benchmark::State& bm, fl::LuaEffect& effect) {
    const auto n = static_cast<std::size_t>(bm.range(0));
    effects::RenderContext ctx;
    ctx.led_count = n;
    std::vector<fx::LinRgba> out(n, fx::kBlankPixel);
    for (auto _ : bm) {
        effect.render(ctx, {}, out);
        // Advanced after the render, so the next frame gets different hues instead of repeating
        // the same picture.
        ctx.time += 1.0 / 60.0;
        ++ctx.frame;
        benchmark::DoNotOptimize(out.data());
    }
    // Asked for once after the loop, outside the timing; an error found here marks the whole run
    // as failed.
    if (auto error = effect.take_error()) bm.SkipWithError(error->c_str());
    // One item is one LED in one frame: 10 frames of 1,024 LEDs count as 10,240 items.
    bm.SetItemsProcessed(bm.iterations() * static_cast<std::int64_t>(n));
    bm.counters["states"] = static_cast<double>(effect.state_count());
}

void BM_LuaRenderSerial(benchmark::State& bm) {
    auto effect = rainbow(false);
    render_frames(bm, *effect);
}

void BM_LuaRenderParallel(benchmark::State& bm) {
    auto effect = rainbow(true);
    render_frames(bm, *effect);
}

void BM_LuaParallelSpeedup(benchmark::State& bm) {
    const auto n = static_cast<std::size_t>(bm.range(0));
    auto serial = rainbow(false);
    auto parallel = rainbow(true);
    effects::RenderContext ctx;
    ctx.led_count = n;
    std::vector<fx::LinRgba> out(n, fx::kBlankPixel);
    std::chrono::nanoseconds serial_time{0}, parallel_time{0};
    for (auto _ : bm) {
        const auto t0 = std::chrono::steady_clock::now();
        serial->render(ctx, {}, out);
        // Ends the serial span and starts the parallel one, so nothing between the two renders
        // goes uncounted. Alternating them in each iteration also spreads changes in machine load
        // over both.
        const auto t1 = std::chrono::steady_clock::now();
        parallel->render(ctx, {}, out);
        const auto t2 = std::chrono::steady_clock::now();
        serial_time += t1 - t0;
        parallel_time += t2 - t1;
        ctx.time += 1.0 / 60.0;
        benchmark::DoNotOptimize(out.data());
    }
    const double frames = static_cast<double>(bm.iterations());
    bm.counters["serial_us"] = std::chrono::duration<double, std::micro>(serial_time).count() / frames;
    bm.counters["parallel_us"] = std::chrono::duration<double, std::micro>(parallel_time).count() / frames;
    // A ratio of the totals, not a mean of per-frame ratios: 6 ms against 2 ms gives 3, and a
    // value below 1 means the parallel render was slower.
    bm.counters["speedup"] = static_cast<double>(serial_time.count()) / static_cast<double>(parallel_time.count());
    bm.counters["states"] = static_cast<double>(parallel->state_count());
    bm.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

// One host call per LED from a plain numeric loop: items/s is calls/s.
void host_calls(benchmark::State& bm, const char* call) {
    // Lua loops include their upper bound, hence led_end - 1: a range of 0 to 8 runs i from 0 to
    // 7. The call text is pasted in as it is, so it must be a complete Lua statement.
    auto effect = make_effect(std::string("function render() for i = led_start, led_end - 1 do ") + call + " end end");
    render_frames(bm, *effect);
}

void BM_HostCallSetLedRgb(benchmark::State& bm) { host_calls(bm, "set_led_rgb(i, 1, 0.5, 0.25)"); }
void BM_HostCallSetLedHsv(benchmark::State& bm) { host_calls(bm, "set_led_hsv(i, i * 0.5, 1, 1)"); }
// The loop alone, for subtracting its share from the host-call figures.
void BM_EmptyLoop(benchmark::State& bm) { host_calls(bm, "local _ = i * 0.5"); }

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {1023, 1024, 8192, 65536}) b->Arg(n);
    // Wall-clock time, because work done on other threads would not show in the calling thread's
    // CPU time.
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_LuaRenderSerial)->Apply(sizes);
BENCHMARK(BM_LuaRenderParallel)->Apply(sizes);
BENCHMARK(BM_LuaParallelSpeedup)->Apply(sizes);
// All three loops use the same LED count, so their times can be subtracted from each other
// directly.
BENCHMARK(BM_HostCallSetLedRgb)->Arg(65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostCallSetLedHsv)->Arg(65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyLoop)->Arg(65536)->Unit(benchmark::kMicrosecond);
