/*
 * Drives a graph through its mouse handlers and checks what each gesture did to the bands, the
 * selection, the zoom, the solo and the undo history. A test puts bands into the processor,
 * refreshes the graph's curves, then asks the graph itself where a frequency, a gain or a handle
 * lies, so gestures are written in Hz and dB instead of pixels. The fixture's helpers turn those
 * points into events and call the handlers directly, with no window and no message loop. The press
 * helper must come before a drag or release, because it stores the start point and the buttons
 * that the later events repeat.
 */
#include "bands/BandRig.h"

#include "graph/FrequencyGraph.h"
#include "graph/GraphBanners.h"
#include "processor/ParameterLayout.h"
#include "support/PngFiles.h"
#include "theme/Skins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace vorant;
using vorant::test::band;

namespace
{
using Mods = juce::ModifierKeys;
// Plain ints, so that tests can join them with | and event() makes the ModifierKeys in one place.
constexpr int left = Mods::leftButtonModifier;
constexpr int right = Mods::rightButtonModifier;
// JUCE's command modifier is Ctrl on Linux and Windows, and Cmd on macOS.
constexpr int ctrl = Mods::commandModifier;
constexpr int shift = Mods::shiftModifier;
constexpr int alt = Mods::altModifier;

/** A graph inside a real processor, driven with synthesised mouse events: window managers take
    Alt-drags for themselves, so real pointer input cannot reach every case. */
struct GraphInputTest : test::BandRig
{
    // Held by pointer so that a test can destroy the graph in the middle of a gesture. As a member
    // of the derived fixture it also goes before the processor and actions of the base, which it
    // was made with.
    std::unique_ptr<FrequencyGraph> graph;
    // Goes into every event as the mouse-down position. JUCE measures the drag distance from it,
    // so a stale value would turn a click into a drag.
    juce::Point<float> pressPoint;
    // Button and keys of the last press, repeated by each dragTo() that follows it.
    int pressMods = 0;
    // The state manager's time in milliseconds. No test here moves it, so edits that coalesce by
    // time do so however slowly the machine runs.
    juce::uint32 now = 1000;

    GraphInputTest()
    {
        processor.stateManager.clock = [this] { return now; };
        graph = std::make_unique<FrequencyGraph> (processor, actions);
        graph->setSize (700, 300); // plot 6, 6, 632 x 272; frequency scale below it
    }

    // Asked anew each time, because zooming and a wider display range change the scales. A point
    // computed before such a change no longer stands for the same Hz and dB.
    GraphCoordinates coords() const { return graph->coordinates(); }
    float xAt (double hz) const { return coords().xForFrequency (hz); }
    float yAt (double db) const { return coords().yForGain (db); }
    juce::Point<float> at (double hz, double db) const { return { xAt (hz), yAt (db) }; }

    // Brings the cached curves up to date by hand: without a message loop the graph's timer does
    // not fire. Tests call it after put() or an undo, before they aim at a handle.
    void refresh() { graph->updateCurves (true); }

    // The graph is both the event's component and its originator, so positions are in its own
    // coordinates. The last argument leaves JUCE's was-dragged flag false even for drag steps,
    // which leaves the distance from pressPoint to tell a drag from a click.
    juce::MouseEvent event (juce::Point<float> position, int mods, int clicks = 1) const
    {
        // One time serves for the event and the mouse-down, so every press has a length of zero
        // and nothing can depend on how long it was held.
        const auto time = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, Mods (mods), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 graph.get(), graph.get(), time, pressPoint, time, clicks, false };
    }

    void press (juce::Point<float> p, int mods = 0)
    {
        pressPoint = p;
        // A press without the right button is a left press: alt becomes alt | left, while right
        // stays right alone.
        pressMods = mods | ((mods & right) != 0 ? 0 : left);
        graph->mouseDown (event (p, pressMods));
    }
    // The extra keys count for this step only and pressMods keeps its value, so a following call
    // without them acts as letting those keys go. Keys given to press() stay down for every step.
    void dragTo (juce::Point<float> p, int extraMods = 0) { graph->mouseDrag (event (p, pressMods | extraMods)); }
    // The mouse-up comes at the press point and without keys, not where the last drag step ended.
    // What a test finds afterwards must therefore have been settled by the press and the drag
    // steps.
    void release() { graph->mouseUp (event (pressPoint, 0)); }
    void click (juce::Point<float> p, int mods = 0)
    {
        press (p, mods);
        release();
    }
    // The whole way is a single drag step, so the threshold is passed and the target reached in
    // the same event.
    void drag (juce::Point<float> from, juce::Point<float> to, int mods = 0)
    {
        press (from, mods);
        dragTo (to);
        release();
    }
    // Calls the double-click handler alone, without the presses and releases JUCE would send
    // before it.
    void doubleClick (juce::Point<float> p)
    {
        pressPoint = p;
        graph->mouseDoubleClick (event (p, left, 2));
    }
    // The values are no sideways movement, delta as the vertical one, then not reversed, not
    // smooth and not inertial, as from a notched wheel.
    void wheel (juce::Point<float> p, float delta, int mods = 0)
    {
        graph->mouseWheelMove (event (p, mods), { 0.0f, delta, false, false, false });
    }

    int usedBands()
    {
        int n = 0;
        for (int i = 0; i < numBands; ++i)
            n += get (i).used ? 1 : 0;
        return n;
    }
};

constexpr float wheelNotch = 0.195f; // one X11 wheel notch
} // namespace

TEST_F (GraphInputTest, APressOnTheCurveCreatesOnlyOnceDraggedThreePixels)
{
    // Slot 5 leaves slot 0 free, which is where the created band is looked for. At 0 dB the band
    // keeps the curve flat, so 1000 Hz at 0 dB lies on the curve and away from the handle at 300
    // Hz.
    put (5, band (bell, 300.0f, 0.0f));
    refresh();
    // Something must be selected first, or the check that a click clears the selection would prove
    // nothing.
    actions.selection.selectOnly (5);
    const auto onCurve = at (1000.0, 0.0);
    ASSERT_EQ (graph->pressTargetAt (onCurve), PressTarget::curve);

    click (onCurve);
    EXPECT_EQ (usedBands(), 1) << "a click on the curve creates nothing";
    EXPECT_EQ (actions.selection.primary, -1) << "and leaves nothing selected";
    EXPECT_FALSE (processor.stateManager.canUndo());

    press (onCurve);
    dragTo (onCurve + juce::Point<float> (2.4f, 0.0f));
    EXPECT_EQ (usedBands(), 1) << "2.4 px rounds to 2: still waiting";
    // The distance is measured from the press, not from the step before, so this is 3 px and not
    // 0.6.
    dragTo (onCurve + juce::Point<float> (3.0f, 0.0f));
    EXPECT_EQ (usedBands(), 2);
    EXPECT_EQ (actions.selection.primary, 0);
    auto created = get (0);
    EXPECT_EQ (created.type, bell);
    EXPECT_NEAR (created.gain, 0.0f, 0.01f) << "created at 0 dB, the pointer at 0 dB";
    EXPECT_NEAR (created.freq, coords().frequencyAtX (onCurve.x + 3.0f), 2.0f) << "it followed the pointer at once";

    // Still the same press: the new band is now dragged like any other, which is what makes
    // creation and drag a single step to undo.
    dragTo (at (2000.0, 4.0));
    release();
    created = get (0);
    EXPECT_NEAR (created.freq, 2000.0f, 10.0f);
    EXPECT_NEAR (created.gain, 4.0f, 0.1f);
    EXPECT_EQ (undoAll(), 1) << "creation and drag are one undo step";
    EXPECT_FALSE (get (0).used);
}

TEST_F (GraphInputTest, HandleDragDividesOutTheGainScaleAndDoubleClickDoesNot)
{
    // At 50 % a handle is drawn at half its band's gain. Dragging it to 6 dB on the scale must
    // therefore store 6 / 0.5 = 12 dB, while a double-click at 6 dB stores 6.
    setParameterValue (processor.parameters, "gainScale", 50.0f);
    put (0, band (bell, 1000.0f, 0.0f));
    refresh();
    // Counts the gesture begins, the gesture ends and the changes for each parameter id, as a host
    // would see them.
    test::HostEar ear (processor);

    drag (graph->handlePosition (0), at (1000.0, 6.0));
    EXPECT_NEAR (get (0).gain, 12.0f, 0.05f);
    EXPECT_NEAR (get (0).freq, 1000.0f, 3.0f);
    const auto freqId = bandParameterId (0, "freq"), gainId = bandParameterId (0, "gain");
    // A host needs every begin matched by one end, or it would go on treating the parameter as
    // held.
    EXPECT_EQ (ear.begins[freqId], 1);
    EXPECT_EQ (ear.ends[freqId], 1);
    EXPECT_EQ (ear.begins[gainId], 1);
    EXPECT_EQ (ear.ends[gainId], 1);

    doubleClick (at (4000.0, 6.0));
    ASSERT_TRUE (get (1).used);
    EXPECT_NEAR (get (1).gain, 6.0f, 0.05f) << "the gain shown becomes the parameter unchanged";
    EXPECT_EQ (actions.selection.primary, 1);
    EXPECT_EQ (undoAll(), 2);
}

TEST_F (GraphInputTest, CutDragsMoveOnlyFrequency)
{
    put (0, band (lowCut, 100.0f, 0.0f, 0.7071f, 24));
    refresh();
    test::HostEar ear (processor);

    press (graph->handlePosition (0));
    // The steps swing between +10 and -10 dB on the way to 200 Hz. A cut has no gain to drag, so
    // the host must see no gain change and not even an empty gesture.
    dragTo (at (100.0, 10.0));
    dragTo (at (150.0, -10.0));
    dragTo (at (200.0, 5.0));
    release();
    EXPECT_NEAR (get (0).freq, 200.0f, 1.0f);
    EXPECT_EQ (get (0).gain, 0.0f);
    const auto gainId = bandParameterId (0, "gain");
    EXPECT_EQ (ear.changes[gainId], 0);
    EXPECT_EQ (ear.begins[gainId], 0);
    EXPECT_EQ (ear.ends[gainId], 0);
    EXPECT_EQ (ear.begins[bandParameterId (0, "freq")], 1);
}

TEST_F (GraphInputTest, ShiftDragsFineAndAltLocksTheFirstAxis)
{
    put (0, band (bell, 1000.0f, 0.0f));
    refresh();
    const auto start = graph->handlePosition (0);

    // 100 px of pointer travel at 0.15 moves the handle 15 px.
    drag (start, start + juce::Point<float> (100.0f, 0.0f), shift);
    EXPECT_NEAR (get (0).freq, coords().frequencyAtX (start.x + 15.0f), 1.0f) << "0.15 of the pointer's way";

    // Puts the band back where start was taken, so that point is on the handle again.
    put (0, band (bell, 1000.0f, 0.0f));
    refresh();
    press (start, alt);
    // 10 px across against 4 up locks the drag to frequency. The 80 px up in the next step is then
    // ignored, although it is the longer way by far.
    dragTo (start + juce::Point<float> (10.0f, -4.0f));
    dragTo (start + juce::Point<float> (40.0f, -80.0f));
    release();
    EXPECT_NEAR (get (0).freq, coords().frequencyAtX (start.x + 40.0f), 1.0f);
    EXPECT_EQ (get (0).gain, 0.0f) << "locked to frequency by the first step";
    EXPECT_TRUE (get (0).on) << "an Alt-drag is no Alt-click";

    const auto moved = graph->handlePosition (0);
    press (moved, alt);
    // Now 3 px up against 1 across locks to gain, so the 60 px across that follow leave the
    // frequency where the drag before put it, at start.x + 40.
    dragTo (moved + juce::Point<float> (1.0f, -3.0f));
    dragTo (moved + juce::Point<float> (60.0f, -20.0f));
    release();
    EXPECT_NEAR (get (0).gain, coords().gainAtY (moved.y - 20.0f), 0.05f);
    EXPECT_NEAR (get (0).freq, coords().frequencyAtX (start.x + 40.0f), 1.0f) << "locked to gain";
    EXPECT_EQ (undoAll(), 3);
}

TEST_F (GraphInputTest, ClicksOnHandlesSelectAsTheModifiersSay)
{
    put (1, band (bell, 100.0f, 3.0f));
    put (2, band (bell, 1000.0f, -3.0f));
    put (3, band (bell, 8000.0f, 0.0f));
    refresh();

    // One click: the selection and primary band before it, the handle clicked and the keys held,
    // and the selection and primary expected after it.
    struct Case
    {
        const char* name;
        std::vector<int> before;
        int primaryBefore, band, mods;
        std::vector<int> after;
        int primaryAfter;
    };
    // A plain click leaves just the clicked band. Ctrl or Shift on a selected band takes it out:
    // removing 2 from 1, 2, 3 leaves primary 1 alone, but removing the primary 1 from 1, 2 hands
    // the role to 2. Ctrl on an unselected band adds it and makes it primary, and the last
    // selected band cannot be taken out.
    const Case cases[] {
        { "click on one of several", { 1, 2, 3 }, 1, 2, 0, { 2 }, 2 },
        { "Ctrl-click on one of several", { 1, 2, 3 }, 1, 2, ctrl, { 1, 3 }, 1 },
        { "Shift-click on one of several", { 1, 2 }, 1, 1, shift, { 2 }, 2 },
        { "Ctrl-click on an unselected band", { 1 }, 1, 3, ctrl, { 1, 3 }, 3 },
        { "Ctrl-click on the only selected band", { 2 }, 2, 2, ctrl, { 2 }, 2 },
        { "click on an unselected band", { 1, 2 }, 1, 3, 0, { 3 }, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set afresh for each case, so the rows do not depend on their order.
        actions.selection.set (c.before, c.primaryBefore);
        click (graph->handlePosition (c.band), c.mods);
        EXPECT_EQ (actions.selection.selected(), c.after);
        EXPECT_EQ (actions.selection.primary, c.primaryAfter);
    }
    EXPECT_FALSE (processor.stateManager.canUndo()) << "selecting records nothing";
}

TEST_F (GraphInputTest, DraggingOneOfSeveralMovesTheOthers)
{
    put (0, band (bell, 200.0f, 0.0f));
    put (1, band (bell, 800.0f, 2.0f));
    refresh();
    actions.selection.set ({ 0, 1 }, 0);

    // Band 0 doubles from 200 to 400 Hz and rises by 3 dB. Band 1 follows from 800 to 1600 Hz and
    // from 2 to 5 dB, which keeps the ratio of 4 and the 2 dB between them.
    drag (graph->handlePosition (0), at (400.0, 3.0));
    EXPECT_NEAR (get (0).freq, 400.0f, 2.0f);
    EXPECT_NEAR (get (1).freq / get (0).freq, 4.0f, 0.01f) << "frequencies keep their ratio";
    EXPECT_NEAR (get (1).gain - get (0).gain, 2.0f, 0.01f) << "gains move by the same dB";
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 0, 1 })) << "a drag keeps the selection";
    EXPECT_EQ (undoAll(), 1);
}

TEST_F (GraphInputTest, AltClickBypassesAndCtrlAltSolosWhileHeld)
{
    put (0, band (bell, 500.0f, 4.0f));
    put (1, band (bell, 5000.0f, -4.0f));
    refresh();

    // 1.6 px is what JUCE's rounded drag distance calls 2 px: still a click, not a drag.
    press (graph->handlePosition (0), alt);
    dragTo (graph->handlePosition (0) + juce::Point<float> (1.6f, 0.0f));
    release();
    EXPECT_FALSE (get (0).on);
    EXPECT_NEAR (get (0).freq, 500.0f, 0.01f);
    // Undoing the bypass also switches the band on again, which the last check of this test relies
    // on.
    EXPECT_EQ (undoAll(), 1);
    EXPECT_TRUE (get (0).on);

    // With -1 no band was soloed before. With 1 another band was, and the release must bring back
    // that one instead of merely ending the solo.
    for (const int before : { -1, 1 })
    {
        SCOPED_TRACE (before);
        processor.engine.setSoloBand (before);
        press (graph->handlePosition (0), ctrl | alt);
        EXPECT_EQ (processor.engine.getSoloBand(), 0) << "heard alone while held";
        release();
        EXPECT_EQ (processor.engine.getSoloBand(), before) << "restored without a move";
    }

    processor.engine.setSoloBand (-1);
    // The same keys with a real drag: the band moves while it is heard alone, and the solo still
    // ends with the release.
    press (graph->handlePosition (0), ctrl | alt);
    dragTo (at (700.0, 4.0));
    EXPECT_EQ (processor.engine.getSoloBand(), 0);
    release();
    EXPECT_EQ (processor.engine.getSoloBand(), -1);
    EXPECT_NEAR (get (0).freq, 700.0f, 3.0f);
    EXPECT_TRUE (get (0).on) << "a solo press toggles nothing";
}

// An Alt press becomes a solo press once Ctrl comes while the button is held: released
// without a move it toggled nothing, recorded nothing and gave the solo back.
TEST_F (GraphInputTest, CtrlAddedToAnAltPressSolosAndBypassesNothing)
{
    put (0, band (bell, 1000.0f, 4.0f));
    put (1, band (bell, 5000.0f, -4.0f));
    refresh();
    // Taken once for all four runs, since no run drags as far as three pixels and the handle stays
    // where it is.
    const auto dot = graph->handlePosition (0);
    // Two ways for Ctrl to arrive after an Alt press: through modifierKeysChanged(), with no mouse
    // event at all, or in the keys of a drag step of 1 px, too short to start a drag.
    const struct
    {
        const char* what;
        std::function<void()> addCtrl;
    } ways[] = {
        { "as a change of the keys, the pointer at rest", [&] { graph->modifierKeysChanged (Mods (ctrl | alt | left)); } },
        { "with a drag step shorter than a drag", [&] { dragTo (dot + juce::Point<float> (1.0f, 0.0f), ctrl); } },
    };
    for (const auto& way : ways)
    {
        for (const int before : { -1, 1 })
        {
            SCOPED_TRACE (juce::String (way.what) + ", solo band before " + juce::String (before));
            processor.engine.setSoloBand (before);
            press (dot, alt);
            way.addCtrl();
            EXPECT_EQ (processor.engine.getSoloBand(), 0) << "heard alone while held";
            // The release carries no keys, so the graph must remember that the press became a solo
            // press. Going by the Alt of the press alone, it would bypass the band here.
            release();
            EXPECT_TRUE (get (0).on) << "not bypassed";
            EXPECT_FALSE (processor.stateManager.canUndo()) << "no bypass step";
            EXPECT_EQ (processor.engine.getSoloBand(), before) << "the solo given back";
        }
    }
}

// Openbox, Xfce and KDE take Alt+press to move the window: the graph sees only a press without
// Alt, and the Alt (or Ctrl+Alt) in the drag steps, or as a change of the keys, after it.
TEST_F (GraphInputTest, AltOrCtrlAltPressedAfterTheButtonCountsAsWithIt)
{
    put (0, band (bell, 1000.0f, 0.0f));
    put (1, band (bell, 5000.0f, -4.0f));
    refresh();
    const auto start = graph->handlePosition (0);

    // Alt before the drag begins: the lock comes with the first step, as from the press.
    press (start);
    // 1 px is below the drag threshold, so Alt is known before the drag begins. The next step, 30
    // px across and 2 up, chooses frequency, and the 70 px up in the last one does nothing.
    dragTo (start + juce::Point<float> (1.0f, 0.0f), alt);
    dragTo (start + juce::Point<float> (30.0f, -2.0f), alt);
    dragTo (start + juce::Point<float> (60.0f, -70.0f), alt);
    release();
    EXPECT_NEAR (get (0).freq, coords().frequencyAtX (start.x + 60.0f), 1.0f);
    EXPECT_EQ (get (0).gain, 0.0f) << "locked to frequency";
    EXPECT_TRUE (get (0).on) << "Alt after the button is no Alt-click";

    // Alt in the middle of a free drag: the handle moves freely, then only across.
    const auto moved = graph->handlePosition (0);
    press (moved);
    dragTo (moved + juce::Point<float> (20.0f, -10.0f));
    const float gainBeforeAlt = get (0).gain;
    EXPECT_NEAR (gainBeforeAlt, coords().gainAtY (moved.y - 10.0f), 0.05f) << "free until Alt";
    // The step that brings Alt goes 20 px across and 2 up, so frequency wins. The gain stays at
    // what the free drag reached 10 px up, not at the 0 dB of the press.
    dragTo (moved + juce::Point<float> (40.0f, -12.0f), alt);
    dragTo (moved + juce::Point<float> (50.0f, -90.0f), alt);
    dragTo (moved + juce::Point<float> (55.0f, -100.0f)); // Alt let go: the lock stays
    release();
    EXPECT_FLOAT_EQ (get (0).gain, gainBeforeAlt) << "the gain stayed from the Alt on";
    EXPECT_NEAR (get (0).freq, coords().frequencyAtX (moved.x + 55.0f), 1.5f);
    EXPECT_EQ (undoAll(), 2);
    // The undo moved the band back to 1000 Hz, so the curves must follow before the next press
    // aims at its handle.
    refresh();

    // Ctrl+Alt once the button is down, the pointer at rest: the band plays alone at once and
    // until the release; the solo band before comes back.
    processor.engine.setSoloBand (1);
    // A plain press leaves the other band's solo alone, which shows that the change below comes
    // from the keys.
    press (graph->handlePosition (0));
    EXPECT_EQ (processor.engine.getSoloBand(), 1);
    graph->modifierKeysChanged (Mods (ctrl | alt | left));
    EXPECT_EQ (processor.engine.getSoloBand(), 0) << "soloed as the keys come";
    dragTo (at (700.0, 0.0), ctrl | alt);
    dragTo (at (800.0, 0.0));
    EXPECT_EQ (processor.engine.getSoloBand(), 0) << "until the release, whatever the keys do";
    release();
    EXPECT_EQ (processor.engine.getSoloBand(), 1);

    // Or with a drag step that carries them.
    processor.engine.setSoloBand (-1);
    // The handle's position is asked for again, as the drag above left the band near 800 Hz.
    press (graph->handlePosition (0));
    dragTo (graph->handlePosition (0) + juce::Point<float> (1.0f, 0.0f), ctrl | alt);
    EXPECT_EQ (processor.engine.getSoloBand(), 0);
    release();
    EXPECT_EQ (processor.engine.getSoloBand(), -1);
    EXPECT_TRUE (get (0).on) << "a solo press toggles nothing";

    // Keys without a pressed band solo nothing.
    graph->modifierKeysChanged (Mods (ctrl | alt));
    EXPECT_EQ (processor.engine.getSoloBand(), -1);
}

// With a file loaded and paused (standalone) the getting-started card lies over the middle
// of the plot; a band under it is in reach as anywhere else.
TEST_F (GraphInputTest, AHandleUnderTheGettingStartedCardTakesThePressAndTheDrag)
{
    // Puts the graph in the state that shows the card. The model below is filled to match, so that
    // the card's box can be computed and compared with the handle.
    graph->fileInput = [] { return FrequencyGraph::FileInput { true, true }; };
    put (0, band (bell, 1000.0f, 5.0f));
    refresh();
    GraphBannerModel model;
    model.plot = graph->getPlotArea();
    model.fileWaiting = model.fileLoaded = model.anyBandUsed = true;
    const auto card = graphBanners (model).hint.box;
    const auto handle = graph->handlePosition (0);
    // The handle must lie at least 10 px inside the card, or the test would pass without anything
    // covering the handle.
    ASSERT_TRUE (card.reduced (10.0f).contains (handle));

    EXPECT_EQ (graph->pressTargetAt (handle), PressTarget::handle);
    // Components start hidden, and JUCE's getComponentAt() finds visible ones only.
    graph->setVisible (true);
    EXPECT_EQ (graph->getComponentAt (handle.roundToInt()), graph.get()) << "no child takes the press over the card";
    drag (handle, at (1500.0, 2.0));
    EXPECT_EQ (actions.selection.primary, 0);
    EXPECT_NEAR (get (0).freq, 1500.0f, 10.0f);
    EXPECT_NEAR (get (0).gain, 2.0f, 0.1f);
}

TEST_F (GraphInputTest, ClosingTheGraphMidDragEndsTheGesturesAndTheSolo)
{
    put (0, band (bell, 500.0f, 4.0f));
    refresh();
    test::HostEar ear (processor);
    press (graph->handlePosition (0), ctrl | alt);
    dragTo (at (800.0, 2.0));
    ASSERT_EQ (processor.engine.getSoloBand(), 0);
    // Destroys the graph with the button still down, so no release comes. Its destructor has to
    // end the open gestures and give the solo back.
    graph.reset();
    EXPECT_EQ (processor.engine.getSoloBand(), -1);
    const auto freqId = bandParameterId (0, "freq"), gainId = bandParameterId (0, "gain");
    EXPECT_EQ (ear.begins[freqId], 1);
    EXPECT_EQ (ear.ends[freqId], 1);
    // For the gain it is enough that begins and ends balance, whether or not the drag opened a
    // gesture for it.
    EXPECT_EQ (ear.ends[gainId], ear.begins[gainId]);
}

TEST_F (GraphInputTest, DraggingAboveThePlotWidensTheRangeStepByStep)
{
    put (0, band (bell, 1000.0f, 10.0f));
    refresh();
    ASSERT_DOUBLE_EQ (graph->displayRangeDb(), 12.0);
    const auto top = graph->getPlotArea().getY();

    press (graph->handlePosition (0));
    // 5 px above the plot is past the 12 dB at its top edge. The range widens within this step and
    // the gain is read from the new scale, hence a value above 12.
    dragTo ({ xAt (1000.0), top - 5.0f });
    EXPECT_EQ ((int) processor.uiState[ui::displayRange.id], 3);
    EXPECT_GT (get (0).gain, 12.0f) << "the gain under the pointer carries into the wider range";
    // Ten more steps, 40 px apart, far beyond the widest range: neither the range nor the gain may
    // run past its end.
    for (float y = top - 10.0f; y > -400.0f; y -= 40.0f)
        dragTo ({ xAt (1000.0), y });
    release();
    EXPECT_EQ ((int) processor.uiState[ui::displayRange.id], 3) << "30 dB is the widest";
    EXPECT_FLOAT_EQ (get (0).gain, 30.0f);
    EXPECT_GE (graph->handlePosition (0).y, top);
}

TEST_F (GraphInputTest, WheelStepsCutSlopesAndStopsAtTheEnds)
{
    // Each band starts next to an end of the slopes: 96 is one step below Brickwall, and 3 is
    // already the lowest.
    put (0, band (lowCut, 60.0f, 0.0f, 0.7071f, 96));
    put (1, band (highCut, 12000.0f, 0.0f, 0.7071f, 3));
    refresh();

    wheel (graph->handlePosition (0), wheelNotch);
    EXPECT_EQ (get (0).slope, brickwallSlope);
    refresh();
    wheel (graph->handlePosition (0), wheelNotch);
    EXPECT_EQ (get (0).slope, brickwallSlope) << "no step past Brickwall";

    wheel (graph->handlePosition (1), -wheelNotch);
    EXPECT_EQ (get (1).slope, 3);

    // Of the three wheel moves only the first changed a slope. The two at the ends left nothing to
    // undo.
    EXPECT_EQ (undoAll(), 1) << "wheel steps from the graph within 700 ms coalesce";
    EXPECT_EQ (get (0).slope, 96);
    EXPECT_EQ (get (1).slope, 3);
}

TEST_F (GraphInputTest, WheelQStartsFromTheParameterAndAZeroDeltaRecordsNothing)
{
    // With this setting a 12 dB bell is drawn with a Q of about 1.41 while its parameter says 1. A
    // wheel step that started from the drawn Q would widen it once more at every notch.
    setParameterValue (processor.parameters, "gainQ", 1.0f);
    put (0, band (bell, 1000.0f, 12.0f, 1.0f));
    refresh();
    ASSERT_NEAR (graph->getCurves().bands[0].q, std::sqrt (2.0f), 1e-4f) << "the cache holds the widened Q";

    wheel (graph->handlePosition (0), 0.0f);
    EXPECT_FALSE (processor.stateManager.canUndo()) << "a zero delta is no step";

    for (int i = 1; i <= 3; ++i)
    {
        wheel (graph->handlePosition (0), wheelNotch);
        // Puts the widened Q into the cache again before the next notch, so that starting from the
        // cache would show as a growing error.
        refresh();
        // A notch is 2.5 x 0.195 = 0.4875 octaves of Q: 1 becomes about 1.40 after the first and
        // about 2.76 after the third. From the cached Q the first would have given about 1.98.
        EXPECT_NEAR (get (0).q, std::pow (2.0f, 2.5f * wheelNotch * (float) i), 2e-3f) << "notch " << i;
    }
    wheel (graph->handlePosition (0), -wheelNotch, shift);
    // With Shift the factor is 0.6 instead of 2.5, so this notch takes back 0.117 octaves.
    EXPECT_NEAR (get (0).q, std::pow (2.0f, 2.5f * wheelNotch * 3.0f - 0.6f * wheelNotch), 2e-3f);
    EXPECT_EQ (undoAll(), 1);

    // Off the handles the wheel acts on the primary band; without one, on nothing.
    wheel (at (20000.0, -10.0), wheelNotch);
    EXPECT_FALSE (processor.stateManager.canUndo());
    actions.selection.selectOnly (0);
    wheel (at (20000.0, -10.0), wheelNotch);
    // The undo above set Q back to 1, so one notch gives about 1.40 again.
    EXPECT_NEAR (get (0).q, std::pow (2.0f, 2.5f * wheelNotch), 2e-3f);
}

TEST_F (GraphInputTest, CtrlWheelZoomsAboutThePointerAndDoubleClickOnTheScaleResets)
{
    const float x = 200.0f;
    // The frequency under the pointer is the fixed point of the zoom and must stay put at every
    // notch, also once the limit is reached.
    const double under = coords().frequencyAtX (x);
    for (int i = 0; i < 20; ++i)
    {
        wheel ({ x, 100.0f }, wheelNotch, ctrl);
        EXPECT_NEAR (coords().frequencyAtX (x), under, under * 1e-6);
        // The small allowance is for rounding: the range may touch one octave but not go below it.
        EXPECT_GE (graph->getZoomHigh() / graph->getZoomLow(), 2.0 * (1.0 - 1e-9));
    }
    EXPECT_NEAR (graph->getZoomHigh() / graph->getZoomLow(), 2.0, 1e-6) << "one octave at most zoomed in";
    EXPECT_FALSE (processor.stateManager.canUndo()) << "zoom is no edit";

    for (int i = 0; i < 20; ++i)
        wheel ({ x, 100.0f }, -wheelNotch, ctrl);
    EXPECT_NEAR (graph->getZoomLow(), 10.0, 1e-6);
    EXPECT_NEAR (graph->getZoomHigh(), 40000.0, 1e-3);

    // One decade, which leaves room to pan on both sides.
    graph->setZoom (100.0, 1000.0);
    const auto scale = graph->getFrequencyScaleArea();
    const auto onScale = scale.getCentre();
    press (onScale);
    EXPECT_TRUE (graph->isPanning());
    // Half the plot's width to the left is half of the decade shown, so both ends rise by the
    // square root of 10: 100 to 1000 Hz becomes about 316 to 3162 Hz.
    dragTo (onScale - juce::Point<float> (graph->getPlotArea().getWidth() / 2.0f, 0.0f));
    release();
    EXPECT_FALSE (graph->isPanning());
    EXPECT_NEAR (graph->getZoomLow(), 100.0 * std::sqrt (10.0), 1e-6);
    EXPECT_NEAR (graph->getZoomHigh(), 1000.0 * std::sqrt (10.0), 1e-5);

    doubleClick (onScale);
    EXPECT_EQ (graph->getZoomLow(), 10.0);
    EXPECT_EQ (graph->getZoomHigh(), 40000.0);
}

TEST_F (GraphInputTest, WheelOnTheSoloBannerStepsTheSoloLevel)
{
    put (0, band (bell, 1000.0f, 3.0f));
    refresh();
    processor.engine.setSoloBand (0);
    processor.engine.setSoloLevelDb (0.0f);
    (void) graph->createComponentSnapshot (graph->getLocalBounds()); // paints the banner
    const auto banner = graph->getSoloLevelArea();
    ASSERT_FALSE (banner.isEmpty());
    ASSERT_EQ (graph->pressTargetAt (banner.getCentre()), PressTarget::soloLevel);

    // One notch is one step of 0.5 dB. The tiny delta after it is too small to make a step.
    wheel (banner.getCentre(), wheelNotch);
    EXPECT_FLOAT_EQ (processor.engine.getSoloLevelDb(), 0.5f);
    wheel (banner.getCentre(), 0.00001f);
    EXPECT_FLOAT_EQ (processor.engine.getSoloLevelDb(), 0.5f);
    // 60 steps of 0.5 dB would go from 0.5 down to -29.5 dB, so the level must stop at its lower
    // end of -24.
    for (int i = 0; i < 60; ++i)
        wheel (banner.getCentre(), -wheelNotch);
    EXPECT_FLOAT_EQ (processor.engine.getSoloLevelDb(), -24.0f);
    EXPECT_FLOAT_EQ ((float) processor.uiState[ui::soloLevel.id], -24.0f);
    EXPECT_FALSE (processor.stateManager.canUndo());
    EXPECT_EQ (get (0).q, 1.0f) << "the wheel on the banner leaves the band alone";
}

TEST_F (GraphInputTest, RubberBandSelectsTheHandlesItCovers)
{
    put (0, band (bell, 100.0f, 6.0f));
    put (1, band (bell, 300.0f, 6.0f));
    put (2, band (bell, 3000.0f, 6.0f));
    put (3, band (bell, 300.0f, -6.0f));
    refresh();
    // The box spans 60 to 500 Hz and 9 to 3 dB. Bands 0 and 1 lie inside it, band 2 is too far
    // right and band 3 too low, so one is left out on each axis.
    const auto from = at (60.0, 9.0), to = at (500.0, 3.0);
    ASSERT_EQ (graph->pressTargetAt (from), PressTarget::empty);

    actions.selection.selectOnly (2);
    press (from);
    EXPECT_EQ (actions.selection.primary, -1) << "a plain press clears the selection";
    // This would be enough to create a band from the curve, but an empty spot waits for one pixel
    // more.
    dragTo (from + juce::Point<float> (3.0f, 0.0f));
    EXPECT_FALSE (graph->isRubberBanding()) << "a rubber band needs 4 px";
    dragTo (to);
    EXPECT_TRUE (graph->isRubberBanding());
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 0, 1 }));
    EXPECT_EQ (actions.selection.primary, 0);
    release();
    EXPECT_FALSE (graph->isRubberBanding());

    actions.selection.selectOnly (3);
    drag (from, to, shift);
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 0, 1, 3 })) << "Shift keeps the selection";
    // A band that was primary before a Shift drag stays so; without Shift the first band covered
    // takes the role.
    EXPECT_EQ (actions.selection.primary, 3);

    press (from, right);
    dragTo (to);
    EXPECT_FALSE (graph->isRubberBanding()) << "no rubber band with the right button";
    release();
    EXPECT_FALSE (processor.stateManager.canUndo());
}

TEST_F (GraphInputTest, HoverFollowsThePointerWithAPreviewAndCursor)
{
    put (0, band (bell, 200.0f, 6.0f));
    refresh();

    // About 3.6 px off the handle's centre, still close enough to count as on it.
    graph->mouseMove (event (graph->handlePosition (0) + juce::Point<float> (3.0f, 2.0f), 0));
    EXPECT_EQ (graph->hoverBand, 0);
    EXPECT_EQ (graph->getHoverTarget(), PressTarget::empty);
    EXPECT_EQ (graph->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));

    const auto onCurve = at (3000.0, 0.0);
    graph->mouseMove (event (onCurve, 0));
    EXPECT_EQ (graph->hoverBand, -1);
    EXPECT_EQ (graph->getHoverTarget(), PressTarget::curve);
    EXPECT_EQ (graph->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CopyingCursor));
    const auto& grid = graph->getCurves().grid;
    const auto& preview = graph->getHoverPreviewCurve();
    ASSERT_EQ (preview.size(), grid.size());
    // Index of the first grid frequency at or above 3000 Hz, where the previewed bell has its
    // peak.
    const auto nearest = (size_t) (std::lower_bound (grid.begin(), grid.end(), 3000.0) - grid.begin());
    EXPECT_NEAR (preview[nearest], 6.0f, 0.3f) << "at 0 dB and above the preview boosts";
    EXPECT_NEAR (preview.front(), 0.0f, 0.1f);
    EXPECT_EQ (graph->getHoverPreviewBand().gain, 0.0f) << "the band a drag creates starts at 0 dB";

    // Half a dB below zero is still near enough to the curve to preview, but on the cutting side.
    graph->mouseMove (event (at (3000.0, -0.5), 0));
    EXPECT_NEAR (graph->getHoverPreviewCurve()[nearest], -6.0f, 0.3f) << "below 0 dB it cuts";

    graph->mouseMove (event (at (25000.0, 0.0), 0));
    EXPECT_EQ (graph->getHoverPreviewBand().type, highCut) << "above 15 kHz a High Cut";

    graph->mouseMove (event (at (3000.0, 10.0), 0));
    EXPECT_EQ (graph->getHoverTarget(), PressTarget::empty);
    EXPECT_EQ (graph->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CrosshairCursor));

    graph->setZoom (100.0, 1000.0);
    graph->mouseMove (event (graph->getFrequencyScaleArea().getCentre(), 0));
    EXPECT_EQ (graph->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));

    // 3000 Hz is outside the zoomed range, so the full range must be back before the pointer can
    // point at it.
    graph->setZoom (zoomFloorHz, zoomCeilingHz);
    graph->mouseMove (event (at (3000.0, 0.0), 0));
    ASSERT_EQ (graph->getHoverTarget(), PressTarget::curve);
    graph->mouseExit (event ({ -5.0f, -5.0f }, 0));
    EXPECT_EQ (graph->getHoverTarget(), PressTarget::empty);
    EXPECT_EQ (graph->hoverBand, -1);
}

TEST_F (GraphInputTest, NoFreeBandMeansNoPreviewAndNoCreation)
{
    // All the handles sit at the low end at 0 dB, so 3000 Hz has a flat curve and no handle
    // nearby.
    for (int i = 0; i < numBands; ++i)
        put (i, band (bell, 20.0f + (float) i, 0.0f));
    refresh();
    const auto onCurve = at (3000.0, 0.0);
    ASSERT_EQ (graph->pressTargetAt (onCurve), PressTarget::curve);

    graph->mouseMove (event (onCurve, 0));
    // The press target still says curve, as it does when a band is free. The hover target also
    // takes into account whether one can be created.
    EXPECT_EQ (graph->getHoverTarget(), PressTarget::empty);
    drag (onCurve, onCurve + juce::Point<float> (20.0f, -20.0f));
    doubleClick (at (5000.0, 3.0));
    EXPECT_FALSE (processor.stateManager.canUndo());
    EXPECT_EQ (usedBands(), numBands);
}

TEST_F (GraphInputTest, PeakGrabCreatesABellOnTheAnalyserPeak)
{
    // A sine at 100 / 4096 of the rate (1171.9 Hz at 48 kHz) in the pre-EQ tap.
    std::vector<float> samples (8192);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * (float) std::sin (twoPi * 100.0 * (double) i / 4096.0);
    const float* channels[] { samples.data() };
    processor.preTap.push (channels, 1, (int) samples.size());
    // Called by hand to take the samples from the tap into the spectrum. The cast goes through
    // juce::Timer, where the callback is public.
    static_cast<juce::Timer&> (*graph).timerCallback();

    const double sine = 100.0 / 4096.0 * processor.getSampleRate();
    const auto c = coords();
    const float x = c.xForFrequency (sine);
    // The highest level within a pixel either side, plus the tilt the analyser is drawn with.
    // Without the tilt the point would miss the drawn peak.
    const float level = graph->getPreSpectrum().maxIn (c.frequencyAtX (x - 1.0f), c.frequencyAtX (x + 1.0f)) + analyzerTiltDb (sine);
    ASSERT_GT (level, -20.0f);
    // y grows downwards, so this is 4 px below the top of the peak.
    const juce::Point<float> onPeak { x, c.yForLevel (level) + 4.0f };
    ASSERT_EQ (graph->pressTargetAt (onPeak), PressTarget::spectrumPeak);

    const auto grabbed = graph->bandToCreateAt (onPeak, PressTarget::spectrumPeak);
    EXPECT_EQ (grabbed.type, bell);
    EXPECT_EQ (grabbed.gain, 0.0f);
    EXPECT_NEAR (std::log2 (grabbed.freq / sine), 0.0, 1.0 / 96.0);
    EXPECT_GE (grabbed.q, 0.7f);
    EXPECT_LE (grabbed.q, 12.0f);

    press (onPeak);
    // Straight down by just the three pixels that creation needs, so the frequency stays on the
    // peak.
    dragTo (onPeak + juce::Point<float> (0.0f, 3.0f));
    release();
    ASSERT_TRUE (get (0).used);
    EXPECT_EQ (get (0).type, bell);
    EXPECT_NEAR (get (0).q, grabbed.q, 1e-3f);
    EXPECT_NEAR (std::log2 (get (0).freq / sine), 0.0, 1.0 / 96.0);
    EXPECT_EQ (undoAll(), 1);
}

TEST_F (GraphInputTest, SketchStrokeStaysInsideThePlotAndEndsOnRelease)
{
    graph->setSketchMode (true);
    const auto plot = graph->getPlotArea();
    const auto start = at (100.0, 0.0);

    press (start);
    EXPECT_TRUE (graph->isSketching());
    dragTo (at (300.0, 3.0));
    dragTo ({ plot.getRight() + 50.0f, plot.getY() - 50.0f });
    // The press and the two drag steps give one point each. The last, 50 px outside on both axes,
    // is pulled back to the plot's top right corner instead of being dropped.
    ASSERT_EQ (graph->getSketchPoints().size(), 3u);
    EXPECT_EQ (graph->getSketchPoints().front(), start);
    EXPECT_EQ (graph->getSketchPoints().back(), (juce::Point<float> { plot.getRight(), plot.getY() }));
    release();
    EXPECT_FALSE (graph->isSketching());
    EXPECT_TRUE (graph->getSketchPoints().empty());
    const auto fitted = usedBands(); // the release fits the stroke
    EXPECT_GE (fitted, 1);
    EXPECT_LE (fitted, 8);

    press (graph->getFrequencyScaleArea().getCentre());
    EXPECT_FALSE (graph->isSketching()) << "strokes start only inside the plot";
    release();
    EXPECT_EQ (usedBands(), fitted) << "a stroke is no band drag";
    EXPECT_EQ (undoAll(), 1);
}

TEST_F (GraphInputTest, PaintsTheGesturesInEverySkin)
{
    put (0, band (bell, 120.0f, 6.0f));
    put (1, band (bell, 400.0f, 6.0f));
    put (2, band (highShelf, 6000.0f, -4.0f));
    refresh();
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vorant-graph-input");
    dir.createDirectory();
    const auto from = at (60.0, 10.0), to = at (700.0, 2.0);
    // A spot inside the rubber band, at 250 Hz and 9 dB, between the handles at 120 and 400 Hz. A
    // change of its colour comes from the fill.
    const juce::Point<int> inside { (int) xAt (250.0), (int) yAt (9.0) };

    for (const auto& skin : theme::skinList())
    {
        SCOPED_TRACE (skin.id.toStdString());
        theme::setSkin (skin.id, false);
        // Taken anew for each skin, just before the press, so that the rubber band is the
        // difference between the two pictures compared.
        const auto idle = graph->createComponentSnapshot (graph->getLocalBounds());

        press (from);
        dragTo (to);
        ASSERT_TRUE (graph->isRubberBanding());
        const auto banding = graph->createComponentSnapshot (graph->getLocalBounds());
        release();
        EXPECT_TRUE (test::writePng (banding, dir.getChildFile ("rubber-band-" + skin.id + ".png")));
        EXPECT_NE (banding.getPixelAt (inside.x, inside.y), idle.getPixelAt (inside.x, inside.y)) << "no rubber band fill";

        press (graph->handlePosition (1));
        dragTo (at (900.0, 9.0));
        EXPECT_TRUE (test::writePng (graph->createComponentSnapshot (graph->getLocalBounds()), dir.getChildFile ("drag-" + skin.id + ".png")));
        release();
        // Takes the drag back so that band 1 is at 400 Hz again for the next skin.
        processor.stateManager.undo();
        refresh();

        graph->setSketchMode (true);
        press (at (200.0, 0.0));
        for (double hz = 220.0; hz < 5000.0; hz *= 1.2)
            dragTo (at (hz, 8.0 * std::sin (std::log2 (hz / 200.0) * 2.0)));
        // Must come before the release, which fits the stroke and clears its points.
        const auto sketch = graph->createComponentSnapshot (graph->getLocalBounds());
        release();
        graph->setSketchMode (false);
        EXPECT_TRUE (test::writePng (sketch, dir.getChildFile ("sketch-" + skin.id + ".png")));
        EXPECT_TRUE (test::hasContent (sketch));
    }
    // The skin is set for the whole program, not for this graph, so later tests would otherwise
    // run with the last one in the list.
    theme::setSkin ("classic", false);
}
