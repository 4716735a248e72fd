#pragma once

// fmod_small_divisor on several doubles per instruction, for effects that
// wrap a hue per LED. The lanes do the same IEEE operations as the scalar
// function (trunc is rebuilt from an add and subtract of 2^52, exact below
// 2^52), so a lane's result is bit for bit the scalar one. Lanes with a
// quotient of 2^40 or more (and NaN, infinities) come back marked: the caller
// redoes them with the scalar function, which takes std::fmod there.
//
// Written for any width: D2 is one SSE register, D4 one AVX register (two SSE
// registers where the code is built without AVX). Vectors come in by const
// reference: g++ prints an ABI note, which no pragma silences, for a 32-byte
// vector passed by value in code built without AVX. The functions are only
// ever inlined, so the -Wpsabi warning on their vector returns is off below.

#include <cstdint>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // inlined only: no call returns an AVX vector
#endif

namespace glowmere::effects::builtin::lanes {

using D2 = double __attribute__((vector_size(16)));
using L2 = std::int64_t __attribute__((vector_size(16)));
using D4 = double __attribute__((vector_size(32)));
using L4 = std::int64_t __attribute__((vector_size(32)));

inline constexpr std::int64_t kSignBit = std::int64_t(1) << 63;  // wraps to the sign bit

template <class D>
[[gnu::always_inline]] inline D splat(double v) {
    return D{} + v;
}

template <class D, class L>
[[gnu::always_inline]] inline D abs_lanes(const D& x) {
    return (D)((L)x & ~kSignBit);
}

// std::trunc for |x| < 2^52.
template <class D, class L>
[[gnu::always_inline]] inline D trunc_lanes(const D& x) {
    const D ax = abs_lanes<D, L>(x);
    D r = (ax + 0x1p52) - 0x1p52;  // ax rounded to nearest
    r = r > ax ? r - 1.0 : r;
    return (D)((L)r | ((L)x & kSignBit));
}

// The remainder of a by m as fmod_small_divisor computes it; `ok` is all ones
// on the lanes that hold it and zero on the lanes left to the scalar function.
// The quotient is stepped by one at most, as there, but in one go: the
// steps' conditions are taken together and the product recomputed once.
template <class D, class L>
[[gnu::always_inline]] inline D fmod_small_divisor_lanes(const D& a, double m, L& ok) {
    const D quotient = a / m;
    ok = abs_lanes<D, L>(quotient) < 0x1p40;  // false for NaN and infinities
    const D q = trunc_lanes<D, L>(quotient);
    const D r = a - q * m;
    const L from_positive = a >= 0.0;
    const L down = from_positive ? (L)(r < 0.0) : (L)(r <= -m);
    const L up = from_positive ? (L)(r >= m) : (L)(r > 0.0);
    const L one = (L)splat<D>(1.0);
    const D stepped_q = q + (D)(up & one) - (D)(down & one);
    const D stepped = a - stepped_q * m;
    const D signed_zero = (D)((L)a & kSignBit);
    return stepped == 0.0 ? signed_zero : stepped;
}

// The SSE forms, for callers and tests that take two lanes at a time.
[[gnu::always_inline]] inline D2 trunc2(D2 x) { return trunc_lanes<D2, L2>(x); }
[[gnu::always_inline]] inline D2 fmod_small_divisor2(D2 a, double m, L2& ok) {
    return fmod_small_divisor_lanes<D2, L2>(a, m, ok);
}

}  // namespace glowmere::effects::builtin::lanes

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
