/*
 * Decides what pointer and wheel input means for the graph, without keeping state: callers pass in
 * the press point, the current lock, the zoom or the selection and receive the new value. Hit
 * tests compare pixels through the same coordinate maps that place the curves. Zooming and panning
 * work in octaves, so a gesture has the same effect at low and high frequencies. The peak search
 * samples a level function around the pointer and derives a frequency and a Q from what it finds.
 */
#include "GraphInput.h"

#include "processor/ParameterLayout.h"

#include <algorithm>
#include <cmath>

namespace vorant
{

int nearestHandle (const std::array<HandleSpot, numBands>& handles, juce::Point<float> p, int primary) noexcept
{
    int best = -1;
    // Starting at the hit radius makes one comparison serve both as hit test and as nearest
    // search. A primary handle 12.5 px away counts as 11.5 and is still hit.
    float bestDistance = handleHitRadius;
    for (int i = 0; i < numBands; ++i)
    {
        const auto& h = handles[(size_t) i];
        if (! h.used)
            continue;

        // The primary band wins a near tie, so the band being edited stays easy to grab.
        const float d = h.position.getDistanceFrom (p) - (i == primary ? 1.0f : 0.0f);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

bool isOnCurve (const GraphCoordinates& c, const std::vector<float>& curve, juce::Point<float> p) noexcept
{
    const int n = (int) curve.size();
    if (n < 2 || ! c.plot.contains (p))
        return false;

    // Turns x into a fractional index: with 301 values over 600 px, a point 100 px in gives 50.
    // The limit covers rounding at the ends.
    const float at = (p.x - c.plot.getX()) / std::max (c.plot.getWidth(), 1.0f) * (float) (n - 1);
    const int index = juce::jlimit (0, n - 1, juce::roundToInt (at));
    return std::abs (c.yForGain (curve[(size_t) index]) - p.y) < 7.0f;
}

bool isOnSpectrumLevel (const GraphCoordinates& c, float levelDb, juce::Point<float> p) noexcept
{
    // Written as a negation so that a NaN level counts as no hit.
    if (! (levelDb > c.floorDb + 6.0f))
        return false;
    const float ys = c.yForLevel (levelDb);
    return p.y > ys - 10.0f && p.y < ys + 22.0f;
}

int roundedDragDistance (juce::Point<float> press, juce::Point<float> now) noexcept
{
    return juce::roundToInt (press.getDistanceFrom (now));
}

bool handleDragBegins (juce::Point<float> press, juce::Point<float> now) noexcept
{
    return press.getDistanceFrom (now) >= 2.0f;
}

AxisLock axisLockFor (juce::Point<float> press, juce::Point<float> now) noexcept
{
    return std::abs (now.x - press.x) >= std::abs (now.y - press.y) ? AxisLock::frequency : AxisLock::gain;
}

AxisLock axisLockAfterStep (AxisLock current, bool altHeld, juce::Point<float> press, juce::Point<float> now) noexcept
{
    // An existing lock returns unchanged, so letting go of Alt or changing direction later in the
    // drag does not alter it.
    if (current != AxisLock::none || ! altHeld)
        return current;
    return axisLockFor (press, now);
}

bool soloKeysHeld (bool ctrlDown, bool altDown) noexcept
{
    return ctrlDown && altDown;
}

int wheelSlopeIndex (int slopeDbPerOct, float delta) noexcept
{
    // Only the sign of delta matters, and zero counts as a step down.
    return juce::jlimit (0, (int) slopeList.size() - 1, slopeIndexFor (slopeDbPerOct) + (delta > 0.0f ? 1 : -1));
}

double wheelQ (double q, float delta, bool fine) noexcept
{
    const double k = fine ? 0.6 : 2.5;
    // Multiplying makes equal wheel steps equal ratios: a delta of 0.4 doubles q, or raises it by
    // about 18 % when fine. A NaN result leaves q where it was.
    const double next = q * std::pow (2.0, k * (double) delta);
    return juce::jlimit (0.025, 40.0, std::isnan (next) ? q : next);
}

ZoomRange wheelZoom (ZoomRange zoom, double t, float delta) noexcept
{
    const double fm = zoom.low * std::pow (zoom.high / zoom.low, t);
    double span = std::log2 (zoom.high / zoom.low) * (delta > 0.0f ? 0.8 : 1.25);
    span = span < 1.0 ? 1.0 : std::min (span, std::log2 (4000.0));
    const double width = std::pow (2.0, span);
    // Places low so that the pointer's frequency stays at t. For 100..1600 Hz with t 0.5 and a
    // positive delta, fm is 400, the span goes from 4 to 3.2 octaves, and the result is about
    // 132..1213. As width is at most 4000, the upper limit for low does not fall below 10 Hz.
    const double low = juce::jlimit (zoomFloorHz, zoomCeilingHz / width, fm / std::pow (2.0, span * juce::jlimit (0.0, 1.0, t)));
    return { low, low * width };
}

ZoomRange pannedZoom (ZoomRange start, float dx, float plotWidth) noexcept
{
    double shift = std::log2 (start.high / start.low) * -(double) dx / std::max ((double) plotWidth, 1.0);
    // The shift itself is limited, not the two edges, so the span survives at the ends of the
    // range. Dragging 100..1600 Hz right by 150 of 600 px shifts it one octave down, to 50..800.
    shift = juce::jlimit (std::log2 (zoomFloorHz / start.low), std::log2 (zoomCeilingHz / start.high), shift);
    const double factor = std::pow (2.0, shift);
    return { start.low * factor, start.high * factor };
}

PeakResult findSpectrumPeak (const std::function<float (double)>& levelAt, double centreHz, double lowHz, double highHz)
{
    PeakResult result;
    const double third = std::pow (2.0, 1.0 / 3.0);
    const double lo = std::max (centreHz / third, lowHz);
    const double hi = std::min (centreHz * third, highHz);
    if (! (lo < hi))
        return result;

    const double step = std::pow (2.0, 1.0 / 96.0);
    // Multiplying by step spaces the samples evenly in octaves; an uncut window of two thirds of
    // an octave takes about 64 steps.
    for (double x = lo; x <= hi; x *= step)
    {
        const float level = levelAt (x);
        if (level > result.level)
        {
            result.level = level;
            result.freq = x;
        }
    }

    // A maximum at a window end is the flank of something outside it, not a peak.
    const float edge = std::min (levelAt (hi), levelAt (lo));
    // A frequency still at 0 means no sample rose above the initial -150 dB. Returning a fresh
    // result discards the level and frequency gathered so far.
    if (result.freq <= 0.0 || edge + 3.0f > result.level || result.freq <= lo * step || result.freq >= hi / step)
        return {};

    // Steps away from the peak, down for -1 and up for 1, until the level has dropped 3 dB. It may
    // leave the search window but not lowHz..highHz; stopping there also yields the point two
    // octaves away.
    const auto walk = [&] (int dir)
    {
        const double factor = std::pow (step, (double) dir);
        for (double x = result.freq; lowHz < x && x < highHz && std::abs (std::log2 (x / result.freq)) < 2.0; x *= factor)
            if (levelAt (x) <= result.level - 3.0f)
                return x;
        return result.freq * std::pow (4.0, (double) dir);
    };

    const double lower = walk (-1), upper = walk (1);
    // Q is centre over bandwidth: 1000 Hz with -3 dB points at 900 and 1100 gives 5. With no drop
    // on either side the width is 3.75 times the frequency, and the result is held at 0.7.
    result.q = juce::jlimit (0.7, 12.0, result.freq / std::max (upper - lower, 1.0e-6));
    result.found = true;
    return result;
}

juce::Rectangle<float> rectangleBetween (juce::Point<float> from, juce::Point<float> to) noexcept
{
    return { std::min (from.x, to.x), std::min (from.y, to.y), std::abs (from.x - to.x), std::abs (from.y - to.y) };
}

RubberBandChoice rubberBandChoice (const std::array<HandleSpot, numBands>& handles, juce::Rectangle<float> area,
                                   const std::vector<int>& base, int primary)
{
    RubberBandChoice choice;
    choice.bands = base;
    int first = -1;
    for (int i = 0; i < numBands; ++i)
    {
        const auto& h = handles[(size_t) i];
        if (! h.used || ! area.contains (h.position))
            continue;
        // Set before the duplicate check, so a caught band that base already holds can still
        // become primary. With base {5}, bands 2 and 5 caught and primary 7, the bands are {5, 2}
        // and the primary is 2.
        if (first < 0)
            first = i;
        if (std::find (choice.bands.begin(), choice.bands.end(), i) == choice.bands.end())
            choice.bands.push_back (i);
    }

    const bool primaryKept = std::find (choice.bands.begin(), choice.bands.end(), primary) != choice.bands.end();
    choice.primary = primaryKept ? primary : first;
    return choice;
}

} // namespace vorant
