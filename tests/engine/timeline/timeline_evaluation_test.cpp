/*
 * Checks how a timeline turns into light at one moment, with each stage tested alone. Segments
 * active at a time are picked and ordered by layer, each gets a strength from its fades, easing
 * and opacity, and a layer is blended onto a base pixel by mode and weight. Expected values are
 * worked by hand, many of them binary fractions that floating point holds exactly, which is why
 * several checks can ask for exact equality.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/timeline/timeline_evaluation.hpp"
#include "timeline_samples.hpp"

using namespace glowmere;
using namespace glowmere::engine;
using effects::LinRgba;
using timeline_test::segment;

namespace {

std::vector<std::string> ids(const std::vector<const SequenceSegment*>& active) {
    std::vector<std::string> out;
    for (const auto* s : active) out.push_back(s->id);
    return out;
}

}  // namespace

// The in-out curves join two halves at 0.5. At 0.25 the quadratic one gives 2 × 0.25² = 0.125, and
// at 0.75 it gives 1 − 2 × 0.25² = 0.875; the cubic one uses a factor of 4 in the same way.
TEST(ApplyEasing, CurvesAtTheirWorkedPoints) {
    struct Case {
        Easing easing;
        double x;
        double expected;
    };
    const std::vector<Case> cases = {
        {Easing::Linear, 0.25, 0.25},
        {Easing::EaseIn, 0.25, 0.0625},
        {Easing::EaseOut, 0.25, 0.4375},
        {Easing::EaseInOut, 0.25, 0.125},
        {Easing::EaseInOut, 0.5, 0.5},
        {Easing::EaseInOut, 0.75, 0.875},
        {Easing::EaseInCubic, 0.5, 0.125},
        {Easing::EaseOutCubic, 0.5, 0.875},
        {Easing::EaseInOutCubic, 0.25, 0.0625},
        {Easing::EaseInOutCubic, 0.75, 0.9375},
        // x is clamped to [0, 1] first; NaN counts as 0.
        {Easing::EaseOut, -1.0, 0.0},
        {Easing::EaseIn, 2.0, 1.0},
        {Easing::EaseInOutCubic, std::nan(""), 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(apply_easing(c.easing, c.x), c.expected) << easing_name(c.easing) << " at " << c.x;
}

// The start is included and the end is not: at 100 `a` has gone, and at 80 `d` has gone. `never`
// has equal start and end, so it is not active even at 80. `backwards` ends before it starts and
// stays out at 65 and 80, between its two times.
TEST(CollectActiveSegments, ActiveFromStartUntilEndInLayerOrder) {
    const std::vector<SequenceSegment> segments = {segment("a", 0, 100, 0),     segment("b", 50, 150, 2),
                                                   segment("c", 50, 150, 1),    segment("d", 60, 70, 2),
                                                   segment("never", 80, 80, 0), segment("backwards", 90, 10, 0)};
    EXPECT_EQ(ids(collect_active_segments(segments, 0)), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ids(collect_active_segments(segments, 100)), (std::vector<std::string>{"b", "c"}));
    // Highest track first; the same track keeps list order.
    EXPECT_EQ(ids(collect_active_segments(segments, 65)), (std::vector<std::string>{"b", "d", "c", "a"}));
    EXPECT_EQ(ids(collect_active_segments(segments, 80)), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_TRUE(collect_active_segments(segments, 150).empty());
}

// Ten segments on each of three tracks. An unstable sort can keep equal elements in order by luck
// on a short list, so a longer one is a stricter check. Track 2 comes first as s2, s5 up to s29,
// and track 0 last as s0, s3 up to s27.
TEST(CollectActiveSegments, ManyLayersKeepTheSameStableOrder) {
    std::vector<SequenceSegment> segments;
    for (int i = 0; i < 30; ++i) segments.push_back(segment("s" + std::to_string(i), 0, 10, i % 3));
    const auto active = collect_active_segments(segments, 5);
    ASSERT_EQ(active.size(), 30u);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(active[i]->id, "s" + std::to_string(3 * i + 2));
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(active[20 + i]->id, "s" + std::to_string(3 * i));
}

TEST(SegmentEnvelope, FadesAndOpacity) {
    auto s = segment("s", 1000, 5000);
    s.transition = {1000, 0, Easing::EaseIn, Easing::Linear};
    s.opacity = 0.5;
    // Halfway through the fade-in, EaseIn turns 0.5 into 0.25, and the opacity of 0.5 makes it
    // 0.125.
    EXPECT_DOUBLE_EQ(segment_envelope(s, 1500), 0.125);
    EXPECT_DOUBLE_EQ(segment_envelope(s, 2000), 0.5);
    EXPECT_DOUBLE_EQ(segment_envelope(s, 999), 0.0);
    EXPECT_DOUBLE_EQ(segment_envelope(s, 5000), 0.0);

    // A fade-out longer than the segment starts at the segment's start.
    auto longer = segment("l", 0, 1000);
    // Progress is still measured against the full 2000 ms: at 500 it is 0.25, leaving 0.75. The
    // segment therefore ends at about half strength instead of fading to 0.
    longer.transition = {0, 2000, Easing::Linear, Easing::Linear};
    EXPECT_DOUBLE_EQ(segment_envelope(longer, 0), 1.0);
    EXPECT_DOUBLE_EQ(segment_envelope(longer, 500), 0.75);

    // Both fades: multiplied; a fade-out with easing.
    auto both = segment("b", 0, 1000);
    // At 750 the fade-out is half done. EaseOut maps 0.5 to 0.75 and the result is one minus that,
    // 0.25; easing the remaining part instead would give 0.75.
    both.transition = {500, 500, Easing::Linear, Easing::EaseOut};
    EXPECT_DOUBLE_EQ(segment_envelope(both, 250), 0.5);
    EXPECT_DOUBLE_EQ(segment_envelope(both, 750), 1.0 - 0.75);

    // Opacity outside [0, 1] is not clamped here; a non-finite one counts as 0.
    s.opacity = 2.0;
    // At 3000 the fade-in is over and the fade-out has length 0, so the opacity comes through
    // alone.
    EXPECT_DOUBLE_EQ(segment_envelope(s, 3000), 2.0);
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        s.opacity = bad;
        EXPECT_EQ(segment_envelope(s, 3000), 0.0);
    }
}

TEST(BlendLayer, EveryModeAtFullAndHalfWeight) {
    const LinRgba base{0.25f, 0.5f, 0.75f, 0.5f, 0.25f, 0.25f};
    const LinRgba layer{0.5f, 0.5f, 0.25f, 1.0f, 0.75f, 0.75f};
    // ct under every mode but Normal: (0.25·0.25 + 0.75·0.75) / (0.25 + 0.75)
    struct Case {
        BlendMode mode;
        LinRgba candidate;
    };
    // Overlay picks its formula by the base channel: red is 2 × 0.25 × 0.5 = 0.25, while blue is 1
    // − 2 × 0.25 × 0.75 = 0.625. White is blended like a colour, and alpha is 1 in all these rows
    // although the base has 0.5.
    const std::vector<Case> cases = {
        {BlendMode::Normal, layer},
        {BlendMode::Additive, {0.75f, 1.0f, 1.0f, 1.0f, 1.0f, 0.625f}},
        {BlendMode::Multiply, {0.125f, 0.25f, 0.1875f, 1.0f, 0.1875f, 0.625f}},
        {BlendMode::Screen, {0.625f, 0.75f, 0.8125f, 1.0f, 0.8125f, 0.625f}},
        {BlendMode::Overlay, {0.25f, 0.5f, 0.625f, 1.0f, 0.375f, 0.625f}},
        {BlendMode::Maximum, {0.5f, 0.5f, 0.75f, 1.0f, 0.75f, 0.625f}},
        {BlendMode::Minimum, {0.25f, 0.5f, 0.25f, 1.0f, 0.25f, 0.625f}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(blend_layer(base, layer, c.mode, 1.0f), c.candidate) << blend_mode_name(c.mode);
        const auto& k = c.candidate;
        // The weight moves each channel, alpha and ct included, in a straight line from the base
        // to the full-weight result. Additive red goes from 0.25 towards 0.75 and stops at 0.5.
        const LinRgba half{base.r + 0.5f * (k.r - base.r), base.g + 0.5f * (k.g - base.g),
                           base.b + 0.5f * (k.b - base.b), base.a + 0.5f * (k.a - base.a),
                           base.w + 0.5f * (k.w - base.w), base.ct + 0.5f * (k.ct - base.ct)};
        EXPECT_EQ(blend_layer(base, layer, c.mode, 0.5f), half) << blend_mode_name(c.mode);
        EXPECT_EQ(blend_layer(base, layer, c.mode, 0.0f), base) << blend_mode_name(c.mode);
    }
}

TEST(BlendLayer, WorkedCases) {
    // This pixel's ct takes part in blending too: the 0.7 expected below is halfway from 0.5 to
    // 0.9.
    const LinRgba black = effects::kBlankPixel;
    const LinRgba colour{0.8f, 0.4f, 0.2f, 0.6f, 0.5f, 0.9f};
    // Normal at weight 0.5 over transparent black: half the colour, alpha 0.5 × a.
    EXPECT_EQ(blend_layer(black, colour, BlendMode::Normal, 0.5f), (LinRgba{0.4f, 0.2f, 0.1f, 0.3f, 0.25f, 0.7f}));
    // Additive is not clamped.
    EXPECT_FLOAT_EQ(blend_layer(colour, colour, BlendMode::Additive, 1.0f).r, 1.6f);
    // Multiply with transparent black: colour and white 0, alpha 1.
    const LinRgba m = blend_layer(colour, black, BlendMode::Multiply, 1.0f);
    EXPECT_EQ(m.r + m.g + m.b + m.w, 0.0f);
    EXPECT_EQ(m.a, 1.0f);
    // Screen of two pixels without white: ct is the mean.
    const LinRgba warm{0, 0, 0, 1, 0, 0.2f};
    const LinRgba cold{0, 0, 0, 1, 0, 0.6f};
    // With no white on either side, a mean weighted by white would divide by zero, so the plain
    // mean (0.2 + 0.6) / 2 applies.
    EXPECT_FLOAT_EQ(blend_layer(warm, cold, BlendMode::Screen, 1.0f).ct, 0.4f);
    // Weights above 1 blend as 1, negative and NaN as 0.
    EXPECT_EQ(blend_layer(black, colour, BlendMode::Normal, 2.0f), blend_layer(black, colour, BlendMode::Normal, 1.0f));
    EXPECT_EQ(blend_layer(colour, black, BlendMode::Normal, -1.0f), colour);
    EXPECT_EQ(blend_layer(colour, black, BlendMode::Normal, std::nanf("")), colour);
}
