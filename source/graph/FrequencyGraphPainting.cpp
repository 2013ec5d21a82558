// What FrequencyGraph::paint draws and in which order. The layer that changes only with the
// size, the scale, the skin, the zoom, the gain range or the sample rate (with what lies behind
// the graph), and the settled items of the curve layer, are kept between paints
// (GraphLayerCache); everything that moves (analyser, instances, the hint, live curves and sums,
// handles, banners, the band label) is drawn over them on every paint, and a paint covers only
// what changed since the last one. The layers themselves are in
// FrequencyGraphLayers.cpp, the banners in FrequencyGraphBanners.cpp and the other instances in
// FrequencyGraphInstances.cpp.

#include "FrequencyGraph.h"

#include "bands/BandActions.h"
#include "GraphBanners.h"
#include "processor/EqProcessor.h"
#include "theme/Drawing.h"
#include "theme/Skins.h"

namespace vorant
{
using theme::paletteColour;
using theme::Role;

void FrequencyGraph::paint (juce::Graphics& g)
{
    paintStaticLayer (g);
    paintPianoHighlight (g);

    const auto shown = graphBanners (bannerModel());
    soloLevelArea = shown.soloLevelArea();

    const auto clip = plotClipArea();
    g.saveState();
    g.reduceClipRegion (clip);
    paintAnalyzer (g);
    paintInstances (g);
    // The hint (the getting-started card among them) lies under the curves and the handles:
    // it never hides a band, and the bands stay in reach through it. Only the card's lines
    // are written over them, each on a backing through which they show faintly.
    paintHints (g, shown.hint);
    paintCurveLayer (g, clip);
    paintHoverPreview (g, coordinates());

    const int primary = bandActions.selection.primary;
    for (int i = 0; i < numBands; ++i)
        if (i != primary)
            paintHandle (g, i);
    if (primary >= 0 && primary < numBands)
        paintHandle (g, primary);

    if (rubberBanding)
    {
        g.setColour (paletteColour (Role::cyan, (juce::uint8) 0x14));
        g.fillRoundedRectangle (rubberBand, 3.0f);
        g.setColour (paletteColour (Role::cyan, (juce::uint8) 0xB2));
        g.drawRoundedRectangle (rubberBand, 3.0f, 1.0f);
    }

    if (sketchPoints.size() >= 2)
    {
        juce::Path stroke;
        stroke.startNewSubPath (sketchPoints.front());
        for (size_t i = 1; i < sketchPoints.size(); ++i)
            stroke.lineTo (sketchPoints[i]);
        theme::strokeWithGlow (g, stroke, paletteColour (Role::ink), 2.0f, 6.0f);
    }
    paintCardLines (g, shown.hint);
    g.restoreState();

    paintBanners (g, shown.banners);

    const int labelled = dragBand >= 0 ? dragBand : hoverBand;
    if (labelled >= 0 && labelled < numBands && curves.bands[(size_t) labelled].used)
        paintBandLabel (g, labelled, shown.hint);
}

void FrequencyGraph::paintStaticLayer (juce::Graphics& g)
{
    GraphLayerCache::StaticKey key;
    key.width = getWidth();
    key.height = getHeight();
    key.skin = theme::currentSkinIndex();
    key.neon = theme::currentSkin().neon;
    key.piano = pianoVisible;
    key.analyzerScale = analyzer.mode != ui::AnalyzerMode::off;
    key.zoom = zoom;
    key.rangeDb = displayRangeDb();
    key.sampleRate = processor.getSampleRate();
    key.floorDb = analyzerFloorDb;
    key.behind = behind.area;

    layerCache.drawStatic (g, key, [this] (juce::Graphics& layer)
                           {
                               paintBehind (layer);
                               paintBackdrop (layer);
                               paintGrid (layer);
                               paintPiano (layer);
                           });
}

//==============================================================================
namespace
{
    /** The curve layer's items by what they are: each band's curves and its live curve, then
        the trigger range, the placement sums, their legend and the main sum. */
    int bandItem (int band) { return 2 * band; }
    int liveItem (int band) { return 2 * band + 1; }
    constexpr int triggerItem = 2 * numBands;
    int sumItem (int sum) { return triggerItem + sum; }   // side, left, right
    constexpr int legendItem = triggerItem + ResponseCurves::numSums;
    constexpr int mainSumItem = legendItem + 1;
    static_assert (mainSumItem < GraphLayerCache::maxItems);

    /** Whether a band of that placement enters the sum. */
    bool entersSum (int placement, int sum)
    {
        switch (sum)
        {
            case ResponseCurves::mainSum:  return placement == placeStereo || placement == placeMid;
            case ResponseCurves::sideSum:  return placement == placeStereo || placement == placeSide;
            case ResponseCurves::leftSum:  return placement == placeStereo || placement == placeLeft;
            case ResponseCurves::rightSum: return placement == placeStereo || placement == placeRight;
            default: return false;
        }
    }
} // namespace

void FrequencyGraph::paintCurveLayer (juce::Graphics& g, juce::Rectangle<int> clip)
{
    const int primary = bandActions.selection.primary;
    GraphLayerCache::CurveKey key;
    key.skin = theme::currentSkinIndex();
    key.plot = layout.plot;
    key.zoom = zoom;
    key.rangeDb = displayRangeDb();
    key.selected = bandActions.selection.bits;
    key.primary = primary;

    // The sums move with the live curves of the dynamic bands in them.
    std::array<bool, ResponseCurves::numSums> liveSum {};
    for (int i = 0; i < numBands; ++i)
        if (showsLiveCurve (i))
            for (int sum = 0; sum < ResponseCurves::numSums; ++sum)
                liveSum[(size_t) sum] = liveSum[(size_t) sum] || entersSum (curves.bands[(size_t) i].placement, sum);

    // The bands' curves, the primary one last, with its trigger range; then the live curves
    // over all of them, so that the bands that do not move make one kept picture beneath.
    auto& items = curveItems;
    items.clear();
    const auto inOrder = [primary] (auto&& add)
    {
        for (int i = 0; i < numBands; ++i)
            if (i != primary)
                add (i);
        if (primary >= 0 && primary < numBands)
            add (primary);
    };
    inOrder ([&] (int i)
             { items.push_back ({ bandItem (i), curves.settingsVersions[(size_t) i], false, [this, i] (juce::Graphics& l) { paintBandStatic (l, i); } }); });
    if (primary >= 0 && primary < numBands)
        items.push_back ({ triggerItem, curves.settingsVersions[(size_t) primary], false, [this] (juce::Graphics& l) { paintTriggerRange (l); } });
    inOrder ([&] (int i)
             {
                 if (showsLiveCurve (i))
                     items.push_back ({ liveItem (i), curves.liveVersions[(size_t) i], true, [this, i] (juce::Graphics& l) { paintBandLive (l, i); } });
             });

    const std::pair<int, int> sums[] { { ResponseCurves::sideSum, ResponseCurves::shownSide },
                                       { ResponseCurves::leftSum, ResponseCurves::shownLeft },
                                       { ResponseCurves::rightSum, ResponseCurves::shownRight } };
    for (const auto& [sum, shown] : sums)
        if (curves.placementShown[(size_t) shown])
            items.push_back ({ sumItem (sum), curves.sumsVersion, liveSum[(size_t) sum],
                               [this, sum = sum] (juce::Graphics& l) { paintPlacementSum (l, sum); } });

    std::uint64_t shownBits = 0;
    for (size_t i = 0; i < curves.placementShown.size(); ++i)
        shownBits |= (std::uint64_t) curves.placementShown[i] << i;
    items.push_back ({ legendItem, shownBits, false, [this] (juce::Graphics& l) { paintPlacementLegend (l); } });
    items.push_back ({ mainSumItem, curves.sumsVersion, liveSum[ResponseCurves::mainSum], [this] (juce::Graphics& l) { paintMainSum (l); } });

    layerCache.drawCurves (g, clip, key, items);
}

} // namespace vorant
