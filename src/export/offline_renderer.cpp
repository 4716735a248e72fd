#include "export/offline_renderer.hpp"

#include <algorithm>
#include <limits>
#include <variant>

#include "platform/worker_pool.hpp"
#include "util/log.hpp"

namespace glowmere::exports {
namespace {

// Beyond any pixel buffer: a fixture placed there maps nothing.
constexpr std::uint64_t kNoPixel = std::numeric_limits<std::size_t>::max();

// Frames each lane renders per set: a worker woken for a set stays busy long
// enough that waking it costs little (waking threads is slow on a busy or
// virtual machine).
constexpr std::size_t kFramesPerLane = 4;

// Each lane holds three frames of pixels (the frame, the canvas and the tail
// of the loop crossfade): all lanes together within this.
constexpr std::size_t kLaneMemoryBudget = std::size_t{64} << 20;
constexpr std::size_t kPixelFramesPerLane = 3;

void log_instantiation_failure(const engine::SequenceSegment& segment, const std::string& error) {
    log::error("offline_renderer", "Offline renderer: Effect instantiation for '{}' failed: {}", segment.id, error);
}

}  // namespace

OfflineRenderer::OfflineRenderer(engine::Sequence sequence, std::shared_ptr<const effects::EffectRegistry> registry,
                                 const engine::OutputConfig& config, std::vector<std::vector<ExportFixture>> exported,
                                 const OfflineRenderPlan& plan, std::uint32_t framerate,
                                 const std::atomic<bool>* cancel, std::size_t frame_lanes)
    : sequence_(std::move(sequence)),
      registry_(std::move(registry)),
      fixtures_(config),
      layout_(config.canvas_layout),
      led_count_(config.led_count),
      plan_(plan),
      delta_(1.0 / static_cast<double>(framerate)),
      cancel_(cancel),
      lanes_(make_lanes(sequence_, config.led_count, frame_lanes)),
      ahead_([this](std::uint64_t first, std::span<RenderedFrame* const> outs) { render_frames(first, outs); },
             lanes_.size() == 1 ? 1 : lanes_.size() * kFramesPerLane, plan.frame_count, 0) {
    for (const auto& device : exported) {
        std::vector<engine::FixtureSlice> slices;
        for (const auto& f : device) {
            engine::FixtureSlice slice;
            slice.pixel_start = static_cast<std::size_t>(std::min<std::uint64_t>(f.pixel_offset, kNoPixel));
            slice.pixel_count = static_cast<std::size_t>(std::min<std::uint64_t>(f.led_count, kNoPixel));
            slice.mapper = engine::create_fixture_mapper(f.led_type, f.color_temperature_kelvin);
            slices.push_back(std::move(slice));
        }
        exported_.push_back(std::move(slices));
    }
}

std::vector<OfflineRenderer::FrameLane> OfflineRenderer::make_lanes(const engine::Sequence& sequence,
                                                                   std::size_t pixels, std::size_t wanted) {
    const bool scripted = std::any_of(sequence.segments.begin(), sequence.segments.end(), [](const auto& segment) {
        return !std::holds_alternative<effects::BuiltInComputation>(segment.effect_definition.computation);
    });
    std::size_t count = 1;
    if (!scripted) {
        const std::size_t frame_bytes = std::max<std::size_t>(pixels, 1) * sizeof(effects::LinRgba);
        const std::size_t by_memory = kLaneMemoryBudget / (kPixelFramesPerLane * frame_bytes);
        const std::size_t threads = platform::WorkerPool::shared().worker_count() + 1;
        count = std::max<std::size_t>(std::min({wanted == kChosenLanes ? threads : wanted, kMaxFrameLanes, by_memory}), 1);
    }
    std::vector<FrameLane> lanes(count);
    for (auto& lane : lanes) {
        lane.pixels.assign(pixels, effects::kBlankPixel);
        lane.canvas.assign(pixels, effects::kBlankPixel);
    }
    return lanes;
}

void OfflineRenderer::render_frames(std::uint64_t first, std::span<RenderedFrame* const> outs) {
    if (outs.size() == 1 || lanes_.size() == 1) {
        for (std::size_t k = 0; k < outs.size(); ++k) render_frame(lanes_[0], first + k, *outs[k]);
        return;
    }
    // One handoff to the worker pool per set of frames: lane k renders the
    // set's frames k, k + lanes, k + 2 lanes, ...
    const std::size_t lanes = std::min(outs.size(), lanes_.size());
    platform::WorkerPool::shared().run_each(lanes, [&](std::size_t k) {
        for (std::size_t i = k; i < outs.size(); i += lanes) render_frame(lanes_[k], first + i, *outs[i]);
    });
}

void OfflineRenderer::render_frame(FrameLane& lane, std::uint64_t index, RenderedFrame& out) {
    engine::TimelineFrameInputs in;
    in.sequence = &sequence_;
    in.registry = registry_.get();
    in.fixtures = &fixtures_;
    in.layout = layout_ ? &*layout_ : nullptr;
    in.led_count = led_count_;
    in.frame_index = index;
    in.delta = delta_;
    in.instantiation_failed = log_instantiation_failure;
    // Frames side by side already keep every thread busy.
    if (lanes_.size() > 1) in.parallel_min_work = std::numeric_limits<std::size_t>::max();
    const engine::TimelineFrameWork work{&lane.segments, &lane.scratch, &lane.canvas};
    engine::render_crossfaded_timeline_frame(in, work, offline_frame_time(plan_, index), lane.pixels, lane.tail);
    out.bytes.resize(exported_.size());
    for (std::size_t d = 0; d < exported_.size(); ++d) {
        // LEDs past the rig's pixels have nothing to map and are left out.
        out.bytes[d].clear();
        engine::append_fixture_bytes(exported_[d], lane.pixels, out.bytes[d]);
    }
}

bool OfflineRenderer::render(std::uint64_t index, std::span<std::vector<std::uint8_t>> devices) {
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) return false;

    // The caller's buffers go back into the slot, so neither side allocates once warm.
    RenderedFrame& frame = ahead_.frame(index);
    for (std::size_t d = 0; d < devices.size(); ++d) {
        if (d < frame.bytes.size())
            std::swap(devices[d], frame.bytes[d]);
        else
            devices[d].clear();
    }
    return true;
}

}  // namespace glowmere::exports
