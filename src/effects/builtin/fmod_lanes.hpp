#pragma once

// fmod_small_divisor on two doubles per instruction, for effects that wrap a
// hue per LED. The lanes do the same IEEE operations as the scalar function
// (trunc is rebuilt from an add and subtract of 2^52, exact below 2^52), so a
// lane's result is bit for bit the scalar one. Lanes with a quotient of 2^40
// or more (and NaN, infinities) come back marked: the caller redoes them with
// the scalar function, which takes std::fmod there.

#include <cstdint>

namespace glowmere::effects::builtin::lanes {

using D2 = double __attribute__((vector_size(16)));
using L2 = std::int64_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline D2 splat2(double v) { return D2{v, v}; }

[[gnu::always_inline]] inline D2 abs2(D2 x) {
    return (D2)((L2)x & L2{0x7fffffffffffffff, 0x7fffffffffffffff});
}

// std::trunc for |x| < 2^52.
[[gnu::always_inline]] inline D2 trunc2(D2 x) {
    const D2 ax = abs2(x);
    D2 r = (ax + splat2(0x1p52)) - splat2(0x1p52);  // ax rounded to nearest
    r = r > ax ? r - splat2(1.0) : r;
    const std::int64_t sign = std::int64_t(1) << 63;  // wraps to the sign bit
    return (D2)((L2)r | ((L2)x & L2{sign, sign}));
}

// The remainder of a by m as fmod_small_divisor computes it; `ok` is all ones
// on the lanes that hold it and zero on the lanes left to the scalar function.
// The quotient is stepped by one at most, as there, but in one go: the
// steps' conditions are taken together and the product recomputed once.
[[gnu::always_inline]] inline D2 fmod_small_divisor2(D2 a, double m, L2& ok) {
    const D2 md = splat2(m);
    const D2 quotient = a / md;
    ok = abs2(quotient) < splat2(0x1p40);  // false for NaN and infinities
    const D2 q = trunc2(quotient);
    const D2 r = a - q * md;
    const D2 zero = splat2(0.0);
    const L2 from_positive = a >= zero;
    const L2 down = from_positive ? (L2)(r < zero) : (L2)(r <= -md);
    const L2 up = from_positive ? (L2)(r >= md) : (L2)(r > zero);
    const L2 one = (L2)splat2(1.0);
    const D2 stepped_q = q + (D2)(up & one) - (D2)(down & one);
    const D2 stepped = a - stepped_q * md;
    const std::int64_t sign = std::int64_t(1) << 63;
    const D2 signed_zero = (D2)((L2)a & L2{sign, sign});
    return stepped == zero ? signed_zero : stepped;
}

}  // namespace glowmere::effects::builtin::lanes
