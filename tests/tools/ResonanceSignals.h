#pragma once

#include "tools/ResonanceDetector.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

/** Synthetic material for the resonance finder's tests: noises of known spectral density and
    sines a known number of decibels over them, at 48 kHz. */
namespace vorant::test::resonance
{
constexpr double rate = 48000.0;
constexpr double binHz = rate / ResonanceDetector::fftSize;   // 2.93 Hz
constexpr double twoPi = 6.283185307179586476925286766559;

/** Pink noise from uniform white noise through Paul Kellet's filter (a sum of one-pole
    sections), whose power response the tests compute exactly. */
struct PinkNoise
{
    static constexpr double poles[6] { 0.99886, 0.99332, 0.96900, 0.86650, 0.55000, -0.7616 };
    static constexpr double gains[6] { 0.0555179, 0.0750759, 0.1538520, 0.3104856, 0.5329522, -0.0168980 };
    static constexpr double direct = 0.5362, delayed = 0.115926;
    static constexpr double whiteVariance = 1.0 / 3.0;   // uniform in -1 .. 1
    double scale;

    explicit PinkNoise (double s) : scale (s) {}

    /** The noise's power spectral density at f (per sample, two-sided). */
    double density (double f) const
    {
        const auto z1 = std::polar (1.0, -twoPi * f / rate);   // z^-1
        std::complex<double> h = direct + delayed * z1;
        for (int i = 0; i < 6; ++i)
            h += gains[i] / (1.0 - poles[i] * z1);
        return scale * scale * whiteVariance * std::norm (h);
    }

    void addTo (std::vector<float>& x, int seed) const
    {
        juce::Random random (seed);
        double b[6] {}, last = 0.0;
        for (auto& sample : x)
        {
            const double white = 2.0 * random.nextDouble() - 1.0;
            double pink = direct * white + delayed * last;
            for (int i = 0; i < 6; ++i)
            {
                b[i] = poles[i] * b[i] + gains[i] * white;
                pink += b[i];
            }
            last = white;
            sample += (float) (scale * pink);
        }
    }
};

struct WhiteNoise
{
    double scale;
    double density (double) const { return scale * scale / 3.0; }
    void addTo (std::vector<float>& x, int seed) const
    {
        juce::Random random (seed);
        for (auto& sample : x)
            sample += (float) (scale * (2.0 * random.nextDouble() - 1.0));
    }
};

/** The Hann window's transform magnitude d bins off a sine, relative to its value at 0. */
inline double hannKernel (double d)
{
    d = std::abs (d);
    if (d < 1.0e-9)
        return 1.0;
    if (std::abs (d - 1.0) < 1.0e-9)
        return 0.5;
    return std::abs (std::sin (juce::MathConstants<double>::pi * d) / (juce::MathConstants<double>::pi * d) / (1.0 - d * d));
}

/** The amplitude of a sine at f whose three-bin-smoothed level in its highest bin stands
    overDb above a noise of the given density: both computed from the window's transform. */
inline double sineAmplitudeOver (double overDb, double f, double noiseDensity)
{
    constexpr double n = ResonanceDetector::fftSize;
    const double windowPower = 3.0 * n / 8.0;   // sum of the Hann window's squares
    const double centre = f / binHz;
    double best = 0.0;
    for (int i = (int) centre - 1; i <= (int) centre + 2; ++i)
    {
        const auto bin = [&] (int k) { const double w = 0.5 * n * hannKernel (k - centre); return w * w / 4.0; };
        best = std::max (best, (bin (i - 1) + 2.0 * bin (i) + bin (i + 1)) / 4.0);   // per unit amplitude squared
    }
    const double noise = noiseDensity * windowPower;
    return std::sqrt (noise * std::pow (10.0, overDb / 10.0) / best);
}

inline void addSine (std::vector<float>& x, double f, double amplitude)
{
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += (float) (amplitude * std::sin (twoPi * f * (double) i / rate + 0.3));
}

/** seconds of silence at the tests' rate. */
inline std::vector<float> silence (double seconds) { return std::vector<float> ((size_t) (seconds * rate), 0.0f); }
} // namespace vorant::test::resonance
