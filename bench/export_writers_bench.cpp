// Per-frame cost of the export writers for 1,000 and 10,000 RGB LEDs (strips
// of 170 LEDs, one per universe), after the render: the format's frame step
// (colour order, pixel conversion and CRC, universe layout and merge, records)
// into a sink that only counts, and TPM2 serial into a real temporary file
// through the 8 KiB buffer for comparison. "allocs/frame" comes from the
// counting operator new shared with the tests; "MB/s" is file bytes.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/artnet_stream_universes.hpp"
#include "export/artnet_stream_writer.hpp"
#include "export/channel_layout.hpp"
#include "export/export_file.hpp"
#include "export/scn_preparation.hpp"
#include "export/tpm2_stream_writer.hpp"
#include "export/wled_file_writer.hpp"
#include "support/allocation_counter.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

namespace {

using namespace glowmere;
using namespace glowmere::exports;

// Adds the length of each write to a running total and drops the bytes, so a benchmark built on it
// spends no time on file access. The benchmarks read the total back through size() for their
// throughput.
class CountingSink final : public ByteSink {
public:
    util::Status write(std::span<const std::uint8_t> bytes) override {
        size_ += bytes.size();
        // Makes the compiler treat the address as used; otherwise it could drop work whose result
        // goes nowhere.
        benchmark::DoNotOptimize(bytes.data());
        return util::Ok();
    }
    // Replacing bytes in place doesn't lengthen a file, so the total stays as it is.
    util::Status overwrite(std::uint64_t, std::span<const std::uint8_t>) override { return util::Ok(); }
    util::Status flush() override { return util::Ok(); }
    std::uint64_t size() const override { return size_; }

private:
    std::uint64_t size_ = 0;
};

// For a preparation that renders no samples.
class NoFrames final : public FrameSource {
public:
    bool render(std::uint64_t, std::span<std::vector<std::uint8_t>>) override { return false; }
};

// The first three vectors run in parallel: index i means the same strip in each, so they must grow
// together. The frame holds 3 bytes per LED, strip after strip.
struct Rig {
    std::vector<ExportFixture> fixtures;
    std::vector<ExportChannelSpan> spans;
    std::vector<std::vector<std::uint8_t>> orders;
    std::vector<std::uint8_t> frame;  // rendered channel bytes
};

// Cuts the LEDs into full strips and gives the last one the rest: 1,000 LEDs make five strips of
// 170 and one of 150, 10,000 make 58 of 170 and one of 140. A full strip takes 510 channels, which
// fits the 512 of a DMX universe.
Rig make_rig(std::size_t leds) {
    Rig rig;
    for (std::size_t start = 0, u = 1; start < leds; start += 170, ++u) {
        const std::size_t n = std::min<std::size_t>(170, leds - start);
        ExportFixture f;
        f.led_count = n;
        // Counted in LEDs, not bytes: the second strip has offset 170, and its colours begin at
        // byte 510 of the frame.
        f.pixel_offset = start;
        rig.fixtures.push_back(f);
        rig.spans.push_back({n, 3, static_cast<std::uint16_t>(u), 1, false});
        rig.orders.push_back({1, 0, 2});  // GRB strips are common
    }
    rig.frame.resize(leds * 3);
    // A fixed pattern, the same in each run: 7, 38, 69 and so on, wrapping past 255, so byte 8 is
    // 255 and byte 9 is 30.
    for (std::size_t i = 0; i < rig.frame.size(); ++i) rig.frame[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return rig;
}

// Must run after the loop, when iterations() is the number of frames written. The library divides
// the rate counters by the measured time itself, so they get plain totals.
void report(benchmark::State& state, std::uint64_t bytes, long allocations) {
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocations) / frames);
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Tpm2(benchmark::State& state, Tpm2Form form) {
    const Rig rig = make_rig(static_cast<std::size_t>(state.range(0)));
    CountingSink sink;
    std::vector<std::uint8_t> ordered;
    // Room for a whole frame is set aside before the allocation count is read, so filling the
    // buffer that far needs no allocation inside the loop.
    ordered.reserve(rig.frame.size());
    std::uint64_t i = 0;
    // Read after the set-up, which keeps the rig and the buffers out of the per-frame figure.
    const long before = glowmere::testing::allocation_count();
    for (auto _ : state) {
        apply_color_order(rig.frame, rig.fixtures, rig.orders, ordered);
        if (!write_tpm2_frame(sink, form, i++, ordered).ok()) state.SkipWithError("write failed");
    }
    report(state, sink.size(), glowmere::testing::allocation_count() - before);
}
// BENCHMARK registers functions that take only the state, so each form gets its own wrapper.
void BM_Tpm2Serial(benchmark::State& state) { BM_Tpm2(state, Tpm2Form::Serial); }
void BM_Tpm2Net(benchmark::State& state) { BM_Tpm2(state, Tpm2Form::Net); }

void BM_Tpm2SerialToFile(benchmark::State& state) {
    const Rig rig = make_rig(static_cast<std::size_t>(state.range(0)));
    // The process id keeps two runs at the same time from sharing a target.
    const auto target = std::filesystem::temp_directory_path() / ("glowmere-bench-" + std::to_string(::getpid()));
    auto file = ExportFile::create(target);
    // The return is needed because the code below dereferences the file, which holds no value
    // after an error.
    if (!file.ok()) {
        state.SkipWithError("cannot create the file");
        return;
    }
    std::vector<std::uint8_t> ordered;
    ordered.reserve(rig.frame.size());
    std::uint64_t i = 0;
    const long before = glowmere::testing::allocation_count();
    for (auto _ : state) {
        apply_color_order(rig.frame, rig.fixtures, rig.orders, ordered);
        if (!write_tpm2_frame(file->sink(), Tpm2Form::Serial, i++, ordered).ok()) state.SkipWithError("write failed");
    }
    report(state, file->sink().size(), glowmere::testing::allocation_count() - before);
    // Dropped without a commit: the temporary file goes away.
}

void BM_Wled(benchmark::State& state) {
    const Rig rig = make_rig(static_cast<std::size_t>(state.range(0)));
    CountingSink sink;
    // The LED count has to fit 16 bits: 10,000 does, but an argument above 65,535 would wrap.
    const auto leds = static_cast<std::uint16_t>(state.range(0));
    WledFileWriter writer(sink, leds, 60, 0, 0);
    (void)writer.begin();
    std::vector<std::uint8_t> pixels;
    pixels.reserve(rig.frame.size());
    std::uint64_t i = 0;
    const long before = glowmere::testing::allocation_count();
    for (auto _ : state) {
        wled_frame_to_rgb(rig.frame, rig.fixtures, pixels);
        if (!writer.write_frame(i++, pixels).ok()) state.SkipWithError("write failed");
    }
    report(state, sink.size(), glowmere::testing::allocation_count() - before);
}

void BM_ArtnetStream(benchmark::State& state) {
    const Rig rig = make_rig(static_cast<std::size_t>(state.range(0)));
    // The plan takes lists, and this rig fills one entry of each: index 0 of layouts, spans and
    // laid_out belongs to the same frame.
    const std::vector<FrameLayout> layouts{plan_frame_layout(rig.spans)};
    const std::vector<std::vector<ExportChannelSpan>> spans{rig.spans};
    const ArtnetStreamPlan plan = plan_artnet_stream(layouts, spans);
    CountingSink sink;
    auto writer = ArtnetStreamWriter::begin(sink, 60, 0, plan.universes);
    std::vector<std::uint8_t> ordered;
    ordered.reserve(rig.frame.size());
    std::vector<std::vector<std::uint8_t>> laid_out{std::vector<std::uint8_t>(layouts[0].frame_bytes())};
    // One block per universe of the plan, made once and refilled by each merge.
    std::vector<DmxBlock> blocks(plan.universes.size());
    std::uint64_t i = 0;
    const long before = glowmere::testing::allocation_count();
    for (auto _ : state) {
        apply_color_order(rig.frame, rig.fixtures, rig.orders, ordered);
        lay_out_frame(layouts[0], ordered, laid_out[0]);
        merge_artnet_frame(plan, laid_out, blocks);
        if (!writer->write_frame(i++, blocks).ok()) state.SkipWithError("write failed");
    }
    state.counters["universes"] = static_cast<double>(plan.universes.size());
    report(state, sink.size(), glowmere::testing::allocation_count() - before);
}

// Uses only the rig's frame, not its strips: 10,000 LEDs would make 59 of them. The single strip
// covers the same LEDs at 3 channels each, so it matches the frame's length.
void BM_Scn(benchmark::State& state) {
    const Rig rig = make_rig(static_cast<std::size_t>(state.range(0)));
    log::install_sink(std::make_shared<log::CaptureSink>(), log::Level::Off, true);  // no log lines
    // One long strip: the descriptor table has room for 32 outputs only.
    const std::vector<ExportChannelSpan> strip{{static_cast<std::uint64_t>(state.range(0)), 3, 1, 1, false}};
    NoFrames samples;
    auto plan = prepare_scn_export(strip, std::nullopt, 60, 0, samples);
    if (!plan.ok()) {
        state.SkipWithError(plan.error().c_str());
        return;
    }
    CountingSink sink;
    ScnFileWriter writer(sink, plan->layout, 0, 0);
    (void)writer.begin();
    // Sized from the plan, so it has to come after the check that the plan succeeded.
    std::vector<std::uint8_t> laid_out(plan->frames.frame_bytes());
    std::uint64_t i = 0;
    const long before = glowmere::testing::allocation_count();
    for (auto _ : state) {
        lay_out_frame(plan->frames, rig.frame, laid_out);
        if (!writer.write_frame(i++, laid_out, {}).ok()) state.SkipWithError("write failed");
    }
    report(state, sink.size(), glowmere::testing::allocation_count() - before);
}

}  // namespace

// The argument is the LED count that the benchmarks read as state.range(0).
BENCHMARK(BM_Tpm2Serial)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Tpm2Net)->Arg(1000)->Arg(10000);
// Without UseRealTime the rates go by CPU time, so time spent waiting for the disk is not in them.
BENCHMARK(BM_Tpm2SerialToFile)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Wled)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ArtnetStream)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Scn)->Arg(1000)->Arg(10000);
