// Offline export speed as multiples of real time (seconds of show written per
// second) at 1,000 and 10,000 RGB LEDs, through the whole export operation:
// the offline render of the rig, the TPM2 serial or Art-Net stream writer,
// the temporary file and its rename. Two shows at 60 fps, 10 s long (and 60 s,
// where the fixed costs of an export — its set-up, the final flush of the
// file to disk — weigh less): a rainbow with a colour fading in over it and
// the loop crossfade (two renders per frame during the crossfade), and one
// Lua segment. Arguments: LEDs, show seconds. BM_ExportPeakMemory
// exports 1 and then 10 minutes at 60 fps with 10,000 LEDs and reports the
// process's peak resident size after each: flat memory shows as the same peak.
// Next to the wall-clock multiple, `x_realtime_cpu` divides by the CPU time of
// all the process's threads: on a loaded machine the wall clock mostly shows
// the load, the CPU time what the export itself costs.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "effects/builtin/register_builtin_effects.hpp"
#include "operations/builtin_effect_definition.hpp"
#include "operations/export_operations.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

namespace {

using namespace glowmere;

constexpr const char* kLuaRainbow = R"lua(
function render()
  for_each_led(function(i) set_led_hsv(i, i * 0.5 + time * 60, 1, 1) end)
end
)lua";

std::shared_ptr<operations::Services> rig(std::size_t leds) {
    operations::ServicesInit init;
    effects::register_builtin_effects(init.effect_registry);
    auto services = operations::make_services(std::move(init));
    project::Device device;
    device.id = "rig";
    device.connection = {"127.0.0.1", 6454};
    std::uint16_t universe = 1;
    for (std::size_t start = 0; start < leds; start += 170, ++universe) {
        project::LedFixture f;
        f.id = "strip-" + std::to_string(universe);
        f.universe = universe;
        f.led_count = std::min<std::size_t>(170, leds - start);
        f.pixel_offset = start;  // as applying the device configuration numbers them
        f.color_order = {1, 0, 2};
        device.fixtures.push_back(f);
    }
    (*services->devices->lock())->devices.push_back(device);
    return services;
}

engine::SequenceSegment segment(std::string id, effects::EffectDefinition definition, std::uint64_t start,
                                std::uint64_t end, std::uint32_t track) {
    engine::SequenceSegment s;
    s.id = std::move(id);
    s.effect_definition = std::move(definition);
    s.start_ms = start;
    s.end_ms = end;
    s.track = track;
    return s;
}

engine::Sequence show(std::uint64_t duration, bool lua) {
    engine::Sequence s;
    s.duration_ms = duration;
    if (lua) {
        effects::EffectDefinition definition;
        definition.id = "lua-rainbow";
        definition.computation = effects::LuaComputation{kLuaRainbow};
        s.segments.push_back(segment("lua", std::move(definition), 0, duration, 0));
        return s;
    }
    s.segments.push_back(segment("rainbow", operations::builtin_effect_definition("regenbogen"), 0, duration, 1));
    auto wash = segment("wash", operations::builtin_effect_definition("volltonfarbe"), duration / 2, duration, 0);
    wash.parameter.emplace("farbe", effects::LinRgba{0, 0, 1, 1, 0, 0.5f});
    wash.transition.fade_in_ms = 2000;
    wash.blend_mode = engine::BlendMode::Screen;
    s.segments.push_back(std::move(wash));
    s.loop_active = true;
    s.loop_crossfade_ms = 1000;
    return s;
}

std::filesystem::path target(const char* name) {
    return std::filesystem::temp_directory_path() / ("glowmere-export-bench-" + std::to_string(::getpid()) + name);
}

double process_cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double peak_rss_mb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void run(benchmark::State& state, operations::ExportFormat format, bool lua) {
    log::install_sink(std::make_shared<log::CaptureSink>(), log::Level::Off, true);
    const auto leds = static_cast<std::size_t>(state.range(0));
    const auto services = rig(leds);
    operations::ExportRequest request;
    request.format = format;
    request.sequence = show(static_cast<std::uint64_t>(state.range(1)) * 1000, lua);
    request.framerate = 60;
    request.device_id = "rig";
    request.path = target(".out");
    double show_seconds = 0, wall_seconds = 0, cpu_seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = process_cpu_seconds();
        auto stats = operations::export_sequence(*services, request);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        cpu_seconds += process_cpu_seconds() - cpu_start;
        if (!stats) {
            state.SkipWithError(stats.error().detail.c_str());
            break;
        }
        show_seconds += static_cast<double>(stats->duration_ms) / 1000.0;
        wall_seconds += took.count();
        state.counters["MB"] = static_cast<double>(stats->file_size) / 1e6;
    }
    std::filesystem::remove(request.path);
    state.counters["x_realtime"] = wall_seconds > 0 ? show_seconds / wall_seconds : 0;
    state.counters["x_realtime_cpu"] = cpu_seconds > 0 ? show_seconds / cpu_seconds : 0;
}

void BM_ExportTpm2RainbowCrossfade(benchmark::State& s) { run(s, operations::ExportFormat::Tpm2Serial, false); }
void BM_ExportArtnetRainbowCrossfade(benchmark::State& s) { run(s, operations::ExportFormat::ArtnetStream, false); }
void BM_ExportTpm2Lua(benchmark::State& s) { run(s, operations::ExportFormat::Tpm2Serial, true); }

void BM_ExportPeakMemory(benchmark::State& state) {
    log::install_sink(std::make_shared<log::CaptureSink>(), log::Level::Off, true);
    const auto services = rig(10000);
    operations::ExportRequest request;
    request.format = operations::ExportFormat::Tpm2Serial;
    request.framerate = 60;
    request.device_id = "rig";
    request.path = target(".peak");
    for (auto _ : state) {
        request.sequence = show(60000, false);
        if (!operations::export_sequence(*services, request)) state.SkipWithError("1-minute export failed");
        state.counters["peak_MB_1min"] = peak_rss_mb();
        request.sequence = show(600000, false);
        auto stats = operations::export_sequence(*services, request);
        if (!stats) state.SkipWithError("10-minute export failed");
        state.counters["peak_MB_10min"] = peak_rss_mb();
        if (stats) state.counters["file_MB_10min"] = static_cast<double>(stats->file_size) / 1e6;
    }
    std::filesystem::remove(request.path);
}

}  // namespace

BENCHMARK(BM_ExportTpm2RainbowCrossfade)
    ->Args({1000, 10})
    ->Args({10000, 10})
    ->Args({10000, 60})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ExportArtnetRainbowCrossfade)
    ->Args({1000, 10})
    ->Args({10000, 10})
    ->Args({10000, 60})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ExportTpm2Lua)->Args({1000, 10})->Args({10000, 10})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
