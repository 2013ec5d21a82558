#pragma once

#include "AnalyzerSettings.h"
#include "bands/LinkedEdit.h"
#include "GraphBanners.h"
#include "GraphCoordinates.h"
#include "GraphInput.h"
#include "GraphLayerCache.h"
#include "GraphSpectrum.h"
#include "GraphTrace.h"
#include "meters/InstanceRegistry.h"
#include "ResponseCurves.h"
#include "theme/Skins.h"
#include "theme/VBlankTicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace vorant { class EqProcessor; }

namespace vorant
{

class BandActions;
struct GraphHint;

/**
    The interactive equaliser display in the graph panel's body: the response curves over a
    logarithmic frequency axis, the analyser spectra behind them and the strips below.

    It keeps the geometry (GraphCoordinates), the curves (ResponseCurves) and three analyser
    engines (GraphSpectrum) current on 33 ms ticks (in a window they ride its vertical blank,
    theme::VBlankTicks), and writes the zoom and piano switches to the "UI" tree. It changes
    the sound only through BandActions and the band parameters.

    Message thread only. The engine values it reads (live gains, spectral gains, the sample
    rate) are the processor's atomics; it is the only reader of the pre-EQ, post-EQ and
    sidechain taps and switches their enabled flags.
*/
class FrequencyGraph : public juce::Component,
                       public juce::SettableTooltipClient,
                       public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 33;
    /** The ticks' interval once no audio arrives, no parameter changes and nothing on the
        plot has moved for a second (a falling spectrum finishes its fall first); in step
        with the other idle views. The editor wakes it at once while the user works in it. */
    static constexpr int idleIntervalMs = 250;
    using PressTarget = vorant::PressTarget;

    FrequencyGraph (EqProcessor& processor, BandActions& bandActions);
    ~FrequencyGraph() override;

    /** Called with the primary band (-1 for none) after every change of the selection. */
    std::function<void (int)> onSelectionChanged;
    /** Lowest level of the analyser display (the bottom of the plot), dB. */
    float analyzerFloorDb = -90.0f;
    /** Called with a band index after a double-click on its handle. */
    std::function<void (int)> onBandDoubleClicked;

    /** The standalone application's input file as the graph's hints tell of it. */
    struct FileInput
    {
        bool waiting = false;  // the file is the input source and is not playing
        bool hasFile = false;
    };
    /** Set by the editor in the standalone application only: the state of its input file. */
    std::function<FileInput()> fileInput;

    void paint (juce::Graphics& g) override;
    /** The graph's keys (selection, clipboard, delete, arrow nudges); the editor forwards
        every key it does not use itself. True when the key was used. */
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void resized() override;
    void moved() override;
    void parentHierarchyChanged() override;
    void timerCallback() override;
    /** Whether the ticks come at their idle interval. */
    bool isIdle() const noexcept { return ticks.isSlow(); }
    /** Back to the full rate at once when idle and ticking: the user's hand is on the editor,
        so an edit elsewhere in it shows on the next 33 ms tick. */
    void wake();
    /** The ticks (in a window they ride its vertical blank). */
    const theme::VBlankTicks& getTicks() const noexcept { return ticks; }

    /** The visible frequency range; at least an octave, 10 Hz to 40 kHz. */
    void setZoom (double low, double high);
    double getZoomLow() const noexcept { return zoom.low; }
    double getZoomHigh() const noexcept { return zoom.high; }

    /** Areas, frequency grid and every curve, anew. */
    void updateLayout();
    void setPianoVisible (bool on);
    bool isPianoVisible() const noexcept { return pianoVisible; }
    void setSketchMode (bool on);
    bool isSketchMode() const noexcept { return sketchMode; }

    /** Recomputes what changed (everything when forced) and repaints when anything did. */
    void updateCurves (bool force);
    /** Reads the analyser's "UI" properties into the engines and switches the taps. */
    void syncAnalyzerSettings();

    /** The maps between values and pixels as they stand (the display range read now). */
    GraphCoordinates coordinates() const;
    double displayRangeDb() const;
    juce::Point<float> handlePosition (int band) const;
    /** Selects exactly that band when it is used, else nothing. */
    void selectBand (int band);

    juce::Rectangle<float> getPlotArea() const noexcept { return layout.plot; }
    /** What the graph's ancestors need not paint under it, in its own pixels: all of it but a
        pixel's rim while it is opaque (its static layer holds what they paint there, and the
        rim keeps a device pixel that it covers only in part painted), nothing while that
        layer is being painted or while the graph is translucent. */
    juce::Rectangle<int> getCoveredArea() const noexcept
    {
        return behind.base != nullptr && ! paintingBehind ? getLocalBounds().reduced (1) : juce::Rectangle<int>();
    }
    juce::Rectangle<float> getPianoArea() const noexcept { return layout.piano; }
    juce::Rectangle<float> getFrequencyScaleArea() const noexcept { return layout.frequencyScale; }
    const ResponseCurves& getCurves() const noexcept { return curves; }
    const AnalyzerSettings& getAnalyzerSettings() const noexcept { return analyzer; }
    /** Empties the analyser spectra and their hold lines: the audio that fed them stopped
        (the standalone application's device went away), and a spectrum that stands still
        would look live. They rise again with the next audio. */
    void clearSpectra();
    const GraphSpectrum& getPreSpectrum() const noexcept { return preSpectrum; }
    const GraphSpectrum& getPostSpectrum() const noexcept { return postSpectrum; }
    const GraphSpectrum& getSidechainSpectrum() const noexcept { return sidechainSpectrum; }

    /** A short notice over the plot; the graph panel sets it, with the time it was set. */
    juce::String notice;
    juce::uint32 noticeTime = 0;

    /** The band under the pointer and the band being dragged, -1 for none (mouse input sets
        them); the band label follows the dragged band, else the hovered one. */
    int hoverBand = -1;
    int dragBand = -1;

    //==============================================================================
    // Hover state that mouse input keeps and painting reads: the target under the pointer and
    // the band a drag from there would create.

    /** curve or spectrumPeak while a drag from the pointer would create a band, else empty. */
    PressTarget hoverTarget = PressTarget::empty;
    /** The pointer position of the last move. */
    juce::Point<float> lastMousePosition;
    /** The band a drag from the pointer would create, and its response in dB, one value per
        point of the frequency grid. */
    BandSettings hoverPreviewBand;
    std::vector<float> hoverPreviewCurve;
    //==============================================================================

    /** The SOLO banner's box as last painted (empty when not shown); the wheel over it
        changes the solo level. */
    juce::Rectangle<float> getSoloLevelArea() const noexcept { return soloLevelArea; }

    //==============================================================================
    // Pointer state, read by the painting and by tests.

    /** The band whose handle is hit at p (the primary band counted 1 px nearer), or -1. */
    int bandAt (juce::Point<float> p) const;
    /** What a press at p would hit. */
    PressTarget pressTargetAt (juce::Point<float> p) const;
    /** The band a drag from p on this target would create. */
    BandSettings bandToCreateAt (juce::Point<float> p, PressTarget target) const;

    /** curve or spectrumPeak while a drag from the pointer would create a band, else empty. */
    PressTarget getHoverTarget() const noexcept { return hoverTarget; }
    const BandSettings& getHoverPreviewBand() const noexcept { return hoverPreviewBand; }
    /** The preview band's response in dB on the frequency grid. */
    const std::vector<float>& getHoverPreviewCurve() const noexcept { return hoverPreviewCurve; }
    bool isRubberBanding() const noexcept { return rubberBanding; }
    juce::Rectangle<float> getRubberBand() const noexcept { return rubberBand; }
    bool isPanning() const noexcept { return panning; }
    bool isSketching() const noexcept { return sketching; }
    const std::vector<juce::Point<float>>& getSketchPoints() const noexcept { return sketchPoints; }

    //==============================================================================
    // menus and sketch

    /** A context menu built but not shown, with what carries out its results: tests read the
        items with PopupMenu::MenuItemIterator and call handle with an item id. handle does
        nothing for 0 (dismissed) or once the graph is gone. */
    struct Menu
    {
        juce::PopupMenu menu;
        std::function<void (int)> handle;
    };

    /** The add-band menu for a right-click at a point where no handle is: a band of a chosen
        type at that frequency and gain, paste, select all, remove all. */
    Menu buildEmptyAreaMenu (juce::Point<float> position);
    /** The band menu: shape, slope, placement, switches, split, solo, duplicate, copy, paste,
        reset, delete, built from the band cache as it is now. */
    Menu buildBandMenu (int band);
    /** Shown asynchronously at the mouse position. */
    void showEmptyAreaMenu (juce::Point<float> position);
    void showBandMenu (int band);

    /** Every used band of the band cache, keeping the primary band. */
    void selectAllBands();

    /** Turns the stroke drawn in sketch mode (sketchPoints) into bell bands: the difference
        between the drawn curve and the main curve, fitted with at most 8 bells in the free
        bands, one undo step, the new bands selected. The mouse release of a stroke calls it. */
    void sketchToBands();
    /** The same for a given stroke, in the graph's pixels. */
    void sketchToBands (const std::vector<juce::Point<float>>& stroke);

    //==============================================================================
    // Other instances in the same host process (plug-ins only: the standalone is alone).

    /** Shows the collision columns and caption; stored in the "UI" property collisions. */
    void setShowCollisions (bool on);
    bool isShowingCollisions() const noexcept { return showCollisions; }
    /** Shows or hides another instance's spectrum and curve by its registry id. */
    void setInstanceShown (int id, bool shown);
    const std::set<int>& getShownInstances() const noexcept { return shownInstances; }
    /** Where the names of the shown instances start at the top of the plot: right of the
        placement legend while it shows, so the two never overlap. */
    float instanceNamesLeft() const;
    /** Where the placement legend at the top left of the plot ends on the right (the plot's
        left edge while no placement curve shows). */
    float placementLegendRight() const;
    bool isSubscribedToInstances() const noexcept { return instancesSubscribed; }
    const std::vector<InstanceRegistry::Instance>& getInstanceSnapshot() const noexcept { return instances; }
    /** Collision measure per match-grid point (0..1); empty when not computed. */
    const std::vector<float>& getCollisions() const noexcept { return collisions; }
    int getCollisionSources() const noexcept { return collisionSources; }
    /** Takes a new snapshot of the registry and recomputes the collisions; nothing when not
        subscribed. Called on every tick while subscribed. */
    void refreshInstances();
    /** The "Tracks" menu, shown asynchronously next to target. */
    void showInstanceMenu (juce::Component& target);
    /** Carries out a result of that menu (0 and unknown results do nothing). */
    void handleInstanceMenuResult (int result);

    /** Repaints the timer and the curve updates asked for so far (mouse input and setters
        repaint on their own): a tick where nothing moved asks for none. */
    int getRepaintRequests() const noexcept { return repaintRequests; }
    /** What the graph keeps between paints, with its render counts. */
    const GraphLayerCache& getLayerCache() const noexcept { return layerCache; }
    /** Off, every paint draws everything anew and keeps nothing (GraphLayerCache::setKeeping):
        the picture the kept layers stand for. On by default. */
    void setKeepingLayers (bool on)
    {
        layerCache.setKeeping (on);
        repaint();
    }

private:
    void showMenu (Menu built);
    /** Where the analyser, the other instances, the curves and the handles are drawn. */
    juce::Rectangle<int> plotClipArea() const;
    void requestRepaint (juce::Rectangle<int> area);
    void requestRepaint (const std::vector<juce::Rectangle<int>>& areas);
    void paintAnalyzer (juce::Graphics& g);
    void paintStaticLayer (juce::Graphics& g);
    void paintBackdrop (juce::Graphics& g);
    /** text's colour made to read anywhere on the plot, over fill (a text's own tint, or
        none): on the plot's shade at its top and at its bottom, with its glow, over any panel
        of the skin. One colour for the whole plot, so that a label that moves with a handle
        keeps its colour and the colour is found once per skin (readableOnFill keeps it). */
    static juce::Colour readableOnPlot (juce::Colour text, juce::Colour fill = {});
    void paintGrid (juce::Graphics& g);
    void paintPiano (juce::Graphics& g);
    void paintPianoHighlight (juce::Graphics& g);
    /** The curve layer: every band but the primary one, then the primary band and its trigger
        range, the placement sums, their legend and the main sum, as items of the kept stack. */
    void paintCurveLayer (juce::Graphics& g, juce::Rectangle<int> clip);
    /** A band's curve with its fill, and its range while it is dynamic; its live curve. */
    void paintBandStatic (juce::Graphics& g, int band);
    void paintBandLive (juce::Graphics& g, int band);
    bool showsLiveCurve (int band) const;
    void paintTriggerRange (juce::Graphics& g);
    static juce::Colour placementSumColour (int sum);
    void paintPlacementSum (juce::Graphics& g, int sum);
    void paintPlacementLegend (juce::Graphics& g);
    void paintMainSum (juce::Graphics& g);
    /** What the opaque component behind the graph paints there (with the parents between),
        into the static layer: the graph is opaque then, and nothing is painted under it. */
    void paintBehind (juce::Graphics& g);
    /** Finds the opaque component behind the graph, if any, and makes the graph opaque with it. */
    void updateBehind();
    void paintHoverPreview (juce::Graphics& g, const GraphCoordinates& c);
    void paintHandle (juce::Graphics& g, int band);
    GraphBannerModel bannerModel() const;
    void paintBanners (juce::Graphics& g, const std::vector<Banner>& banners);
    void paintHints (juce::Graphics& g, const GraphHint& hint);
    /** The getting-started card's lines, on backings over what the graph draws above the card. */
    void paintCardLines (juce::Graphics& g, const GraphHint& hint);
    /** The label of a band, kept off the hint's text. */
    void paintBandLabel (juce::Graphics& g, int band, const GraphHint& hint);
    void paintInstances (juce::Graphics& g);
    /** The rows of the legend at the top left of the plot while a placement curve (mid, side,
        left, right) shows; none otherwise. */
    std::vector<std::pair<juce::Colour, juce::String>> placementLegend() const;
    static juce::Font placementLegendFont();
    static constexpr float placementLegendTextWidth = 100.0f;
    void updateInstanceSubscription();
    int pianoBand() const;
    /** The points of an analyser line as drawn, (x, y) in the graph's pixels, to visit. */
    template <typename Visit>
    void forEachSpectrumPoint (const GraphSpectrum& engine, bool holdLine, Visit&& visit) const;
    juce::Path spectrumPath (const GraphSpectrum& engine, bool holdLine) const;
    /** The analyser lines' columns: every second pixel of the plot up to Nyquist, with the
        frequencies at it and a pixel either side, for the plot, zoom and rate they were made
        for (remade when one changes). */
    struct SpectrumColumns
    {
        juce::Rectangle<float> plot;
        ZoomRange zoom;
        double sampleRate = 0.0;
        std::vector<float> x;
        std::vector<double> hz, lowHz, highHz;
    };
    const SpectrumColumns& spectrumColumns() const;
    /** The pre-EQ line over the post-EQ fill, where the fill comes from the static layer
        kept under it (GraphLayerCache::drawStaticCovered): drawn after the fill, it is drawn
        where it runs below the post-EQ line in the colour it has under the fill. */
    void paintPreOverFill (juce::Graphics& g, juce::Colour colour, const juce::ColourGradient& fill);
    /** Every line that moves of its own accord as painting draws it now: the analyser lines,
        the live curves, the sums and the dots of the live gains. */
    void traceMoving (GraphTrace& trace) const;
    /** The width of the columns a tick repaints where its lines moved, in graph pixels. */
    static constexpr int repaintColumnPx = 24;

    EqProcessor& processor;
    BandActions& bandActions;
    ProcessorCurveSource curveSource { processor };

    GraphLayout layout;
    ResponseCurves curves;
    GraphSpectrum preSpectrum, postSpectrum, sidechainSpectrum;
    AnalyzerSettings analyzer;
    LinkedEdit linkedEdit;

    ZoomRange zoom;
    bool pianoVisible = false;
    bool sketchMode = false;
    bool sketching = false;
    std::vector<juce::Point<float>> sketchPoints;
    bool rubberBanding = false;
    juce::Rectangle<float> rubberBand;
    std::vector<int> rubberBandBase;

    bool isOnSpectrumPeak (juce::Point<float> p) const;
    const GraphSpectrum* shownEngine() const noexcept;
    void updateHoverPreview (juce::Point<float> p);
    void updateRubberBand (juce::Point<float> from, juce::Point<float> to);
    void dragHandleTo (const juce::MouseEvent& e);
    /** What keys held while a band is pressed add to the press, whenever they came: Ctrl+Alt
        solos the band until the release. */
    void takeHeldKeys (juce::ModifierKeys mods);
    void endDrag();

    bool dragStarted = false;
    juce::Point<float> lastDragPoint, dragHandle;
    AxisLock axisLock = AxisLock::none;
    bool altClickPending = false;
    /** What the release does to the pressed band of a multiple selection. */
    ClickAction clickAction = ClickAction::none;
    bool soloDrag = false;
    int soloBandBeforeDrag = -1;
    bool panning = false;
    double panStartLow = zoomFloorHz, panStartHigh = zoomCeilingHz;
    bool pendingCreate = false;
    BandSettings pendingBand;
    /** The dragged band was created by this drag, whose undo step is therefore recorded. */
    bool createdByDrag = false;
    juce::Rectangle<float> soloLevelArea;

    int repaintRequests = 0;
    /** What the banners showed at the last tick, and whether the sidechain spectrum did. */
    GraphBannerModel lastBanners;
    bool lastSidechainShown = false;
    /** The moving lines as the last repaint asked for shows them, and the next trace. */
    GraphTrace shownTrace, nextTrace;
    /** The band label's details while one shows, to repaint it when the live gain in them moves. */
    juce::String shownLabelDetails;

    /** Counts the changes of the curves, so that painting redraws its upper curve part only then. */
    std::uint64_t curvesVersion = 0;
    /** The processor's counts at the last tick: audio blocks and parameter changes. */
    std::uint32_t blocksSeen = 0, settingsSeen = 0;
    theme::VBlankTicks ticks { *this, *this, timerIntervalMs, idleIntervalMs, 30 };
    /** The static layer, the settled items of the curve layer and the handle bodies, kept between paints. */
    GraphLayerCache layerCache;
    std::vector<GraphLayerCache::CurveItem> curveItems;
    mutable SpectrumColumns columns;
    /** The nearest opaque ancestor, when no sibling under the graph overlaps it, and the
        graph's area in its coordinates. */
    struct Behind
    {
        juce::Component* base = nullptr;
        juce::Rectangle<float> area;
    };
    Behind behind;
    bool paintingBehind = false;

    std::set<int> shownInstances;
    bool showCollisions = false;
    bool instancesSubscribed = false;
    std::vector<InstanceRegistry::Instance> instances;
    std::vector<float> collisions;
    int collisionSources = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyGraph)
};

} // namespace vorant
