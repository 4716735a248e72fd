#pragma once

// Built-in effects for timeline tests: registered in a timeline registry
// under their own ids, they paint a colour taken from their parameters and
// note what each render was given.

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "effects/effect.hpp"
#include "engine/timeline/sequence.hpp"

namespace glowmere::timeline_test {

struct RenderNote {
    double time = 0.0;
    double delta = 0.0;
    std::size_t led_count = 0;
    std::uint64_t frame = 0;
    bool audio = false;
    effects::ParameterMap params;
};

// What the effects rendered, in order; shared by every instance of a registry.
struct RenderLog {
    std::mutex mutex;
    std::vector<RenderNote> notes;
    int instances = 0;

    std::vector<RenderNote> take() {
        std::lock_guard lock(mutex);
        return std::exchange(notes, {});
    }
};

// Paints parameter "colour" (a Color; default opaque white) on every LED.
class PaintEffect final : public effects::Effect {
public:
    explicit PaintEffect(std::shared_ptr<RenderLog> log) : log_(std::move(log)) {}
    std::string_view id() const override { return "paint"; }
    std::string_view name() const override { return "Paint"; }
    std::string_view description() const override { return "One colour"; }
    std::vector<effects::ParameterDefinition> parameters() const override { return {}; }
    void render(const effects::RenderContext& ctx, const effects::ParameterMap& params,
                std::span<effects::LinRgba> out) const override {
        effects::LinRgba colour{1, 1, 1, 1, 0, 0.5f};
        if (auto it = params.find("colour"); it != params.end())
            if (const auto* c = std::get_if<effects::LinRgba>(&it->second)) colour = *c;
        for (std::size_t i = 0; i < ctx.led_count && i < out.size(); ++i) out[i] = colour;
        if (log_) {
            std::lock_guard lock(log_->mutex);
            log_->notes.push_back({ctx.time, ctx.delta, ctx.led_count, ctx.frame, ctx.audio.has_value(), params});
        }
    }

private:
    std::shared_ptr<RenderLog> log_;
};

inline effects::EffectDefinition paint_definition() {
    effects::EffectDefinition d;
    d.hfx_version = "1.0";
    d.id = "paint";
    d.metadata.name = "Paint";
    d.computation = effects::BuiltInComputation{"paint"};
    return d;
}

// A registry with "paint" only.
inline engine::TimelineEffectRegistry paint_registry(std::shared_ptr<RenderLog> log) {
    engine::TimelineEffectRegistry registry;
    registry.effects.emplace("paint", [log]() -> effects::EffectPtr {
        if (log) {
            std::lock_guard lock(log->mutex);
            ++log->instances;
        }
        return std::make_unique<PaintEffect>(log);
    });
    return registry;
}

// A segment of the paint effect in `colour`.
inline engine::SequenceSegment paint(std::string id, std::uint64_t start, std::uint64_t end, effects::LinRgba colour,
                                     std::uint32_t track = 0) {
    engine::SequenceSegment s;
    s.id = std::move(id);
    s.label = s.id;
    s.effect_definition = paint_definition();
    s.start_ms = start;
    s.end_ms = end;
    s.track = track;
    s.color = "#6366f1";
    s.parameter.emplace("colour", colour);
    return s;
}

}  // namespace glowmere::timeline_test
