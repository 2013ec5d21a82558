// Frames, window and transform of the grid spectrum (SpectrumFft.h).

#include "SpectrumFft.h"

#include "dsp/FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace vorant
{

// Samples fill back-to-back frames without overlap; each full frame is windowed, transformed and
// reduced to one mean power per grid point, which is smoothed over time and converted to dB. A
// call to append may complete no frame or several, and a partial frame waits for the next call.
// The smoothed powers are the lasting state and spectrumDb is derived from them, so code that
// changes the powers must refresh it too.
SpectrumFft::SpectrumFft()
{
    fillHannWindow (window.data(), window.size());
    spectrumDb.fill (floorDb);
}

void SpectrumFft::append (const float* samples, int count, double sampleRate) noexcept
{
    while (count > 0)
    {
        const int n = std::min (count, size - frameFill);
        std::copy (samples, samples + n, frame.begin() + frameFill);
        frameFill += n;
        samples += n;
        count -= n;

        if (frameFill == size)
        {
            // The whole frame is analysed at the rate given by the call that completes it.
            analyseFrame (sampleRate);
            frameFill = 0;
        }
    }
}

void SpectrumFft::analyseFrame (double fs) noexcept
{
    for (int i = 0; i < size; ++i)
        work[(size_t) i] = frame[(size_t) i] * window[(size_t) i];
    std::fill (work.begin() + size, work.end(), 0.0f);

    fft.performFrequencyOnlyForwardTransform (work.data(), true);

    constexpr int topBin = size / 2;
    // A sine centred on a bin has magnitude size / 4 there: the Hann window halves it.
    constexpr double fullScale = size / 4.0;
    const double binWidth = fs / size;
    // The share of the old power that survives one frame, derived from the frame's duration so
    // that the smoothing time does not depend on the sample rate. A frame lasting exactly
    // smoothingSeconds would keep about 37 %.
    const double c = std::exp (-(size / fs) / smoothingSeconds);
    const double below = std::pow (2.0, -1.0 / 12.0), above = std::pow (2.0, 1.0 / 12.0);

    for (int j = 0; j < matchGridSize; ++j)
    {
        const double f = matchGridFrequency (j);
        // Points at or above half the sample rate keep this 0, so their smoothed power fades out.
        double p = 0.0;

        if (f < fs / 2.0)
        {
            const int lo = juce::jlimit (1, topBin, (int) std::floor (below * f / binWidth));
            const int hi = juce::jlimit (lo, topBin, (int) std::ceil (above * f / binWidth));

            for (int k = lo; k <= hi; ++k)
            {
                const double a = work[(size_t) k] / fullScale;
                p += a * a;
            }
            p /= (hi - lo + 1);
        }

        // One bad sample must not leave the point at NaN for good.
        if (! std::isfinite (p))
            p = 0.0;

        smoothedPower[(size_t) j] += (1.0 - c) * (p - smoothedPower[(size_t) j]);
    }

    updateDb();
}

void SpectrumFft::decay (double factor) noexcept
{
    // Fades the display without new input: a factor of 0.5 lowers each point by about 3 dB until
    // it meets floorDb.
    for (auto& p : smoothedPower)
        p *= factor;
    updateDb();
}

void SpectrumFft::clear() noexcept
{
    smoothedPower.fill (0.0);
    spectrumDb.fill (floorDb);
    frameFill = 0;
}

void SpectrumFft::updateDb() noexcept
{
    // The 1e-30 keeps the logarithm of a zero power finite, at -300 dB, before the floor is
    // applied.
    for (size_t j = 0; j < smoothedPower.size(); ++j)
        spectrumDb[j] = (float) std::max (10.0 * std::log10 (smoothedPower[j] + 1e-30), (double) floorDb);
}

} // namespace vorant
