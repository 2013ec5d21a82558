/*
 * Tests the decisions behind mouse and wheel input as free functions: what the pointer is on, when
 * a press becomes a drag, which axis a drag is locked to, and what a wheel step or pan does to
 * slope, Q and zoom. Every state needed goes in as an argument and the result comes back by value,
 * so no component or event is involved. Many of the values sit on or just beside a threshold,
 * since whether a limit is inclusive is part of the behaviour being fixed.
 */
#include "graph/GraphInput.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorant;

namespace
{
/** A spectrum at -60 dB with a bump of this height (dB) and width (octaves, one standard
    deviation) about 1 kHz. */
std::function<float (double)> bump (float heightDb, double widthOctaves)
{
    // Captures by copy, because the returned function outlives the parameters. The curve is a
    // Gaussian over octaves, so it is symmetrical on the logarithmic axis and peaks at -60 +
    // heightDb.
    return [=] (double hz)
    {
        const double o = std::log2 (hz / 1000.0);
        return -60.0f + heightDb * (float) std::exp (-o * o / (2.0 * widthOctaves * widthOctaves));
    };
}

// Builds the full array of handles from the few that matter: the index given is the band's index,
// and the bands left out keep a value-initialised spot.
std::array<HandleSpot, numBands> spots (std::initializer_list<std::pair<int, juce::Point<float>>> used)
{
    std::array<HandleSpot, numBands> handles {};
    for (const auto& [index, at] : used)
        handles[(size_t) index] = { at, true };
    return handles;
}
} // namespace

TEST (GraphInput, SpectrumPeakNeedsThreeDecibelsAndAnInnerMaximum)
{
    struct Case
    {
        const char* name;
        std::function<float (double)> level;
        double centre, low, high;
        bool found;
        double qLow, qHigh;
    };
    // The first case fails on height, as 2 dB is under the 3 dB needed. The rising edge has its
    // greatest level at the border of the window and so no maximum inside it. By the same formula
    // the narrow bump would have a Q of about 61, which is cut to 12. The 6 dB case searches about
    // 1050 Hz yet has to report the bump at 1 kHz.
    const Case cases[] {
        { "2 dB bump", bump (2.0f, 0.15), 1000.0, 20.0, 20000.0, false, 0.0, 0.0 },
        // -3 dB points 1.1774 sigma from the centre: Q = 1 / (2^0.1766 - 2^-0.1766) = 4.08.
        { "6 dB bump", bump (6.0f, 0.15), 1050.0, 20.0, 20000.0, true, 3.7, 4.3 },
        { "narrow 6 dB bump: Q held at 12", bump (6.0f, 0.01), 1000.0, 20.0, 20000.0, true, 12.0, 12.0 },
        { "rising edge", [] (double hz) { return (float) (10.0 * std::log2 (hz / 1000.0)); }, 1000.0, 20.0, 20000.0, false, 0.0, 0.0 },
        { "window beyond the high limit", bump (6.0f, 0.15), 30000.0, 20.0, 20000.0, false, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto peak = findSpectrumPeak (c.level, c.centre, c.low, c.high);
        EXPECT_EQ (peak.found, c.found);
        if (! c.found)
        {
            // A failed search still returns fixed values, a frequency of 0 and a Q of 1, and not
            // leftovers of the search.
            EXPECT_EQ (peak.freq, 0.0);
            EXPECT_EQ (peak.q, 1.0);
            continue;
        }
        // Within 1/96 octave, about 7 Hz at 1 kHz, so the result must come from the peak and not
        // from the centre passed in.
        EXPECT_NEAR (std::log2 (peak.freq / 1000.0), 0.0, 1.0 / 96.0);
        EXPECT_NEAR (peak.level, -54.0f, 1.0f);
        EXPECT_GE (peak.q, c.qLow);
        EXPECT_LE (peak.q, c.qHigh);
        EXPECT_GE (peak.q, 0.7);
    }
}

TEST (GraphInput, HandleHitPrefersTheNearerThenTheLowerThenThePrimary)
{
    // Bands 3 and 7 are 8 px apart, so a pointer at 104 is 4 px from both; band 9 stands alone for
    // testing the reach. With 7 as primary its distance counts as 3 and wins the tie.
    const auto handles = spots ({ { 3, { 100, 100 } }, { 7, { 108, 100 } }, { 9, { 300, 100 } } });
    EXPECT_EQ (nearestHandle (handles, { 104, 100 }, -1), 3) << "a tie keeps the lower band";
    EXPECT_EQ (nearestHandle (handles, { 104, 100 }, 7), 7) << "the primary is counted 1 px nearer";
    EXPECT_EQ (nearestHandle (handles, { 105, 100 }, -1), 7);
    EXPECT_EQ (nearestHandle (handles, { 312, 100 }, -1), -1) << "12 px is no hit";
    EXPECT_EQ (nearestHandle (handles, { 312.5f, 100 }, 9), 9) << "12.5 px less the primary's 1 px hits";
    EXPECT_EQ (nearestHandle (handles, { 200, 100 }, -1), -1);

    auto unused = handles;
    unused[3].used = false;
    // The freed band is both the primary and right under the pointer, yet band 7 is chosen, 8 px
    // away and within reach.
    EXPECT_EQ (nearestHandle (unused, { 100, 100 }, 3), 7) << "a free band has no handle";
}

TEST (GraphInput, DragThresholdsUseUnroundedAndRoundedDistances)
{
    const juce::Point<float> press { 50, 50 };
    EXPECT_EQ (roundedDragDistance (press, { 51.6f, 50 }), 2);
    EXPECT_FALSE (handleDragBegins (press, { 51.6f, 50 })) << "1.6 px rounds to 2 but is not 2 px";
    EXPECT_TRUE (handleDragBegins (press, { 52, 50 }));
    // Neither axis reaches 2 px by itself, but the straight distance does: sqrt(1.5² + 1.4²) is
    // about 2.05.
    EXPECT_TRUE (handleDragBegins (press, { 51.5f, 51.4f }));
    EXPECT_LT (roundedDragDistance (press, { 52.4f, 50 }), createDragPx);
    // Creating a band goes by the rounded distance: 2.4 px rounds to 2 and is too short, 2.6 px
    // rounds to 3 and is enough.
    EXPECT_EQ (roundedDragDistance (press, { 52.6f, 50 }), createDragPx);

    EXPECT_EQ (axisLockFor (press, { 55, 45 }), AxisLock::frequency) << "a tie locks to frequency";
    EXPECT_EQ (axisLockFor (press, { 55, 56 }), AxisLock::gain);
    // Directions do not count, just magnitudes: 10 px to the left outweigh 2 px down.
    EXPECT_EQ (axisLockFor (press, { 40, 52 }), AxisLock::frequency);
}

// Desktops take Alt+press for moving the window, so the Alt of a drag may come at any step.
TEST (GraphInput, AnAltThatComesAtAnyStepLocksAndALockHoldsToTheRelease)
{
    const juce::Point<float> press { 50, 50 };
    struct Case { const char* name; AxisLock current; bool alt; juce::Point<float> now; AxisLock after; };
    // Without a lock, Alt picks the axis from the whole way since the press, not from the last
    // step. Once there is a lock, neither the Alt state nor the pointer matters, so a band does
    // not jump between axes in the middle of a drag.
    const Case cases[] {
        { "no Alt, no lock", AxisLock::none, false, { 90, 52 }, AxisLock::none },
        { "Alt after a move mostly across", AxisLock::none, true, { 90, 52 }, AxisLock::frequency },
        { "Alt after a move mostly up", AxisLock::none, true, { 52, 10 }, AxisLock::gain },
        { "Alt on a tie", AxisLock::none, true, { 60, 60 }, AxisLock::frequency },
        { "a frequency lock outlasts the Alt", AxisLock::frequency, false, { 52, 10 }, AxisLock::frequency },
        { "and a later Alt does not turn it", AxisLock::frequency, true, { 52, 10 }, AxisLock::frequency },
        { "a gain lock holds", AxisLock::gain, true, { 90, 52 }, AxisLock::gain },
    };
    for (const auto& c : cases)
        EXPECT_EQ (axisLockAfterStep (c.current, c.alt, press, c.now), c.after) << c.name;

    EXPECT_TRUE (soloKeysHeld (true, true));
    EXPECT_FALSE (soloKeysHeld (false, true));
    EXPECT_FALSE (soloKeysHeld (true, false));
}

TEST (GraphInput, WheelStepsSlopeAlongTheListAndStopsAtItsEnds)
{
    struct Case { int slope; float delta; int index; };
    // Just the sign of the delta counts. 12 dB/oct is entry 3, so up gives 4 and down gives 2 even
    // for a delta of -2. The value 1000 is the last entry, one beyond 96.
    const Case cases[] {
        { 96, 0.195f, 12 },   // to Brickwall
        { 1000, 0.195f, 12 }, // and no further
        { 1000, -0.195f, 11 },
        { 3, -0.195f, 0 },    // 3 dB/oct stays
        { 3, 0.195f, 1 },
        { 12, 0.195f, 4 },
        { 12, -2.0f, 2 },     // one entry per event, however large the delta
    };
    for (const auto& c : cases)
        EXPECT_EQ (wheelSlopeIndex (c.slope, c.delta), c.index) << c.slope << " dB/oct, delta " << c.delta;
}

TEST (GraphInput, WheelQScalesByPowerOfTwoWithinItsRange)
{
    // The exponent is 2.5 * delta, or 0.6 * delta when the flag is true, which makes the finer
    // step. One step of 0.195 thus takes a Q of 1 to about 1.40, while the fine step down takes 2
    // to about 1.84.
    EXPECT_NEAR (wheelQ (1.0, 0.195f, false), std::pow (2.0, 2.5 * 0.195), 1e-7);
    EXPECT_NEAR (wheelQ (2.0, -0.195f, true), 2.0 * std::pow (2.0, -0.6 * 0.195), 1e-7);
    // 39 * 2^2.5 would be about 220. The limits are compared exactly, since a clamped result is
    // the limit itself.
    EXPECT_EQ (wheelQ (39.0, 1.0f, false), 40.0);
    EXPECT_EQ (wheelQ (0.03, -1.0f, false), 0.025);
    // The power overflows to infinity here, and the clamp still has to turn that into 40.
    EXPECT_EQ (wheelQ (1.0, 1.0e9f, false), 40.0);
}

TEST (GraphInput, WheelZoomKeepsThePointerFrequencyWithinItsLimits)
{
    // The full range of 10 Hz to 40 kHz is a factor of 4000, just under 12 octaves.
    const double maxOctaves = std::log2 (4000.0);
    for (double t : { 0.0, 0.3, 0.5, 1.0 })
    {
        SCOPED_TRACE (t);
        ZoomRange zoom;
        for (int i = 0; i < 30; ++i)
        {
            // t is the pointer's place across the plot from 0 to 1, so this is the frequency below
            // it: for 100 to 1000 Hz and t = 0.5 about 316 Hz. It is taken before the step and
            // compared with the same place in the new range.
            const double under = zoom.low * std::pow (zoom.high / zoom.low, t);
            const auto next = wheelZoom (zoom, t, 0.195f);
            const double span = std::log2 (next.high / next.low);
            EXPECT_GE (span, 1.0 - 1e-9);
            EXPECT_NEAR (next.low * std::pow (next.high / next.low, t), under, under * 1e-9) << "step " << i;
            zoom = next;
        }
        EXPECT_NEAR (std::log2 (zoom.high / zoom.low), 1.0, 1e-9) << "zoomed in to one octave";

        // Zooming out cannot hold the frequency under the pointer once an edge meets its limit, so
        // here the limits alone are checked. Enough steps follow to arrive at the full range from
        // any of the pointer places.
        for (int i = 0; i < 30; ++i)
        {
            zoom = wheelZoom (zoom, t, -0.195f);
            EXPECT_LE (std::log2 (zoom.high / zoom.low), maxOctaves + 1e-9);
            EXPECT_GE (zoom.low, zoomFloorHz - 1e-9);
            EXPECT_LE (zoom.high, zoomCeilingHz * (1.0 + 1e-9));
        }
        EXPECT_NEAR (zoom.low, zoomFloorHz, 1e-6);
        EXPECT_NEAR (zoom.high, zoomCeilingHz, 1e-3);
    }
}

TEST (GraphInput, PanMovesTheRangeByThePointerUntilAnEdge)
{
    const ZoomRange start { 100.0, 1000.0 };
    // The range is one decade over 600 px, so 300 px is a factor of sqrt(10): about 316 to 3162
    // Hz. Both ends take the same factor, which keeps the span.
    auto moved = pannedZoom (start, -300.0f, 600.0f); // half a plot to the left: half the span up
    EXPECT_NEAR (moved.low, 100.0 * std::sqrt (10.0), 1e-9);
    EXPECT_NEAR (moved.high, 1000.0 * std::sqrt (10.0), 1e-9);

    // Ten plot widths would be ten decades. The move stops when the high end meets 40 kHz, and the
    // low end stays a decade below it.
    moved = pannedZoom (start, -6000.0f, 600.0f);
    EXPECT_NEAR (moved.high, zoomCeilingHz, 1e-6);
    EXPECT_NEAR (moved.low, 4000.0, 1e-6) << "the span is kept at the edge";

    moved = pannedZoom (start, 6000.0f, 600.0f);
    EXPECT_NEAR (moved.low, zoomFloorHz, 1e-9);
    EXPECT_NEAR (moved.high, 100.0, 1e-9);

    moved = pannedZoom (start, 10.0f, 0.0f);
    EXPECT_TRUE (std::isfinite (moved.low) && std::isfinite (moved.high)) << "a plot of no width";
}

TEST (GraphInput, RubberBandAddsHandlesInsideToTheBase)
{
    const auto handles = spots ({ { 0, { 10, 10 } }, { 2, { 110, 50 } }, { 4, { 50, 109.9f } }, { 6, { 50, 110 } }, { 8, { 60, 60 } } });
    // The corners come in reverse order, as from a drag up and to the left, and must still give a
    // positive width and height.
    const auto area = rectangleBetween ({ 110, 110 }, { 10, 10 });
    EXPECT_EQ (area, (juce::Rectangle<float> { 10, 10, 100, 100 }));

    // Left and top edges inclusive, right and bottom exclusive.
    auto choice = rubberBandChoice (handles, area, {}, -1);
    // Band 2 lies on the right edge and band 6 on the bottom edge, so both are left out; band 4 is
    // 0.1 px inside. Without a primary to keep, the first band of the list becomes it.
    EXPECT_EQ (choice.bands, (std::vector<int> { 0, 4, 8 }));
    EXPECT_EQ (choice.primary, 0);

    choice = rubberBandChoice (handles, area, { 8, 12 }, 12);
    // The base comes first in its own order, then the bands caught in rising order. Band 12 has no
    // handle in the rectangle and stays because it belongs to the base.
    EXPECT_EQ (choice.bands, (std::vector<int> { 8, 12, 0, 4 })) << "no band twice";
    EXPECT_EQ (choice.primary, 12) << "a primary still selected stays";

    choice = rubberBandChoice (handles, area, {}, 6);
    EXPECT_EQ (choice.primary, 0) << "a primary left out gives way to the first band caught";

    choice = rubberBandChoice (handles, { 200, 200, 10, 10 }, {}, 3);
    EXPECT_TRUE (choice.bands.empty());
    EXPECT_EQ (choice.primary, -1);
}

TEST (GraphInput, CurveAndSpectrumHitBands)
{
    GraphCoordinates c;
    c.plot = { 0, 0, 400, 200 };
    c.floorDb = -90.0f;
    // Five values over 400 px stand 100 px apart, so the 12 dB value belongs to x 200. At 249 it
    // is still the nearest; at 251 the next one, at 0 dB, takes over and the pointer is far from
    // it.
    const std::vector<float> curve { 0.0f, 0.0f, 12.0f, 0.0f, 0.0f };
    const float yTop = c.yForGain (12.0);
    EXPECT_TRUE (isOnCurve (c, curve, { 200, yTop + 6.9f }));
    EXPECT_FALSE (isOnCurve (c, curve, { 200, yTop + 7.0f })) << "7 px is off the curve";
    EXPECT_TRUE (isOnCurve (c, curve, { 249, yTop })) << "the nearest value counts";
    EXPECT_FALSE (isOnCurve (c, curve, { 251, yTop }));
    EXPECT_FALSE (isOnCurve (c, curve, { 401, c.yForGain (0.0) })) << "outside the plot";
    EXPECT_FALSE (isOnCurve (c, { 0.0f }, { 200, c.yForGain (0.0) }));

    const float ys = c.yForLevel (-40.0f);
    // y grows downwards, so the band reaches almost 10 px above the level and almost 22 px below
    // it, both ends exclusive.
    EXPECT_TRUE (isOnSpectrumLevel (c, -40.0f, { 10, ys - 9.9f }));
    EXPECT_FALSE (isOnSpectrumLevel (c, -40.0f, { 10, ys - 10.0f }));
    EXPECT_TRUE (isOnSpectrumLevel (c, -40.0f, { 10, ys + 21.9f }));
    EXPECT_FALSE (isOnSpectrumLevel (c, -40.0f, { 10, ys + 22.0f }));
    EXPECT_FALSE (isOnSpectrumLevel (c, -84.0f, { 10, c.yForLevel (-84.0f) })) << "6 dB above the floor is not enough";
}
