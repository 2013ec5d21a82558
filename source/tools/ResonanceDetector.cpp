#include "ResonanceDetector.h"

#include "dsp/DspCommon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorant
{
ResonanceDetector::ResonanceDetector() : window ((size_t) fftSize), staging ((size_t) fftSize), power ((size_t) numBins)
{
    // Periodic Hann: the frames overlap by half, so the windows sum to a constant.
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (twoPi * i / fftSize));
}

void ResonanceDetector::reset (double rate)
{
    sampleRate = sanitiseSampleRate (rate);
    std::fill (power.begin(), power.end(), 0.0);
    frames = 0;
    total = 0;
    fill = 0;
}

void ResonanceDetector::add (const float* samples, int count)
{
    if (samples == nullptr || count <= 0)
        return;

    total += count;
    while (count > 0)
    {
        const int n = std::min (count, fftSize - fill);
        std::memcpy (staging.data() + fill, samples, sizeof (float) * (size_t) n);
        fill += n;
        samples += n;
        count -= n;

        if (fill == fftSize)
        {
            analyseFrame();
            std::memmove (staging.data(), staging.data() + hop, sizeof (float) * (size_t) (fftSize - hop));
            fill = fftSize - hop;
        }
    }
}

void ResonanceDetector::analyseFrame() noexcept
{
    float* time = fft.getTime();
    for (int i = 0; i < fftSize; ++i)
    {
        // A non-finite sample would poison every later frame's sum: it counts as silence.
        const float x = staging[(size_t) i];
        time[i] = std::isfinite (x) ? x * window[(size_t) i] : 0.0f;
    }

    fft.forward();
    const auto* bins = fft.getBins();
    for (int k = 0; k < numBins; ++k)
        power[(size_t) k] += (double) std::norm (bins[k]);
    ++frames;
}

double ResonanceDetector::cutGainDb (const Peak& peak, const Params& params) noexcept
{
    return -std::min (peak.prominenceDb * params.depthFactor, params.maxDepthDb);
}

std::vector<ResonanceDetector::Peak> ResonanceDetector::detect (const Params& params) const
{
    std::vector<Peak> result;
    if (frames <= 0 || params.maxPeaks <= 0)
        return result;

    constexpr int last = numBins - 1;
    const double b = sampleRate / fftSize;   // Hz per bin

    // Level in dB, smoothed over three bins.
    std::vector<double> level ((size_t) numBins, -300.0);
    for (int k = 1; k < last; ++k)
    {
        const double p = (power[(size_t) k - 1] + 2.0 * power[(size_t) k] + power[(size_t) k + 1]) / (4.0 * frames);
        level[(size_t) k] = 10.0 * std::log10 (p + 1.0e-30);
    }

    // Prefix sums, so that each ring mean costs the same whatever its width.
    std::vector<double> prefix ((size_t) numBins + 1, 0.0);
    for (int k = 0; k < numBins; ++k)
        prefix[(size_t) k + 1] = prefix[(size_t) k] + level[(size_t) k];
    const auto sum = [&prefix] (int from, int to) { return prefix[(size_t) to + 1] - prefix[(size_t) from]; };

    const int kLo = std::max (2, (int) (params.minFrequency / b));
    const int kHi = std::min ((int) (params.maxFrequency / b), last - 2);
    if (kHi - kLo < 2)
        return result;

    // Prominence: the level of a bin above the mean of the ring from a quarter octave below to
    // a quarter octave above it, leaving out the twenty-fourth of an octave around it.
    const double quarter = std::pow (2.0, 0.25), twentyFourth = std::pow (2.0, 1.0 / 24.0);
    std::vector<double> r ((size_t) numBins, 0.0);
    for (int k = kLo; k <= kHi; ++k)
    {
        const int lo = std::max (1, (int) std::floor (k / quarter));
        const int hi = std::min (last - 1, (int) std::ceil (k * quarter));
        const int nlo = std::max (lo, (int) std::floor (k / twentyFourth));
        const int nhi = std::min (hi, (int) std::ceil (k * twentyFourth));
        const int m = (hi - lo) - (nhi - nlo);
        if (m > 1)
            r[(size_t) k] = level[(size_t) k] - (sum (lo, hi) - sum (nlo, nhi)) / m;
    }

    // The smoothed level of a full-scale sine centred on a bin: (N/4)^2 in its bin and (N/8)^2
    // in each neighbour.
    const double fullScaleLevel = 10.0 * std::log10 (5.0 / 128.0 * (double) fftSize * (double) fftSize);
    const double quietestLevel = fullScaleLevel + quietestDbfs;

    std::vector<Peak> candidates;
    for (int i = kLo + 1; i < kHi; ++i)
    {
        const double ri = r[(size_t) i];
        if (ri < params.minProminenceDb || ri < r[(size_t) i - 1] || ri < r[(size_t) i + 1]
            || level[(size_t) i] < quietestLevel)
            continue;

        // The top of the parabola through the three levels.
        const double s0 = level[(size_t) i - 1], s1 = level[(size_t) i], s2 = level[(size_t) i + 1];
        const double denominator = s0 - 2.0 * s1 + s2;
        const double d = std::abs (denominator) > 1.0e-12 ? std::clamp (0.5 * (s0 - s2) / denominator, -0.5, 0.5) : 0.0;
        const double f = (i + d) * b;

        // The width where the prominence falls to half, between bins.
        const double h = ri / 2.0;
        double low = (i - 4) * b;
        for (int j = i; j - 1 >= kLo; --j)
            if (r[(size_t) j - 1] <= h)
            {
                low = (j - (r[(size_t) j] - h) / std::max (r[(size_t) j] - r[(size_t) j - 1], 1.0e-9)) * b;
                break;
            }
        double high = i + 4.0;
        for (int j = i; j + 1 <= kHi; ++j)
            if (r[(size_t) j + 1] <= h)
            {
                high = j + (r[(size_t) j] - h) / std::max (r[(size_t) j] - r[(size_t) j + 1], 1.0e-9);
                break;
            }

        const double q = std::clamp (f / std::max (high * b - low, b), 2.0, 16.0);
        candidates.push_back ({ f, ri, q });
    }

    std::stable_sort (candidates.begin(), candidates.end(),
                      [] (const Peak& x, const Peak& y) { return x.prominenceDb > y.prominenceDb; });
    for (const auto& c : candidates)
    {
        if ((int) result.size() >= params.maxPeaks)
            break;
        const bool nearTaken = std::any_of (result.begin(), result.end(), [&c] (const Peak& taken)
                                            { return std::abs (std::log2 (c.frequency / taken.frequency)) < 1.0 / 6.0; });
        if (! nearTaken)
            result.push_back (c);
    }

    std::sort (result.begin(), result.end(), [] (const Peak& x, const Peak& y) { return x.frequency < y.frequency; });
    return result;
}
} // namespace vorant
