#include "export/offline_renderer.hpp"

#include <algorithm>
#include <limits>

#include "util/log.hpp"

namespace glowmere::exports {
namespace {

// Beyond any pixel buffer: a fixture placed there maps nothing.
constexpr std::uint64_t kNoPixel = std::numeric_limits<std::size_t>::max();

void log_instantiation_failure(const engine::SequenceSegment& segment, const std::string& error) {
    log::error("offline_renderer", "Offline renderer: Effect instantiation for '{}' failed: {}", segment.id, error);
}

}  // namespace

OfflineRenderer::OfflineRenderer(engine::Sequence sequence, std::shared_ptr<const effects::EffectRegistry> registry,
                                 const engine::OutputConfig& config, std::vector<std::vector<ExportFixture>> exported,
                                 const OfflineRenderPlan& plan, std::uint32_t framerate,
                                 const std::atomic<bool>* cancel)
    : sequence_(std::move(sequence)),
      registry_(std::move(registry)),
      fixtures_(config),
      layout_(config.canvas_layout),
      led_count_(config.led_count),
      plan_(plan),
      delta_(1.0 / static_cast<double>(framerate)),
      cancel_(cancel),
      canvas_(config.led_count, effects::kBlankPixel),
      ahead_([this](std::uint64_t index, std::vector<effects::LinRgba>& frame) { render_pixels(index, frame); },
             plan.frame_count, config.led_count) {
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

void OfflineRenderer::render_pixels(std::uint64_t index, std::vector<effects::LinRgba>& frame) {
    engine::TimelineFrameInputs in;
    in.sequence = &sequence_;
    in.registry = registry_.get();
    in.fixtures = &fixtures_;
    in.layout = layout_ ? &*layout_ : nullptr;
    in.led_count = led_count_;
    in.frame_index = index;
    in.delta = delta_;
    in.instantiation_failed = log_instantiation_failure;
    const engine::TimelineFrameWork work{&segments_, &scratch_, &canvas_};
    engine::render_crossfaded_timeline_frame(in, work, offline_frame_time(plan_, index), frame, tail_);
}

bool OfflineRenderer::render(std::uint64_t index, std::span<std::vector<std::uint8_t>> devices) {
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) return false;

    const std::span<const effects::LinRgba> frame = ahead_.frame(index);
    for (std::size_t d = 0; d < devices.size() && d < exported_.size(); ++d) {
        // LEDs past the rig's pixels have nothing to map and are left out.
        devices[d].clear();
        engine::append_fixture_bytes(exported_[d], frame, devices[d]);
    }
    return true;
}

}  // namespace glowmere::exports
