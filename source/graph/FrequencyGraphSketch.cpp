// The sketch tool's end: a stroke drawn on the graph becomes bell bands in the free slots.

#include "FrequencyGraph.h"

#include "bands/BandActions.h"
#include "bands/BandFitting.h"
#include "processor/EqProcessor.h"
#include "processor/ParameterLayout.h"

#include <map>

namespace vorant
{

namespace
{
    constexpr int maxSketchBands = 8;
    constexpr int minimumStrokeWidthPx = 6;
}

void FrequencyGraph::sketchToBands() { sketchToBands (sketchPoints); }

void FrequencyGraph::sketchToBands (const std::vector<juce::Point<float>>& stroke)
{
    const auto& plot = layout.plot;
    if (stroke.size() < 2 || plot.getWidth() <= 0.0f)
        return;

    // The stroke as a function of x, whole pixels, the last point of each column winning.
    std::map<int, float> strokeY;
    for (const auto& p : stroke)
        strokeY[juce::roundToInt (p.x)] = p.y;
    const int lo = strokeY.begin()->first, hi = strokeY.rbegin()->first;
    if (hi - lo < minimumStrokeWidthPx)
        return;

    const auto c = coordinates();
    const auto& main = curves.placementCurves[0];
    const int n = (int) main.size();

    // What the bands must add: the drawn curve minus the curve the bands already make.
    std::vector<float> target ((size_t) matchGridSize, 0.0f), weights ((size_t) matchGridSize, 0.0f);
    for (int i = 0; i < matchGridSize; ++i)
    {
        const float x = c.xForFrequency (matchGridFrequency (i));
        if (x < (float) lo || x > (float) hi)
            continue;

        float y;
        const auto next = strokeY.lower_bound (juce::roundToInt (x));
        if (next == strokeY.end())
            y = strokeY.rbegin()->second;
        else if (next == strokeY.begin() || next->first == juce::roundToInt (x))
            y = next->second;
        else
        {
            const auto previous = std::prev (next);
            const float t = (x - (float) previous->first) / (float) (next->first - previous->first);
            y = previous->second + t * (next->second - previous->second);
        }

        const float shown = n > 0 ? main[(size_t) juce::jlimit (0, n - 1, juce::roundToInt ((x - plot.getX()) / plot.getWidth() * (float) (n - 1)))]
                                  : 0.0f;
        target[(size_t) i] = (float) c.gainAtY (y) - shown;
        weights[(size_t) i] = 1.0f;
    }

    int free = 0;
    for (const auto& b : curves.bands)
        free += b.used ? 0 : 1;

    const auto fitted = fitBands (target, std::min (free, maxSketchBands), processor.getSampleRate(), &weights,
                                  processor.getEffectiveBand (0).analog);
    if (fitted.empty())
        return;

    // The bands are written before the gain scale, so what shows after it is what was drawn.
    auto& tree = processor.parameters;
    const float scale = tree.getRawParameterValue ("gainScale")->load() / 100.0f;
    processor.stateManager.pushUndo();

    std::vector<int> added;
    int slot = 0;
    for (auto band : fitted)
    {
        while (slot < numBands && readBand (tree, slot).used)
            ++slot;
        if (slot >= numBands)
            break;

        if (scale > 0.01f)
            band.gain = juce::jlimit (-30.0f, 30.0f, band.gain / scale);
        writeBand (tree, slot, band);
        added.push_back (slot);
    }

    updateCurves (true);
    if (! added.empty())
        bandActions.selection.set (added, added.front());
}

} // namespace vorant
