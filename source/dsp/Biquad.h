#pragma once

// One biquad or first-order section and its evaluation at a frequency: the smallest
// building block of the filter designer, the band processors and the curves.

#include <complex>

namespace vorant
{

/** One section of H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
    A first-order section has b2 = a2 = 0. Default-constructed it is the identity. */
struct BiquadSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The two state values of a section run in transposed direct form II. */
struct BiquadState
{
    double s1 = 0.0, s2 = 0.0;
};

/** One sample through a section in transposed direct form II. The band processor runs its
    own form of these lines (BandKernels.inl: fused multiply-adds where the CPU has them), the
    same in all of its paths. */
inline double biquadStep (const BiquadSection& s, double& s1, double& s2, double x) noexcept
{
    const double y = s.b0 * x + s1;
    s1 = s.b1 * x - s.a1 * y + s2;
    s2 = s.b2 * x - s.a2 * y;
    return y;
}

inline double biquadStep (const BiquadSection& s, BiquadState& state, double x) noexcept
{
    return biquadStep (s, state.s1, state.s2, x);
}

/** z^-1 and z^-2 on the unit circle at w radians per sample, for evaluating responses
    at one frequency; precompute them when the same frequencies are evaluated often. */
struct UnitDelays
{
    double z1r = 1.0, z1i = 0.0, z2r = 1.0, z2i = 0.0;
};

inline UnitDelays unitDelaysAt (double w) noexcept
{
    const double c = std::cos (-w), s = std::sin (-w);
    return { c, s, c * c - s * s, 2.0 * s * c };
}

/** The response of one section at the frequency of z. Plain division on purpose: a zero or
    non-finite denominator yields NaN, never a silent Inf. */
inline std::complex<double> sectionResponseAt (const BiquadSection& s, const UnitDelays& z) noexcept
{
    const double nr = s.b0 + s.b1 * z.z1r + s.b2 * z.z2r, ni = s.b1 * z.z1i + s.b2 * z.z2i;
    const double dr = 1.0 + s.a1 * z.z1r + s.a2 * z.z2r, di = s.a1 * z.z1i + s.a2 * z.z2i;
    const double den = dr * dr + di * di;
    return { (nr * dr + ni * di) / den, (ni * dr - nr * di) / den };
}

/** The response of sections[0 .. count) in series at the frequency of z, multiplied in order. */
inline std::complex<double> cascadeResponseAt (const BiquadSection* sections, int count, const UnitDelays& z) noexcept
{
    double hr = 1.0, hi = 0.0;
    for (int k = 0; k < count; ++k)
    {
        const auto h = sectionResponseAt (sections[k], z);
        const double r = hr * h.real() - hi * h.imag();
        hi = hr * h.imag() + hi * h.real();
        hr = r;
    }
    return { hr, hi };
}

} // namespace vorant
