/*
 * Checks how automated parameter values are computed for a moment in time, from one pair of
 * keyframes up to the whole parameter map of a segment. Small keyframe lists are built in place
 * and read through automation_value, which turns a time into progress between two neighbouring
 * keyframes and then blends or steps the values according to their type. bezier_progress is also
 * called directly, because it yields the progress that such a blend uses. The last tests merge
 * static values, automations and overrides into one map, and refill a reused scratch to compare it
 * with a freshly built map.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/timeline/keyframe_interpolation.hpp"
#include "timeline_samples.hpp"

using namespace glowmere;
using namespace glowmere::engine;
using effects::LinRgba;
using effects::ParameterValue;
using timeline_test::keyframe;

namespace {

ParameterAutomation automation(std::vector<Keyframe> keys) { return {"p", std::move(keys)}; }

// A missing value is recorded as a failure with its time, but the test goes on with a default
// ParameterValue, so the comparison in the caller still runs. Cases that expect no value have to
// call automation_value themselves.
ParameterValue at(const ParameterAutomation& a, std::uint64_t t) {
    auto value = automation_value(a, t);
    EXPECT_TRUE(value.has_value()) << t;
    return value.value_or(ParameterValue{});
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

}  // namespace

TEST(KeyframeInterpolation, FloatLinear) {
    const auto a = automation({keyframe(0, 0.0), keyframe(1000, 10.0)});
    EXPECT_EQ(at(a, 0), ParameterValue(0.0));
    EXPECT_EQ(at(a, 500), ParameterValue(5.0));
    EXPECT_EQ(at(a, 1000), ParameterValue(10.0));
    // Past the last keyframe its value holds: 5000 is far beyond 1000 and still gives 10.
    EXPECT_EQ(at(a, 5000), ParameterValue(10.0));
    EXPECT_FALSE(automation_value(automation({}), 10).has_value());
    // With a single keyframe there is no pair to blend, so its value applies even at 10 ms, well
    // before its own time of 700 ms.
    EXPECT_EQ(at(automation({keyframe(700, 3.0)}), 10), ParameterValue(3.0));
    // Before the first keyframe: its value.
    EXPECT_EQ(at(automation({keyframe(100, 1.0), keyframe(200, 2.0)}), 50), ParameterValue(1.0));
}

TEST(KeyframeInterpolation, IntegersRoundHalfAwayFromZeroAndSaturate) {
    EXPECT_EQ(at(automation({keyframe(0, std::int64_t{0}), keyframe(1000, std::int64_t{3})}), 500),
              ParameterValue(std::int64_t{2}));
    // The negative half tells the rounding rules apart: -1.5 must become -2, whereas floor(x +
    // 0.5) would give -1.
    EXPECT_EQ(at(automation({keyframe(0, std::int64_t{0}), keyframe(1000, std::int64_t{-3})}), 500),
              ParameterValue(std::int64_t{-2}));
    EXPECT_EQ(at(automation({keyframe(0, std::int64_t{0}), keyframe(1000, std::int64_t{10}, Easing::Linear)}), 250),
              ParameterValue(std::int64_t{3}));  // 2.5 -> 3
    // The full range: no overflow in the difference, the result saturates.
    EXPECT_EQ(at(automation({keyframe(0, kMin), keyframe(1000, kMax)}), 500), ParameterValue(std::int64_t{0}));
    // The exact midpoint would be kMax - 5, but doubles just below 2^63 lie 1024 apart, so both
    // ends become 2^63 when converted. Converting that back would overflow an int64, hence the
    // saturated kMax.
    EXPECT_EQ(at(automation({keyframe(0, kMax - 10), keyframe(1000, kMax)}), 500), ParameterValue(kMax));
    // The expected number is a multiple of 1024, the spacing of doubles of this size, so it is the
    // rounded result of double arithmetic and not the exact integer.
    EXPECT_EQ(at(automation({keyframe(0, kMax), keyframe(1000, kMin)}), 999),
              ParameterValue(std::int64_t{-9204925292781066240}));  // 2^63 - 0.999 * 2^64
}

TEST(KeyframeInterpolation, ColoursChannelByChannel) {
    const LinRgba from{0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    const LinRgba to{1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 1.0f};
    // The easing of the left keyframe shapes the stretch up to the next one. A channel going from
    // 0 to 0.5 therefore reaches 0.125, and one going from 1 to 0 reaches 0.75; all of these are
    // exact in binary, so plain equality works.
    const auto a = automation({keyframe(0, from, Easing::EaseIn), keyframe(1000, to)});
    // EaseIn at h = 0.5 gives u = 0.25.
    EXPECT_EQ(at(a, 500), ParameterValue(LinRgba{0.25f, 0.75f, 0.125f, 0.25f, 0.75f, 0.25f}));
}

TEST(KeyframeInterpolation, OtherPairsStepAtHalfProgress) {
    // Each pair of neighbours has its own halfway point: 500 for the first, 1500 for the second.
    // The new value applies from exactly one half on, and one millisecond earlier the old one
    // still holds.
    const auto flag = automation({keyframe(0, false), keyframe(1000, true), keyframe(2000, false)});
    EXPECT_EQ(at(flag, 499), ParameterValue(false));
    EXPECT_EQ(at(flag, 500), ParameterValue(true));
    EXPECT_EQ(at(flag, 1499), ParameterValue(true));
    EXPECT_EQ(at(flag, 1500), ParameterValue(false));

    const auto mode = automation({keyframe(0, effects::EnumValue{"a"}), keyframe(100, effects::EnumValue{"b"})});
    EXPECT_EQ(at(mode, 49), ParameterValue(effects::EnumValue{"a"}));
    EXPECT_EQ(at(mode, 50), ParameterValue(effects::EnumValue{"b"}));

    // Different variants step at g = 0.5, here reached at h = sqrt(0.5) by EaseIn.
    const auto mixed = automation({keyframe(0, 1.0, Easing::EaseIn), keyframe(1000, std::int64_t{5})});
    // EaseIn squares the progress: 0.707 gives 0.49985, just short of one half, and 0.708 gives
    // 0.50126, just past it.
    EXPECT_EQ(at(mixed, 707), ParameterValue(1.0));
    EXPECT_EQ(at(mixed, 708), ParameterValue(std::int64_t{5}));
}

TEST(BezierProgress, WithoutTangentsIsTheStraightLine) {
    for (double h : {0.001, 0.1, 0.25, 0.5, 0.75, 0.9, 0.999}) EXPECT_NEAR(bezier_progress({}, {}, h), h, 1e-7) << h;
    // The inner points are compared with a tolerance, but both ends must be hit exactly, so that a
    // segment starts and finishes on its keyframe values.
    EXPECT_EQ(bezier_progress({}, {}, 0.0), 0.0);
    EXPECT_EQ(bezier_progress({}, {}, 1.0), 1.0);

    // Through a keyframe: bezier without tangents interpolates linearly.
    Keyframe a = keyframe(0, 0.0);
    a.interp = KeyframeInterp::Bezier;
    a.easing = Easing::EaseInCubic;  // ignored for bezier
    const auto value = at(automation({a, keyframe(1000, 10.0)}), 300);
    // The values span 10, so a progress error of 1e-7 can grow to 1e-6 here.
    EXPECT_NEAR(std::get<double>(value), 3.0, 1e-6);
}

TEST(BezierProgress, TangentsShapeTheCurve) {
    // The symmetric ease-in-out curve (0.42, 0) .. (0.58, 1).
    const Tangent out{0.42, 0.0};
    // The incoming tangent is an offset from the end point (1, 1), the outgoing one from (0, 0): 1
    // - 0.42 = 0.58 and 1 + 0 = 1 give the second control point.
    const Tangent in{-0.42, 0.0};
    EXPECT_NEAR(bezier_progress(out, in, 0.5), 0.5, 1e-7);
    EXPECT_LT(bezier_progress(out, in, 0.2), 0.2);
    EXPECT_GT(bezier_progress(out, in, 0.8), 0.8);
    // Point symmetry about (0.5, 0.5) means that g(h) + g(1 - h) = 1.
    EXPECT_NEAR(bezier_progress(out, in, 0.2) + bezier_progress(out, in, 0.8), 1.0, 1e-6);
}

TEST(BezierProgress, BoundedAndInRangeForAnyFiniteTangents) {
    const double big = std::numeric_limits<double>::max();
    const std::vector<std::pair<Tangent, Tangent>> cases = {
        {{5.0, -3.0}, {-4.0, 2.0}},                                     // x not monotonic
        {{1e300, 1e300}, {-1e300, -1e300}}, {{big, -big}, {big, big}},  // overflowing coefficients
        {{0.0, 0.0}, {0.0, 0.0}},                                       // flat start and end
        {{-big, 0.5}, {1e-300, 0.5}},
    };
    for (const auto& [out, in] : cases) {
        for (double h : {1e-9, 0.3, 0.5, 0.999999}) {
            const double g = bezier_progress(out, in, h);
            // A NaN fails this comparison as well, so infinities that cancel out inside the
            // calculation, such as inf - inf, must not leak into the result.
            EXPECT_GE(g, 0.0);
            EXPECT_LE(g, 1.0);
        }
    }
}

TEST(EvaluateSegmentParameters, StaticThenAutomationsThenOverrides) {
    auto s = timeline_test::segment("s", 0, 10000);
    s.parameter.emplace("speed", 1.0);
    s.parameter.emplace("colour", LinRgba{1, 0, 0, 1, 0, 0.5f});
    s.parameter.emplace("kept", std::int64_t{7});
    s.automations.push_back({"speed", {keyframe(0, 2.0), keyframe(1000, 4.0)}});
    s.automations.push_back({"kept", {}});  // no keyframes: no value, the static one stays
    s.automations.push_back({"new", {keyframe(0, true)}});

    auto params = evaluate_segment_parameters(s, 500, nullptr);
    // Four names remain from three static values and three automations, because "speed" and "kept"
    // occur in both. The automation replaces the static speed: halfway from 2 to 4 is 3, not 1.
    EXPECT_EQ(params.size(), 4u);
    EXPECT_EQ(params.at("speed"), ParameterValue(3.0));
    EXPECT_EQ(params.at("kept"), ParameterValue(std::int64_t{7}));
    EXPECT_EQ(params.at("new"), ParameterValue(true));
    EXPECT_EQ(params.at("colour"), ParameterValue(LinRgba{1, 0, 0, 1, 0, 0.5f}));

    // Overrides win over automations at every time.
    effects::ParameterMap overrides;
    overrides.emplace("speed", 9.0);
    // "extra" exists neither as a static value nor as an automation, so an override can also add a
    // name.
    overrides.emplace("extra", effects::EnumValue{"x"});
    for (std::uint64_t t : {0u, 500u, 5000u}) {
        params = evaluate_segment_parameters(s, t, &overrides);
        EXPECT_EQ(params.at("speed"), ParameterValue(9.0)) << t;
        EXPECT_EQ(params.at("extra"), ParameterValue(effects::EnumValue{"x"}));
    }
}

TEST(EvaluateSegmentParameters, ReusedStorageGivesTheSameMap) {
    auto s = timeline_test::segment("s", 0, 10000);
    s.parameter.emplace("a", 1.0);
    s.automations.push_back({"b", {keyframe(0, 0.0), keyframe(100, 1.0)}});
    ParameterMapScratch scratch;
    // 50 comes back after 100, so filling the scratch must not depend on time moving forward.
    for (std::uint64_t t : {0u, 50u, 100u, 50u}) {
        evaluate_segment_parameters_into(s, t, nullptr, scratch);
        EXPECT_EQ(scratch.map(), evaluate_segment_parameters(s, t, nullptr)) << t;
    }
    effects::ParameterMap overrides{{"c", ParameterValue(true)}};
    evaluate_segment_parameters_into(s, 50, &overrides, scratch);
    // "a" is static, "b" automated and "c" comes from the overrides; refilling without overrides
    // has to drop "c" again.
    EXPECT_EQ(scratch.map().size(), 3u);
    evaluate_segment_parameters_into(s, 50, nullptr, scratch);
    EXPECT_EQ(scratch.map().size(), 2u);  // nothing of an earlier fill lingers
}
