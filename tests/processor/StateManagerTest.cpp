/*
 * Checks the undo history, the two A/B slots and the snapshots of a StateManager against real
 * parameters, mostly by reading one band's gain after each step to tell which state is in force.
 * Most tests share a fixture that puts a manager of its own on a processor's parameters, with a
 * clock set by hand and a fake preset bound to it. The last two go through the processor's own
 * manager, since they involve its UI tree, its state loading and its reset.
 */
#include "plugin/VorantAudioProcessor.h"
#include "processor/StateManager.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace vorant;

namespace
{
/** Stands in for the preset model: exactly what bindPresetIdentity asks of it. */
struct FakePresetModel
{
    juce::String currentId { "factory:init.flat" }, currentName { "Init" }, clean { "AAAA" };

    juce::String cleanStateText() const { return clean; }
    void setCurrent (const juce::String& id, const juce::String& name)
    {
        currentId = id;
        currentName = name;
    }
    void restoreCleanState (const juce::String& text) { clean = text; }
};

struct StateManagerRig : ::testing::Test
{
    // The order of these members matters: the manager is built on processor.parameters, so the
    // processor must be constructed before it and destroyed after it.
    VorantAudioProcessor processor;
    StateManager manager { processor.parameters };
    FakePresetModel preset;
    // The time in ms that the manager sees. It stands still until a test sets it, so gesture
    // timing does not depend on how fast the test runs.
    juce::uint32 now = 0;

    StateManagerRig()
    {
        // Without this binding a snapshot has no extra tree at all, as
        // WithoutCallbacksOnlyParametersTravel shows.
        bindPresetIdentity (manager, preset);
        manager.clock = [this] { return now; };
    }

    float gain() { return processor.parameters.getRawParameterValue ("b01_gain")->load(); }
    void setGain (float dB) { setParameterValue (processor.parameters, "b01_gain", dB); }

    /** A user edit: record, then change. */
    void edit (float dB)
    {
        // The push records the state as it is now, so it has to come before the change; the other
        // way round, undo would lead back to the new value.
        manager.pushUndo();
        setGain (dB);
    }

    /** Undoes everything and counts the steps. */
    int undoAll()
    {
        int steps = 0;
        while (manager.canUndo())
        {
            manager.undo();
            ++steps;
        }
        return steps;
    }
};

// A different gain for each edit, from -12.8 dB at i = 1 to 13 dB at i = 130. The 0.2 dB spacing
// is far above the 1e-4 tolerance, so being off by one step shows.
float editValue (int i) { return -13.0f + 0.2f * (float) i; }
} // namespace

TEST_F (StateManagerRig, HistoryKeeps128StepsAndUndoRedoWalkIt)
{
    for (int i = 1; i <= 130; ++i)
        edit (editValue (i));

    for (int i = 0; i < 128; ++i)
    {
        ASSERT_TRUE (manager.canUndo());
        manager.undo();
    }

    // The two oldest steps were dropped: the state before the 3rd edit is as far as it goes.
    EXPECT_NEAR (gain(), editValue (2), 1e-4f);
    EXPECT_FALSE (manager.canUndo());
    // An undo with nothing left must neither change the settings nor add a redo step, or the count
    // below would come to 129.
    manager.undo();
    EXPECT_NEAR (gain(), editValue (2), 1e-4f);

    int redone = 0;
    while (manager.canRedo())
    {
        manager.redo();
        ++redone;
        // Redo number r brings back edit 2 + r, so the last one, 128, ends at edit 130.
        EXPECT_NEAR (gain(), editValue (2 + redone), 1e-4f);
    }
    EXPECT_EQ (redone, 128);
}

TEST_F (StateManagerRig, NewEditAfterUndoClearsRedo)
{
    edit (3.0f);
    edit (6.0f);
    manager.undo();
    EXPECT_NEAR (gain(), 3.0f, 1e-4f);
    ASSERT_TRUE (manager.canRedo());

    edit (-2.0f);
    EXPECT_FALSE (manager.canRedo());
    // A redo with nothing to redo must do nothing; in particular it must not bring back the
    // dropped 6 dB.
    manager.redo();
    EXPECT_NEAR (gain(), -2.0f, 1e-4f);
}

TEST_F (StateManagerRig, ContinuousGesturesCoalescePerSourceWithin700ms)
{
    // Only the addresses count, as the identity of a gesture's source; two separate variables are
    // sure to have different ones.
    const int handle = 0, knob = 0;
    const void* const a = &handle;
    const void* const b = &knob;

    struct Call
    {
        juce::uint32 atMs;
        const void* source;
    };

    // A call every 30 ms from `from` for `lengthMs`, in the counter's wrapping arithmetic.
    const auto drag = [] (const void* source, juce::uint32 from, juce::uint32 lengthMs, std::vector<Call>& calls)
    {
        // Counts elapsed time instead of comparing absolute times: a drag from 0xffffff00 ends
        // past the wrap, at a smaller number than it starts, and such a comparison would stop it
        // before the first call.
        for (juce::uint32 elapsed = 0; elapsed <= lengthMs; elapsed += 30)
            calls.push_back ({ from + elapsed, source });
    };

    struct Case
    {
        const char* what;
        std::vector<Call> calls;
        int steps;
    };

    std::vector<Case> cases;
    {
        Case c { "two seconds of drag, a call every 30 ms", {}, 1 };
        drag (a, 1000, 2000, c.calls);
        cases.push_back (c);
    }
    {
        Case c { "the same drag with a 0.7 s pause in the middle", {}, 2 };
        drag (a, 1000, 990, c.calls);
        // The first part's last call is at 1000 + 990 = 1990 ms, so this one follows exactly 700
        // ms later, which already starts a new step.
        drag (a, 2690, 1000, c.calls);
        cases.push_back (c);
    }
    {
        Case c { "a pause just short of 0.7 s", {}, 1 };
        drag (a, 1000, 990, c.calls);
        // One millisecond less, 2689 - 1990 = 699, still continues the gesture.
        drag (a, 2689, 1000, c.calls);
        cases.push_back (c);
    }
    {
        Case c { "another source right after", {}, 2 };
        drag (a, 1000, 1000, c.calls);
        // Only 20 ms after the last call from a, at 1990, so the time alone would join them. The
        // new source makes the second step, and the call at 2040 joins that one.
        c.calls.push_back ({ 2010, b });
        c.calls.push_back ({ 2040, b });
        cases.push_back (c);
    }
    {
        Case c { "no source never coalesces", { { 1000, nullptr }, { 1010, nullptr }, { 1020, nullptr } }, 3 };
        cases.push_back (c);
    }
    {
        Case c { "the millisecond counter wraps during the drag", {}, 1 };
        // The start is 256 ms before the wrap: the call at 240 ms is still below it, the next one,
        // at 270 ms, reads 14. Unsigned subtraction still gives 30 between them.
        drag (a, 0xffffff00u, 1200, c.calls);
        cases.push_back (c);
    }

    for (const auto& c : cases)
    {
        // A new manager per case, so that neither steps nor an open gesture from the case before
        // can change the count.
        StateManager fresh { processor.parameters };
        fresh.clock = [this] { return now; };
        float value = 0.0f;

        for (const auto& call : c.calls)
        {
            now = call.atMs;
            fresh.pushUndoCoalesced (call.source);
            setGain (value += 0.01f);
        }

        int steps = 0;
        for (; fresh.canUndo(); ++steps)
            fresh.undo();
        EXPECT_EQ (steps, c.steps) << c.what;
    }
}

TEST_F (StateManagerRig, AnyOtherRecordingOrUndoBreaksTheGesture)
{
    int handle = 0;
    now = 1000;
    manager.pushUndoCoalesced (&handle);
    now = 1030;
    manager.pushUndo();
    now = 1060;
    manager.pushUndoCoalesced (&handle);   // a new step: the plain push ended the gesture
    EXPECT_EQ (undoAll(), 3);

    now = 1090;
    // Only 30 ms after the last call from the same source. If the gesture were still open, this
    // push would be folded into a step that is already undone, and there would be nothing to undo.
    manager.pushUndoCoalesced (&handle);   // the undo ended it as well
    EXPECT_TRUE (manager.canUndo());
}

TEST_F (StateManagerRig, ABSlotsKeepTheirSettingsAndHistories)
{
    EXPECT_EQ (manager.getCurrentSlot(), 0);
    EXPECT_TRUE (manager.slotHasState (0));
    EXPECT_FALSE (manager.slotHasState (1));

    edit (3.0f);                              // A: 0 -> 3
    manager.selectSlot (1);                   // first visit: B starts as a copy of A
    EXPECT_EQ (manager.getCurrentSlot(), 1);
    EXPECT_NEAR (gain(), 3.0f, 1e-4f);
    EXPECT_TRUE (manager.slotHasState (1));
    // B copied A's settings but not its history, so A's step from 0 to 3 is not offered here.
    EXPECT_FALSE (manager.canUndo());

    edit (-5.0f);                             // B: 3 -> -5
    manager.selectSlot (0);
    EXPECT_NEAR (gain(), 3.0f, 1e-4f);
    ASSERT_TRUE (manager.canUndo());          // A's own history came back

    manager.selectSlot (1);
    EXPECT_NEAR (gain(), -5.0f, 1e-4f);
    manager.undo();
    EXPECT_NEAR (gain(), 3.0f, 1e-4f);
    EXPECT_FALSE (manager.canUndo());
    manager.redo();
    EXPECT_NEAR (gain(), -5.0f, 1e-4f);

    // Copy A to B: B's settings (-5) become an undo step in B's history.
    manager.selectSlot (0);
    edit (9.0f);
    // The copy goes into the slot that is not selected and leaves the live settings alone.
    manager.copyToOtherSlot();
    EXPECT_NEAR (gain(), 9.0f, 1e-4f);
    setGain (1.0f);                           // a later edit on A does not reach the copy
    manager.selectSlot (1);
    EXPECT_NEAR (gain(), 9.0f, 1e-4f);
    manager.undo();
    EXPECT_NEAR (gain(), -5.0f, 1e-4f);
    EXPECT_TRUE (manager.canRedo());

    // An index out of range goes to the nearest slot, -1 to 0 and 5 to 1. A comes back at 1, its
    // unrecorded change included, and B at the -5 its undo left.
    manager.selectSlot (-1);
    EXPECT_EQ (manager.getCurrentSlot(), 0);
    EXPECT_NEAR (gain(), 1.0f, 1e-4f);
    manager.selectSlot (5);
    EXPECT_EQ (manager.getCurrentSlot(), 1);
    EXPECT_NEAR (gain(), -5.0f, 1e-4f);
}

TEST_F (StateManagerRig, CopyIntoASlotWithARedoStepLeavesNothingToRedoThere)
{
    manager.selectSlot (1);
    edit (-5.0f);                             // B: 0 -> -5
    edit (7.0f);                              // B: -5 -> 7
    manager.undo();                           // B at -5, with 7 to redo
    ASSERT_TRUE (manager.canRedo());

    manager.selectSlot (0);
    edit (9.0f);
    manager.copyToOtherSlot();                // A's 9 into B; B's -5 becomes an undo step there
    manager.selectSlot (1);
    EXPECT_NEAR (gain(), 9.0f, 1e-4f);

    // The 7 was a redo of B's old settings: it has no place after the copy.
    EXPECT_FALSE (manager.canRedo());
    manager.redo();
    EXPECT_NEAR (gain(), 9.0f, 1e-4f);

    // The copy adds to B's history without replacing it: the first undo takes back the copy, the
    // second B's own edit from 0 to -5.
    manager.undo();
    EXPECT_NEAR (gain(), -5.0f, 1e-4f);
    manager.undo();
    EXPECT_NEAR (gain(), 0.0f, 1e-4f);
    EXPECT_FALSE (manager.canUndo());
}

TEST_F (StateManagerRig, CopyIntoAnUnusedSlotStartsItWithoutHistory)
{
    edit (4.0f);
    manager.copyToOtherSlot();
    EXPECT_TRUE (manager.slotHasState (1));
    // Moves the live gain away from 4, so that the 4 read below can only come from the slot.
    setGain (-1.0f);

    manager.selectSlot (1);
    EXPECT_NEAR (gain(), 4.0f, 1e-4f);
    // An unused slot has no earlier settings to go back to, so here the copy records no undo step,
    // unlike a copy into a used slot.
    EXPECT_FALSE (manager.canUndo());
}

TEST_F (StateManagerRig, SnapshotsAreNotChangedByLaterEdits)
{
    setGain (2.0f);
    const auto snapshot = manager.capture();

    // It takes two rounds: if restore put the snapshot's own tree into use, the first round's 7
    // would be written into it and the second restore would no longer give 2.
    for (float later : { 7.0f, -7.0f })
    {
        manager.restore (snapshot);
        EXPECT_NEAR (gain(), 2.0f, 1e-4f);
        setGain (later);   // must change the live tree only
    }

    const auto stored = snapshot.parameters.getChildWithProperty ("id", "b01_gain");
    EXPECT_NEAR ((float) stored.getProperty ("value"), 2.0f, 1e-4f);
}

TEST_F (StateManagerRig, SnapshotsCarryThePresetIdentity)
{
    const auto extra = manager.capture().extra;
    ASSERT_TRUE (extra.hasType ("Preset"));
    // Number and order are checked along with the names, so a property added or moved in the
    // binding fails here.
    ASSERT_EQ (extra.getNumProperties(), 3);
    EXPECT_EQ (extra.getPropertyName (0).toString(), "id");
    EXPECT_EQ (extra.getPropertyName (1).toString(), "name");
    EXPECT_EQ (extra.getPropertyName (2).toString(), "clean");
    EXPECT_EQ (extra["name"].toString(), "Init");

    // Load "Warm Vocal" as one undoable edit.
    manager.pushUndo();
    preset.setCurrent ("factory:vocal.warm", "Warm Vocal");
    preset.clean = "BBBB";
    setGain (4.0f);

    manager.selectSlot (1);
    preset.setCurrent ("user:Mine.vrnpreset", "Mine");
    EXPECT_EQ (manager.getSlotExtra (0)["name"].toString(), "Warm Vocal");   // as it was left
    EXPECT_EQ (manager.getSlotExtra (1)["name"].toString(), "Mine");         // live

    manager.selectSlot (0);
    EXPECT_EQ (preset.currentName, "Warm Vocal");
    // The push came before id, name and clean text changed, so one undo brings back all three.
    manager.undo();
    EXPECT_EQ (preset.currentId, "factory:init.flat");
    EXPECT_EQ (preset.currentName, "Init");
    EXPECT_EQ (preset.clean, "AAAA");
    EXPECT_EQ (manager.getSlotExtra (1)["name"].toString(), "Mine");

    // A copy handed out cannot rewrite the slot.
    auto copy = manager.getSlotExtra (1);
    // Copies of a ValueTree share their data, so this would write into the slot if getSlotExtra
    // handed out its own tree.
    copy.setProperty ("name", "Changed", nullptr);
    EXPECT_EQ (manager.getSlotExtra (1)["name"].toString(), "Mine");
}

TEST_F (StateManagerRig, WithoutCallbacksOnlyParametersTravel)
{
    // Shares the parameters with the fixture's manager but is never bound to a preset.
    StateManager bare { processor.parameters };
    EXPECT_FALSE (bare.capture().extra.isValid());
    EXPECT_FALSE (bare.getSlotExtra (0).isValid());
    EXPECT_FALSE (bare.getSlotExtra (1).isValid());

    bare.pushUndo();
    setGain (5.0f);
    bare.undo();
    EXPECT_NEAR (gain(), 0.0f, 1e-4f);
}

TEST_F (StateManagerRig, ClearAllForgetsBothSlotsAndHistories)
{
    edit (3.0f);
    manager.selectSlot (1);
    edit (6.0f);
    manager.clearAll();

    EXPECT_EQ (manager.getCurrentSlot(), 0);
    EXPECT_FALSE (manager.slotHasState (1));
    EXPECT_FALSE (manager.canUndo());
    EXPECT_FALSE (manager.canRedo());
    // B was selected, at 6, when everything was cleared. Going back to slot 0 must not load the 3
    // that A had held.
    EXPECT_NEAR (gain(), 6.0f, 1e-4f);   // the live settings stay

    edit (1.0f);
    // Leaves one step to redo, so that clearHistory has something to clear on that side.
    manager.undo();
    manager.clearHistory();
    EXPECT_FALSE (manager.canUndo());
    EXPECT_FALSE (manager.canRedo());
}

TEST (ProcessorStateManager, UndoNeverTouchesTheUiTree)
{
    VorantAudioProcessor processor;
    processor.stateManager.pushUndo();
    setParameterValue (processor.parameters, "b02_freq", 250.0f);
    // Written after the push: if snapshots held the UI tree, the undo would put the earlier values
    // back.
    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::pre);
    ui::write (processor.uiState, ui::zoomLow, 40.0);

    processor.stateManager.undo();
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("b02_freq")->load(), 1000.0f, 1e-2f);
    EXPECT_EQ (ui::read (processor.uiState, ui::analyzerMode), ui::AnalyzerMode::pre);
    EXPECT_EQ (ui::read (processor.uiState, ui::zoomLow), 40.0);

    processor.stateManager.redo();
    processor.stateManager.selectSlot (1);
    processor.stateManager.selectSlot (0);
    EXPECT_EQ (ui::read (processor.uiState, ui::analyzerMode), ui::AnalyzerMode::pre);
}

TEST (ProcessorStateManager, LoadingAStateOrResettingForgetsHistoryAndSlots)
{
    VorantAudioProcessor processor;
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);

    // Leaves a trace of each kind: an undo step in A, slot 1 in use and selected, and a redo step
    // in B. A reset that merely went back to slot 0 would still show A's undo step.
    const auto record = [&processor]
    {
        auto& m = processor.stateManager;
        m.pushUndo();
        setParameterValue (processor.parameters, "outputGain", 3.0f);
        m.selectSlot (1);
        m.pushUndo();
        m.undo();
        // A failed ASSERT leaves only this lambda; the reset and the checks after it still run.
        ASSERT_TRUE (m.canRedo());
    };

    const std::vector<std::pair<const char*, std::function<void()>>> resets {
        { "a host state load", [&] { processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); } },
        { "a reset to defaults", [&] { processor.resetToDefault(); } },
    };

    for (const auto& [what, reset] : resets)
    {
        record();
        reset();
        const auto& m = processor.stateManager;
        EXPECT_FALSE (m.canUndo()) << what;
        EXPECT_FALSE (m.canRedo()) << what;
        EXPECT_EQ (m.getCurrentSlot(), 0) << what;
        EXPECT_FALSE (m.slotHasState (1)) << what;
    }
}
