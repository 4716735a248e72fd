/*
 * Computes the parameter values of a segment at one moment and fills a reusable map with them. For
 * each automation the pair of keyframes around the time is found, the time becomes a fraction
 * between them, easing or a Bézier curve turns that into progress, and the progress blends the two
 * values. Results travel as pointers either into the keyframes or to a caller's scratch value, so
 * they must be copied before that scratch is reused. Static values, automations and overrides are
 * written in that order, and a later write to the same id replaces the earlier one.
 */
#include "engine/timeline/keyframe_interpolation.hpp"

#include <cmath>
#include <utility>

#include "engine/timeline/timeline_evaluation.hpp"
#include "util/saturating_cast.hpp"

namespace glowmere::engine {
namespace {

// With control coordinates 1/3 and 2/3 the cubic has c = 1 and a and b about 0, so absent tangents
// on both sides give linear progress.
constexpr double kOneThird = 0.3333333333333333;
constexpr double kTwoThirds = 0.6666666666666667;
// Serves both as the accepted error in x and as the slope below which a Newton step would divide
// by almost nothing.
constexpr double kEpsilon = 1e-7;
constexpr int kNewtonRounds = 8;
// Halving [0, 1] reaches adjacent doubles long before this; the cap only
// matters for curves so steep (huge tangents) that no double meets 1e-7.
constexpr int kBisectionLimit = 200;

struct Cubic {
    double a = 0.0, b = 0.0, c = 0.0;
    Cubic(double p1, double p2) {
        c = 3.0 * p1;
        b = 3.0 * (p2 - p1) - c;
        a = 1.0 - c - b;
    }
    double at(double s) const { return ((a * s + b) * s + c) * s; }
    double slope(double s) const { return (3.0 * a * s + 2.0 * b) * s + c; }
};

// Finds the curve parameter s with x(s) close to h. Newton starts at h, a good guess for nearly
// linear curves; a flat slope or too many rounds leads to bisection, which starts afresh because
// Newton may have wandered off.
double solve_for_time(const Cubic& x, double h) {
    double s = h;
    for (int round = 0; round < kNewtonRounds; ++round) {
        const double err = x.at(s) - h;
        if (std::fabs(err) < kEpsilon) return s;
        const double d = x.slope(s);
        if (std::fabs(d) < kEpsilon) break;
        s -= err / d;
    }
    // Bisection from the start; x(0) = 0 <= h <= 1 = x(1) keeps a root bracketed.
    double low = 0.0;
    double high = 1.0;
    s = h;
    for (int round = 0; round < kBisectionLimit; ++round) {
        const double xs = x.at(s);
        if (std::fabs(xs - h) < kEpsilon) break;
        // Keeps x(low) < h <= x(high), so a root stays between them even where x is not monotonic.
        if (h > xs) low = s;
        else high = s;
        const double mid = (low + high) / 2.0;
        // The midpoint no longer moves, so further halving cannot improve s.
        if (!(high > low) || mid == s) {
            s = mid;
            break;
        }
        s = mid;
    }
    return s;
}

// va + g × (vb − va) in doubles. The difference is taken as an integer where
// it fits; where it would overflow, the doubles' difference (just as exact at
// that magnitude) stands in.
std::int64_t interpolate_integer(std::int64_t va, std::int64_t vb, double g) {
    std::int64_t exact = 0;
    const double diff = __builtin_sub_overflow(vb, va, &exact) ? static_cast<double>(vb) - static_cast<double>(va)
                                                               : static_cast<double>(exact);
    const double value = static_cast<double>(va) + g * diff;
    // Halves round away from zero: from 0 to 5 at g = 0.5 gives 2.5, stored as 3. The saturating
    // cast matters near the limits, where the double can round up to 2^63, which int64 cannot
    // hold.
    return util::saturating_cast<std::int64_t>(std::round(value));
}

effects::LinRgba interpolate_color(const effects::LinRgba& ca, const effects::LinRgba& cb, double g) {
    float u = static_cast<float>(g);
    // Clamps progress to [0, 1]; NaN fails the first comparison and becomes 0.
    u = u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f;
    auto lerp = [u](float a, float b) { return a + (b - a) * u; };
    return {lerp(ca.r, cb.r), lerp(ca.g, cb.g), lerp(ca.b, cb.b),
            lerp(ca.a, cb.a), lerp(ca.w, cb.w), lerp(ca.ct, cb.ct)};
}

// Needs a.time_ms <= t < b.time_ms: the times are unsigned, so an earlier t would wrap, and equal
// times would divide by zero. For keyframes at 1000 and 2000, t = 1250 gives h = 0.25. Keyframe a
// alone picks the mode and the easing; b adds just its in_tangent.
double keyframe_progress(const Keyframe& a, const Keyframe& b, std::uint64_t t) {
    const double h = static_cast<double>(t - a.time_ms) / static_cast<double>(b.time_ms - a.time_ms);
    if (a.interp == KeyframeInterp::Bezier) return bezier_progress(a.out_tangent, b.in_tangent, h);
    return apply_easing(a.easing, h);
}

// Writes an interpolated value into `computed` and returns it, or returns one
// of the two keyframes' own values (no copy) for a step.
const effects::ParameterValue* interpolate_ref(const Keyframe& a, const Keyframe& b, std::uint64_t t,
                                               effects::ParameterValue& computed) {
    const double g = keyframe_progress(a, b, t);
    const auto* fa = std::get_if<double>(&a.value);
    const auto* fb = std::get_if<double>(&b.value);
    if (fa && fb) {
        computed = *fa + g * (*fb - *fa);
        return &computed;
    }
    const auto* ia = std::get_if<std::int64_t>(&a.value);
    const auto* ib = std::get_if<std::int64_t>(&b.value);
    if (ia && ib) {
        computed = interpolate_integer(*ia, *ib, g);
        return &computed;
    }
    const auto* ca = std::get_if<effects::LinRgba>(&a.value);
    const auto* cb = std::get_if<effects::LinRgba>(&b.value);
    if (ca && cb) {
        computed = interpolate_color(*ca, *cb, g);
        return &computed;
    }
    // Values of differing types, or of a type without blending, switch halfway: g = 0.49 still
    // gives a, g = 0.5 gives b.
    return g < 0.5 ? &a.value : &b.value;
}

// The automation's value at t, as interpolate_ref gives it; nullptr when none.
const effects::ParameterValue* automation_value_ref(const ParameterAutomation& automation, std::uint64_t t,
                                                    effects::ParameterValue& computed) {
    const auto& keys = automation.keyframes;
    if (keys.empty()) return nullptr;
    if (keys.size() == 1 || t <= keys.front().time_ms) return &keys.front().value;
    if (t >= keys.back().time_ms) return &keys.back().value;
    // The interval is half-open, so keyframes with equal times form an empty one and are skipped:
    // with times 0, 100, 100, 200, t = 100 selects the last pair. In an unsorted list the first
    // matching pair wins.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i)
        if (keys[i].time_ms <= t && t < keys[i + 1].time_ms) return interpolate_ref(keys[i], keys[i + 1], t, computed);
    return nullptr;
}

}  // namespace

double bezier_progress(const std::optional<Tangent>& out_tangent, const std::optional<Tangent>& in_tangent, double h) {
    const double x1 = out_tangent ? out_tangent->x : kOneThird;
    const double y1 = out_tangent ? out_tangent->y : kOneThird;
    const double x2 = in_tangent ? 1.0 + in_tangent->x : kTwoThirds;
    const double y2 = in_tangent ? 1.0 + in_tangent->y : kTwoThirds;
    if (h <= 0.0) return 0.0;
    if (h >= 1.0) return 1.0;
    // NaN passes both range checks above, so it is caught here before the solver.
    if (std::isnan(h)) return 0.0;
    const Cubic x(x1, x2);
    const Cubic y(y1, y2);
    // x maps s to time and y maps it to progress. With tangents (0.42, 0) and (-0.42, 0), h of
    // about 0.274 solves to s of about 0.25, giving progress of about 0.156.
    const double g = y.at(solve_for_time(x, h));
    return g > 0.0 ? (g < 1.0 ? g : 1.0) : 0.0;  // NaN -> 0
}

std::optional<effects::ParameterValue> automation_value(const ParameterAutomation& automation, std::uint64_t t) {
    effects::ParameterValue computed;
    const auto* value = automation_value_ref(automation, t, computed);
    if (!value) return std::nullopt;
    // Copies the value, since the pointer may refer to the local computed.
    return *value;
}

// Extracting moves whole map nodes to spare_ without freeing them, so put can refill them.
void ParameterMapScratch::clear() {
    while (!map_.empty()) spare_.push_back(map_.extract(map_.begin()));
}

void ParameterMapScratch::put(const std::string& id, const effects::ParameterValue& value) {
    if (auto it = map_.find(id); it != map_.end()) {
        it->second = value;
        return;
    }
    if (spare_.empty()) {
        map_.emplace(id, value);
        return;
    }
    auto node = std::move(spare_.back());
    spare_.pop_back();
    // The key may be changed here because the node is outside the map; the failed lookup above
    // ensures that the insert finds no duplicate.
    node.key() = id;
    node.mapped() = value;
    map_.insert(std::move(node));
}

// overrides may be null, but must not point at the map inside out, which is emptied first. An
// automation without keyframes leaves the static value in place. One computed serves all
// automations because put copies it before the next round overwrites it.
void evaluate_segment_parameters_into(const SequenceSegment& segment, std::uint64_t local_ms,
                                      const effects::ParameterMap* overrides, ParameterMapScratch& out) {
    out.clear();
    for (const auto& [id, value] : segment.parameter) out.put(id, value);
    effects::ParameterValue computed;
    for (const auto& automation : segment.automations)
        if (const auto* value = automation_value_ref(automation, local_ms, computed))
            out.put(automation.parameter_id, *value);
    if (overrides)
        for (const auto& [id, value] : *overrides) out.put(id, value);
}

effects::ParameterMap evaluate_segment_parameters(const SequenceSegment& segment, std::uint64_t local_ms,
                                                  const effects::ParameterMap* overrides) {
    ParameterMapScratch scratch;
    evaluate_segment_parameters_into(segment, local_ms, overrides, scratch);
    return std::move(scratch).take();
}

}  // namespace glowmere::engine
