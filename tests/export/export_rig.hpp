#pragma once

// Small rigs and sequences for the offline renderer and export tests, and a
// way to render one device's frames the way an export does.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/builtin/register_builtin_effects.hpp"
#include "effects/effect_registry.hpp"
#include "engine/timeline/sequence.hpp"
#include "export/export_canvas_layout.hpp"
#include "export/export_device.hpp"
#include "export/offline_renderer.hpp"
#include "operations/builtin_effect_definition.hpp"
#include "project/device.hpp"
#include "project/output_plan/output_plan.hpp"

namespace glowmere::exports::testing {

using Bytes = std::vector<std::uint8_t>;
using effects::LinRgba;

inline project::LedFixture strip(std::string id, std::uint64_t leds, std::uint16_t universe = 1,
                                 engine::LedType type = engine::LedType::RGB) {
    project::LedFixture f;
    f.id = std::move(id);
    f.name = f.id;
    f.led_type = type;
    f.universe = universe;
    f.start_address = 1;
    f.led_count = leds;
    return f;
}

inline project::Device device(std::string id, std::vector<project::LedFixture> fixtures) {
    project::Device d;
    d.id = std::move(id);
    d.name = d.id;
    d.connection = {"127.0.0.1", 6454};
    d.fixtures = std::move(fixtures);
    return d;
}

inline engine::SequenceSegment segment(std::string id, std::string effect, std::uint64_t start, std::uint64_t end,
                                       std::uint32_t track = 0) {
    engine::SequenceSegment s;
    s.id = std::move(id);
    s.effect_definition = operations::builtin_effect_definition(effect);
    s.start_ms = start;
    s.end_ms = end;
    s.track = track;
    return s;
}

// A solid colour over the segment's LEDs.
inline engine::SequenceSegment solid(std::string id, LinRgba colour, std::uint64_t start, std::uint64_t end,
                                     std::uint32_t track = 0) {
    auto s = segment(std::move(id), "volltonfarbe", start, end, track);
    s.parameter.emplace("farbe", colour);
    return s;
}

inline engine::Sequence sequence(std::uint64_t duration, std::vector<engine::SequenceSegment> segments) {
    engine::Sequence s;
    s.id = "show";
    s.label = "Show";
    s.duration_ms = duration;
    s.segments = std::move(segments);
    return s;
}

inline std::shared_ptr<const effects::EffectRegistry> builtin_registry() {
    auto registry = std::make_shared<effects::EffectRegistry>();
    effects::register_builtin_effects(*registry);
    return registry;
}

constexpr LinRgba kRed{1, 0, 0, 1, 0, 0.5f};
constexpr LinRgba kGreen{0, 1, 0, 1, 0, 0.5f};
constexpr LinRgba kBlue{0, 0, 1, 1, 0, 0.5f};

// Every frame of one device as stored (its fixtures' pixel offsets as they
// are), with the canvas layout built from `canvas`, as the exports receive them.
inline std::vector<Bytes> render_device_frames(const project::Device& device, const engine::Sequence& seq,
                                               std::uint32_t fps,
                                               const std::optional<project::CanvasConfig>& canvas = std::nullopt,
                                               std::size_t lanes = OfflineRenderer::kChosenLanes) {
    auto exported = export_device_of(device);
    auto layout = build_canvas_layout(canvas, device.fixtures);
    if (!layout) return {};
    exported.canvas = *layout;
    auto plan = plan_offline_render(seq, exported.fixtures, fps);
    if (!plan) return {};
    OfflineRenderer renderer(seq, builtin_registry(), {exported}, *plan, fps, nullptr, lanes);
    std::vector<Bytes> frames;
    std::vector<Bytes> out(1);
    for (std::uint64_t i = 0; i < plan->frame_count; ++i) {
        renderer.render(i, out);
        frames.push_back(out[0]);
    }
    return frames;
}

// Numbers every fixture's pixels across the rig as applying the device
// configuration does (device order, then fixture order).
inline std::vector<project::Device> applied(std::vector<project::Device> devices) {
    project::build_output_plan(devices, std::nullopt, std::nullopt);
    return devices;
}

// Every frame of devices[chosen] after the configuration was applied.
inline std::vector<Bytes> render_frames(std::vector<project::Device> devices, const engine::Sequence& seq,
                                        std::uint32_t fps, std::size_t chosen = 0,
                                        std::size_t lanes = OfflineRenderer::kChosenLanes) {
    return render_device_frames(applied(std::move(devices))[chosen], seq, fps, std::nullopt, lanes);
}

}  // namespace glowmere::exports::testing
