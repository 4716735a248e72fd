// ns per LED of each built-in effect at three sizes, with a count of the
// allocations made inside render (expected: none).
//
// Strip effects render a strip; the five matrix effects a square-ish grid of
// the same LED count. The music effect gets an audio snapshot with a beat.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "effects/builtin/register_builtin_effects.hpp"
#include "effects/lin_rgba.hpp"
#include "effects/render_context.hpp"
#include "support/allocation_counter.hpp"

namespace {

namespace fx = glowmere::effects;
namespace effects = glowmere::effects;

bool is_matrix_effect(std::string_view id) {
    return id == "matrix_test" || id == "plasma2d" || id == "regenbogen2d" || id == "welle2d" || id == "ringwellen2d";
}

// w x h with w * h == n, w >= h, as square as n allows.
std::pair<std::size_t, std::size_t> grid_shape(std::size_t n) {
    std::size_t h = 1;
    for (std::size_t d = 1; d * d <= n; ++d) {
        if (n % d == 0) h = d;
    }
    return {n / h, h};
}

effects::RenderContext make_context(std::size_t n, bool matrix) {
    effects::RenderContext ctx;
    auto line = std::make_shared<std::vector<float>>(n);
    for (std::size_t i = 0; i < n; ++i) (*line)[i] = n == 1 ? 0.0f : float(i) / float(n - 1);
    ctx.positions_1d = line;
    auto grid = std::make_shared<std::vector<effects::Position2D>>();
    if (matrix) {
        const auto [w, h] = grid_shape(n);
        grid->reserve(n);
        for (std::size_t row = 0; row < h; ++row) {
            for (std::size_t col = 0; col < w; ++col) {
                grid->push_back({w == 1 ? 0.0f : float(col) / float(w - 1), h == 1 ? 0.0f : float(row) / float(h - 1)});
            }
        }
        ctx.matrix_breite = w;
        ctx.matrix_hoehe = h;
    }
    ctx.positions = grid;
    ctx.led_count = n;
    ctx.time = 1.234;
    ctx.delta = 1.0 / 60.0;
    ctx.audio = glowmere::audio::AudioLevels{0.4f, 0.3f, 0.2f, 0.5f, {}, true};
    return ctx;
}

void BM_Effect(benchmark::State& state, const fx::BuiltinEffectEntry* entry) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    auto ctx = make_context(n, is_matrix_effect(entry->id));
    const fx::EffectPtr effect = entry->make();
    const fx::ParameterMap params;  // every parameter at its default
    std::vector<fx::LinRgba> out(n, fx::kBlankPixel);
    effect->render(ctx, params, out);  // warm up

    const long before = glowmere::testing::allocation_count();
    for (auto _ : state) {
        ctx.time += 1.0 / 60.0;
        effect->render(ctx, params, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const long allocations = glowmere::testing::allocation_count() - before;

    // Seconds per LED; printed with an SI prefix ("12.3n" is 12.3 ns).
    state.counters["t/LED"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = static_cast<double>(allocations);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(n));
}

// With --benchmark_repetitions=N the fastest repetition is reported as
// "_min", the figure least disturbed by other load on the host.
double min_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Reference on the same machine and run: one library sine per LED, so the
// figures above can be read as multiples of it on a noisy host.
void BM_ReferenceLibmSin(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<double> xs(n);
    for (std::size_t i = 0; i < n; ++i) xs[i] = 0.37 * double(i);
    std::vector<float> out(n);
    double shift = 0.0;
    for (auto _ : state) {
        shift += 0.01;
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(std::sin(xs[i] + shift));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["t/LED"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReferenceLibmSin)
    ->Name("reference/libm_sin")
    ->Arg(16384)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", min_of);

[[maybe_unused]] const bool kRegistered = [] {
    for (const auto& entry : fx::builtin_effects()) {
        benchmark::RegisterBenchmark(("effect/" + std::string(entry.id)).c_str(), BM_Effect, &entry)
            ->Arg(170)
            ->Arg(16384)
            ->Arg(131072)
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", min_of);
    }
    return true;
}();

}  // namespace
