/*
 * Turns pointer, wheel and modifier-key events on the graph into edits of bands, selection, zoom
 * and solo. A press only notes in member flags what it may become; mouseDrag then carries on the
 * gesture that is set, trying sketch, pan, pending new band, handle and rubber band in that order,
 * and mouseUp acts on a press that never turned into a handle drag. endDrag closes what a drag
 * opened and resets the shared flags. Hit tests and edits read band settings and handle places
 * from the cached curves, so updateCurves has to run after a parameter change before either is
 * used again.
 */
#include "FrequencyGraph.h"

#include "bands/BandActions.h"
#include "dsp/BandResponse.h"
#include "dsp/FilterDesign.h"
#include "processor/EqProcessor.h"
#include "processor/ParameterLayout.h"

namespace vorant
{

namespace
{
    bool isCut (int type) noexcept { return type == lowCut || type == highCut; }

    bool hasInside (juce::Rectangle<float> area, juce::Point<float> p) noexcept
    {
        return area.getWidth() > 0.0f && area.getHeight() > 0.0f && area.contains (p);
    }

    /** Every band's handle as the band cache places it. */
    std::array<HandleSpot, numBands> handleSpots (const GraphCoordinates& c, const ResponseCurves& curves)
    {
        std::array<HandleSpot, numBands> handles;
        for (int i = 0; i < numBands; ++i)
        {
            const auto& b = curves.bands[(size_t) i];
            // An unused band keeps its slot, marked as not used, so an index into this array is
            // still a band number.
            handles[(size_t) i] = { c.handlePosition (b), b.used };
        }
        return handles;
    }

    /** The plain value a parameter holds now, snapped to its range. */
    float plainValueOf (const juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        return range.snapToLegalValue (parameter.convertFrom0to1 (parameter.getValue()));
    }
}

//==============================================================================
int FrequencyGraph::bandAt (juce::Point<float> p) const
{
    // The result is a band number, or negative when no handle is hit; callers test for that before
    // indexing.
    return nearestHandle (handleSpots (coordinates(), curves), p, bandActions.selection.primary);
}

// The first match wins, so the order sets the priority: a handle lying on the sum curve counts as
// the handle, and a spectrum peak counts only where the curve is not hit.
FrequencyGraph::PressTarget FrequencyGraph::pressTargetAt (juce::Point<float> p) const
{
    if (hasInside (soloLevelArea, p))
        return PressTarget::soloLevel;
    if (layout.frequencyScale.contains (p) || layout.piano.contains (p))
        return PressTarget::scale;
    if (bandAt (p) >= 0)
        return PressTarget::handle;
    if (isOnCurve (coordinates(), curves.placementCurves[ResponseCurves::mainSum], p))
        return PressTarget::curve;
    if (isOnSpectrumPeak (p))
        return PressTarget::spectrumPeak;
    return PressTarget::empty;
}

// With both spectra shown the pre spectrum is chosen. The result is null when neither is shown, so
// callers check it before reading levels.
const GraphSpectrum* FrequencyGraph::shownEngine() const noexcept
{
    if (analyzer.showsPre())
        return &preSpectrum;
    if (analyzer.showsPost())
        return &postSpectrum;
    return nullptr;
}

bool FrequencyGraph::isOnSpectrumPeak (juce::Point<float> p) const
{
    const auto* engine = shownEngine();
    if (engine == nullptr || ! layout.plot.contains (p))
        return false;

    const auto c = coordinates();
    const double f = c.frequencyAtX (p.x);
    // Nothing above half the sample rate counts as a peak, though the plot's frequency axis may
    // reach further.
    if (f > processor.getSampleRate() / 2.0)
        return false;

    // The loudest level from one pixel left to one pixel right of the pointer is used, so a narrow
    // peak is not missed when the pointer is slightly beside it.
    float level = engine->maxIn (c.frequencyAtX (p.x - 1.0f), c.frequencyAtX (p.x + 1.0f));
    // With the tilt on, it has to be in the level before the comparison with the pointer's height,
    // or the hit would be off by the tilt at that frequency.
    if (analyzer.tilt)
        level += analyzerTiltDb (f);
    return isOnSpectrumLevel (c, level, p);
}

BandSettings FrequencyGraph::bandToCreateAt (juce::Point<float> p, PressTarget target) const
{
    const double f = coordinates().frequencyAtX (p.x);

    if (const auto* engine = shownEngine(); engine != nullptr && target == PressTarget::spectrumPeak)
    {
        // The search stays just below half the sample rate and never passes 20 kHz: at 32000 Hz it
        // ends at 15680 Hz, at 48000 Hz the product is 23520 Hz and 20000 Hz is used.
        const double high = std::min (0.49 * processor.getSampleRate(), 20000.0);
        const auto peak = findSpectrumPeak ([engine] (double hz) { return engine->levelAt (hz); }, f, 20.0, high);
        if (peak.found)
        {
            // The new bell sits on the peak found, not under the pointer, and takes the peak's Q.
            // Its gain starts at 0 dB, so it changes nothing until the drag moves it.
            auto band = BandActions::defaultBandAt (peak.freq, 0.0);
            band.type = bell;
            band.gain = 0.0f;
            band.q = (float) peak.q;
            return band;
        }
    }
    // Also reached when the target was a peak but the search found none; the band then goes to the
    // pointer's own frequency.
    return BandActions::defaultBandAt (f, 0.0);
}

void FrequencyGraph::updateHoverPreview (juce::Point<float> p)
{
    // No preview is offered where a press could not create a band: in sketch mode, or with no free
    // band left.
    const auto target = sketchMode || bandActions.firstFreeBand() < 0 ? PressTarget::empty : pressTargetAt (p);
    if (target != PressTarget::curve && target != PressTarget::spectrumPeak)
    {
        if (hoverTarget != PressTarget::empty)
        {
            hoverTarget = PressTarget::empty;
            repaint();
        }
        return;
    }

    hoverTarget = target;
    hoverPreviewBand = bandToCreateAt (p, target);
    auto gain = (double) hoverPreviewBand.gain;
    // A gain type at 0 dB would preview as a flat line, so 6 dB stands in for it: a cut on a
    // spectrum peak or below the zero line, a boost on or above it. Only the preview curve uses
    // this gain; hoverPreviewBand keeps its own.
    if (isGainType (hoverPreviewBand.type))
        gain = target == PressTarget::spectrumPeak || coordinates().gainAtY (p.y) < 0.0 ? -6.0 : 6.0;

    auto spec = hoverPreviewBand;
    spec.analog = processor.getEffectiveBand (0).analog;
    bandResponse (spec, gain, curves.grid, processor.getSampleRate(), hoverPreviewCurve);
    repaint();
}

//==============================================================================
void FrequencyGraph::mouseMove (const juce::MouseEvent& e)
{
    const int hovered = bandAt (e.position);
    if (hovered != hoverBand)
    {
        hoverBand = hovered;
        repaint();
    }
    lastMousePosition = e.position;
    updateHoverPreview (e.position);

    // Edges within 0.1 Hz of 10 Hz and within 400 Hz of 40 kHz count as fully zoomed out, so a
    // tiny remainder of zoom does not bring up the resize cursor.
    const bool zoomedIn = zoom.low > 10.1 || zoom.high < 39600.0;
    if (hoverBand >= 0)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (zoomedIn && (layout.frequencyScale.contains (e.position) || layout.piano.contains (e.position)))
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else if (hoverTarget != PressTarget::empty)
        setMouseCursor (juce::MouseCursor::CopyingCursor);
    else
        setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

void FrequencyGraph::mouseExit (const juce::MouseEvent&)
{
    if (hoverBand >= 0 || hoverTarget != PressTarget::empty)
    {
        hoverBand = -1;
        hoverTarget = PressTarget::empty;
        repaint();
    }
}

// Decides what the press may become. A left press on a handle only arms the drag: the undo step
// and the parameter gestures wait in dragHandleTo until the pointer has moved far enough, so a
// plain click leaves frequency and gain alone.
void FrequencyGraph::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (isShowing())
        grabKeyboardFocus();

    const int a = bandAt (p);
    const auto target = pressTargetAt (p);
    clickAction = ClickAction::none;
    hoverTarget = PressTarget::empty;
    auto& selection = bandActions.selection;

    // In sketch mode a press on the plot starts a stroke even over a handle, which is why this
    // comes before the handle cases. Right presses pass on to the menus.
    if (sketchMode && ! e.mods.isRightButtonDown() && layout.plot.contains (p))
    {
        sketching = true;
        sketchPoints = { p };
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        if (a < 0)
        {
            showEmptyAreaMenu (p);
            return;
        }
        // A right press on a selected band keeps the others selected and only makes it the primary
        // one; on an unselected band it replaces the selection.
        if (selection.contains (a))
            selection.setPrimary (a);
        else
            selection.selectOnly (a);
        showBandMenu (a);
        return;
    }

    if (target == PressTarget::scale)
    {
        // The zoom at the press is kept because each pan step is worked out from it and the whole
        // distance moved, so errors do not add up from step to step.
        panStartLow = zoom.low;
        panStartHigh = zoom.high;
        panning = true;
        return;
    }

    // The solo keys take precedence: while they are held, Command does not also extend the
    // selection, and below Alt does not count as an on/off click.
    const bool soloKeys = soloKeysHeld (e.mods.isCommandDown(), e.mods.isAltDown());
    const bool additive = ! soloKeys && (e.mods.isCommandDown() || e.mods.isShiftDown());

    if (a < 0)
    {
        if (! additive && (target == PressTarget::curve || target == PressTarget::spectrumPeak) && bandActions.firstFreeBand() >= 0)
        {
            rubberBandBase.clear();
            selection.selectOnly (-1);
            pendingCreate = true;
            // The band is only prepared here. It is added once the pointer has moved createDragPx,
            // so a click on the curve merely clears the selection.
            pendingBand = bandToCreateAt (p, target);
        }
        else if (! additive)
        {
            rubberBandBase.clear();
            selection.selectOnly (-1);
        }
        else
        {
            // An additive press on empty plot keeps the selection as the base that the rubber band
            // is combined with; the plain presses above clear that base.
            rubberBandBase = selection.selected();
        }
        return;
    }

    // Pressing one of several selected bands leaves the group whole, since the press may start a
    // drag of all of them. Narrowing or toggling is noted in clickAction and done in mouseUp if no
    // drag followed.
    const bool oneOfSeveral = selection.contains (a) && selection.isMultiple();
    if (oneOfSeveral)
    {
        selection.setPrimary (a);
        clickAction = additive ? ClickAction::toggle : ClickAction::selectOnly;
    }
    else if (! additive)
    {
        selection.selectOnly (a);
    }
    else if (! selection.contains (a))
    {
        selection.toggle (a);
    }

    altClickPending = e.mods.isAltDown() && ! soloKeys;
    axisLock = AxisLock::none;
    dragBand = a;
    // Needs dragBand and altClickPending set first: with the solo keys held it solos dragBand and
    // cancels the pending Alt click.
    takeHeldKeys (e.mods);
    dragStarted = false;
    lastDragPoint = p;
    // The drag moves the handle's own position by the pointer's steps, so a handle gripped off its
    // centre does not jump to the pointer.
    dragHandle = handlePosition (a);
}

void FrequencyGraph::mouseDrag (const juce::MouseEvent& e)
{
    const auto press = e.mouseDownPosition;
    const auto& plot = layout.plot;

    if (sketching)
    {
        sketchPoints.push_back ({ juce::jlimit (plot.getX(), plot.getRight(), e.position.x),
                                  juce::jlimit (plot.getY(), plot.getBottom(), e.position.y) });
        repaint();
        return;
    }

    if (panning)
    {
        const auto next = pannedZoom ({ panStartLow, panStartHigh }, e.position.x - press.x, plot.getWidth());
        setZoom (next.low, next.high);
        return;
    }

    if (pendingCreate)
    {
        if (roundedDragDistance (press, e.position) < createDragPx)
            return;

        pendingCreate = false;
        const int n = bandActions.addBand (pendingBand);
        if (n < 0)
            return;

        // The cache must hold the new band before handlePosition and the type lookup in
        // dragHandleTo read it.
        updateCurves (true);
        bandActions.selection.selectOnly (n);
        dragBand = n;
        dragStarted = false;
        axisLock = AxisLock::none;
        altClickPending = false;
        // Keeps dragHandleTo from pushing a further undo step for a band this same drag has just
        // added.
        createdByDrag = true;
        // Measuring from the press keeps the distance already covered before the band was added,
        // so the handle catches up with the pointer.
        lastDragPoint = press;
        dragHandle = handlePosition (n);
    }

    if (dragBand >= 0)
        takeHeldKeys (e.mods);

    if (dragBand < 0)
    {
        if (e.mods.isRightButtonDown())
            return;
        // The distance is tested only until the rubber band starts; after that it may shrink back
        // to nothing without stopping.
        if (! rubberBanding && roundedDragDistance (press, e.position) < rubberBandDragPx)
            return;
        rubberBanding = true;
        updateRubberBand (press, e.position);
        return;
    }

    dragHandleTo (e);
}

void FrequencyGraph::dragHandleTo (const juce::MouseEvent& e)
{
    const int b = dragBand;
    const auto press = e.mouseDownPosition;
    const auto& plot = layout.plot;
    auto& tree = processor.parameters;
    auto* freqParameter = tree.getParameter (bandParameterId (b, "freq"));
    auto* gainParameter = tree.getParameter (bandParameterId (b, "gain"));
    const bool hasGain = isGainType (curves.bands[(size_t) b].type);
    jassert (freqParameter != nullptr && gainParameter != nullptr);

    if (! dragStarted)
    {
        // lastDragPoint is not moved while waiting here, so the first real step includes the
        // distance covered below the threshold.
        if (! handleDragBegins (press, e.position))
            return;

        dragStarted = true;
        altClickPending = false;
        clickAction = ClickAction::none;
        if (! createdByDrag)
            processor.stateManager.pushUndo();
        createdByDrag = false;
        // Each gesture opened here is closed in endDrag, which checks the band's type again to
        // decide about the gain.
        freqParameter->beginChangeGesture();
        if (hasGain)
            gainParameter->beginChangeGesture();
        linkedEdit.begin (b, { "freq", "gain" });
    }
    axisLock = axisLockAfterStep (axisLock, e.mods.isAltDown(), press, e.position);

    const float k = e.mods.isShiftDown() ? 0.15f : 1.0f;
    float dx = (e.position.x - lastDragPoint.x) * k;
    float dy = (e.position.y - lastDragPoint.y) * k;
    // Updated before the axis lock drops a direction, so movement along the locked axis is
    // discarded for good and does not come back as a jump. With Shift, 20 px of pointer travel
    // moves the handle 3 px.
    lastDragPoint = e.position;
    if (axisLock == AxisLock::frequency)
        dy = 0.0f;
    else if (axisLock == AxisLock::gain)
        dx = 0.0f;

    dragHandle += { dx, dy };
    dragHandle.x = juce::jlimit (plot.getX(), plot.getRight(), dragHandle.x);

    // Past the plot's top or bottom the gain range widens a step at a time, keeping the
    // band's gain under the pointer, until the widest range.
    if (hasGain && (dragHandle.y < plot.getY() || dragHandle.y > plot.getBottom()))
    {
        const auto range = ui::read (processor.uiState, ui::displayRange);
        if (range != ui::displayRange.last)
        {
            // The gain is read on the old range before the write and turned back into a height on
            // the new one after it. That is why coordinates() is called twice; at most one range
            // step is taken per drag event.
            const double gain = coordinates().gainAtY (dragHandle.y);
            ui::write (processor.uiState, ui::displayRange, static_cast<ui::DisplayRange> (static_cast<int> (range) + 1));
            dragHandle.y = coordinates().yForGain (juce::jlimit (-30.0, 30.0, gain));
            updateCurves (true);
        }
    }
    // Clamped only now, because the check above needs to see the handle beyond the edge. On the
    // widest range this simply holds it there.
    dragHandle.y = juce::jlimit (plot.getY(), plot.getBottom(), dragHandle.y);

    const auto c = coordinates();
    const double freq = juce::jlimit (10.0, 40000.0, c.frequencyAtX (dragHandle.x));
    freqParameter->setValueNotifyingHost (freqParameter->convertTo0to1 ((float) freq));
    // The linked edit gets the value read back from the parameter, not the raw frequency, so it
    // follows the value after range and step limits.
    linkedEdit.apply ("freq", plainValueOf (*freqParameter));

    if (hasGain)
    {
        // The graph shows gains times the gain scale; the parameter holds them unscaled.
        const double scale = tree.getRawParameterValue ("gainScale")->load() / 100.0;
        double gain = c.gainAtY (dragHandle.y);
        // At a gain scale of 50 a handle shown at 6 dB stores 12 dB, and one shown at 20 dB would
        // need 40 and is held at 30. A scale near zero is not divided by, as the result would blow
        // up.
        if (scale > 0.01)
            gain /= scale;
        gainParameter->setValueNotifyingHost (gainParameter->convertTo0to1 ((float) juce::jlimit (-30.0, 30.0, gain)));
        linkedEdit.apply ("gain", plainValueOf (*gainParameter));
    }

    updateCurves (false);
}

void FrequencyGraph::mouseUp (const juce::MouseEvent&)
{
    if (sketching)
    {
        sketching = false;
        sketchToBands();
        sketchPoints.clear();
        repaint();
        return;
    }

    // These are copied first because endDrag resets dragBand and dragStarted, and the click below
    // still needs them.
    const int b = dragBand;
    const bool pressOnly = ! dragStarted;
    const auto action = clickAction;
    const bool altClick = altClickPending;
    endDrag();
    altClickPending = false;
    clickAction = ClickAction::none;

    if (pressOnly && b >= 0)
    {
        if (altClick)
            bandActions.setEnabled (b, ! curves.bands[(size_t) b].on);
        else if (action == ClickAction::selectOnly)
            bandActions.selection.selectOnly (b);
        else if (action == ClickAction::toggle)
            bandActions.selection.toggle (b);
    }
    repaint();
}

void FrequencyGraph::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    // Keys that come while the button is held and the pointer rests: the solo starts at once.
    if (dragBand >= 0)
        takeHeldKeys (mods);
}

// Starts the solo at most once per drag. The soloDrag check also protects soloBandBeforeDrag: a
// second pass would overwrite it with the dragged band. Letting go of the keys does not end the
// solo; endDrag does.
void FrequencyGraph::takeHeldKeys (juce::ModifierKeys mods)
{
    if (soloDrag || ! soloKeysHeld (mods.isCommandDown(), mods.isAltDown()))
        return;

    soloDrag = true;
    altClickPending = false;   // a solo press toggles nothing
    soloBandBeforeDrag = processor.engine.getSoloBand();
    processor.engine.setSoloBand (dragBand);
    repaint();
}

void FrequencyGraph::endDrag()
{
    // Gestures were opened only if the drag really started, so a mere press must not close any.
    // This has to come before dragBand is reset.
    if (dragBand >= 0 && dragStarted)
    {
        auto& tree = processor.parameters;
        tree.getParameter (bandParameterId (dragBand, "freq"))->endChangeGesture();
        if (isGainType (curves.bands[(size_t) dragBand].type))
            tree.getParameter (bandParameterId (dragBand, "gain"))->endChangeGesture();
    }

    linkedEdit.end();
    dragBand = -1;
    dragStarted = rubberBanding = pendingCreate = panning = createdByDrag = false;

    if (soloDrag)
    {
        soloDrag = false;
        processor.engine.setSoloBand (soloBandBeforeDrag);
    }
}

void FrequencyGraph::updateRubberBand (juce::Point<float> from, juce::Point<float> to)
{
    rubberBand = rectangleBetween (from, to);

    // The choice is made afresh from the base on each move, not from the current selection, so a
    // band the box has left again is not kept just because it was inside earlier.
    const auto choice = rubberBandChoice (handleSpots (coordinates(), curves), rubberBand, rubberBandBase, bandActions.selection.primary);
    bandActions.selection.set (choice.bands, choice.primary);
    repaint();
}

//==============================================================================
void FrequencyGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (layout.frequencyScale.contains (e.position) || layout.piano.contains (e.position))
    {
        setZoom (zoomFloorHz, zoomCeilingHz);
        return;
    }
    if (e.mods.isRightButtonDown() || ! layout.plot.contains (e.position))
        return;

    const int a = bandAt (e.position);
    if (a >= 0)
    {
        selectBand (a);
        if (onBandDoubleClicked)
            onBandDoubleClicked (a);
        return;
    }

    // The gain shown at that height, unscaled: a double-click places what the user points at.
    const auto c = coordinates();
    const int n = bandActions.addBandAt (c.frequencyAtX (e.position.x), c.gainAtY (e.position.y));
    if (n >= 0)
    {
        updateCurves (false);
        selectBand (n);
    }
}

void FrequencyGraph::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float d = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    // Smaller movements change nothing, yet over the solo level or with Command held they still
    // return early and do not reach the band under the pointer.
    const bool step = std::abs (d) >= wheelDeadZone;

    if (hasInside (soloLevelArea, e.position))
    {
        if (step)
        {
            const float level = juce::jlimit (-24.0f, 24.0f, processor.engine.getSoloLevelDb() + (d > 0.0f ? 0.5f : -0.5f));
            processor.engine.setSoloLevelDb (level);
            ui::write (processor.uiState, ui::soloLevel, level);
            repaint();
        }
        return;
    }

    if (e.mods.isCommandDown())
    {
        if (step)
        {
            const auto& plot = layout.plot;
            // The pointer's place across the plot, 0 at the left edge and 1 at the right: 300 px
            // into a 1200 px plot gives 0.25. The minimum of 1 px prevents a division by zero
            // before the plot has a width.
            const double t = (e.position.x - plot.getX()) / std::max (plot.getWidth(), 1.0f);
            const auto next = wheelZoom (zoom, t, d);
            setZoom (next.low, next.high);
        }
        return;
    }

    int b = bandAt (e.position);
    // Away from any handle the wheel acts on the primary selected band.
    if (b < 0)
        b = bandActions.selection.primary;
    if (b < 0 || b >= numBands || ! curves.bands[(size_t) b].used || ! step)
        return;

    const auto& band = curves.bands[(size_t) b];
    if (isCut (band.type))
    {
        processor.stateManager.pushUndoCoalesced (this);
        for (int target : bandActions.targetBands (b))
        {
            const auto& t = curves.bands[(size_t) target];
            // Each cut among the target bands steps from its own slope, so differing slopes are
            // not made equal; bands of other types are left as they are.
            if (isCut (t.type))
                bandActions.setParameter (target, "slope", (float) wheelSlopeIndex (t.slope, d));
        }
    }
    else
    {
        // Returns before the undo push, so a wheel turn on a band without Q leaves no undo step.
        if (! bandUsesQ (band.type, band.slope))
            return;

        // From the Q parameter, not the cached effective Q: with gain-Q interaction on, the
        // cache holds the widened Q, and writing that back would widen it again every notch.
        const float q = processor.parameters.getRawParameterValue (bandParameterId (b, "q"))->load();
        const auto next = (float) wheelQ (q, d, e.mods.isShiftDown());
        processor.stateManager.pushUndoCoalesced (this);
        // The linked edit has to begin before the band's Q changes and is given the new value
        // afterwards. A wheel notch has no release event, so it also ends here.
        linkedEdit.begin (b, { "q" });
        bandActions.setParameter (b, "q", next);
        linkedEdit.apply ("q", next);
        linkedEdit.end();
    }

    updateCurves (false);
}

} // namespace vorant
