/*
 * Converts between the graph's values and its pixels, and builds the paths drawn from them. The
 * layout yields the plot rectangle and the zoom functions yield a range of at least an octave;
 * with a gain range and an analyser floor these form the state the maps work from. Frequency runs
 * logarithmically across the plot, so values taken on the frequency grid sit at equal pixel steps
 * and the curve code needs only their index. Curve paths and raw curve points share one walk over
 * the values, and a fill extends the curve path.
 */
#include "GraphCoordinates.h"

#include "PolylineThinning.h"

#include <algorithm>
#include <cmath>

namespace vorant
{

double displayRangeDbFor (ui::DisplayRange displayRange) noexcept
{
    // Clamped as an int, so a stored choice outside the enum cannot index past the table.
    return displayRangesDb[(size_t) std::clamp ((int) displayRange, 0, (int) displayRangesDb.size() - 1)];
}

double displayRangeDbOf (const juce::ValueTree& uiState)
{
    return displayRangeDbFor (ui::read (uiState, ui::displayRange));
}

ZoomRange limitZoom (double low, double high) noexcept
{
    // A NaN fails each comparison below and would come out as an edge, so it is turned away first.
    if (! std::isfinite (low) || ! std::isfinite (high))
        return {};

    const double lo = low < zoomFloorHz ? zoomFloorHz : std::min (low, zoomLowCeilingHz);
    // Since lo is at most 20 kHz, an octave above it never passes 40 kHz. A request of
    // 15000..20000 becomes 15000..30000, and 30000..35000 becomes 20000..40000.
    const double hi = 2.0 * lo > high ? 2.0 * lo : std::min (high, zoomCeilingHz);
    return { lo, hi };
}

ZoomRange restoredZoom (double low, double high) noexcept
{
    if (! std::isfinite (low) || ! std::isfinite (high))
        return {};

    const double lo = std::clamp (low, zoomFloorHz, zoomCeilingHz);
    const double hi = std::clamp (high, zoomFloorHz, zoomCeilingHz);
    // Unlike limitZoom, this drops a narrow range instead of widening it: 5..15 clamps to 10..15
    // and gives the full range. Swapped edges fail the same test.
    if (hi < 2.0 * lo)
        return {};
    return { lo, hi };
}

GraphLayout computeGraphLayout (int width, int height, bool pianoVisible) noexcept
{
    // Height is handed out from the bottom: the scale first, then the piano, and the plot gets the
    // rest. At 800 x 400 with the piano, h6 is 394 and pw 732; the scale starts at y 378, the
    // piano covers 364..378 and the plot 6..362, which leaves a 2 px gap above the piano.
    const float h6 = (float) std::max (height - 6, 0);
    const float pw = (float) std::max (std::max (width - 62, 0) - 6, 0);

    GraphLayout layout;
    const float scale = std::min (h6, 22.0f);
    layout.frequencyScale = { 6.0f, 6.0f + h6 - scale, pw, scale };
    float rest = h6 - scale;

    if (pianoVisible)
    {
        const float p = std::min (rest, 16.0f);
        layout.piano = { 6.0f, 6.0f + rest - p + 2.0f, pw, std::max (p - 2.0f, 0.0f) };
        rest -= p;
    }

    layout.plot = { 6.0f, 6.0f, pw, rest };
    return layout;
}

std::vector<double> frequencyGridFor (float plotWidth, ZoomRange zoom)
{
    const int pw = std::max (0, (int) plotWidth);
    const int n = std::max (64, pw / 2);
    const double ratio = zoom.high / zoom.low;

    std::vector<double> grid ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // t runs from exactly 0 to 1, and n is at least 64, so n - 1 is never zero. The curve
        // functions rely on this even spacing when they place value k by its index alone.
        const double t = ((double) i * pw / (n - 1)) / std::max (pw, 1);
        grid[(size_t) i] = zoom.low * std::pow (ratio, t);
    }
    return grid;
}

float analyzerTiltDb (double hz) noexcept
{
    return (float) (4.5 * std::log2 (hz / 1000.0));
}

//==============================================================================
float GraphCoordinates::xForFrequency (double hz) const noexcept
{
    // The 1 Hz minimum keeps the logarithm finite for zero or negative input. The result is not
    // limited to the plot: a frequency outside the zoom lands left or right of it.
    return plot.getX() + plot.getWidth() * (float) (std::log (std::max (1.0, hz) / zoom.low) / std::log (zoom.high / zoom.low));
}

double GraphCoordinates::frequencyAtX (float x) const noexcept
{
    return zoom.low * std::pow (zoom.high / zoom.low, (double) (x - plot.getX()) / std::max (plot.getWidth(), 1.0f));
}

float GraphCoordinates::yForGain (double db) const noexcept
{
    const double half = plot.getHeight() / 2.0;
    // In a plot 332 px high, half is 166 and the range spans 150 px, so +6 dB at a 12 dB range
    // lies 75 px above the middle.
    return (float) (plot.getY() + half - (db / rangeDb) * (half - 16.0));
}

double GraphCoordinates::gainAtY (float y) const noexcept
{
    const double half = plot.getHeight() / 2.0;
    return rangeDb * (plot.getY() + half - y) / std::max (half - 16.0, 1.0);
}

float GraphCoordinates::yForLevel (float db) const noexcept
{
    return plot.getY() + plot.getHeight() * (0.0f - db) / (0.0f - floorDb);
}

juce::Point<float> GraphCoordinates::handlePosition (const BandSettings& band) const noexcept
{
    const float y = yForGain (isGainType (band.type) ? band.gain : 0.0);
    const float top = plot.getY() + 2.0f;
    const float bottom = plot.getBottom() - 2.0f;
    // In a plot lower than 4 px, top exceeds bottom, which std::clamp does not allow; in this
    // order the top limit wins.
    return { xForFrequency (band.freq), std::max (top, std::min (y, bottom)) };
}

float GraphCoordinates::curveY (float db) const noexcept
{
    const float y = yForGain (db);
    // Values beyond the gain range run flat 4 px outside the plot rather than along its edge.
    return std::max (plot.getY() - 4.0f, std::min (y, plot.getBottom() + 4.0f));
}

template <typename Visit>
void GraphCoordinates::forEachCurvePoint (const std::vector<float>& values, Visit&& visit) const
{
    const size_t n = values.size();
    if (n < 2)
        return;

    const float step = plot.getWidth() / (float) (n - 1);
    visit (juce::Point<float> (plot.getX(), curveY (values[0])));
    for (size_t k = 1; k < n; ++k)
        visit (juce::Point<float> (plot.getX() + (float) k * step, curveY (values[k])));
}

juce::Path GraphCoordinates::curvePath (const std::vector<float>& values) const
{
    juce::Path path;
    bool started = false;
    PolylineThinning thinning (curveThinningPx, [&path, &started] (juce::Point<float> p)
                               {
                                   // The first point that comes out of the thinning has to open
                                   // the sub-path; the later ones extend it.
                                   if (started)
                                       path.lineTo (p);
                                   else
                                       path.startNewSubPath (p);
                                   started = true;
                               });
    forEachCurvePoint (values, [&thinning] (juce::Point<float> p) { thinning.add (p); });
    thinning.finish();
    return path;
}

void GraphCoordinates::curvePoints (const std::vector<float>& values, std::vector<juce::Point<float>>& points) const
{
    points.clear();
    forEachCurvePoint (values, [&points] (juce::Point<float> p) { points.push_back (p); });
}

juce::Path GraphCoordinates::fillPath (const std::vector<float>& values, const std::vector<float>* base) const
{
    auto path = curvePath (values);
    const size_t n = values.size();
    if (n < 2)
        return path;

    // A base of another length has no value to pair with each x, so it is treated like no base.
    if (base != nullptr && base->size() == n)
    {
        const float step = plot.getWidth() / (float) (n - 1);
        PolylineThinning thinning (curveThinningPx, [&path] (juce::Point<float> p) { path.lineTo (p); });
        // Runs right to left, because the path stands at the curve's right end; going the other
        // way would cross the fill over itself. Testing before the decrement lets the unsigned k
        // reach 0 and stop.
        for (size_t k = n; k-- > 0;)
            thinning.add ({ plot.getX() + (float) k * step, curveY ((*base)[k]) });
        thinning.finish();
    }
    else
    {
        path.lineTo (plot.getRight(), yForGain (0.0));
        path.lineTo (plot.getX(), yForGain (0.0));
    }
    path.closeSubPath();
    return path;
}

} // namespace vorant
