/*
 * Each render call is first recorded in an optional EffectProbe and then passed to an optional
 * callback, which does the drawing. The probe is held by shared_ptr, so a test can keep it and
 * still read the counts after the effect is gone; the destructor adds the release. An error set
 * through fail_every_frame is not used up by reading it.
 */
#pragma once

// A small effect for engine tests: renders through a callback and reports
// queued script errors, and counts its own releases.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "effects/effect_definition.hpp"
#include "effects/effect_instance.hpp"

namespace glowmere::engine_test {

struct EffectProbe {
    std::atomic<int> renders{0};
    std::atomic<int> released{0};
    glowmere::effects::RenderContext last_context;  // written by the render thread; read after it stops
    // Not atomic, so it may be read only once the render thread has stopped.
    effects::ParameterMap last_params;
};

class TestEffect final : public effects::EffectInstance {
public:
    using RenderFn = std::function<void(const glowmere::effects::RenderContext&, const effects::ParameterMap&,
                                        std::span<effects::LinRgba>)>;

    explicit TestEffect(RenderFn fn = {}, std::shared_ptr<EffectProbe> probe = nullptr)
        : fn_(std::move(fn)), probe_(std::move(probe)) {}
    ~TestEffect() override {
        if (probe_) ++probe_->released;
    }

    const effects::EffectDefinition& definition() const override {
        // Static, so the returned reference stays valid; all instances share this default
        // definition.
        static const effects::EffectDefinition def{};
        return def;
    }
    void render(const glowmere::effects::RenderContext& ctx, const effects::ParameterMap& params,
                std::span<effects::LinRgba> out) override {
        // Recorded before the callback runs, so the callback already finds its own call counted.
        if (probe_) {
            ++probe_->renders;
            probe_->last_context = ctx;
            probe_->last_params = params;
        }
        if (fn_) fn_(ctx, params, out);
    }
    std::optional<std::string> take_error() override {
        if (!error_every_frame_) return std::nullopt;
        // Returns a copy and keeps the message for the next call.
        return *error_every_frame_;
    }
    void fail_every_frame(std::string message) { error_every_frame_ = std::move(message); }

private:
    RenderFn fn_;
    std::shared_ptr<EffectProbe> probe_;
    std::optional<std::string> error_every_frame_;
};

// Fills every LED it is given with one colour.
inline std::unique_ptr<TestEffect> solid_effect(effects::LinRgba colour, std::shared_ptr<EffectProbe> probe = nullptr) {
    return std::make_unique<TestEffect>(
        [colour](const glowmere::effects::RenderContext& ctx, const effects::ParameterMap&,
                 std::span<effects::LinRgba> out) {
            // Stops at the smaller of the two sizes: 10 LEDs with a span of 8 writes 8.
            for (std::size_t i = 0; i < ctx.led_count && i < out.size(); ++i) out[i] = colour;
        },
        std::move(probe));
}

}  // namespace glowmere::engine_test
