#include "export/offline_renderer.hpp"

#include <algorithm>
#include <variant>

#include "engine/output/fixture_mapper.hpp"
#include "platform/worker_pool.hpp"

namespace glowmere::exports {
namespace {

// Frames each lane renders per set: a worker woken for a set stays busy long
// enough that waking it costs little (waking threads is slow on a busy or
// virtual machine).
constexpr std::size_t kFramesPerLane = 4;

// Each lane holds per device a frame, the crossfade's tail and one effect's
// pixels: all lanes together within this.
constexpr std::size_t kLaneMemoryBudget = std::size_t{64} << 20;

std::vector<OfflineDeviceScope> device_scopes(const engine::Sequence& sequence, std::vector<ExportDevice> devices) {
    std::vector<OfflineDeviceScope> scopes;
    scopes.reserve(devices.size());
    for (auto& device : devices) scopes.emplace_back(sequence, std::move(device.fixtures), device.canvas);
    return scopes;
}

bool scripted(const engine::Sequence& sequence) {
    return std::any_of(sequence.segments.begin(), sequence.segments.end(), [](const auto& segment) {
        return !std::holds_alternative<effects::BuiltInComputation>(segment.effect_definition.computation);
    });
}

}  // namespace

OfflineRenderer::OfflineRenderer(engine::Sequence sequence, std::shared_ptr<const effects::EffectRegistry> registry,
                                 std::vector<ExportDevice> devices, const OfflineRenderPlan& plan,
                                 std::uint32_t framerate, const std::atomic<bool>* cancel, std::size_t frame_lanes)
    : sequence_(std::move(sequence)),
      registry_(std::move(registry)),
      devices_(device_scopes(sequence_, std::move(devices))),
      plan_(plan),
      delta_(1.0 / static_cast<double>(framerate)),
      cancel_(cancel),
      lanes_(make_lanes(frame_lanes)),
      ahead_([this](std::uint64_t first, std::span<RenderedFrame* const> outs) { render_frames(first, outs); },
             lanes_.size() == 1 ? 1 : lanes_.size() * kFramesPerLane, plan.frame_count, 0) {}

std::vector<OfflineRenderer::FrameLane> OfflineRenderer::make_lanes(std::size_t wanted) const {
    std::size_t count = 1;
    if (!scripted(sequence_)) {
        std::size_t lane_bytes = 0;
        for (const auto& device : devices_)
            lane_bytes += (2 * device.buffer_leds() + device.total_leds()) * sizeof(effects::LinRgba);
        const std::size_t by_memory = kLaneMemoryBudget / std::max<std::size_t>(lane_bytes, 1);
        const std::size_t threads = platform::WorkerPool::shared().worker_count() + 1;
        count =
            std::max<std::size_t>(std::min({wanted == kChosenLanes ? threads : wanted, kMaxFrameLanes, by_memory}), 1);
    }
    std::vector<FrameLane> lanes(count);
    for (auto& lane : lanes) {
        lane.devices.resize(devices_.size());
        for (std::size_t d = 0; d < devices_.size(); ++d) {
            lane.devices[d].frame.assign(devices_[d].buffer_leds(), effects::kBlankPixel);
            lane.devices[d].layer.reserve(devices_[d].total_leds());
        }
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
    const std::uint64_t t = offline_frame_time(plan_, index);
    out.bytes.resize(devices_.size());
    for (std::size_t d = 0; d < devices_.size(); ++d) {
        const OfflineFrameInputs in{&sequence_, registry_.get(), &devices_[d], delta_, lanes_.size() > 1};
        OfflineDeviceWork& work = lane.devices[d];
        render_offline_device_frame(in, work, t, index, plan_.duration_ms);
        out.bytes[d].clear();
        engine::append_fixture_bytes(devices_[d].slices(), work.frame, out.bytes[d]);
    }
}

bool OfflineRenderer::render(std::uint64_t index, std::span<std::vector<std::uint8_t>> devices) {
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) return false;

    // The caller's buffers go back into the slot, so neither side allocates once warm.
    RenderedFrame& frame = ahead_.frame(index);
    for (std::size_t d = 0; d < devices.size(); ++d) {
        if (d < frame.bytes.size()) std::swap(devices[d], frame.bytes[d]);
        else devices[d].clear();
    }
    return true;
}

}  // namespace glowmere::exports
