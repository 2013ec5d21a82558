/*
 * Sends key presses to a real FrequencyGraph and reads the outcome from the parameters, the
 * selection, the clipboard text and the undo history. A test first writes its bands and refreshes
 * the graph's cached curves, then sets the selection, then presses keys. The return value of
 * keyPressed is tested as well: true means the key was taken, which includes some cases where
 * nothing changed, and false leaves it to others. Time comes from the fixture's own counter, so
 * whether presses join into one undo step does not depend on how fast the test runs.
 */
#include "bands/BandRig.h"

#include "graph/FrequencyGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace vorant;
using vorant::test::band;

namespace
{
// In JUCE commandModifier is Ctrl on Windows and Linux and Cmd on macOS, so the same tests hold on
// each platform.
const juce::ModifierKeys none, shift (juce::ModifierKeys::shiftModifier), ctrl (juce::ModifierKeys::commandModifier);

// Adds the graph and a hand-driven clock to BandRig. The graph works on the rig's processor and
// actions; as a member of the derived class it is destroyed before the base, so it does not
// outlive them.
struct GraphKeysTest : vorant::test::BandRig
{
    std::unique_ptr<FrequencyGraph> graph;
    // Milliseconds, and they stand still unless a test moves them: without that, all edits of a
    // test happen at the same moment.
    juce::uint32 now = 1000;

    GraphKeysTest()
    {
        // Reads now through this at each call, so a later change to the member takes effect at
        // once. It is set before the graph exists, so nothing the graph does runs on the real
        // clock.
        processor.stateManager.clock = [this] { return now; };
        graph = std::make_unique<FrequencyGraph> (processor, actions);
        graph->setSize (700, 300);
    }

    /** Bands written straight to the parameters, then the graph's band cache brought up to date. */
    void bands (std::initializer_list<std::pair<int, BandSettings>> list)
    {
        for (const auto& [index, settings] : list)
            put (index, settings);
        // Needed after every direct write: without it the key handlers could go by the bands as
        // they were before.
        graph->updateCurves (true);
    }

    // The text character is 0, which suits keys such as arrows and Tab that type nothing.
    bool press (int code, juce::ModifierKeys mods = none) { return graph->keyPressed (juce::KeyPress (code, mods, 0)); }
};
} // namespace

TEST_F (GraphKeysTest, TabCyclesThroughUsedBandsWithThePrimaryLast)
{
    struct Case { std::vector<int> used; int primary; bool backwards; int expected; };
    // The search starts one step from the primary, wraps between indices 0 and 23, and reaches the
    // primary last. From 2 backwards it passes 1 and 0, wraps to 23 and comes down to 6.
    const Case cases[] {
        { { 2, 6 }, 6, false, 2 },  // bands 3 and 7, band 7 primary: Tab wraps to band 3
        { { 2, 6 }, -1, true, 6 },  // no primary: Shift+Tab starts at band 24
        { { 2, 6 }, -1, false, 2 }, // no primary: Tab starts at band 1
        { { 2, 6 }, 2, false, 6 },
        { { 2, 6 }, 2, true, 6 },
        { { 0, 23 }, 23, false, 0 },
        { { 0, 23 }, 0, true, 23 },
        { { 5 }, 5, false, 5 },     // a lone band finds itself
        { {}, -1, false, -1 },      // nothing used: nothing changes
    };

    for (const auto& c : cases)
    {
        // Clears all bands first, since those of the previous case would otherwise still be in the
        // cycle.
        for (int b = 0; b < numBands; ++b)
            put (b, BandSettings {});
        for (int b : c.used)
            put (b, band (bell, 100.0f * (float) (b + 1)));
        graph->updateCurves (true);
        actions.selection.selectOnly (c.primary);

        // Tab is taken even when no band is in use, as the last case shows.
        EXPECT_TRUE (press (juce::KeyPress::tabKey, c.backwards ? shift : none));
        EXPECT_EQ (actions.selection.primary, c.expected) << "from " << c.primary << (c.backwards ? " backwards" : "");
        EXPECT_EQ (actions.selection.count(), c.expected >= 0 ? 1 : 0);
    }
    EXPECT_FALSE (processor.stateManager.canUndo()) << "selecting is not an edit";
}

TEST_F (GraphKeysTest, LeftAndRightMoveEveryTargetBandBySemitonesWithinTheRange)
{
    struct Case { float from; int key; juce::ModifierKeys mods; double expected; };
    // A plain press is one semitone, a factor of 2^(1/12), so 1000 Hz goes to about 1059.5; with
    // Shift it is a quarter of that, to about 1014.5. From 39000 a semitone would give about 41319
    // and is held at 40000, and from 10.2 about 9.63 and is held at 10.
    const Case cases[] {
        { 1000.0f, juce::KeyPress::rightKey, none, 1000.0 * std::pow (2.0, 1.0 / 12.0) },
        { 1000.0f, juce::KeyPress::leftKey, none, 1000.0 * std::pow (2.0, -1.0 / 12.0) },
        { 1000.0f, juce::KeyPress::rightKey, shift, 1000.0 * std::pow (2.0, 1.0 / 48.0) },
        { 1000.0f, juce::KeyPress::leftKey, shift, 1000.0 * std::pow (2.0, -1.0 / 48.0) },
        { 39000.0f, juce::KeyPress::rightKey, none, 40000.0 },
        { 10.2f, juce::KeyPress::leftKey, none, 10.0 },
    };

    for (const auto& c : cases)
    {
        // A cut is used here because frequency keys apply to types without gain as well.
        bands ({ { 4, band (lowCut, c.from, 0.0f, 0.7071f, 24) } });
        actions.selection.selectOnly (4);
        EXPECT_TRUE (press (c.key, c.mods));
        // A tolerance of 0.1 %, well below the 1.4 % of the smallest step, so a missing or wrong
        // step cannot pass.
        EXPECT_NEAR (get (4).freq, c.expected, 1e-3 * c.expected) << "from " << c.from;
    }

    // With several selected, each band moves by the same ratio from its own frequency.
    bands ({ { 1, band (bell, 200.0f, 3.0f) }, { 9, band (highShelf, 5000.0f, -2.0f) } });
    actions.selection.set ({ 1, 9 }, 9);
    EXPECT_TRUE (press (juce::KeyPress::rightKey));
    EXPECT_NEAR (get (1).freq, 200.0 * std::pow (2.0, 1.0 / 12.0), 0.01);
    EXPECT_NEAR (get (9).freq, 5000.0 * std::pow (2.0, 1.0 / 12.0), 0.5);

    actions.selection.selectOnly (-1);
    const auto before = allBands();
    // Left untaken, the key can go on to whoever else handles it.
    EXPECT_FALSE (press (juce::KeyPress::rightKey)) << "no primary band, nothing to move";
    EXPECT_FALSE (press (juce::KeyPress::upKey));
    EXPECT_TRUE (vorant::test::sameBands (allBands(), before));
}

TEST_F (GraphKeysTest, UpAndDownChangeOnlyGainTypes)
{
    bands ({ { 0, band (bell, 500.0f, 2.0f) }, { 1, band (lowCut, 80.0f, 0.0f, 0.7071f, 24) }, { 2, band (tiltShelf, 900.0f, 29.8f) } });

    // The primary is the cut, yet the bell moves: one selected band with gain is enough for the
    // key to be taken.
    actions.selection.set ({ 0, 1 }, 1);
    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_FLOAT_EQ (get (0).gain, 2.5f);
    EXPECT_FLOAT_EQ (get (1).gain, 0.0f) << "a cut has no gain";
    // Shift makes the step 0.1 dB instead of 0.5 dB, so 2.5 goes to 2.4.
    EXPECT_TRUE (press (juce::KeyPress::downKey, shift));
    EXPECT_NEAR (get (0).gain, 2.4f, 1e-4);

    actions.selection.selectOnly (2);
    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_FLOAT_EQ (get (2).gain, 30.0f) << "limited to +30 dB";

    // The clock has not moved since the start, so all three presses join, even though the
    // selection changed between them.
    EXPECT_EQ (undoAll(), 1) << "the presses came within 700 ms of each other";

    actions.selection.selectOnly (1);
    const auto before = allBands();
    EXPECT_FALSE (press (juce::KeyPress::upKey)) << "a Low Cut alone has no gain to raise";
    EXPECT_FALSE (press (juce::KeyPress::downKey));
    EXPECT_FALSE (processor.stateManager.canUndo());
    EXPECT_TRUE (vorant::test::sameBands (allBands(), before));
}

TEST_F (GraphKeysTest, AnArrowRunWithin700MsIsOneUndoStep)
{
    bands ({ { 3, band (bell, 1000.0f, 0.0f) } });
    actions.selection.selectOnly (3);

    // The gaps are 300, 600 and 600 ms. The last press comes 1500 ms after the first and still
    // belongs to the run, because each press starts the 700 ms anew.
    for (juce::uint32 t : { 0u, 300u, 900u, 1500u }) // each press within 700 ms of the previous one
    {
        now = 5000 + t;
        // Only t = 0 divides evenly by 600, so the run is one Right and three Ups: about 1059.5 Hz
        // and +1.5 dB. Mixing the keys shows that frequency and gain steps share one run.
        ASSERT_TRUE (press (t % 600 == 0 ? juce::KeyPress::rightKey : juce::KeyPress::upKey));
    }
    // 1 ms past the limit, which ends the run.
    now += 701;
    ASSERT_TRUE (press (juce::KeyPress::leftKey));
    const float afterRun = get (3).freq;

    processor.stateManager.undo();
    // Left had brought the band back to about 1000 Hz; undoing that alone gives the semitone above
    // again.
    EXPECT_NEAR (get (3).freq, afterRun * std::pow (2.0, 1.0 / 12.0), 0.01) << "the late press is a step of its own";
    processor.stateManager.undo();
    EXPECT_NEAR (get (3).freq, 1000.0f, 0.01f);
    // The gain is the telling value: it reaches 0 again only if all three Ups went with this one
    // undo.
    EXPECT_NEAR (get (3).gain, 0.0f, 1e-4f);
    EXPECT_FALSE (processor.stateManager.canUndo()) << "the run of four presses was one step";
}

TEST_F (GraphKeysTest, CtrlKeysSelectCopyPasteAndDuplicate)
{
    bands ({ { 2, band (bell, 300.0f, 4.0f) }, { 5, band (notch, 2000.0f) }, { 8, band (lowShelf, 120.0f, -3.0f) } });
    actions.selection.selectOnly (5);

    // Letters arrive here in either case and with or without a text character, and have to work in
    // every form.
    EXPECT_TRUE (graph->keyPressed (juce::KeyPress ('a', ctrl, 'a')));
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 2, 5, 8 }));
    EXPECT_EQ (actions.selection.primary, 5) << "select all keeps the primary band";

    actions.selection.selectOnly (2);
    EXPECT_TRUE (graph->keyPressed (juce::KeyPress ('C', ctrl, 0)));
    EXPECT_TRUE (clipboard.trimStart().startsWith ("<Band"));
    EXPECT_FALSE (processor.stateManager.canUndo()) << "copying changes nothing";

    // The band is replaced by its own copy, so no value differs, yet it counts as an undo step in
    // the total below.
    EXPECT_TRUE (graph->keyPressed (juce::KeyPress ('v', ctrl, 'v'))) << "pasted over the primary band";
    EXPECT_EQ (actions.selection.primary, 2);

    actions.selection.selectOnly (-1);
    EXPECT_TRUE (graph->keyPressed (juce::KeyPress ('V', ctrl, 0)));
    EXPECT_TRUE (vorant::test::sameBand (get (0), get (2))) << "without a primary, into the first free band";
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 0 }));

    actions.selection.selectOnly (8);
    EXPECT_TRUE (graph->keyPressed (juce::KeyPress ('d', ctrl, 'd')));
    // Band 0 was filled by the paste before, so index 1 is now the first free one.
    ASSERT_TRUE (get (1).used);
    EXPECT_EQ (get (1).type, (int) lowShelf);
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 1 })) << "the duplicate becomes the only selected band";
    // All three happen at the same clock time and still stay separate: joining by time does not
    // apply to these edits.
    EXPECT_EQ (undoAll(), 3) << "paste, paste and duplicate, one step each";

    actions.selection.selectOnly (-1);
    EXPECT_TRUE (graph->keyPressed (juce::KeyPress ('c', ctrl, 'c'))) << "taken, though without a band to copy";
    EXPECT_TRUE (graph->keyPressed (juce::KeyPress ('d', ctrl, 'd')));
    // Keys without a function here are refused, among them Ctrl with an arrow that would move a
    // band by itself.
    EXPECT_FALSE (graph->keyPressed (juce::KeyPress ('x', ctrl, 'x')));
    EXPECT_FALSE (graph->keyPressed (juce::KeyPress (juce::KeyPress::rightKey, ctrl, 0)));
    EXPECT_FALSE (graph->keyPressed (juce::KeyPress ('q', none, 'q')));
    EXPECT_FALSE (processor.stateManager.canUndo());
}

TEST_F (GraphKeysTest, DeleteRemovesTheSelectedBandsAndEscapeDeselects)
{
    bands ({ { 0, band (bell, 300.0f) }, { 4, band (bell, 600.0f) }, { 7, band (bell, 900.0f) } });

    actions.selection.set ({ 0, 7 }, 7);
    EXPECT_TRUE (press (juce::KeyPress::deleteKey));
    EXPECT_FALSE (get (0).used);
    EXPECT_FALSE (get (7).used);
    // Band 4 was not selected and must survive; both others go in one undo step.
    EXPECT_TRUE (get (4).used);
    EXPECT_EQ (actions.selection.primary, -1);
    EXPECT_EQ (undoAll(), 1);

    actions.selection.selectOnly (4);
    EXPECT_TRUE (press (juce::KeyPress::backspaceKey));
    EXPECT_FALSE (get (4).used);

    EXPECT_TRUE (press (juce::KeyPress::backspaceKey)) << "nothing selected: taken, nothing done";
    // The undo above brought bands 0 and 7 back, so the cache is refreshed before band 0 is
    // selected.
    graph->updateCurves (true);
    actions.selection.selectOnly (0);
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_EQ (actions.selection.count(), 0);
}
