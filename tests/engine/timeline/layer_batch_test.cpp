// Whole-canvas layers rendered range by range (on the worker pool when the
// work is large) against the plain rule: each active segment rendered whole,
// on one thread, then blended onto the layers below, one after the other.

#include "engine/timeline/layer_batch.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "effects/builtin/register_builtin_effects.hpp"
#include "engine/render_context/render_context_builders.hpp"
#include "engine/timeline/keyframe_interpolation.hpp"
#include "engine/timeline/timeline_evaluation.hpp"
#include "engine/timeline/timeline_frame.hpp"
#include "engine/timeline/timeline_state.hpp"
#include "support/log_capture.hpp"
#include "timeline_samples.hpp"
#include "timeline_test_effects.hpp"
#include "util/log.hpp"

using namespace glowmere;
using namespace glowmere::engine;
using effects::LinRgba;

namespace {

// Comparing bytes is stricter than ==: 0.0f and -0.0f count as different, while a NaN equals an
// identical NaN.
bool same_bits(const LinRgba& a, const LinRgba& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The index of the first pixel whose bits differ, or -1.
long first_difference(const std::vector<LinRgba>& a, const std::vector<LinRgba>& b) {
    // Frames of different length report index 0, so the expected -1 also proves that the sizes
    // agree.
    if (a.size() != b.size()) return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_bits(a[i], b[i])) return static_cast<long>(i);
    return -1;
}

// The paint effect and the built-in ones share one registry, so a single sequence can mix both
// kinds. The nullptr stands where other tests pass a render log.
TimelineEffectRegistry registry_with_paint() {
    TimelineEffectRegistry registry = timeline_test::paint_registry(nullptr);
    effects::register_builtin_effects(registry.effects);
    return registry;
}

SequenceSegment builtin_segment(std::string id, const std::string& effect, std::uint32_t track, BlendMode mode) {
    auto s = timeline_test::segment(std::move(id), 0, 10000, track);
    s.effect_definition = timeline_test::builtin_definition(effect);
    s.blend_mode = mode;
    s.opacity = 0.9;
    // The 400 ms fade-in is still running at the first tested time, 150 ms, and is over at the
    // later ones, so both changing and settled layer weights get compared.
    s.transition = {400, 0, Easing::EaseInOut, Easing::Linear};
    return s;
}

// Every blend mode over effects of both kinds: built-in ones (rendered in
// ranges), a non-independent one in the middle (rendered whole, so the waiting
// layers go first), and two segments sharing one id (one runtime, one
// parameter map).
Sequence mixed_sequence() {
    const char* effects[] = {"regenbogen", "plasma", "welle", "farbverlauf", "komet", "atmen", "feuer", "scanner"};
    std::vector<SequenceSegment> segments;
    // Tracks run down from 20 to 13, and i % 7 gives the eighth effect the same blend mode as the
    // first.
    for (std::uint32_t i = 0; i < 8; ++i)
        segments.push_back(builtin_segment("s" + std::to_string(i), effects[i], 20 - i, static_cast<BlendMode>(i % 7)));
    // An animated speed makes the parameters of this layer differ between the tested times, so a
    // map left over from an earlier frame would show as a difference.
    segments[1].automations.push_back(
        {"geschwindigkeit", {timeline_test::keyframe(0, 0.5), timeline_test::keyframe(10000, 3.0, Easing::EaseIn)}});
    // Track 16 is also the track of "s4" (20 - 4), which puts this layer among the built-in ones
    // instead of at either end.
    auto paint = timeline_test::paint("paint", 0, 10000, {0.2f, 0.7f, 0.1f, 0.8f, 0.3f, 0.9f}, 16);
    paint.blend_mode = BlendMode::Overlay;
    paint.opacity = 0.6;
    segments.push_back(paint);
    auto first = builtin_segment("dup", "regenbogen", 3, BlendMode::Screen);
    // The two "dup" segments need different values here. A batched layer holds a pointer to its
    // parameters, so if the second segment refilled the shared map before the first was drawn,
    // both would be painted with 0.5.
    first.parameter.emplace("segmente", 2.5);
    auto second = builtin_segment("dup", "regenbogen", 2, BlendMode::Additive);
    second.parameter.emplace("segmente", 0.5);
    segments.push_back(first);
    segments.push_back(second);
    return timeline_test::sequence(10000, segments);
}

// The plain rule, with instances kept by segment id as the renderer keeps them.
std::vector<LinRgba> one_layer_after_another(const Sequence& sequence, const TimelineEffectRegistry& registry,
                                             std::uint64_t t, std::size_t led_count) {
    std::vector<LinRgba> frame(led_count, effects::kBlankPixel);
    // The map is new for each call, so the reference carries no state from one tested time to the
    // next. The renderer keeps its runtimes across them and still has to produce the same bits.
    std::unordered_map<std::string, effects::EffectPtr> instances;
    for (const SequenceSegment* segment : collect_active_segments(sequence.segments, t)) {
        // operator[] inserts an empty pointer the first time an id is seen. The second "dup"
        // segment finds the filled entry and shares the instance, as it does in the renderer.
        auto& effect = instances[segment->id];
        if (!effect) {
            // std::get throws for a computation of another kind, so this reference can handle only
            // built-in effects.
            const auto& computation = std::get<effects::BuiltInComputation>(segment->effect_definition.computation);
            effect = registry.effects.at(computation.effect_id)();
        }
        const std::uint64_t local = t - segment->start_ms;
        const auto params = evaluate_segment_parameters(*segment, local, nullptr);
        ContextScratch scratch;
        // The frame index 3 must match in.frame_index in the test below, or effects that read it
        // could differ. Local time is converted from milliseconds to seconds, so 2500 becomes 2.5.
        const auto ctx = build_all_leds_render_context(3, led_count, nullptr, static_cast<double>(local) / 1000.0,
                                                       kSegmentTimeStep, scratch);
        // Each layer starts blank, so LEDs that an effect leaves untouched are blended as blank
        // and do not pick up pixels of the layer before.
        std::vector<LinRgba> layer(led_count, effects::kBlankPixel);
        effect->render(ctx, params, layer);
        blend_layer_span(frame, layer, segment->blend_mode, static_cast<float>(segment_envelope(*segment, t)));
    }
    return frame;
}

TEST(LayerBatch, FramesMatchOneLayerAfterAnotherBitForBit) {
    const TimelineEffectRegistry registry = registry_with_paint();
    const Sequence sequence = mixed_sequence();
    // 100 LEDs stay on the calling thread; 20,000 go to the pool.
    for (const std::size_t leds : {std::size_t{100}, std::size_t{20000}}) {
        TimelineFrameInputs in;
        in.sequence = &sequence;
        in.registry = &registry.effects;
        in.led_count = leds;
        in.frame_index = 3;
        // Runtimes, scratch and canvas live across the three times on purpose of the comparison:
        // later frames run on storage that earlier ones have already used.
        std::unordered_map<std::string, SegmentRuntime> runtimes;
        TimelineScratch scratch;
        std::vector<LinRgba> canvas(leds, effects::kBlankPixel);
        // The work description holds plain pointers, so the three objects above must outlive each
        // render call that uses it.
        const TimelineFrameWork work{&runtimes, &scratch, &canvas};
        // A frame full of old pixels: rendering must replace all of them.
        std::vector<LinRgba> frame(leds, LinRgba{9, 9, 9, 9, 9, 9});
        for (const std::uint64_t t : {std::uint64_t{150}, std::uint64_t{2500}, std::uint64_t{2516}}) {
            render_timeline_frame(in, work, t, frame);
            EXPECT_EQ(first_difference(frame, one_layer_after_another(sequence, registry, t, leds)), -1)
                << leds << " LEDs at " << t << " ms";
        }
    }
}

TEST(LayerBatch, AFrameThatThrowsLeavesNoLayerForTheNext) {
    TimelineEffectRegistry registry = registry_with_paint();
    // The factory throws when the instance is created, which happens while the frame is being put
    // together and before this segment has a layer to draw.
    registry.effects.emplace("explodes", []() -> effects::EffectPtr { throw std::runtime_error("no instance"); });
    auto waiting = builtin_segment("waiting", "regenbogen", 5, BlendMode::Normal);
    auto explodes = builtin_segment("explodes", "explodes", 1, BlendMode::Normal);
    const Sequence throwing = timeline_test::sequence(10000, {waiting, explodes});
    auto paint = timeline_test::paint("paint", 0, 10000, {0.25f, 0.5f, 0.75f, 1, 0, 0.5f});
    paint.blend_mode = BlendMode::Additive;  // a layer left below would show through
    const Sequence painted = timeline_test::sequence(10000, {paint});
    constexpr std::size_t kLeds = 64;
    TimelineFrameInputs in;
    in.registry = &registry.effects;
    in.led_count = kLeds;
    std::unordered_map<std::string, SegmentRuntime> runtimes;
    TimelineScratch scratch;
    std::vector<LinRgba> canvas(kLeds), frame(kLeds);
    const TimelineFrameWork work{&runtimes, &scratch, &canvas};
    in.sequence = &throwing;
    // A failure to create an instance reaches the caller. An exception thrown while a layer
    // renders is handled differently: it is logged and the layer shows blank, as
    // AFailedLayerShowsBlankAndIsReportedOnce checks.
    EXPECT_THROW(render_timeline_frame(in, work, 1000, frame), std::runtime_error);
    // The rainbow layer was waiting when the frame threw: the next frame,
    // of another sequence, must not render it (after an edit its runtime
    // would be gone).
    in.sequence = &painted;
    render_timeline_frame(in, work, 1000, frame);
    // The expected pixel is the paint added to a blank one at full weight. Runtimes, scratch,
    // canvas and frame are the same objects as in the throwing call, so a leftover layer would
    // have a way in.
    const LinRgba expected =
        blend_layer(effects::kBlankPixel, {0.25f, 0.5f, 0.75f, 1, 0, 0.5f}, BlendMode::Additive, 1.0f);
    for (const auto& p : frame) ASSERT_EQ(p, expected);
}

// Paints one colour, range by range; throws instead when told to.
class RangePaint final : public effects::EffectInstance {
public:
    RangePaint(LinRgba colour, bool fails) : colour_(colour), fails_(fails) {}
    const effects::EffectDefinition& definition() const override { return definition_; }
    void render(const effects::RenderContext& ctx, const effects::ParameterMap& params,
                std::span<LinRgba> out) override {
        render_range(ctx, params, out, {});
    }
    std::optional<std::string> take_error() override { return std::nullopt; }
    bool writes_every_led() const override { return true; }
    bool independent_leds() const override { return true; }
    // Several ranges may run at the same time on different threads. That works because the members
    // read here do not change after construction and each call writes only pixels inside its own
    // range.
    void render_range(const effects::RenderContext& ctx, const effects::ParameterMap&, std::span<LinRgba> out,
                      effects::LedRange range) override {
        // The throw comes before the first write, so the colour of a failing instance does not
        // reach the output.
        if (fails_) throw std::runtime_error("boom");
        // The loop stops at the smallest of three limits, so a range reaching past the context or
        // the buffer writes nothing outside.
        for (std::size_t i = range.first; i < range.end && i < ctx.led_count && i < out.size(); ++i) out[i] = colour_;
    }

private:
    effects::EffectDefinition definition_;
    LinRgba colour_;
    bool fails_;
};

TEST(LayerBatch, AFailedLayerShowsBlankAndIsReportedOnce) {
    const LinRgba red{1, 0, 0, 1, 0, 0.5f};
    const LinRgba green{0, 1, 0, 1, 0, 0.5f};
    // Below: red, blanked by the failed layer at weight 0.5, green added on top.
    const LinRgba expected =
        blend_layer(blend_layer(red, effects::kBlankPixel, BlendMode::Normal, 0.5f), green, BlendMode::Additive, 1.0f);
    constexpr std::size_t kLeds = 3000;
    // 3000 LEDs are enough for the work to be cut into ranges. The blue of the failing layer
    // appears nowhere in the expected pixel.
    RangePaint paint_red(red, false), failing({0, 0, 1, 1, 0, 0.5f}, true), paint_green(green, false);
    SegmentRuntime red_runtime, failing_runtime, green_runtime;
    SequenceSegment red_segment, failing_segment, green_segment;
    failing_segment.id = "faulty";
    const effects::ParameterMap params;
    const auto ctx = build_strip_render_context(0, kLeds, 0.0, kSegmentTimeStep);

    // One pool has three workers and the other none, which leaves the drawing to the calling
    // thread. Both must give the same bits.
    platform::WorkerPool workers(3), alone(0);
    log::ScopedCapture capture;
    LayerBatch batch;
    // The runtimes outlive the loop while frame and canvas are new each time. What has already
    // been reported for the failing segment is therefore still known in the second and third pass.
    for (platform::WorkerPool* pool : {&workers, &alone, &workers}) {
        std::vector<LinRgba> frame(kLeds, LinRgba{9, 9, 9, 9, 9, 9}), canvas(kLeds);
        batch.add({&paint_red, &params, ctx, BlendMode::Normal, 1.0f, &red_segment, &red_runtime});
        batch.add({&failing, &params, ctx, BlendMode::Normal, 0.5f, &failing_segment, &failing_runtime});
        batch.add({&paint_green, &params, ctx, BlendMode::Additive, 1.0f, &green_segment, &green_runtime});
        batch.render(frame, canvas, kLeds, true, *pool, 0);
        // Rendering empties the batch, which is what allows the same object to take three new
        // layers on the next pass.
        EXPECT_TRUE(batch.empty());
        for (std::size_t i = 0; i < kLeds; ++i) ASSERT_TRUE(same_bits(frame[i], expected)) << i;
    }
    const auto records = capture.sink().records();
    // Three renders, each with possibly several failing ranges, still leave a single record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Effect render failed in segment faulty: boom");
    EXPECT_EQ(records[0].level, log::Level::Error);
}

TEST(LayerBatch, BlanksTheFrameBeyondTheLedsAndIsBoundByTheShortestBuffer) {
    const LinRgba red{1, 0, 0, 1, 0, 0.5f};
    RangePaint paint_red(red, false);
    SegmentRuntime runtime;
    SequenceSegment segment;
    const effects::ParameterMap params;
    platform::WorkerPool workers(3);
    LayerBatch batch;
    // 5,000 LEDs, a canvas of 4,500: the frame's last 500 pixels are only blanked.
    std::vector<LinRgba> frame(5000, LinRgba{9, 9, 9, 9, 9, 9}), canvas(4500);
    batch.add({&paint_red, &params, build_strip_render_context(0, 5000, 0.0, kSegmentTimeStep), BlendMode::Normal, 1.0f,
               &segment, &runtime});
    // The context promises 5000 LEDs, but the canvas ends at 4500, so drawing has to stop there.
    // The frame is full of nines beforehand, so pixels that were simply skipped would not pass as
    // blank.
    batch.render(frame, canvas, 5000, true, workers, 0);
    for (std::size_t i = 0; i < 4500; ++i) ASSERT_EQ(frame[i], red) << i;
    for (std::size_t i = 4500; i < 5000; ++i) ASSERT_EQ(frame[i], effects::kBlankPixel) << i;
}

}  // namespace
