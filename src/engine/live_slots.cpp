/*
 * Keeps the running effects in a map by slot id and renders them one after another into the shared
 * pixel buffer. Commands change the map, and those that can change its size publish the new count
 * to the gate, which uses it to admit or refuse further starts. For each frame, render decides
 * whether the buffer needs clearing, lets untargeted slots draw straight into it and sends
 * targeted ones through scratch_, from which their fixtures' ranges are copied. Script errors are
 * collected after each slot, and the frame counters advance at the end.
 */
#include "engine/live_slots.hpp"

#include <algorithm>
#include <chrono>
#include <exception>

#include "engine/event_names.hpp"
#include "engine/event_payloads.hpp"
#include "engine/frame_pacer.hpp"
#include "engine/timeline/layer_buffer.hpp"
#include "util/log.hpp"

namespace glowmere::engine {
namespace {

bool shares_fixture(const FixtureIds& a, const FixtureIds& b) {
    for (const auto& id : a)
        if (std::find(b.begin(), b.end(), id) != b.end()) return true;
    return false;
}

// A start later than the frame's now counts as 0 seconds, because elapsed_between never goes
// negative.
double seconds_between(platform::TimePoint from, platform::TimePoint to) {
    return std::chrono::duration<double>(elapsed_between(from, to)).count();
}

}  // namespace

void emit_script_error(platform::Shell& shell, std::string_view slot_id, std::string_view message) {
    platform::emit_quietly(shell, events::kScriptError, script_error_payload(slot_id, message));
}

void LiveSlots::report_to(std::shared_ptr<LiveSlotGate> gate) {
    gate_ = std::move(gate);
    publish();
}

void LiveSlots::publish() const {
    if (gate_) gate_->publish_slots(slots_.size());
}

void LiveSlots::clear() {
    slots_.clear();
    publish();
}

void LiveSlots::start(StartEffect&& message, platform::TimePoint now) {
    if (message.target_fixture_ids) {
        const auto& targets = *message.target_fixture_ids;
        // A slot without a target list always goes, others only on overlap: a start on fixtures
        // {A, B} evicts a slot on {B, C} and keeps one on {D}. The list is still read here, so it
        // is moved into the new slot only afterwards.
        std::erase_if(slots_, [&](const auto& entry) {
            const auto& other = entry.second.target_fixture_ids;
            return !other || shares_fixture(*other, targets);
        });
    } else {
        slots_.clear();
    }
    EffectSlot slot;
    // Copied, not moved, because the same id becomes the map key below.
    slot.slot_id = message.slot_id;
    slot.effect_id = std::move(message.effect_id);
    slot.instance = std::move(message.instance);
    slot.target_fixture_ids = std::move(message.target_fixture_ids);
    slot.parameter = std::move(message.parameter);
    slot.started_at = now;
    slot.frame = 0;
    slots_.insert_or_assign(std::move(message.slot_id), std::move(slot));
    // Counted as held before the ticket stops counting it as on its way.
    publish();
    message.ticket.release();
}

void LiveSlots::stop(const std::optional<std::string>& slot_id) {
    if (!slot_id) slots_.clear();
    else slots_.erase(*slot_id);
    publish();
}

// Unlike start, this evicts no slot that the new targets overlap. An unknown id is ignored, and
// the number of slots stays the same, so nothing is published.
void LiveSlots::update_targets(UpdateTargetFixtures&& message) {
    auto it = slots_.find(message.slot_id);
    if (it != slots_.end()) it->second.target_fixture_ids = std::move(message.target_fixture_ids);
}

void LiveSlots::set_parameter(SetParameter&& message) {
    auto it = slots_.find(message.slot_id);
    if (it != slots_.end())
        effects::insert_parameter_value(it->second.parameter, std::move(message.parameter_id),
                                        std::move(message.value));
}

std::vector<ActiveEffectInfo> LiveSlots::active_effects() const {
    std::vector<ActiveEffectInfo> out;
    out.reserve(slots_.size());
    for (const auto& [id, slot] : slots_)
        out.push_back({slot.slot_id, slot.effect_id, slot.target_fixture_ids, slot.parameter});
    return out;
}

void LiveSlots::stop_all_slots(platform::Shell& shell) {
    if (slots_.empty()) return;
    // The ids are copied out first so that the events go out after the map is empty and the new
    // count published.
    std::vector<std::string> ids;
    ids.reserve(slots_.size());
    for (const auto& entry : slots_) ids.push_back(entry.first);
    slots_.clear();
    publish();
    for (const auto& id : ids) platform::emit_quietly(shell, events::kEffectStopped, effect_stopped_payload(id));
}

const EffectSlot* LiveSlots::find(const std::string& slot_id) const {
    auto it = slots_.find(slot_id);
    return it == slots_.end() ? nullptr : &it->second;
}

std::optional<platform::TimePoint> LiveSlots::earliest_start() const {
    std::optional<platform::TimePoint> earliest;
    for (const auto& entry : slots_)
        if (!earliest || entry.second.started_at < *earliest) earliest = entry.second.started_at;
    return earliest;
}

// A slot without an instance counts as a success and leaves `out` untouched, so callers may use
// the instance after a false result without a null check.
bool LiveSlots::run_effect(EffectSlot& slot, const RenderContext& ctx, std::span<effects::LinRgba> out) {
    if (!slot.instance) return true;
    try {
        slot.instance->render(ctx, slot.parameter, out);
        return true;
    } catch (const std::exception& e) {
        // The loop must outlive a faulty effect; log once per slot, not per frame.
        if (!slot.render_failure_logged)
            log::error("render_loop", "Effect render failed in slot {}: {}", slot.slot_id, e.what());
        slot.render_failure_logged = true;
    } catch (...) {
        if (!slot.render_failure_logged)
            log::error("render_loop", "Effect render failed in slot {}: unknown error", slot.slot_id);
        slot.render_failure_logged = true;
    }
    return false;
}

bool LiveSlots::renders_whole_frame(const EffectSlot& slot) {
    const bool targeted = slot.target_fixture_ids && !slot.target_fixture_ids->empty();
    return !targeted && slot.instance && slot.instance->writes_every_led();
}

void LiveSlots::render_slot(EffectSlot& slot, const LiveSlotFrame& frame, std::span<effects::LinRgba> pixels,
                            bool uncleared) {
    const double time = seconds_between(slot.started_at, frame.now);
    const bool targeted = slot.target_fixture_ids && !slot.target_fixture_ids->empty();
    if (!targeted) {
        RenderContext ctx = build_all_leds_render_context(slot.frame, frame.led_count, frame.layout, time, frame.delta,
                                                          slot.context_scratch);
        if (frame.audio) ctx.audio = *frame.audio;
        ctx.script_budget = frame.script_budget;
        if (uncleared) {
            // Only what the effect will not write needs clearing.
            const std::size_t written = effects::written_leds(ctx, pixels.size());
            // With 100 pixels of which the effect writes 90, pixels 90 to 99 are blanked here.
            std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(written), pixels.end(), effects::kBlankPixel);
        }
        // A failed effect may have left parts of the previous frame in place, so the whole buffer
        // is blanked. Without `uncleared` this must not happen, since the buffer may already hold
        // other slots' output.
        if (!run_effect(slot, ctx, pixels) && uncleared) std::fill(pixels.begin(), pixels.end(), effects::kBlankPixel);
        return;
    }

    static const FixtureIndex kNoFixtures;
    // Called on every frame, so changed targets or fixtures are picked up at the next render.
    // Without an index the targets match nothing and the slot returns below.
    slot.targets.refresh(*slot.target_fixture_ids, frame.fixtures ? *frame.fixtures : kNoFixtures);
    const auto ranges = slot.targets.ranges();
    if (ranges.empty()) return;
    RenderContext ctx =
        build_target_render_context(slot.targets, slot.frame, frame.layout, time, frame.delta, slot.context_scratch);
    if (frame.audio) ctx.audio = *frame.audio;
    ctx.script_budget = frame.script_budget;
    prepare_layer(slot.instance.get(), ctx, scratch_, ctx.led_count);
    if (!run_effect(slot, ctx, scratch_) && slot.instance->writes_every_led())
        std::fill(scratch_.begin(), scratch_.end(), effects::kBlankPixel);

    // Copy back range by range; the scratch is numbered consecutively in range order.
    std::size_t source = 0;
    // Two ranges starting at 100 and 300 with 10 and 5 pixels take scratch pixels 0 to 9 and 10 to
    // 14.
    for (const auto& range : ranges) {
        for (std::size_t k = 0; k < range.pixel_count; ++k) {
            const std::size_t from = source + k;
            const std::size_t to = range.pixel_start + k;
            if (from < scratch_.size() && to < pixels.size()) pixels[to] = scratch_[from];
        }
        // Advances by the full count even if pixels were skipped as out of bounds, so later ranges
        // stay aligned.
        source += range.pixel_count;
    }
}

void LiveSlots::render(const LiveSlotFrame& frame, std::span<effects::LinRgba> pixels, platform::Shell& shell) {
    // A first slot that paints every LED overwrites the previous frame anyway:
    // the buffer is then not cleared ahead (0.6 ms at 200,000 LEDs).
    const bool first_paints_all = !slots_.empty() && renders_whole_frame(slots_.begin()->second);
    if (!first_paints_all) std::fill(pixels.begin(), pixels.end(), effects::kBlankPixel);
    bool first = true;
    for (auto& [id, slot] : slots_) {
        render_slot(slot, frame, pixels, first && first_paints_all);
        first = false;
        if (slot.instance) {
            std::optional<std::string> error;
            try {
                // Asked even after a failed render; an exception here counts as no error.
                error = slot.instance->take_error();
            } catch (...) {
            }
            if (error) emit_script_error(shell, slot.slot_id, *error);
        }
    }
    // Includes slots that failed or resolved to no fixtures, so the number counts frames, not
    // successful renders.
    for (auto& entry : slots_) ++entry.second.frame;
}

}  // namespace glowmere::engine
