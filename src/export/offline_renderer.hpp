#pragma once

// Plays a sequence frame by frame without the render loop and hands out each
// exported device's channel bytes. It renders the whole rig through the same
// timeline frame, effect instances, fixture index and canvas layout as the
// live loop, so a frame comes out as the render loop would show it at that
// time; an export then takes its devices' fixtures from it.
//
// A sequence of built-in effects only is rendered several frames side by
// side: those effects hold no data between frames, so a frame depends on its
// time alone, and each thread keeps its own effect instances and buffers (a
// lane). A script keeps state from frame to frame: with one, every frame is
// rendered in order on one lane.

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
    // `frame_lanes` frames are rendered side by side where the sequence
    // allows it (kChosenLanes: as many as the worker pool has threads, within
    // a memory budget).
    static constexpr std::size_t kChosenLanes = 0;
    static constexpr std::size_t kMaxFrameLanes = 8;
    OfflineRenderer(engine::Sequence sequence, std::shared_ptr<const effects::EffectRegistry> registry,
                    const engine::OutputConfig& config, std::vector<std::vector<ExportFixture>> exported,
                    const OfflineRenderPlan& plan, std::uint32_t framerate,
                    const std::atomic<bool>* cancel = nullptr, std::size_t frame_lanes = kChosenLanes);

    // Frame i at i × (1000 ÷ framerate) ms, truncated; the loop crossfade
    // folded into the start. Each fixture LED's bytes from its mapper: no
    // colour order, no reversal, no master brightness. Frames are asked for
    // in order: the next one is rendered ahead while the caller writes this one.
    bool render(std::uint64_t index, std::span<std::vector<std::uint8_t>> devices) override;

    // Frames rendered side by side (1: one after another).
    std::size_t frame_lanes() const { return lanes_.size(); }

private:
    // What one rendering thread keeps from frame to frame.
    struct FrameLane {
        std::unordered_map<std::string, engine::SegmentRuntime> segments;
        engine::TimelineScratch scratch;
        std::vector<effects::LinRgba> pixels;  // the frame, until it is mapped
        std::vector<effects::LinRgba> canvas;
        std::vector<effects::LinRgba> tail;
    };
    static std::vector<FrameLane> make_lanes(const engine::Sequence& sequence, std::size_t pixels,
                                             std::size_t wanted);

    void render_frames(std::uint64_t first, std::span<RenderedFrame* const> outs);
    // Each exported device's bytes of the frame, mapped on the rendering
    // thread (so the writer only writes; frames kept ready hold no pixels).
    void render_frame(FrameLane& lane, std::uint64_t index, RenderedFrame& out);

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

    std::vector<FrameLane> lanes_;
    RenderAhead ahead_;  // last: its worker uses everything above
};

}  // namespace glowmere::exports
