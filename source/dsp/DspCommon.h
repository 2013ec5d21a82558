#pragma once

#include <cmath>
#include <type_traits>

namespace vorant
{

// Small pieces every stage shares: constants, the sample-rate guard, the dB conversion
// and the log-frequency grid. Pure and safe on any thread.

constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

/** The rate every stage falls back to, and the base rate of the latency and FFT-size formulas. */
constexpr double defaultSampleRateHz = 48000.0;

/** A sample rate that is zero, negative or not finite is taken as 48000 Hz, so that
    no design, smoothing or block-length formula ever sees it. */
inline double sanitiseSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : defaultSampleRateHz;
}

/** v, or fallback when v is NaN or infinite, in the wider of the two types. */
template <typename Value, typename Fallback>
std::common_type_t<Value, Fallback> finiteOr (Value v, Fallback fallback) noexcept
{
    using Result = std::common_type_t<Value, Fallback>;
    return std::isfinite (v) ? (Result) v : (Result) fallback;
}

/** 10^(dB / 20). */
inline double dbToGain (double db) noexcept
{
    return std::pow (10.0, db / 20.0);
}

/** The log-frequency grid of EQ match, the sketch, the spectral band curves and the instance
    registry: 240 points at 20 x 2^(i / 24) Hz, a quarter-tone apart from 20 Hz to about 19.3 kHz. */
constexpr int matchGridSize = 240;

/** Frequency in Hz of grid point i. */
inline double matchGridFrequency (int index) noexcept
{
    return 20.0 * std::pow (2.0, index / 24.0);
}

/** Where a frequency lies on the grid, in points from 20 Hz: 24 log2 (f / 20), not limited. */
inline double matchGridPosition (double hz) noexcept
{
    return 24.0 * std::log2 (hz / 20.0);
}

} // namespace vorant
