#pragma once

// The two ways values are held to [0, 1]. They agree on every finite input
// and differ only on NaN.

namespace glowmere::util {

// A level (brightness, opacity, a channel, a position): NaN counts as 0, so
// a broken value goes dark instead of spreading.
inline float unit_level(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// The effects' own clamp inside their formulas: NaN passes through unchanged,
// as the formulas were written against; the quantisation at the output turns
// it into 0.
inline double clamp_unit(double x) { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); }
inline float clamp_unit(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

}  // namespace glowmere::util
