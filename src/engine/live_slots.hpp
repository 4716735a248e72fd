#pragma once

// Live effect slots: effects started outside the timeline, kept by the render
// thread in a map and rendered into the frame's pixel buffer.

#include <chrono>
#include <memory>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/audio_levels.hpp"
#include "effects/effect_instance.hpp"
#include "effects/lin_rgba.hpp"
#include "engine/live_slot_gate.hpp"
#include "engine/output/fixture_index.hpp"
#include "engine/output/output_config.hpp"
#include "engine/render_context/render_context_builders.hpp"
#include "engine/render_command.hpp"
#include "platform/clock.hpp"
#include "platform/shell.hpp"

namespace glowmere::engine {

struct EffectSlot {
    std::string slot_id;
    std::string effect_id;
    effects::EffectInstancePtr instance;
    std::optional<FixtureIds> target_fixture_ids;  // absent or empty: all LEDs
    effects::ParameterMap parameter;
    platform::TimePoint started_at{};
    std::uint64_t frame = 0;  // live-slot frames since the start; 0 at the first render

    // Render-thread scratch, kept so a steady frame allocates nothing.
    ResolvedTargets targets;
    ContextScratch context_scratch;
    bool render_failure_logged = false;
};

// What one live-slot frame renders from.
struct LiveSlotFrame {
    platform::TimePoint now{};
    double delta = 0.0;  // seconds since the last render
    const std::optional<audio::AudioLevels>* audio = nullptr;
    const FixtureIndex* fixtures = nullptr;  // none: targets resolve to nothing
    const CanvasLayout* layout = nullptr;
    std::size_t led_count = 0;
    std::chrono::milliseconds script_budget{0};  // for scripted effects, see script_budget.hpp
};

class LiveSlots {
public:
    // Where the number of slots is published after every change (none: nowhere).
    void report_to(std::shared_ptr<LiveSlotGate> gate);

    // Removes (without events) every slot the new one replaces, then stores
    // it. The caller handles the timeline's side of a start.
    void start(StartEffect&& message, platform::TimePoint now);
    void stop(const std::optional<std::string>& slot_id);
    void update_targets(UpdateTargetFixtures&& message);
    void set_parameter(SetParameter&& message);
    std::vector<ActiveEffectInfo> active_effects() const;

    // Removes every slot and emits "effekt-gestoppt" for each (timeline takes over).
    void stop_all_slots(platform::Shell& shell);
    // Removes every slot without events.
    void clear();

    bool empty() const { return slots_.empty(); }
    std::size_t size() const { return slots_.size(); }
    const EffectSlot* find(const std::string& slot_id) const;
    std::optional<platform::TimePoint> earliest_start() const;

    // Renders every slot into `pixels` (cleared first) and reports script
    // errors. An effect that throws is logged and skipped for this frame.
    void render(const LiveSlotFrame& frame, std::span<effects::LinRgba> pixels, platform::Shell& shell);

private:
    // An untargeted slot whose effect writes every LED.
    static bool renders_whole_frame(const EffectSlot& slot);
    // `uncleared`: `pixels` still holds the previous frame; clear what the
    // effect leaves unwritten.
    void render_slot(EffectSlot& slot, const LiveSlotFrame& frame, std::span<effects::LinRgba> pixels, bool uncleared);
    // False when the effect failed (its output is then undefined).
    bool run_effect(EffectSlot& slot, const RenderContext& ctx, std::span<effects::LinRgba> out);

    void publish() const;

    std::unordered_map<std::string, EffectSlot> slots_;
    std::shared_ptr<LiveSlotGate> gate_;
    std::vector<effects::LinRgba> scratch_;  // reused per targeted slot
};

// Emits "script-error" {"slot_id", "message"}; a failed emission is ignored.
void emit_script_error(platform::Shell& shell, std::string_view slot_id, std::string_view message);

}  // namespace glowmere::engine
