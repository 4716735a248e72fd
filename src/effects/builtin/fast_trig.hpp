#pragma once

// Sine and cosine for the per-LED loops of the heaviest effects. The library
// calls cost ~11 ns each and those effects make up to eight per LED; these
// inline versions agree with std::sin / std::cos to a few units in the last
// place (absolute error below 1e-15) for |x| up to about 1.6e6, and hand
// larger or non-finite arguments to the library.
//
// Argument reduction by pi/2 in three parts (Cody-Waite) followed by the
// classic minimax polynomials on [-pi/4, pi/4].

#include <cmath>

namespace glowmere::effects::builtin {

namespace trig_detail {

inline constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// pi/2 split so that n * kPio2Hi and n * kPio2Mid are exact for |n| < 2^20.
inline constexpr double kPio2Hi = 1.57079632673412561417e+00;
inline constexpr double kPio2Mid = 6.07710050630396597660e-11;
inline constexpr double kPio2Lo = 2.02226624879595063154e-21;
inline constexpr double kReduceLimit = 1.6e6;  // |x| / (pi/2) well below 2^20

// sin(y) for |y| <= pi/4.
inline double kernel_sin(double y) {
    const double z = y * y;
    const double r =
        8.33333333332248946124e-03 +
        z * (-1.98412698298579493134e-04 +
             z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)));
    return y + y * z * (-1.66666666666666324348e-01 + z * r);
}

// cos(y) for |y| <= pi/4.
inline double kernel_cos(double y) {
    const double z = y * y;
    const double r = z * (4.16666666666666019037e-02 +
                          z * (-1.38888888888741095749e-03 +
                               z * (2.48015872894767294178e-05 +
                                    z * (-2.75573143513906633035e-07 +
                                         z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + z * r);
}

// x = n * pi/2 + y with |y| <= ~pi/4; returns n mod 4. Rounds to the
// nearest integer by adding and removing 1.5 * 2^52 (no libm call).
inline int reduce(double x, double& y) {
    constexpr double kShifter = 6755399441055744.0;
    const double n = (x * kTwoOverPi + kShifter) - kShifter;
    y = ((x - n * kPio2Hi) - n * kPio2Mid) - n * kPio2Lo;
    return static_cast<int>(static_cast<long long>(n) & 3);
}

// Both kernels, then the quadrant picks without a data-dependent branch.
inline double quadrant_pick(int q, double s, double c) {
    const double v = (q & 1) ? c : s;
    return (q & 2) ? -v : v;
}

}  // namespace trig_detail

inline double fast_sin(double x) {
    if (!(std::fabs(x) < trig_detail::kReduceLimit)) return std::sin(x);
    double y;
    const int q = trig_detail::reduce(x, y);
    return trig_detail::quadrant_pick(q, trig_detail::kernel_sin(y), trig_detail::kernel_cos(y));
}

inline double fast_cos(double x) {
    if (!(std::fabs(x) < trig_detail::kReduceLimit)) return std::cos(x);
    double y;
    const int q = trig_detail::reduce(x, y) + 1;  // cos(x) = sin(x + pi/2)
    return trig_detail::quadrant_pick(q, trig_detail::kernel_sin(y), trig_detail::kernel_cos(y));
}

}  // namespace glowmere::effects::builtin
