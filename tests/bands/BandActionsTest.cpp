/*
 * Exercises BandActions on a processor held by the BandRig fixture, by way of the parameters, the
 * selection, the clipboard text and the undo history. A test typically places bands with put, runs
 * an action, reads the result with get and then calls undoAll, which both counts the steps and
 * takes the bands back to where put left them. This works because put leaves no undo step behind.
 * The fixture also counts selection notices in selectionChanges, which a test sets to zero just
 * before the action it measures. Solo and trigger listening belong to the engine and are read from
 * there, outside the undo history.
 */
#include "BandRig.h"

#include "presets/PresetXml.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace vorant;
using BandActionsTest = vorant::test::BandRig;
using vorant::test::band;

namespace
{
// About one over the square root of two, the Q a cut gets when it is created, reset or entered
// from another type.
constexpr float cutQ = 0.7071f;
constexpr float hzTolerance = 0.05f; // the log frequency range snaps nothing, but rounds
} // namespace

TEST (BandActionsDefaults, DefaultBandAtAPoint)
{
    struct Case
    {
        double f, g;
        int type;
        float freq, gain, q;
        int slope;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // The type follows the frequency alone: below 30 Hz a Low Cut, above 15000 Hz a High Cut, and
    // a Bell from 30 to 15000 with both ends included. A cut drops the gain asked for. Frequency
    // is held to 10 to 40000 Hz and gain to 30 dB either way, so 5 Hz at 40 dB becomes a Low Cut
    // at 10 Hz with 0 dB. A NaN frequency becomes 1000 Hz and a NaN gain 0 dB.
    const Case cases[] = {
        { 20.0, 6.0, lowCut, 20.0f, 0.0f, cutQ, 24 },
        { 29.99, 6.0, lowCut, 29.99f, 0.0f, cutQ, 24 },
        { 30.0, 6.0, bell, 30.0f, 6.0f, 1.0f, 12 },
        { 15000.0, -4.0, bell, 15000.0f, -4.0f, 1.0f, 12 },
        { 15001.0, 6.0, highCut, 15001.0f, 0.0f, cutQ, 24 },
        { 5.0, 40.0, lowCut, 10.0f, 0.0f, cutQ, 24 },
        { 50000.0, 3.0, highCut, 40000.0f, 0.0f, cutQ, 24 },
        { 1000.0, 40.0, bell, 1000.0f, 30.0f, 1.0f, 12 },
        { 1000.0, -45.0, bell, 1000.0f, -30.0f, 1.0f, 12 },
        { nan, nan, bell, 1000.0f, 0.0f, 1.0f, 12 },
        { 440.0, nan, bell, 440.0f, 0.0f, 1.0f, 12 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.f << " Hz, " << c.g << " dB");
        const auto b = BandActions::defaultBandAt (c.f, c.g);

        EXPECT_TRUE (b.used);
        EXPECT_TRUE (b.on);
        EXPECT_EQ (b.type, c.type);
        // The band is still a plain record here and has not been through a parameter, so no Hz
        // tolerance is needed.
        EXPECT_FLOAT_EQ (b.freq, c.freq);
        EXPECT_FLOAT_EQ (b.gain, c.gain);
        EXPECT_FLOAT_EQ (b.q, c.q);
        EXPECT_EQ (b.slope, c.slope);
        EXPECT_EQ (b.placement, placeStereo);
        EXPECT_FALSE (b.dynamic);
    }
}

TEST_F (BandActionsTest, AddWritesTheBandIntoTheFirstFreeBandAsOneStep)
{
    put (0, band (bell, 500.0f));
    put (2, band (bell, 800.0f));

    auto wanted = band (highShelf, 6000.0f, -3.5f, 0.8f, 18);
    wanted.used = false; // forced on by addBand
    wanted.on = false;
    wanted.placement = placeSide;
    wanted.dynamic = true;
    wanted.threshold = -42.0f;

    // Bands 0 and 2 are taken, so the gap at 1 is filled before the free bands after 2.
    EXPECT_EQ (actions.addBand (wanted), 1);
    const auto b = get (1);
    EXPECT_TRUE (b.used);
    EXPECT_FALSE (b.on);
    EXPECT_EQ (b.type, highShelf);
    EXPECT_NEAR (b.freq, 6000.0f, hzTolerance);
    EXPECT_NEAR (b.gain, -3.5f, 1e-4f);
    EXPECT_EQ (b.slope, 18);
    EXPECT_EQ (b.placement, placeSide);
    EXPECT_TRUE (b.dynamic);
    EXPECT_NEAR (b.threshold, -42.0f, 1e-4f);
    EXPECT_EQ (actions.countUsedBands(), 3);
    EXPECT_EQ (actions.firstFreeBand(), 3);

    // Besides counting the step, this frees band 1 again, which is why the next add lands there
    // too.
    EXPECT_EQ (undoAll(), 1);
    EXPECT_FALSE (get (1).used);

    EXPECT_EQ (actions.addBandAt (20.0, 6.0), 1);
    EXPECT_EQ (get (1).type, lowCut);
    EXPECT_NEAR (get (1).q, cutQ, 1e-4f);
}

TEST_F (BandActionsTest, FullBankAddsNothingAndRecordsNothing)
{
    for (int b = 0; b < numBands; ++b)
        put (b, band (bell, 100.0f + 100.0f * (float) b));

    // A band that could be pasted, so pasteBand (-1) below fails for want of a free band and not
    // because of its text.
    clipboard = bandText (band (notch, 300.0f));
    const auto before = allBands();

    EXPECT_EQ (actions.firstFreeBand(), -1);
    EXPECT_EQ (actions.countUsedBands(), 24);
    EXPECT_EQ (actions.addBand (band (bell, 1000.0f)), -1);
    EXPECT_EQ (actions.addBandAt (1000.0, 3.0), -1);
    EXPECT_EQ (actions.duplicateBand (4), -1);
    EXPECT_EQ (actions.splitBand (4, false), -1);
    EXPECT_EQ (actions.splitBand (4, true), -1);
    EXPECT_EQ (actions.pasteBand (-1), -1);

    // Refused calls must not leave an empty step, or the user's next undo would appear to do
    // nothing.
    EXPECT_FALSE (processor.stateManager.canUndo());
    EXPECT_PRED2 (test::sameBands, allBands(), before);
}

TEST_F (BandActionsTest, DuplicateIsA126TimesHigherCopyCappedAtTheTop)
{
    // 35000 Hz times 1.26 is 44100 Hz, beyond the range, so the copy stops at 40000 Hz. The 1000
    // Hz band in slot 0 gives the plain case, 1260 Hz.
    auto source = band (lowShelf, 35000.0f, 4.0f, 0.9f, 24);
    source.placement = placeMid;
    source.dynamic = true;
    put (3, source);
    put (0, band (bell, 1000.0f));

    EXPECT_EQ (actions.duplicateBand (3), 1);
    auto copy = get (1);
    EXPECT_FLOAT_EQ (copy.freq, 40000.0f);
    // The one field that should differ is overwritten, so a single comparison covers the rest.
    copy.freq = get (3).freq;
    EXPECT_PRED2 (test::sameBand, copy, get (3)) << "every other setting is the source's";
    EXPECT_EQ (undoAll(), 1);

    EXPECT_EQ (actions.duplicateBand (0), 1);
    EXPECT_NEAR (get (1).freq, 1260.0f, hzTolerance);
    EXPECT_EQ (actions.duplicateBand (5), -1) << "a free band has nothing to copy";
    EXPECT_EQ (undoAll(), 1);
    EXPECT_TRUE (actions.selection.selected().empty()) << "callers select the copy";
}

TEST_F (BandActionsTest, SplitMakesMidAndSideOrLeftAndRight)
{
    auto source = band (bell, 2500.0f, -5.0f, 3.0f);
    source.dynamic = true;
    source.range = -9.0f;
    put (0, source);
    // Read back instead of using source, because the parameters may have rounded the values and
    // the comparison below covers whole bands.
    const auto read = get (0);

    // The flag chooses the pair: true gives Mid and Side, false gives Left and Right. The source
    // becomes the first of the pair and the new band the second.
    EXPECT_EQ (actions.splitBand (0, true), 1);
    EXPECT_EQ (get (0).placement, placeMid);
    auto side = get (1);
    EXPECT_EQ (side.placement, placeSide);
    side.placement = placeStereo;
    EXPECT_PRED2 (test::sameBand, side, read) << "the Side band carries frequency, gain, Q and dynamics over";

    EXPECT_EQ (actions.splitBand (0, false), -1) << "a Mid band is not split again";
    // One step for both bands, and none for the refused split. It also makes band 0 Stereo again,
    // without which the Left and Right split below would be refused.
    EXPECT_EQ (undoAll(), 1);
    EXPECT_EQ (get (0).placement, placeStereo);
    EXPECT_FALSE (get (1).used);

    EXPECT_EQ (actions.splitBand (0, false), 1);
    EXPECT_EQ (get (0).placement, placeLeft);
    EXPECT_EQ (get (1).placement, placeRight);
    EXPECT_EQ (actions.splitBand (7, false), -1) << "a free band";
}

TEST_F (BandActionsTest, TargetsAreTheSelectedUsedBandsWhenTheBandIsOneOfThem)
{
    put (2, band (bell, 200.0f));
    put (7, band (bell, 700.0f));
    put (9, band (bell, 900.0f));
    // Band 5 is selected but free, and band 9 is used but not selected. The two show that targets
    // are filtered by use, and that a band outside the selection is acted on alone.
    actions.selection.set ({ 2, 5, 7 }, 2);

    EXPECT_EQ (actions.targetBands (2), (std::vector<int> { 2, 7 }));
    EXPECT_EQ (actions.targetBands (5), (std::vector<int> { 2, 7 })) << "a free band acted on is left out";
    EXPECT_EQ (actions.targetBands (9), (std::vector<int> { 9 }));
    EXPECT_EQ (actions.targetBands (11), (std::vector<int> { 11 })) << "alone, used or not";
    EXPECT_TRUE (actions.targetBands (-1).empty());
    // Valid indices run from 0 to 23, so 24 is the first one past the end.
    EXPECT_TRUE (actions.targetBands (24).empty());

    actions.setEnabled (2, false);
    EXPECT_FALSE (get (2).on);
    EXPECT_FALSE (get (7).on);
    EXPECT_TRUE (get (5).on) << "band 5 is free";
    EXPECT_TRUE (get (9).on);

    actions.setEnabled (9, false);
    EXPECT_FALSE (get (9).on);
    // One step per call, not per band: the first call switched two bands and the second switched
    // one.
    EXPECT_EQ (undoAll(), 2);
    EXPECT_TRUE (get (2).on && get (7).on && get (9).on);

    actions.selection.selectOnly (2);
    EXPECT_EQ (actions.targetBands (2), (std::vector<int> { 2 }));
}

TEST_F (BandActionsTest, EveryUserOperationIsOneUndoStep)
{
    struct Case
    {
        const char* name;
        std::function<void (BandActions&)> operation;
    };
    const Case cases[] = {
        { "add", [] (auto& a) { a.addBandAt (3000.0, 2.0); } },
        { "duplicate", [] (auto& a) { a.duplicateBand (1); } },
        { "split", [] (auto& a) { a.splitBand (1, false); } },
        { "paste onto", [] (auto& a) { a.pasteBand (0); } },
        { "paste into free", [] (auto& a) { a.pasteBand (-1); } },
        { "reset", [] (auto& a) { a.resetBands (0); } },
        { "delete", [] (auto& a) { a.deleteBands (0); } },
        { "clear all", [] (auto& a) { a.clearAll(); } },
        { "type", [] (auto& a) { a.setType (0, highCut); } },
        { "slope", [] (auto& a) { a.setSlope (0, 48); } },
        { "placement", [] (auto& a) { a.setPlacement (0, placeSide); } },
        { "enabled", [] (auto& a) { a.setEnabled (0, false); } },
        { "dynamic", [] (auto& a) { a.setDynamic (0, true); } },
        { "spectral", [] (auto& a) { a.setSpectral (0, true); } },
        { "free trigger", [] (auto& a) { a.setFreeTrigger (0, true); } },
        { "auto timing", [] (auto& a) { a.setAutoTiming (0, true); } },
        { "sidechain", [] (auto& a) { a.setExternalSidechain (0, true); } },
    };

    // Needed by the two paste cases, which would otherwise find nothing to paste.
    clipboard = bandText (band (notch, 300.0f, 0.0f, 5.0f));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both bands are placed afresh in each round with settings that the operations will alter.
        // A case that set a value already there would fail the check for a change.
        put (0, band (bell, 120.0f, 4.0f, 2.0f));
        put (1, band (lowShelf, 900.0f, -3.0f));
        actions.selection.set ({ 0, 1 }, 0);
        const auto before = allBands();

        c.operation (actions);
        // The count of steps cannot show this by itself, since writeBands records a step even for
        // an empty list.
        EXPECT_FALSE (test::sameBands (allBands(), before)) << "the operation changed nothing";
        EXPECT_EQ (undoAll(), 1);
        EXPECT_PRED2 (test::sameBands, allBands(), before);
    }
}

TEST_F (BandActionsTest, TypeChangeSetsQOnlyWhenEnteringOrLeavingTheCuts)
{
    struct Case
    {
        int from;
        float q;
        int to;
        float expectedQ;
    };
    // Entering the cuts from a Bell sets 0.7071 and leaving them for a Notch sets 1. A change from
    // one cut to the other keeps 0.9, and a change between Bell and Notch keeps the user's Q as
    // well.
    const Case cases[] = {
        { bell, 2.0f, lowCut, cutQ },
        { lowCut, 0.9f, highCut, 0.9f },
        { highCut, 0.7f, notch, 1.0f },
        { bell, 3.0f, notch, 3.0f },
        { notch, 5.0f, bell, 5.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.from << " to " << c.to);
        put (0, band (c.from, 1000.0f, 0.0f, c.q));
        actions.setType (0, c.to);
        EXPECT_EQ (get (0).type, c.to);
        EXPECT_NEAR (get (0).q, c.expectedQ, 1e-4f);
        EXPECT_EQ (undoAll(), 1);
    }

    // The selection's types differ: one step for all, and the Q rule per band.
    put (0, band (bell, 100.0f, 0.0f, 2.0f));
    // This band goes from cut to cut and keeps 1.5, while band 0 enters the cuts in the same call
    // and gets 0.7071. The rule therefore looks at the type each band had before.
    put (1, band (lowCut, 30.0f, 0.0f, 1.5f));
    put (2, band (highCut, 9000.0f));
    actions.selection.set ({ 0, 1, 2 }, 0);
    actions.setType (0, highCut);
    EXPECT_NEAR (get (0).q, cutQ, 1e-4f);
    EXPECT_NEAR (get (1).q, 1.5f, 1e-4f);
    EXPECT_EQ (get (2).type, highCut);
    EXPECT_EQ (undoAll(), 1);

    put (0, band (highCut, 100.0f));
    put (1, band (highCut, 200.0f));
    // Bands 0 to 2 are still selected and are High Cuts already, so there is nothing to write. The
    // types 10 and -1 in the next calls are refused.
    actions.setType (0, highCut);
    actions.setType (0, 10);
    actions.setType (0, -1);
    EXPECT_FALSE (processor.stateManager.canUndo()) << "a call that changes nothing is no step";
}

TEST_F (BandActionsTest, SlopeIsWrittenAsItsListIndexToBandsThatTakeOne)
{
    struct Case
    {
        int slope;
        float index;
    };
    // A value off the list goes to a listed one, as 10 dB/oct goes to index 3. Values beyond the
    // ends are held there: 1000 gives index 12 like 100, and 1 gives index 0 like 3.
    const Case cases[] = { { 100, 12.0f }, { 1000, 12.0f }, { 10, 3.0f }, { 3, 0.0f }, { 1, 0.0f }, { 96, 11.0f }, { 24, 6.0f } };

    put (0, band (lowCut, 80.0f));
    for (const auto& c : cases)
    {
        actions.setSlope (0, c.slope);
        // Reads the stored parameter, which holds the index, where get would give the slope in dB
        // per octave.
        EXPECT_EQ (raw (0, "slope"), c.index) << c.slope << " dB/oct";
    }

    put (0, band (lowShelf, 100.0f, 3.0f));
    put (1, band (bell, 1000.0f, 3.0f));
    put (2, band (highCut, 9000.0f));
    // Acting on band 0 and later on band 1 separates two rules. The band acted on takes the slope
    // without a look at its type, while the other selected bands are filtered by type.
    actions.selection.set ({ 0, 1, 2 }, 0);

    actions.setSlope (0, 48);
    EXPECT_EQ (get (0).slope, 48);
    EXPECT_EQ (get (1).slope, 12) << "a selected Bell other than the band acted on keeps its slope";
    EXPECT_EQ (get (2).slope, 48);

    actions.setSlope (1, 6);
    EXPECT_EQ (get (1).slope, 6) << "the band acted on takes it whatever its type";
    EXPECT_EQ (get (0).slope, 6);
}

TEST_F (BandActionsTest, DynamicReachesOtherBandsOnlyOfAGainType)
{
    put (0, band (lowCut, 60.0f));
    put (1, band (highCut, 12000.0f));
    put (2, band (bell, 1000.0f));
    // Bands 0 and 1 are both cuts, which have no gain. Only band 0 is the one acted on, so two
    // bands of like type end up with different results.
    actions.selection.set ({ 0, 1, 2 }, 0);

    actions.setDynamic (0, true);
    EXPECT_TRUE (get (0).dynamic) << "the band acted on, whatever its type";
    EXPECT_FALSE (get (1).dynamic);
    EXPECT_TRUE (get (2).dynamic);
}

TEST_F (BandActionsTest, FreeTriggerSpansAnOctaveEachSideOfAnUntouchedRange)
{
    struct Case
    {
        float freq, low, high;
        float expectedLow, expectedHigh;
    };
    // 200 to 5000 Hz counts as untouched, and the new range is half to twice the frequency, held
    // to 20 to 20000 Hz. So 1000 Hz gives 500 to 2000, 15000 Hz gives 7500 and a capped 20000, and
    // 25 Hz gives 20 instead of 12.5, and 50. The edges 200.3 and 4999.6 still pass as untouched.
    // If either edge was moved, both are kept.
    const Case cases[] = {
        { 1000.0f, 200.0f, 5000.0f, 500.0f, 2000.0f },
        { 15000.0f, 200.0f, 5000.0f, 7500.0f, 20000.0f },
        { 25.0f, 200.3f, 4999.6f, 20.0f, 50.0f },
        { 1000.0f, 300.0f, 5000.0f, 300.0f, 5000.0f }, // changed by the user: kept
        { 1000.0f, 200.0f, 4000.0f, 200.0f, 4000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.freq << " Hz, range " << c.low << " to " << c.high);
        auto b = band (bell, c.freq);
        b.dynamic = true;
        b.triggerLow = c.low;
        b.triggerHigh = c.high;
        put (0, b);

        actions.setFreeTrigger (0, true);
        EXPECT_TRUE (get (0).freeTrigger);
        EXPECT_NEAR (get (0).triggerLow, c.expectedLow, 0.05f);
        EXPECT_NEAR (get (0).triggerHigh, c.expectedHigh, 0.05f);

        // Taken from the parameters after switching on, so the check after switching off can ask
        // for exact equality.
        const auto on = get (0);
        actions.setFreeTrigger (0, false);
        EXPECT_FALSE (get (0).freeTrigger);
        EXPECT_EQ (get (0).triggerLow, on.triggerLow) << "switching off keeps the range";
        EXPECT_EQ (get (0).triggerHigh, on.triggerHigh);
        EXPECT_EQ (undoAll(), 2);
    }
}

TEST_F (BandActionsTest, ResetKeepsFrequencyAndType)
{
    auto low = band (bell, 20.0f, 6.0f, 3.0f);
    low.dynamic = true;
    low.placement = placeSide;
    low.on = false;
    put (0, low);
    // Band 1 pairs a cut with a frequency in the Bell region, and band 0 pairs a Bell with one in
    // the Low Cut region. This shows that a reset takes the slope from the frequency and the Q
    // from the type it keeps: 12 dB/oct with 0.7071 here, 24 dB/oct with 1 there.
    put (1, band (lowCut, 1000.0f, 0.0f, 2.0f, 48));
    actions.selection.set ({ 0, 1, 4 }, 0);

    actions.resetBands (0);

    const auto a = get (0);
    EXPECT_EQ (a.type, bell);
    EXPECT_NEAR (a.freq, 20.0f, 1e-3f);
    EXPECT_EQ (a.gain, 0.0f);
    EXPECT_NEAR (a.q, 1.0f, 1e-4f);
    EXPECT_EQ (a.slope, 24) << "below 30 Hz the default band has 24 dB/oct";
    EXPECT_EQ (a.placement, placeStereo);
    EXPECT_TRUE (a.on);
    EXPECT_FALSE (a.dynamic);

    const auto b = get (1);
    EXPECT_EQ (b.type, lowCut);
    EXPECT_NEAR (b.q, cutQ, 1e-4f);
    EXPECT_EQ (b.slope, 12);
    EXPECT_FALSE (get (4).used) << "a free selected band stays free";
    EXPECT_EQ (undoAll(), 1);
}

TEST_F (BandActionsTest, DeletingTheSelectionEmptiesItOnceAndEndsItsAuditions)
{
    for (const int b : { 2, 5, 7, 9 })
        put (b, band (bell, 1000.0f));
    actions.selection.set ({ 2, 5, 7 }, 5);
    // Solo and trigger listening sit on bands 7 and 2, while the delete is asked for band 5. Both
    // must end because their bands go with the selection, not because they belong to the band
    // named in the call.
    processor.engine.setSoloBand (7);
    processor.engine.setTriggerListenBand (2);
    // Setting the selection above raised a notice of its own, which must not be counted.
    selectionChanges = 0;

    actions.deleteBands (5);

    for (const int b : { 2, 5, 7 })
        EXPECT_PRED2 (test::sameBand, get (b), BandSettings {}) << "band " << b << " is the free band record";
    EXPECT_TRUE (get (9).used);
    EXPECT_EQ (actions.selection.bits, 0u);
    EXPECT_EQ (actions.selection.primary, -1);
    // Listeners hear once about the finished selection, not once for each of the three bands
    // leaving it.
    EXPECT_EQ (selectionChanges, 1);
    EXPECT_EQ (processor.engine.getSoloBand(), -1);
    EXPECT_EQ (processor.engine.getTriggerListenBand(), -1);
    // Also brings the bands back for the second half, which needs bands 2 and 9 in use.
    EXPECT_EQ (undoAll(), 1);

    // A band outside the selection goes alone; the selection keeps its primary.
    actions.selection.set ({ 2, 5 }, 5);
    processor.engine.setSoloBand (2);
    selectionChanges = 0;
    actions.deleteBands (9);
    EXPECT_FALSE (get (9).used);
    EXPECT_TRUE (get (2).used);
    EXPECT_EQ (processor.engine.getSoloBand(), 2);
    EXPECT_EQ (actions.selection.primary, 5);
    EXPECT_EQ (selectionChanges, 0);

    actions.deleteBands (-1);
    // The one step is the delete of band 9; the call with -1 has no targets and adds none.
    EXPECT_EQ (undoAll(), 1) << "an empty target list records nothing";
}

// The selection is no part of the undo state: Delete and then Ctrl+Z bring the bands back
// selected, the band acted on primary, as the user had them before the delete.
TEST_F (BandActionsTest, UndoingADeleteSelectsTheBandsItBringsBack)
{
    // The history tells its listeners on a later turn of the message loop.
    const auto deliverMessages = []
    {
        // The message posted here queues behind those already waiting, so once the flag is set the
        // history's earlier news has arrived. The loop runs in slices of 5 ms until then.
        bool delivered = false;
        juce::MessageManager::callAsync ([&delivered] { delivered = true; });
        ASSERT_TRUE (test::pumpUntil ([&delivered] { return delivered; },
                                      [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); }));
    };
    for (const int b : { 2, 5, 7, 9 })
        put (b, band (bell, 500.0f * (float) (b + 1), (float) b));

    // The primary band after the undo is the one given to deleteBands, not the earlier primary. In
    // the first case 2 was primary, 5 was acted on, and 5 comes back as primary.
    struct Case { const char* name; std::vector<int> selected; int primary, deleted; std::vector<int> back; };
    const Case cases[] {
        { "the selected bands", { 2, 5, 7 }, 2, 5, { 2, 5, 7 } },
        { "a band outside the selection", { 2, 5 }, 5, 9, { 9 } },
        { "the only selected band", { 7 }, 7, 7, { 7 } },
    };
    // The history reports late, so the delete's own news may arrive before the undo or together
    // with the undo's news. The selection has to come back in both orders.
    for (const bool settledBetween : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (settledBetween ? ", the delete's news delivered before the undo" : ""));
            actions.selection.set (c.selected, c.primary);
            actions.deleteBands (c.deleted);
            if (settledBetween)
                deliverMessages();
            processor.stateManager.undo();
            deliverMessages();
            EXPECT_EQ (actions.selection.selected(), c.back);
            EXPECT_EQ (actions.selection.primary, c.deleted);
            // The bands are back by now, so only the history is emptied, which leaves the next
            // round's delete as the sole step to undo.
            processor.stateManager.clearAll();
        }

    // Another step after the delete: undoing that step, or the delete after it, selects nothing.
    actions.selection.set ({ 5 }, 5);
    actions.deleteBands (5);
    const int added = actions.addBandAt (3000.0, 2.0);
    ASSERT_GE (added, 0);
    // Starts from an empty selection, so a band found selected after either undo could only have
    // been put there by the undo.
    actions.selection.selectOnly (-1);
    processor.stateManager.undo();
    deliverMessages();
    EXPECT_TRUE (actions.selection.selected().empty()) << "the add's undo";
    processor.stateManager.undo();
    deliverMessages();
    EXPECT_TRUE (get (5).used);
    EXPECT_TRUE (actions.selection.selected().empty()) << "only the undo that follows the delete selects";

    // A redo of the delete and its undo again: the selection stays the user's.
    processor.stateManager.redo();
    // Band 9 is the user's choice made after the redo. Selecting band 5 again when the undo brings
    // it back would overwrite that choice.
    actions.selection.selectOnly (9);
    processor.stateManager.undo();
    deliverMessages();
    EXPECT_EQ (actions.selection.selected(), std::vector<int> { 9 });
}

TEST_F (BandActionsTest, ADeletedBandFallsSilentBeforeItsSettingsChange)
{
    // Were "used" written last, a block between the writes would hear a +12 dB Bell move to
    // 1 kHz, or a cut change its type at the old frequency.
    put (0, band (bell, 100.0f, 12.0f, 4.0f));
    put (1, band (lowCut, 25.0f, 0.0f, 0.7071f, 48));
    actions.selection.set ({ 0, 1 }, 0);

    // Notes the id of each parameter change in the order a host would hear it. The final values
    // are the same in either order, so only this sequence can show which write came first.
    vorant::test::HostEar ear (processor);
    const auto heard = [&] (const char* id)
    {
        // Finds the first report of the id. A missing one fails the check below and gets the
        // position past the end.
        const auto at = std::find (ear.changeOrder.begin(), ear.changeOrder.end(), juce::String (id));
        EXPECT_NE (at, ear.changeOrder.end()) << id << " was never written";
        return at - ear.changeOrder.begin();
    };

    // The fields checked below differ from those of a free band: 100 Hz, 12 dB, the Low Cut type
    // and a slope of 48. Deleting the bands therefore really moves these parameters.
    actions.deleteBands (0);
    // Parameter ids count bands from one, so b01 is band 0 and b02 is band 1.
    EXPECT_LT (heard ("b01_used"), heard ("b01_freq"));
    EXPECT_LT (heard ("b01_used"), heard ("b01_gain"));
    EXPECT_LT (heard ("b02_used"), heard ("b02_type"));
    EXPECT_LT (heard ("b02_used"), heard ("b02_slope"));

    put (3, band (highShelf, 9000.0f, 6.0f));
    // Placing band 3 was reported as well, and heard takes the first match. Without this it would
    // measure the order of put's writes and not that of clearAll.
    ear.changeOrder.clear();
    actions.clearAll();
    EXPECT_LT (heard ("b04_used"), heard ("b04_freq"));
    EXPECT_LT (heard ("b04_used"), heard ("b04_type"));
}

TEST_F (BandActionsTest, ClearAllFreesEveryBandAndLeavesTheSelection)
{
    // Uses bands 0, 3, 6 and so on to 21, eight in total, which is the number that has to be in
    // use again after the undo.
    for (int b = 0; b < numBands; b += 3)
        put (b, band (bell, 100.0f * (float) (b + 1)));
    actions.selection.set ({ 0, 3 }, 3);
    processor.engine.setSoloBand (6);
    processor.engine.setTriggerListenBand (9);
    selectionChanges = 0;

    actions.clearAll();

    EXPECT_EQ (actions.countUsedBands(), 0);
    EXPECT_PRED2 (test::sameBand, get (3), BandSettings {});
    EXPECT_EQ (processor.engine.getSoloBand(), -1);
    EXPECT_EQ (processor.engine.getTriggerListenBand(), -1);
    // Unlike deleteBands, clearAll leaves the freed bands selected, so listeners have no change to
    // hear about.
    EXPECT_EQ (selectionChanges, 0);
    EXPECT_EQ (undoAll(), 1);
    EXPECT_EQ (actions.countUsedBands(), 8);
}

TEST_F (BandActionsTest, WritingWholeBandsIsOneStepAndAFreedBandEndsItsAuditions)
{
    actions.writeBands ({});
    EXPECT_EQ (undoAll(), 1) << "a gesture that writes nothing is still its own step";

    put (3, band (bell, 500.0f, 4.0f));
    put (8, band (highShelf, 9000.0f, -2.0f));
    processor.engine.setSoloBand (3);
    processor.engine.setTriggerListenBand (8);
    const auto added = band (bell, 2000.0f, -3.0f, 2.5f);

    // A default BandSettings frees its band, and the other entries are written as they stand.
    // Index 30 is past the last band: it is skipped without stopping the rest of the list. Solo
    // and trigger listening are on different freed bands, so each has to be ended for its own
    // band.
    actions.writeBands ({ { 3, BandSettings {} }, { 8, BandSettings {} }, { 11, added }, { 30, added } });

    EXPECT_PRED2 (test::sameBand, get (3), BandSettings {});
    EXPECT_PRED2 (test::sameBand, get (8), BandSettings {});
    EXPECT_PRED2 (test::sameBand, get (11), added);
    EXPECT_EQ (processor.engine.getSoloBand(), -1);
    EXPECT_EQ (processor.engine.getTriggerListenBand(), -1);
    EXPECT_EQ (undoAll(), 1);
    EXPECT_TRUE (get (3).used && get (8).used && ! get (11).used);
}

TEST_F (BandActionsTest, SoloTogglesAndReturnsThePreviousBand)
{
    // The return value is the band that was soloed before the call, with -1 for none. Calling with
    // that same band switches solo off, so the third call returns 6 and leaves the engine at -1.
    EXPECT_EQ (actions.toggleSolo (4), -1);
    EXPECT_EQ (processor.engine.getSoloBand(), 4);
    EXPECT_EQ (actions.toggleSolo (6), 4);
    EXPECT_EQ (processor.engine.getSoloBand(), 6);
    EXPECT_EQ (actions.toggleSolo (6), 6);
    EXPECT_EQ (processor.engine.getSoloBand(), -1);
    EXPECT_FALSE (processor.stateManager.canUndo());
}

TEST_F (BandActionsTest, CopyAndPasteOneBandThroughTheClipboard)
{
    // Several fields are moved off their defaults, including the off switch, so that one lost on
    // the way through the text shows in the comparison.
    auto source = band (tiltShelf, 3300.0f, -2.5f, 0.6f, 18);
    source.placement = placeRight;
    source.dynamic = true;
    source.attack = 25.0f;
    source.on = false;
    put (4, source);

    // A marker text: had copying the free band written anything, even an empty string, it would be
    // gone.
    clipboard = "unchanged";
    actions.copyBand (2);
    EXPECT_EQ (clipboard, "unchanged") << "a free band is not copied";

    actions.copyBand (4);
    EXPECT_TRUE (clipboard.startsWith ("<Band "));
    EXPECT_FALSE (clipboard.containsAnyOf ("\r\n"));
    EXPECT_TRUE (actions.clipboardHoldsBand());

    put (0, band (bell, 100.0f));
    // The return value is the band that received the paste, so pasting over band 0 gives 0.
    EXPECT_EQ (actions.pasteBand (0), 0);
    EXPECT_PRED2 (test::sameBand, get (0), get (4)) << "pasted over a used band, every field";

    EXPECT_EQ (actions.pasteBand (9), 1) << "band 9 is free: into the first free band";
    EXPECT_PRED2 (test::sameBand, get (1), get (4));
    // Two pastes make two steps; copying reads the band and records nothing.
    EXPECT_EQ (undoAll(), 2);
}

TEST_F (BandActionsTest, ClipboardTestIsStricterThanPaste)
{
    struct Case
    {
        juce::String text;
        bool holdsBand, pastes;
    };
    const auto good = bandText (band (bell, 700.0f, 2.0f));
    // The lower-case tag is the one case where the two answers differ: pasting accepts it and
    // clipboardHoldsBand does not. White space before the tag suits both, while an unknown type
    // name or text with its last three characters cut off suits neither.
    const Case cases[] = {
        { good, true, true },
        { "  \n\t" + good, true, true },
        { good.replace ("<Band", "<band"), false, true },
        { good.replace ("Bell", "Wobble"), false, false },
        { "<VORANTPreset formatVersion=\"2\"/>", false, false },
        { good.dropLastCharacters (3), false, false },
        { "", false, false },
        { "1000 Hz", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        clipboard = c.text;
        EXPECT_EQ (actions.clipboardHoldsBand(), c.holdsBand);
        // The bank is empty at the start of each round, because undoAll removed the last paste, so
        // a paste that works lands in band 0.
        EXPECT_EQ (actions.pasteBand (-1), c.pastes ? 0 : -1);
        EXPECT_EQ (undoAll(), c.pastes ? 1 : 0);
    }
}

TEST_F (BandActionsTest, RandomEditsKeepTheSelectionSoundAndNotifyOncePerChange)
{
    // The fixed seed makes a run repeatable, so a step number in a failure message leads to the
    // same sequence again.
    std::mt19937 random (20240611);
    const auto pick = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };
    auto& selection = actions.selection;
    bool deleted = false;

    using Operation = std::function<void()>;
    // Several selection calls draw indices outside 0 to 23, such as -2 or 25, because the rules
    // checked after each step have to hold for those as well.
    const std::vector<Operation> operations = {
        [&] { selection.selectOnly (pick (-2, 25)); },
        [&] { selection.toggle (pick (-1, 24)); },
        [&] { selection.setPrimary (pick (-1, 24)); },
        [&] { selection.set ({ pick (-1, 24), pick (0, 23), pick (0, 23) }, pick (-1, 24)); },
        [&] { selection.prune (processor); },
        [&] { actions.addBandAt (pick (20, 20000), 0.0); },
        [&] {
            const int b = pick (0, 23);
            // Asked before the delete, which changes both the selection and the used bands that
            // the answer depends on. The list is empty when b belongs to a selection of free bands
            // only; that delete does nothing and such a selection may stay.
            deleted = ! actions.targetBands (b).empty();
            actions.deleteBands (b);
        },
        [&] { put (pick (0, 23), BandSettings {}); },
        [&] { actions.duplicateBand (pick (0, 23)); },
        [&] { actions.setEnabled (pick (0, 23), pick (0, 1) == 1); },
        [&] { if (pick (0, 20) == 0) actions.clearAll(); },
    };

    int deletes = 0;
    for (int step = 0; step < 3000; ++step)
    {
        const auto bitsBefore = selection.bits;
        const auto primaryBefore = selection.primary;
        selectionChanges = 0;
        deleted = false;

        const auto which = (size_t) pick (0, (int) operations.size() - 1);
        operations[which]();

        SCOPED_TRACE (testing::Message() << "step " << step << ", operation " << which);
        // Compares the state itself, so a call that sets the selection it already had must stay
        // quiet, and one that changes both bits and primary must notify once.
        const bool changed = selection.bits != bitsBefore || selection.primary != primaryBefore;
        ASSERT_EQ (selectionChanges, changed ? 1 : 0);
        // With 24 bands the mask covers bits 0 to 23; a higher bit would name a band that does not
        // exist.
        ASSERT_EQ (selection.bits & ~((1u << numBands) - 1), 0u);
        // The primary is missing exactly when nothing is selected, and the next check requires it
        // to be one of the selected bands.
        ASSERT_EQ (selection.primary == -1, selection.bits == 0);
        ASSERT_TRUE (selection.primary == -1 || selection.contains (selection.primary));
        ASSERT_EQ (selection.count(), (int) selection.selected().size());

        if (deleted) // a delete that acted leaves no free band selected
        {
            ++deletes;
            for (const int b : selection.selected())
                ASSERT_TRUE (get (b).used);
        }
    }
    // Shows that the check inside the branch really ran. With 11 operations, 3000 steps draw the
    // delete about 270 times, and some of those have no targets.
    EXPECT_GT (deletes, 100);
}

TEST_F (BandActionsTest, LearnWritesOnlyItsOwnBandAsOneStep)
{
    struct Case
    {
        const char* name;
        BandSettings band;
        double seconds;            // heard at -30 dB
        bool thresholdSuggested;
        bool dynamicAfter;
    };
    // The cases separate two decisions: the time heard settles whether a threshold is suggested,
    // and the type settles whether applying it switches dynamics on. The High Cut gets a
    // suggestion but stays without dynamics.
    const Case cases[] = {
        { "a Bell that heard enough", band (bell, 1000.0f, 3.0f), 2.0, true, true },
        { "a High Cut keeps its dynamics off", band (highCut, 8000.0f, 0.0f, cutQ, 24), 2.0, true, false },
        { "less than a second suggests nothing", band (bell, 1000.0f, 3.0f), 0.9, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        put (3, c.band);
        put (4, band (bell, 2000.0f, 2.0f));
        actions.selection.set ({ 3, 4 }, 3); // Learn belongs to one band, whatever is selected

        auto& learner = processor.engine.getBandProcessor (3);
        actions.startLearn (3);
        EXPECT_TRUE (learner.isLearning());
        // Fifty calls make a second, since 960 samples at 48 kHz last 20 ms. The case of 0.9 s
        // therefore makes 45 calls and the others 100.
        for (int i = 0; i < juce::roundToInt (c.seconds * 50.0); ++i)
            learner.addLearnLevel (-30.0, 960); // 20 ms at 48 kHz, as the audio thread adds it

        const auto heard = actions.stopLearn (3);
        EXPECT_FALSE (learner.isLearning());
        EXPECT_NEAR (heard.seconds, c.seconds, 1e-9);
        EXPECT_FALSE (processor.stateManager.canUndo()) << "starting and ending Learn write nothing";
        ASSERT_EQ (heard.thresholdDb.has_value(), c.thresholdSuggested);
        // With no suggestion there is nothing to apply, so the round ends with the history still
        // empty.
        if (! heard.thresholdDb)
            continue;

        // The level was constant, so the suggested threshold is that level itself.
        EXPECT_FLOAT_EQ (*heard.thresholdDb, -30.0f);
        actions.applyLearnedThreshold (3, *heard.thresholdDb);
        EXPECT_FLOAT_EQ (get (3).threshold, -30.0f);
        EXPECT_EQ (get (3).dynamic, c.dynamicAfter);
        EXPECT_FLOAT_EQ (get (4).threshold, BandSettings().threshold) << "the other selected band";
        EXPECT_FALSE (get (4).dynamic);
        // The threshold and the dynamics switch go back together; as two steps, one undo would
        // leave the band half changed.
        EXPECT_EQ (undoAll(), 1);
        EXPECT_FLOAT_EQ (get (3).threshold, c.band.threshold);
    }
}
