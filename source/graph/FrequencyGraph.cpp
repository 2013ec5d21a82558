#include "FrequencyGraph.h"

#include "bands/BandActions.h"
#include "BandLabel.h"
#include "FrequencyGraphIds.h"
#include "processor/EqProcessor.h"
#include "theme/Skins.h"

#include <algorithm>

namespace vorant
{

namespace
{
    using Role = theme::Role;

    void switchTap (SampleFifo& tap, bool on) { tap.enabled.exchange (on); }

    bool sameAnalyzerSettings (const AnalyzerSettings& a, const AnalyzerSettings& b)
    {
        return a.mode == b.mode && a.tilt == b.tilt && a.fftOrder == b.fftOrder && a.fallDbPerSecond == b.fallDbPerSecond
            && a.hold == b.hold && a.floorDb == b.floorDb && a.frozen == b.frozen && a.sidechain == b.sidechain;
    }

    bool sameInstances (const std::vector<InstanceRegistry::Instance>& a, const std::vector<InstanceRegistry::Instance>& b)
    {
        return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const auto& x, const auto& y)
                           { return x.id == y.id && x.name == y.name && x.colour == y.colour && x.spectrum == y.spectrum && x.curve == y.curve; });
    }
}

FrequencyGraph::FrequencyGraph (EqProcessor& p, BandActions& actions)
    : processor (p), bandActions (actions), linkedEdit (actions)
{
    setComponentID (ids::graph::display);
    setWantsKeyboardFocus (true);

    const auto& tree = processor.uiState;
    zoom = restoredZoom (ui::read (tree, ui::zoomLow), ui::read (tree, ui::zoomHigh));
    pianoVisible = ui::read (tree, ui::piano);

    showCollisions = ui::read (tree, ui::collisions);
    updateInstanceSubscription();

    syncAnalyzerSettings();
    ticks.setPaced (true);
    ticks.start();

    bandActions.selection.onChange = [this]
    {
        if (onSelectionChanged)
            onSelectionChanged (bandActions.selection.primary);
        repaint();
    };
}

void FrequencyGraph::wake()
{
    ticks.wake();
}

FrequencyGraph::~FrequencyGraph()
{
    stopTimer();
    // Closed in the middle of a gesture: the host's gestures end and a held solo is given back.
    endDrag();
    bandActions.selection.onChange = nullptr;
    switchTap (processor.preTap, false);
    switchTap (processor.postTap, false);
    switchTap (processor.sidechainTap, false);
    if (instancesSubscribed && processor.registry != nullptr)
        processor.registry->unsubscribe();
}

//==============================================================================
double FrequencyGraph::displayRangeDb() const { return displayRangeDbOf (processor.uiState); }

GraphCoordinates FrequencyGraph::coordinates() const
{
    GraphCoordinates c;
    c.plot = layout.plot;
    c.zoom = zoom;
    c.rangeDb = displayRangeDb();
    c.floorDb = analyzerFloorDb;
    return c;
}

juce::Point<float> FrequencyGraph::handlePosition (int band) const
{
    if (band < 0 || band >= numBands)
        return {};
    return coordinates().handlePosition (curves.bands[(size_t) band]);
}

void FrequencyGraph::selectBand (int band)
{
    const bool used = band >= 0 && band < numBands && curves.bands[(size_t) band].used;
    bandActions.selection.selectOnly (used ? band : -1);
}

//==============================================================================
void FrequencyGraph::resized()
{
    updateLayout();
    updateBehind();
}

void FrequencyGraph::moved() { updateBehind(); }

void FrequencyGraph::parentHierarchyChanged() { updateBehind(); }

void FrequencyGraph::updateBehind()
{
    Behind found;
    const juce::Component* child = this;
    for (auto* parent = getParentComponent(); parent != nullptr; child = parent, parent = parent->getParentComponent())
    {
        // A sibling under the way up would show through a graph that is not opaque, and is
        // not painted into the static layer: the graph stays translucent then.
        bool covered = false;
        for (int i = 0, index = parent->getIndexOfChildComponent (child); i < index && ! covered; ++i)
        {
            const auto* sibling = parent->getChildComponent (i);
            covered = sibling->isVisible() && sibling->getBounds().intersects (child->getBounds());
        }
        if (covered)
            break;
        if (parent->isOpaque())
        {
            found = { parent, parent->getLocalArea (this, getLocalBounds().toFloat()) };
            break;
        }
    }

    behind = found;
    if (isOpaque() != (found.base != nullptr))
        setOpaque (found.base != nullptr);
}

void FrequencyGraph::paintBehind (juce::Graphics& g)
{
    if (behind.base == nullptr)
        return;

    std::vector<juce::Component*> chain;
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        chain.push_back (parent);
        if (parent == behind.base)
            break;
    }
    if (chain.empty() || chain.back() != behind.base)
        return;

    // Each one's own painting, without its children, from the opaque one down: what JUCE paints
    // under a graph that is not opaque.
    const juce::ScopedValueSetter<bool> painting (paintingBehind, true);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        auto* c = *it;
        const auto o = getLocalPoint (c, juce::Point<float>()), x = getLocalPoint (c, juce::Point<float> (1.0f, 0.0f)),
                   y = getLocalPoint (c, juce::Point<float> (0.0f, 1.0f));
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::fromTargetPoints (o.x, o.y, x.x, x.y, y.x, y.y));
        c->paint (g);
    }
}

void FrequencyGraph::updateLayout()
{
    layout = computeGraphLayout (getWidth(), getHeight(), pianoVisible);
    curves.setGrid (frequencyGridFor (layout.plot.getWidth(), zoom));
    updateCurves (true);
}

void FrequencyGraph::setZoom (double low, double high)
{
    const auto next = limitZoom (low, high);
    if (next == zoom)
        return;

    zoom = next;
    ui::write (processor.uiState, ui::zoomLow, zoom.low);
    ui::write (processor.uiState, ui::zoomHigh, zoom.high);
    updateLayout();
    repaint();
}

void FrequencyGraph::setPianoVisible (bool on)
{
    if (on == pianoVisible)
        return;

    pianoVisible = on;
    ui::write (processor.uiState, ui::piano, on);
    updateLayout();
    repaint();
}

void FrequencyGraph::setSketchMode (bool on)
{
    sketchMode = on;
    sketching = false;
    sketchPoints.clear();
    hoverTarget = PressTarget::empty;
    setMouseCursor (on ? juce::MouseCursor::CrosshairCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void FrequencyGraph::updateCurves (bool force)
{
    // A live curve that moved, and the sums with it, is repainted where it moved by the tick
    // that traces it; a band's settings show everywhere.
    if (curves.update (curveSource, force))
    {
        ++curvesVersion;
        if (curves.settingsChanged)
            requestRepaint (getLocalBounds());
    }
}

//==============================================================================
void FrequencyGraph::syncAnalyzerSettings()
{
    analyzer = readAnalyzerSettings (processor.uiState);
    analyzerFloorDb = analyzer.floorDb;

    for (auto* engine : { &preSpectrum, &postSpectrum, &sidechainSpectrum })
    {
        if (engine->getOrder() != analyzer.fftOrder)
            engine->setOrder (analyzer.fftOrder);
        engine->fallDbPerSecond = analyzer.effectiveFallDbPerSecond();
        if (engine->isHolding() != analyzer.hold)
            engine->setHold (analyzer.hold);
    }

    switchTap (processor.preTap, analyzer.showsPre());
    switchTap (processor.postTap, analyzer.showsPost());
    switchTap (processor.sidechainTap, analyzer.sidechain);
}

void FrequencyGraph::clearSpectra()
{
    for (auto* engine : { &preSpectrum, &postSpectrum, &sidechainSpectrum })
        engine->setOrder (engine->getOrder());
    traceMoving (shownTrace);
    requestRepaint (plotClipArea());
}

void FrequencyGraph::timerCallback()
{
    // Repaints only what moved since the last tick: a tick with no new analyser frame, no
    // change of the curves, the settings, the other instances or the banners paints nothing.
    const auto before = analyzer;
    syncAnalyzerSettings();
    const bool settingsChanged = ! sameAnalyzerSettings (before, analyzer);
    const auto curvesBefore = curvesVersion;
    updateCurves (false);
    bandActions.selection.prune (processor);

    bool plotChanged = false;
    if (instancesSubscribed)
    {
        const auto previous = instances;
        const auto previousCollisions = collisions;
        refreshInstances();
        plotChanged |= ! sameInstances (previous, instances) || previousCollisions != collisions;
    }

    if (analyzer.pullsAnything())
    {
        const double fs = processor.getSampleRate();
        if (analyzer.showsPre())
            preSpectrum.pull (processor.preTap, fs);
        if (analyzer.showsPost())
            postSpectrum.pull (processor.postTap, fs);
        if (analyzer.sidechain)
            sidechainSpectrum.pull (processor.sidechainTap, fs);
    }

    const bool sidechainShown = analyzer.sidechain && processor.sidechainActive.load (std::memory_order_relaxed);
    plotChanged |= sidechainShown != lastSidechainShown;
    lastSidechainShown = sidechainShown;

    auto banners = bannerModel();
    const bool bannersChanged = ! (banners == lastBanners);
    lastBanners = std::move (banners);

    // A label that tells a live gain shows the new one.
    const int labelled = dragBand >= 0 ? dragBand : hoverBand;
    auto labelDetails = labelled >= 0 && labelled < numBands && curves.bands[(size_t) labelled].used
                          ? bandLabelDetails (curves.bands[(size_t) labelled], curves.lastLiveGainDb[(size_t) labelled])
                          : juce::String();
    plotChanged |= labelDetails != shownLabelDetails;
    shownLabelDetails = std::move (labelDetails);

    // What moves of its own accord (a spectrum, a live curve, the sums) is repainted where it
    // moved: a spectrum that moves below the floor, or less than a step of the lines, shows
    // nothing new and paints nothing.
    traceMoving (nextTrace);
    const bool traceMoved = ! nextTrace.sameAs (shownTrace);

    if (settingsChanged || bannersChanged)
        requestRepaint (getLocalBounds());
    else if (plotChanged)
        requestRepaint (plotClipArea());
    else if (traceMoved)
        requestRepaint (changedAreas (shownTrace, nextTrace, plotClipArea(), repaintColumnPx));
    if (traceMoved)
        std::swap (shownTrace, nextTrace);
    plotChanged |= traceMoved;

    // Without audio and edits the poll slows down; the first block or parameter change
    // brings it back to the full rate.
    const auto blocks = processor.audioBlockCount(), settings = processor.settingsChangeCount();
    const bool fed = blocks != blocksSeen || settings != settingsSeen;
    blocksSeen = blocks;
    settingsSeen = settings;
    ticks.tick (fed || settingsChanged || bannersChanged || plotChanged || curvesVersion != curvesBefore);
}

juce::Rectangle<int> FrequencyGraph::plotClipArea() const { return layout.plot.expanded (0.0f, 6.0f).toNearestInt(); }

void FrequencyGraph::requestRepaint (juce::Rectangle<int> area)
{
    ++repaintRequests;
    repaint (area);
}

void FrequencyGraph::requestRepaint (const std::vector<juce::Rectangle<int>>& areas)
{
    if (areas.empty())
        return;
    // One rectangle around them all: JUCE clips every path it fills to each rectangle of a
    // clip made of many, which costs more than painting the space between them.
    juce::Rectangle<int> all;
    for (const auto& area : areas)
        all = all.getUnion (area);
    requestRepaint (all);
}

//==============================================================================
const FrequencyGraph::SpectrumColumns& FrequencyGraph::spectrumColumns() const
{
    const double rate = processor.getSampleRate();
    if (columns.plot == layout.plot && columns.zoom == zoom && columns.sampleRate == rate)
        return columns;

    columns.plot = layout.plot;
    columns.zoom = zoom;
    columns.sampleRate = rate;
    for (auto* v : { &columns.hz, &columns.lowHz, &columns.highHz })
        v->clear();
    columns.x.clear();
    const auto c = coordinates();
    const double nyquist = rate / 2.0;
    for (float x = layout.plot.getX(); x <= layout.plot.getRight(); x += 2.0f)
    {
        const double f = c.frequencyAtX (x);
        if (f > nyquist)
            break;
        columns.x.push_back (x);
        columns.hz.push_back (f);
        columns.lowHz.push_back (c.frequencyAtX (x - 1.0f));
        columns.highHz.push_back (c.frequencyAtX (x + 1.0f));
    }
    return columns;
}

template <typename Visit>
void FrequencyGraph::forEachSpectrumPoint (const GraphSpectrum& engine, bool holdLine, Visit&& visit) const
{
    const auto c = coordinates();
    const auto& plot = layout.plot;
    const auto& at = spectrumColumns();

    for (size_t i = 0; i < at.x.size(); ++i)
    {
        const double f = at.hz[i];
        float level = holdLine ? engine.holdLevelAt (f) : engine.maxIn (at.lowHz[i], at.highHz[i]);
        if (analyzer.tilt)
            level += analyzerTiltDb (f);
        visit (at.x[i], juce::jlimit (plot.getY(), std::max (plot.getY(), plot.getBottom()), c.yForLevel (level)));
    }
}

juce::Path FrequencyGraph::spectrumPath (const GraphSpectrum& engine, bool holdLine) const
{
    juce::Path path;
    bool started = false;
    forEachSpectrumPoint (engine, holdLine, [&] (float x, float y)
    {
        if (started)
            path.lineTo (x, y);
        else
            path.startNewSubPath (x, y);
        started = true;
    });
    return path;
}

namespace
{
    /** How far a stroke of that thickness reaches beyond its line: half of it, the longest
        miter JUCE draws (three times the thickness) and a pixel of antialiasing. */
    float miteredReach (float thickness) { return 3.5f * thickness + 1.0f; }

    enum TracedLine { spectrumLines = 1000, liveCurveLines = 2000, sumLines = 3000, liveDotLines = 4000 };
} // namespace

void FrequencyGraph::traceMoving (GraphTrace& trace) const
{
    trace.clear();
    const auto spectrum = [this, &trace] (int id, const GraphSpectrum& engine, bool holdLine, float thickness)
    {
        auto& line = trace.add (spectrumLines + id, miteredReach (thickness));
        forEachSpectrumPoint (engine, holdLine, [&line] (float x, float y) { line.points.push_back ({ x, y }); });
    };
    if (analyzer.showsPre())
        spectrum (0, preSpectrum, false, 1.0f);
    if (analyzer.showsPost())
        spectrum (1, postSpectrum, false, 1.1f);
    if (analyzer.hold && analyzer.mode != ui::AnalyzerMode::off)
        spectrum (2, analyzer.mode == ui::AnalyzerMode::pre ? preSpectrum : postSpectrum, true, 1.0f);
    if (analyzer.sidechain && processor.sidechainActive.load (std::memory_order_relaxed))
        spectrum (3, sidechainSpectrum, false, 1.2f);

    const auto c = coordinates();
    const auto& plot = layout.plot;
    bool anyLive = false;
    for (int i = 0; i < numBands; ++i)
    {
        if (! showsLiveCurve (i))
            continue;
        anyLive = true;
        c.curvePoints (curves.liveCurves[(size_t) i], trace.add (liveCurveLines + i, miteredReach (1.6f)).points);

        const auto& b = curves.bands[(size_t) i];
        const float yl = juce::jlimit (plot.getY(), std::max (plot.getY(), plot.getBottom()), c.yForGain (b.gain + curves.lastLiveGainDb[(size_t) i]));
        trace.add (liveDotLines + i, 3.5f).points.push_back ({ handlePosition (i).x, yl });
    }

    // The sums move with the live curves in them; the main sum's widest stroke is 14 px.
    if (anyLive)
        for (int sum = 0; sum < ResponseCurves::numSums; ++sum)
            c.curvePoints (curves.placementCurves[(size_t) sum],
                           trace.add (sumLines + sum, sum == ResponseCurves::mainSum ? 8.0f : miteredReach (1.5f)).points);
}

void FrequencyGraph::paintAnalyzer (juce::Graphics& g)
{
    const auto& plot = layout.plot;
    const bool both = analyzer.mode == ui::AnalyzerMode::both;
    const auto preColour = theme::paletteColour (Role::textSecondary).withAlpha (both ? 0.32f : 0.6f);
    const juce::ColourGradient fill (theme::paletteColour (Role::accent).withAlpha ((juce::uint8) 0x52), 0.0f, plot.getY() + 0.2f * plot.getHeight(),
                                     theme::paletteColour (Role::blue).withAlpha ((juce::uint8) 0x08), 0.0f, plot.getBottom(), false);

    juce::Path postLine, postArea;
    if (analyzer.showsPost())
    {
        postLine = spectrumPath (postSpectrum, false);
        if (! postLine.isEmpty())
        {
            postArea = postLine;
            const auto end = postArea.getCurrentPosition();
            postArea.lineTo (end.x, plot.getBottom());
            postArea.lineTo (plot.getX(), plot.getBottom());
            postArea.closeSubPath();
        }
    }

    // The post-EQ fill lies over most of the plot: where the static layer is kept with the
    // fill over it, the fill is a copy of that, and the pre-EQ line goes over it.
    const bool fillCopied = ! postArea.isEmpty() && layerCache.drawStaticCovered (g, postArea, [&fill, &plot] (juce::Graphics& layer)
                                                                                   {
                                                                                       layer.setGradientFill (fill);
                                                                                       layer.fillRect (plot);
                                                                                   });
    if (analyzer.showsPre())
    {
        if (fillCopied)
            paintPreOverFill (g, preColour, fill);
        else
        {
            g.setColour (preColour);
            g.strokePath (spectrumPath (preSpectrum, false), juce::PathStrokeType (1.0f));
        }
    }

    if (! postArea.isEmpty())
    {
        if (! fillCopied)
        {
            g.setGradientFill (fill);
            g.fillPath (postArea);
        }
        g.setColour (theme::paletteColour (Role::spectrumLine).withAlpha ((juce::uint8) 0x73));
        g.strokePath (postLine, juce::PathStrokeType (1.1f));
    }

    if (analyzer.hold && analyzer.mode != ui::AnalyzerMode::off)
    {
        const auto& engine = analyzer.mode == ui::AnalyzerMode::pre ? preSpectrum : postSpectrum;
        g.setColour (theme::paletteColour (Role::orange).withAlpha ((juce::uint8) 0x59));
        g.strokePath (spectrumPath (engine, true), juce::PathStrokeType (1.0f));
    }

    if (analyzer.sidechain && processor.sidechainActive.load (std::memory_order_relaxed))
    {
        g.setColour (theme::paletteColour (Role::red).withAlpha ((juce::uint8) 0xA6));
        g.strokePath (spectrumPath (sidechainSpectrum, false), juce::PathStrokeType (1.2f));
    }
}

void FrequencyGraph::paintPreOverFill (juce::Graphics& g, juce::Colour colour, const juce::ColourGradient& fill)
{
    std::vector<juce::Point<float>> pre, post;
    forEachSpectrumPoint (preSpectrum, false, [&pre] (float x, float y) { pre.push_back ({ x, y }); });
    forEachSpectrumPoint (postSpectrum, false, [&post] (float x, float y) { post.push_back ({ x, y }); });

    // The line split where it crosses the post-EQ line (both on the same columns): the parts
    // above it, outside the fill, and those below it, under the fill.
    juce::Path above, below;
    const auto under = [&] (size_t i) { return pre[i].y >= post[i].y; };
    if (pre.size() == post.size() && ! pre.empty())
    {
        bool inFill = under (0);
        (inFill ? below : above).startNewSubPath (pre[0]);
        for (size_t i = 1; i < pre.size(); ++i)
        {
            if (under (i) != inFill)
            {
                const float d0 = pre[i - 1].y - post[i - 1].y, d1 = pre[i].y - post[i].y;
                const auto crossing = pre[i - 1] + (pre[i] - pre[i - 1]) * (d0 / (d0 - d1));
                (inFill ? below : above).lineTo (crossing);
                inFill = ! inFill;
                (inFill ? below : above).startNewSubPath (crossing);
            }
            (inFill ? below : above).lineTo (pre[i]);
        }
    }
    else
        for (size_t i = 0; i < pre.size(); ++i)
            i == 0 ? above.startNewSubPath (pre[i]) : above.lineTo (pre[i]);

    g.setColour (colour);
    g.strokePath (above, juce::PathStrokeType (1.0f));

    // Under the fill the line shows as the fill over it: its colour with the fill's laid
    // over, at its own alpha. The fill's gradient runs between two colours in premultiplied
    // steps, and so does this one.
    const auto opaque = colour.withAlpha (1.0f);
    auto underFill = fill;
    for (int i = 0; i < underFill.getNumColours(); ++i)
        underFill.setColour (i, opaque.overlaidWith (fill.getColour (i)).withAlpha (colour.getFloatAlpha()));
    g.setGradientFill (underFill);
    g.strokePath (below, juce::PathStrokeType (1.0f));
}

} // namespace vorant
