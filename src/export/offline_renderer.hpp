#pragma once

// Plays a sequence frame by frame without the render loop and hands out each
// exported device's channel bytes. Every device is rendered over its own
// fixtures alone (see offline_device_scope.hpp), with effect instances of
// its own, through the same segment steps, effects and fixture mappers as
// the live loop.
//
// A sequence of built-in effects only is rendered several frames side by
// side: those effects hold no data between frames, so a frame depends on its
// time alone, and each thread keeps its own effect instances and buffers (a
// lane). A script keeps state from frame to frame: with one, every frame is
// rendered in order on one lane.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "effects/effect_registry.hpp"
#include "engine/timeline/sequence.hpp"
#include "export/export_device.hpp"
#include "export/frame_source.hpp"
#include "export/offline_device_scope.hpp"
#include "export/offline_frame.hpp"
#include "export/offline_render_plan.hpp"
#include "export/render_ahead.hpp"

namespace glowmere::exports {

class OfflineRenderer final : public FrameSource {
public:
    // Each device renders over its fixtures (in byte order) and its own
    // canvas layout. `cancel`, when set, calls the export off at the next frame.
    // `frame_lanes` frames are rendered side by side where the sequence
    // allows it (kChosenLanes: as many as the worker pool has threads, within
    // a memory budget).
    static constexpr std::size_t kChosenLanes = 0;
    static constexpr std::size_t kMaxFrameLanes = 8;
    OfflineRenderer(engine::Sequence sequence, std::shared_ptr<const effects::EffectRegistry> registry,
                    std::vector<ExportDevice> devices, const OfflineRenderPlan& plan, std::uint32_t framerate,
                    const std::atomic<bool>* cancel = nullptr, std::size_t frame_lanes = kChosenLanes);

    // Frame i at i × (1000 ÷ framerate) ms, truncated; the loop crossfade
    // folded into the start. Each fixture LED's bytes from its mapper: no
    // colour order, no reversal, no master brightness. Frames are asked for
    // in order: the next ones are rendered ahead while the caller writes this one.
    bool render(std::uint64_t index, std::span<std::vector<std::uint8_t>> devices) override;

    // Frames rendered side by side (1: one after another).
    std::size_t frame_lanes() const { return lanes_.size(); }

private:
    // What one rendering thread keeps from frame to frame, per device.
    struct FrameLane {
        std::vector<OfflineDeviceWork> devices;
    };
    std::vector<FrameLane> make_lanes(std::size_t wanted) const;

    void render_frames(std::uint64_t first, std::span<RenderedFrame* const> outs);
    // Each exported device's bytes of the frame, mapped on the rendering
    // thread (so the writer only writes; frames kept ready hold no pixels).
    void render_frame(FrameLane& lane, std::uint64_t index, RenderedFrame& out);

    engine::Sequence sequence_;
    std::shared_ptr<const effects::EffectRegistry> registry_;
    std::vector<OfflineDeviceScope> devices_;  // made from sequence_: declared after it
    OfflineRenderPlan plan_;
    double delta_;
    const std::atomic<bool>* cancel_;

    std::vector<FrameLane> lanes_;
    RenderAhead ahead_;  // last: its worker uses everything above
};

}  // namespace glowmere::exports
