#pragma once

// Plays a sequence frame by frame without the render loop and hands out each
// exported device's channel bytes. It renders the whole rig through the same
// timeline frame, effect instances, fixture index and canvas layout as the
// live loop, so a frame comes out as the render loop would show it at that
// time; an export then takes its devices' fixtures from it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "effects/effect_registry.hpp"
#include "engine/fixture_index.hpp"
#include "engine/fixture_mapper.hpp"
#include "engine/output_config.hpp"
#include "engine/sequence.hpp"
#include "engine/timeline_frame.hpp"
#include "export/export_fixture.hpp"
#include "export/frame_source.hpp"
#include "export/offline_render_plan.hpp"
#include "export/render_ahead.hpp"

namespace glowmere::exports {

class OfflineRenderer final : public FrameSource {
public:
    // `config` is the rig's output configuration (from the same device list
    // the exported fixtures were taken from, after its pixel offsets were
    // laid out). `exported[d]` lists device d's fixtures in byte order.
    // `cancel`, when set, calls the export off at the next frame.
    OfflineRenderer(engine::Sequence sequence, std::shared_ptr<const effects::EffectRegistry> registry,
                    const engine::OutputConfig& config, std::vector<std::vector<ExportFixture>> exported,
                    const OfflineRenderPlan& plan, std::uint32_t framerate,
                    const std::atomic<bool>* cancel = nullptr);

    // Frame i at i × (1000 ÷ framerate) ms, truncated; the loop crossfade
    // folded into the start. Each fixture LED's bytes from its mapper: no
    // colour order, no reversal, no master brightness. Frames are asked for
    // in order: the next one is rendered ahead while the caller writes this one.
    bool render(std::uint64_t index, std::span<std::vector<std::uint8_t>> devices) override;

private:
    void render_pixels(std::uint64_t index, std::vector<effects::LinRgba>& frame);

    engine::Sequence sequence_;
    std::shared_ptr<const effects::EffectRegistry> registry_;
    engine::FixtureIndex fixtures_;
    std::optional<engine::CanvasLayout> layout_;
    std::size_t led_count_;
    // Each exported device's fixtures as the live output's slices (no
    // colour order, no reversal), mapped by the same per-slice loops.
    std::vector<std::vector<engine::FixtureSlice>> exported_;
    OfflineRenderPlan plan_;
    double delta_;
    const std::atomic<bool>* cancel_;

    std::unordered_map<std::string, engine::SegmentRuntime> segments_;
    engine::TimelineScratch scratch_;
    std::vector<effects::LinRgba> canvas_;
    std::vector<effects::LinRgba> tail_;
    RenderAhead ahead_;  // last: its worker uses everything above
};

}  // namespace glowmere::exports
