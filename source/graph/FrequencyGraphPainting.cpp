// What FrequencyGraph::paint draws and in which order. The layers that change only with the
// size, the scale, the skin, the zoom, the gain range or the sample rate, and the curve layer in
// its two parts (the bands under the primary one; the primary band and the sums), are kept
// between paints (GraphLayerCache); everything that moves (analyser, instances, the hint,
// handles, banners, the band label) is drawn over them on every paint. The layers themselves are in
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

    layerCache.drawStatic (g, key, [this] (juce::Graphics& layer)
                           {
                               paintBackdrop (layer);
                               paintGrid (layer);
                               paintPiano (layer);
                           });
}

void FrequencyGraph::paintCurveLayer (juce::Graphics& g, juce::Rectangle<int> clip)
{
    // The bands under the primary one are kept while only the primary band (the one a drag
    // moves) and the sums change: the lower key's version is made of their own versions alone.
    const int primary = bandActions.selection.primary;
    GraphLayerCache::CurveKey lower;
    lower.skin = theme::currentSkinIndex();
    lower.plot = layout.plot;
    lower.zoom = zoom;
    lower.rangeDb = displayRangeDb();
    lower.selected = bandActions.selection.bits;
    lower.primary = primary;
    std::uint64_t sum = 0;
    for (int i = 0; i < numBands; ++i)
        if (i != primary)
            sum += curves.bandVersions[(size_t) i];
    // Versions only grow, so their sum changes exactly when one of them does.
    lower.version = sum;

    auto upper = lower;
    upper.version = curvesVersion;

    layerCache.drawCurves (g, clip, lower, [this] (juce::Graphics& layer) { paintLowerCurves (layer); },
                           upper, [this] (juce::Graphics& layer) { paintUpperCurves (layer); }, dragBand >= 0);
}

} // namespace vorant
