// Each built-in effect's ns per LED rendered in ranges over 1, 2, 4 and 8
// threads (the caller plus 0, 1, 3, 7 pool workers) at 200,000 LEDs, and the
// size where ranges start to pay: a light, a middle and the heaviest effect
// at 1 and 8 threads from 512 to 16,384 LEDs. Figures are wall time per
// frame divided by the LED count; on a loaded machine the many-thread rows
// suffer first, so compare rows of one run.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "effects/builtin/register_builtin_effects.hpp"
#include "effects/range_rendering.hpp"
#include "platform/worker_pool.hpp"

namespace {

namespace fx = glowmere::effects;
using glowmere::platform::WorkerPool;

WorkerPool& pool_of(std::size_t threads) {
    static std::map<std::size_t, std::unique_ptr<WorkerPool>> pools;
    auto& pool = pools[threads];
    if (!pool) pool = std::make_unique<WorkerPool>(threads - 1);
    return *pool;
}

// A w x h grid (w = 400) carrying 1-D positions too, so strip and matrix
// effects read the same context.
fx::RenderContext make_context(std::size_t n) {
    fx::RenderContext ctx;
    auto line = std::make_shared<std::vector<float>>(n);
    for (std::size_t i = 0; i < n; ++i) (*line)[i] = n == 1 ? 0.0f : float(i) / float(n - 1);
    const std::size_t w = 400 < n ? 400 : n;
    const std::size_t h = (n + w - 1) / w;
    auto grid = std::make_shared<std::vector<fx::Position2D>>();
    grid->reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        grid->push_back({w == 1 ? 0.0f : float(i % w) / float(w - 1), h == 1 ? 0.0f : float(i / w) / float(h - 1)});
    ctx.positions_1d = line;
    ctx.positions = grid;
    ctx.matrix_breite = w;
    ctx.matrix_hoehe = h;
    ctx.led_count = n;
    ctx.time = 1.234;
    ctx.audio = glowmere::audio::AudioLevels{0.4f, 0.3f, 0.2f, 0.5f, {}, true};
    return ctx;
}

void BM_Ranges(benchmark::State& state, const fx::BuiltinEffectEntry* entry, std::size_t threads) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto ctx = make_context(n);
    const fx::EffectPtr effect = entry->make();
    const fx::ParameterMap params;
    std::vector<fx::LinRgba> out(n);
    WorkerPool& pool = pool_of(threads);
    for (auto _ : state) {
        ctx.time += 1.0 / 60.0;
        // Threshold 1: ranges at every size, so the rows show what they cost.
        fx::render_effect(*effect, ctx, params, out, pool, 1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/LED"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

[[maybe_unused]] const bool kRegistered = [] {
    for (const auto& entry : fx::builtin_effects()) {
        for (std::size_t threads : {1, 2, 4, 8}) {
            const std::string name = "threads/" + std::string(entry.id) + "/" + std::to_string(threads);
            benchmark::RegisterBenchmark(name.c_str(), BM_Ranges, &entry, threads)
                ->Arg(200000)
                ->MinTime(0.05)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (const auto& entry : fx::builtin_effects()) {
        if (entry.id != "volltonfarbe" && entry.id != "regenbogen" && entry.id != "plasma2d") continue;
        for (std::size_t threads : {1, 8}) {
            const std::string name = "threshold/" + std::string(entry.id) + "/" + std::to_string(threads);
            benchmark::RegisterBenchmark(name.c_str(), BM_Ranges, &entry, threads)
                ->RangeMultiplier(2)
                ->Range(512, 16384)
                ->MinTime(0.05)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return true;
}();

}  // namespace
