#include "FrequencyGraph.h"

#include "bands/BandActions.h"
#include "FrequencyGraphIds.h"
#include "processor/EqProcessor.h"
#include "theme/Skins.h"

#include <algorithm>
#include <climits>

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
void FrequencyGraph::resized() { updateLayout(); }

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
    if (curves.update (curveSource, force))
    {
        ++curvesVersion;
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
    traceSpectra (shownSpectrumTrace);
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
        bool spectraChanged = false;
        if (analyzer.showsPre())
            spectraChanged |= preSpectrum.pull (processor.preTap, fs);
        if (analyzer.showsPost())
            spectraChanged |= postSpectrum.pull (processor.postTap, fs);
        if (analyzer.sidechain)
            spectraChanged |= sidechainSpectrum.pull (processor.sidechainTap, fs);

        // A spectrum that moves below the floor, or less than a step of the lines, shows
        // nothing new: the plot is painted again only when the lines as drawn moved.
        if (spectraChanged)
        {
            traceSpectra (spectrumTrace);
            if (spectrumTrace != shownSpectrumTrace)
            {
                std::swap (spectrumTrace, shownSpectrumTrace);
                plotChanged = true;
            }
        }
    }

    const bool sidechainShown = analyzer.sidechain && processor.sidechainActive.load (std::memory_order_relaxed);
    plotChanged |= sidechainShown != lastSidechainShown;
    lastSidechainShown = sidechainShown;

    auto banners = bannerModel();
    const bool bannersChanged = ! (banners == lastBanners);
    lastBanners = std::move (banners);

    if (settingsChanged || bannersChanged)
        requestRepaint (getLocalBounds());
    else if (plotChanged)
        requestRepaint (plotClipArea());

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

//==============================================================================
template <typename Visit>
void FrequencyGraph::forEachSpectrumPoint (const GraphSpectrum& engine, bool holdLine, Visit&& visit) const
{
    const auto c = coordinates();
    const auto& plot = layout.plot;
    const double nyquist = processor.getSampleRate() / 2.0;

    for (float x = plot.getX(); x <= plot.getRight(); x += 2.0f)
    {
        const double f = c.frequencyAtX (x);
        if (f > nyquist)
            break;

        float level = holdLine ? engine.holdLevelAt (f) : engine.maxIn (c.frequencyAtX (x - 1.0f), c.frequencyAtX (x + 1.0f));
        if (analyzer.tilt)
            level += analyzerTiltDb (f);
        visit (x, juce::jlimit (plot.getY(), std::max (plot.getY(), plot.getBottom()), c.yForLevel (level)));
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

void FrequencyGraph::traceSpectra (std::vector<int>& trace) const
{
    trace.clear();
    const auto add = [this, &trace] (const GraphSpectrum& engine, bool holdLine)
    {
        forEachSpectrumPoint (engine, holdLine, [&trace] (float, float y) { trace.push_back (juce::roundToInt (y * spectrumTraceSteps)); });
        trace.push_back (INT_MIN);   // where one line ends
    };

    if (analyzer.showsPre())
        add (preSpectrum, false);
    if (analyzer.showsPost())
        add (postSpectrum, false);
    if (analyzer.hold && analyzer.mode != ui::AnalyzerMode::off)
        add (analyzer.mode == ui::AnalyzerMode::pre ? preSpectrum : postSpectrum, true);
    if (analyzer.sidechain && processor.sidechainActive.load (std::memory_order_relaxed))
        add (sidechainSpectrum, false);
}

void FrequencyGraph::paintAnalyzer (juce::Graphics& g)
{
    const auto& plot = layout.plot;
    const bool both = analyzer.mode == ui::AnalyzerMode::both;

    if (analyzer.showsPre())
    {
        g.setColour (theme::paletteColour (Role::textSecondary).withAlpha (both ? 0.32f : 0.6f));
        g.strokePath (spectrumPath (preSpectrum, false), juce::PathStrokeType (1.0f));
    }

    if (analyzer.showsPost())
    {
        const auto line = spectrumPath (postSpectrum, false);
        if (! line.isEmpty())
        {
            auto area = line;
            const auto end = area.getCurrentPosition();
            area.lineTo (end.x, plot.getBottom());
            area.lineTo (plot.getX(), plot.getBottom());
            area.closeSubPath();
            g.setGradientFill (juce::ColourGradient (theme::paletteColour (Role::accent).withAlpha ((juce::uint8) 0x52), 0.0f,
                                                     plot.getY() + 0.2f * plot.getHeight(),
                                                     theme::paletteColour (Role::blue).withAlpha ((juce::uint8) 0x08), 0.0f,
                                                     plot.getBottom(), false));
            g.fillPath (area);
            g.setColour (theme::paletteColour (Role::spectrumLine).withAlpha ((juce::uint8) 0x73));
            g.strokePath (line, juce::PathStrokeType (1.1f));
        }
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

} // namespace vorant
