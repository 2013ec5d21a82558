/*
 * Approximates a correction curve with bells by working on the residual, the target minus the
 * summed response of the bells found so far. fitBands first adds bells one at a time where the
 * residual is largest, then corrects their gains together while frequencies and Qs stay put. Each
 * change is followed by a fresh residual, so a later step works on what earlier ones really left.
 * Nothing is kept between calls.
 */
#include "BandFitting.h"

#include "dsp/MatchGrid.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace vorant
{

namespace
{
    constexpr float minimumDeviationDb = 0.5f;
    constexpr float maximumFitGainDb = 18.0f;
    constexpr int refinementPasses = 8;
    constexpr float refinementStep = 0.8f;

    using Curve = std::vector<float>;

    // Recomputed from the target each time, so errors of earlier residuals do not add up. The
    // response is indexed by the target's size, so the target must be a full grid curve.
    Curve residualOf (const Curve& target, const std::vector<BandSettings>& bands, double sampleRate)
    {
        const auto response = bandsResponse (bands.data(), bands.size(), sampleRate);
        Curve residual (target.size());
        for (size_t i = 0; i < residual.size(); ++i)
            residual[i] = target[i] - response[i];
        return residual;
    }

    /** The grid point with the largest deviation above 0.5 dB where the weight is positive
        (the first of equal ones), or -1. */
    int largestDeviation (const Curve& residual, const Curve& weight)
    {
        int peak = -1;
        float largest = minimumDeviationDb;
        for (int i = 0; i < matchGridSize; ++i)
        {
            const float magnitude = std::abs (residual[(size_t) i]);
            if (weight[(size_t) i] > 0.0f && magnitude > largest)
            {
                largest = magnitude;
                peak = i;
            }
        }
        return peak;
    }

    /** Q of a bell as wide as the run around the peak that keeps its sign and stays above
        half its magnitude: one octave gives 1.414, two octaves 0.667. */
    float qForRunAround (const Curve& residual, int peak)
    {
        const float value = residual[(size_t) peak];
        const auto inRun = [&] (int i)
        {
            const float r = residual[(size_t) i];
            // With a peak of +6 dB, a neighbour at +4 belongs to the run; one at +3 or at -5 ends
            // it.
            return (r > 0.0f) == (value > 0.0f) && std::abs (r) > 0.5f * std::abs (value);
        };

        int first = peak, last = peak;
        while (first > 0 && inRun (first - 1))
            --first;
        while (last < matchGridSize - 1 && inRun (last + 1))
            ++last;

        const double octaves = (last - first + 1) / 24.0;
        // A run of up to 5 points gives a Q above 6 and is limited to 6; four octaves would give
        // 0.267 and are raised to 0.4.
        const double g = std::pow (2.0, std::max (octaves, 1.0 / 24.0));
        return (float) juce::jlimit (0.4, 6.0, std::sqrt (g) / (g - 1.0));
    }
} // namespace

int matchGridIndex (double frequency) noexcept
{
    if (! (frequency >= 1.0)) // also a NaN
        frequency = 1.0;
    const double index = std::round (matchGridPosition (frequency));
    // Limited while still a double, so the conversion to int cannot overflow.
    return (int) juce::jlimit (0.0, (double) (matchGridSize - 1), index);
}

std::vector<BandSettings> fitBands (const std::vector<float>& target, int maxBands, double sampleRate,
                                    const std::vector<float>* weights, bool analog)
{
    std::vector<BandSettings> bands;
    // The helpers index all grid points unchecked, so a wrong size must end here.
    if (target.size() != (size_t) matchGridSize || maxBands <= 0)
        return bands;

    const double fs = sanitiseSampleRate (sampleRate);
    const bool weighted = weights != nullptr && weights->size() == (size_t) matchGridSize;
    // At 32 kHz this is 14.4 kHz, at 48 kHz the 18 kHz limit.
    const double highestUsable = std::min (0.45 * fs, 18000.0);

    Curve weight ((size_t) matchGridSize, 0.0f);
    for (int i = 0; i < matchGridSize; ++i)
    {
        const double f = matchGridFrequency (i);
        if (f >= 25.0 && f <= highestUsable)
            weight[(size_t) i] = weighted ? (*weights)[(size_t) i] : 1.0f;
    }

    Curve residual = target;
    // A +30 dB peak gets an 18 dB bell first; what remains can draw another bell to the same
    // point.
    while ((int) bands.size() < maxBands)
    {
        const int peak = largestDeviation (residual, weight);
        if (peak < 0)
            break;

        BandSettings bell;
        bell.used = true;
        bell.on = true;
        bell.type = BandType::bell;
        bell.freq = (float) matchGridFrequency (peak);
        bell.gain = juce::jlimit (-maximumFitGainDb, maximumFitGainDb, residual[(size_t) peak]);
        bell.q = qForRunAround (residual, peak);
        bell.analog = analog;
        bands.push_back (bell);

        residual = residualOf (target, bands, fs);
    }

    for (int pass = 0; pass < refinementPasses; ++pass)
    {
        for (auto& bell : bands)
        {
            // With a gain of 4 dB and a residual of -1 dB the gain becomes 3.2. The next bell
            // already sees the residual this leaves.
            const float r = residual[(size_t) matchGridIndex (bell.freq)];
            bell.gain = juce::jlimit (-maximumFitGainDb, maximumFitGainDb, bell.gain + refinementStep * r);
            residual = residualOf (target, bands, fs);
        }
    }

    // Only after the last residual, because the trial responses depend on this flag.
    for (auto& bell : bands)
        bell.analog = false;
    return bands;
}

} // namespace vorant
