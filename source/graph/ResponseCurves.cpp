/*
 * Turns band settings and published dynamic gains into curves in dB and adds them up per stereo
 * placement. Each update compares the source, band by band, with the cached settings and gains to
 * decide which curves to compute again. A band's static curve is designed before its live one,
 * because a spectral live curve is built on top of it. The sums are rebuilt last, and version
 * counters tell painting what moved.
 */
#include "ResponseCurves.h"

#include "dsp/BandResponse.h"
#include "dsp/DspCommon.h"
#include "GraphCoordinates.h"
#include "processor/EqProcessor.h"

#include <algorithm>
#include <cmath>

namespace vorant
{

BandSettings ProcessorCurveSource::effectiveBand (int band) const { return processor.getEffectiveBand (band); }

double ProcessorCurveSource::sampleRate() const { return processor.getSampleRate(); }

double ProcessorCurveSource::displayRangeDb() const { return displayRangeDbOf (processor.uiState); }

float ProcessorCurveSource::liveGainDb (int band) const
{
    return processor.engine.getBandProcessor (band).getPublishedGainDb();
}

float ProcessorCurveSource::spectralGainDb (int band, int point) const
{
    return processor.engine.getSpectralDynamics().bandGainDb (band, point);
}

//==============================================================================
void ResponseCurves::design (const BandSettings& band, double gainDb, double sampleRate, std::vector<float>& out)
{
    vorant::bandResponse (band, gainDb, grid, sampleRate, out);
    ++designs;
}

// Adds the interpolated spectral gains to the static curve, so it costs no filter design. With
// changed already true it only fills the curve; otherwise one point moving past the threshold is
// enough to report a change.
bool ResponseCurves::updateSpectralLiveCurve (const CurveSource& source, int index, bool changed)
{
    auto& live = liveCurves[(size_t) index];
    const auto& base = bandCurves[(size_t) index];
    live.resize (grid.size(), 0.0f);

    for (size_t k = 0; k < grid.size(); ++k)
    {
        // The spectral gains live on the match grid (24 points per octave from 20 Hz).
        const double p = std::clamp (matchGridPosition (grid[k]), 0.0, 238.999);
        // Capping the position at 238.999 keeps j + 1 within the last grid point, 239. Position
        // 24.25 between gains of 1 and 3 dB gives 1.5 dB.
        const int j = (int) p;
        const float s0 = source.spectralGainDb (index, j);
        const float s1 = source.spectralGainDb (index, j + 1);
        const float value = s0 + (float) (p - j) * (s1 - s0) + (k < base.size() ? base[k] : 0.0f);

        if (! changed && std::abs (value - live[k]) > liveThresholdDb)
            changed = true;
        live[k] = value;
    }
    return changed;
}

bool ResponseCurves::update (const CurveSource& source, bool force)
{
    const double fs = source.sampleRate();
    const double rangeDb = source.displayRangeDb();
    // The remembered rate starts at 0, so the first update with a real rate is a forced one.
    if (fs != lastSampleRate || rangeDb != lastDisplayRangeDb)
    {
        lastSampleRate = fs;
        lastDisplayRangeDb = rangeDb;
        force = true;
    }

    bool anyChanged = force;
    settingsChanged = force;
    for (int i = 0; i < numBands; ++i)
    {
        const auto idx = (size_t) i;
        const auto b = source.effectiveBand (i);
        const bool gainType = isGainType (b.type);
        const bool dynamicGain = b.used && b.dynamic && gainType;
        const float liveGain = dynamicGain ? source.liveGainDb (i) : 0.0f;

        const bool changed = force || b != bands[idx];
        if (changed)
        {
            bands[idx] = b;
            anyChanged = true;
            settingsChanged = true;
            ++settingsVersions[idx];
            ++liveVersions[idx];
            // An unused band keeps its old curves; sumPlacements skips it, so they don't reach the
            // sums.
            if (b.used)
            {
                design (b, b.gain, fs, bandCurves[idx]);
                if (dynamicGain)
                    design (b, (double) b.gain + b.range, fs, rangeCurves[idx]);
            }
        }

        if (! dynamicGain)
            continue;

        if (b.spectral)
        {
            lastLiveGainDb[idx] = liveGain;
            if (updateSpectralLiveCurve (source, i, changed))
            {
                anyChanged = true;
                // A settings change has already raised this count above, so it is not raised
                // twice.
                liveVersions[idx] += changed ? 0 : 1;
            }
        }
        else if (changed || std::abs (liveGain - lastLiveGainDb[idx]) > liveThresholdDb)
        {
            // The stored gain moves only with a redraw, so slow drift adds up: from 0, a tick at
            // 0.015 dB is skipped and the next at 0.03 dB redraws.
            lastLiveGainDb[idx] = liveGain;
            design (b, (double) b.gain + liveGain, fs, liveCurves[idx]);
            anyChanged = true;
            liveVersions[idx] += changed ? 0 : 1;
        }
    }

    if (anyChanged)
    {
        sumPlacements();
        ++sumsVersion;
    }
    return anyChanged;
}

// Adding curves in dB matches multiplying the filters' gains. A Stereo band at 3 dB and a Left
// band at 2 dB give 5 dB in the Left sum and 3 dB in the others.
void ResponseCurves::sumPlacements()
{
    for (auto& sum : placementCurves)
        sum.assign (grid.size(), 0.0f);
    placementShown = { true, false, false, false, false };

    const auto add = [] (std::vector<float>& sum, const std::vector<float>& curve)
    {
        const size_t n = std::min (sum.size(), curve.size());
        for (size_t k = 0; k < n; ++k)
            sum[k] += curve[k];
    };

    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto& b = bands[i];
        if (! b.used || ! b.on)
            continue;

        // A dynamic band's live curve already includes its static gain, so only one of the two is
        // added.
        const auto& curve = b.dynamic && isGainType (b.type) ? liveCurves[i] : bandCurves[i];
        switch (b.placement)
        {
            case placeStereo:
                for (auto& sum : placementCurves)
                    add (sum, curve);
                break;
            case placeLeft:
                add (placementCurves[leftSum], curve);
                placementShown[shownLeft] = true;
                break;
            case placeRight:
                add (placementCurves[rightSum], curve);
                placementShown[shownRight] = true;
                break;
            // Mid goes into the main sum and has no sum of its own, only a shown flag.
            case placeMid:
                add (placementCurves[mainSum], curve);
                placementShown[shownMid] = true;
                break;
            case placeSide:
                add (placementCurves[sideSum], curve);
                placementShown[shownSide] = true;
                break;
            default:
                break;
        }
    }
}

} // namespace vorant
