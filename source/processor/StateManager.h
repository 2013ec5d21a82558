#pragma once

// Undo, redo and A/B: snapshots of the parameters and the preset identity, recorded before
// each user action.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace vorant
{

/** One recorded state: the unit of undo, redo and A/B. Its trees are never changed after
    capture, so copies of a snapshot share them. */
struct StateSnapshot
{
    juce::ValueTree parameters;   // deep copy of the "PARAMETERS" tree; invalid: no state
    juce::ValueTree extra;        // the "Preset" tree of its moment; invalid without a capture callback

    bool holdsState() const noexcept { return parameters.isValid(); }
};

/**
    Undo, redo and A/B comparison of whole parameter states of one instance.

    Before an edit, the code making it calls pushUndo (or pushUndoCoalesced for a drag or a
    wheel, which records one step per gesture); undo and redo swap the current state with
    recorded ones. Each of the two slots A and B keeps its own settings, preset identity and
    history of at most 128 steps. The "UI" tree is not part of a snapshot, so view settings
    never change with undo or A/B.

    Besides the parameters, every snapshot carries the tree that captureExtra returns (the
    processor's "Preset" tree, see bindPresetIdentity), and restoreExtra receives it back.

    Message thread only. Capture and restore go through the parameter tree's copyState and
    replaceState; the audio thread reads the restored values on its next block.
*/
class StateManager : public juce::ChangeBroadcaster
{
public:
    static constexpr size_t maxUndoSteps = 128;
    static constexpr juce::uint32 coalesceMs = 700;

    /** One A/B slot: its settings while another slot is current, and its stored history. */
    struct Slot
    {
        StateSnapshot snapshot;
        std::vector<StateSnapshot> undo, redo;
    };

    explicit StateManager (juce::AudioProcessorValueTreeState& tree);
    ~StateManager() override;

    /** Builds the extra tree of a new snapshot. Set by the owner after construction. */
    std::function<juce::ValueTree()> captureExtra;

    /** Applies a restored snapshot's extra tree (only valid ones are handed over). */
    std::function<void (const juce::ValueTree&)> restoreExtra;

    /** Called after each change of the settings made through the manager for the user: a step
        recorded before an edit (pushUndo, and pushUndoCoalesced when it records), an undo or a
        redo that restored a step, and another slot made current. Not for copyToOtherSlot,
        which leaves the current settings, nor for clearing. Optional; set by the owner (a
        plug-in client that tells its host of the user's edits). */
    std::function<void()> onEdit;

    /** The millisecond clock of pushUndoCoalesced, juce::Time::getMillisecondCounter unless
        replaced (tests drive their own). Compared in wrapping 32-bit arithmetic. */
    std::function<juce::uint32()> clock;

    StateSnapshot capture() const;
    void restore (const StateSnapshot& snapshot);

    /** Records the current state as an undo step and clears redo. */
    void pushUndo();

    /** As pushUndo, unless the same non-null source called less than 700 ms ago and nothing
        else was recorded, undone or switched since. */
    void pushUndoCoalesced (const void* source);

    void undo();
    void redo();
    bool canUndo() const noexcept { return ! undoStack.empty(); }
    bool canRedo() const noexcept { return ! redoStack.empty(); }

    /** 0 for A, 1 for B. */
    int getCurrentSlot() const noexcept { return currentSlot; }

    /** Makes slot A (0) or B (1) current; other numbers are limited to 0..1. The first visit
        to a slot starts it as a copy of the current settings with an empty history. */
    void selectSlot (int slot);

    /** Copies the current settings into the other slot; what the other slot held becomes an
        undo step of its history. */
    void copyToOtherSlot();

    /** True for the current slot and for a slot that holds settings. */
    bool slotHasState (int slot) const noexcept;

    /** A copy of the extra tree of a slot (invalid while that slot is empty); for the current
        slot, a fresh captureExtra, so it always shows the live preset name. */
    juce::ValueTree getSlotExtra (int slot) const;

    /** The settings of a slot: for the current slot a fresh capture, for the other its stored
        settings (empty while it has none). */
    StateSnapshot getSlotSnapshot (int slot) const;

    /** A count that moves with every change of the histories, the current slot or a slot's
        stored settings (each time a change message goes out): a view of them skips its poll
        while it stands still. */
    juce::uint32 changeCount() const noexcept { return changes; }

    /** Forgets undo and redo of the current slot. */
    void clearHistory();

    /** Forgets everything: both histories and both slots; A becomes current. */
    void clearAll();

private:
    static int limitSlot (int slot) noexcept { return slot <= 0 ? 0 : 1; }
    static void appendLimited (std::vector<StateSnapshot>& stack, StateSnapshot snapshot);
    /** Undo or redo: the current state goes onto `to`, the newest of `from` is restored. */
    void step (std::vector<StateSnapshot>& from, std::vector<StateSnapshot>& to);
    /** Counts the change and tells the listeners. */
    void changed();
    void edited() const;

    juce::AudioProcessorValueTreeState& tree;
    std::vector<StateSnapshot> undoStack, redoStack;
    const void* lastSource = nullptr;
    juce::uint32 lastTime = 0;
    int currentSlot = 0;
    Slot slots[2];
    juce::uint32 changes = 0;

    JUCE_DECLARE_NON_COPYABLE (StateManager)
};

//==============================================================================
/** The tree every snapshot carries for the preset identity of its moment: type "Preset"
    with the string properties id, name and clean (the preset's clean values as base64). */
juce::ValueTree makePresetTree (const juce::String& id, const juce::String& name, const juce::String& clean);

/** Wires a manager's two callbacks to a preset model, so that undo, redo and A/B bring back
    the preset name, id and modified reference that belonged to the restored settings.
    The model needs: `currentId` and `currentName` (texts), `cleanStateText()` -> text,
    `setCurrent (id, name)` and `restoreCleanState (text)`. The model must outlive the
    manager's use of the callbacks. */
template <typename PresetModel>
void bindPresetIdentity (StateManager& manager, PresetModel& model)
{
    manager.captureExtra = [&model]
    {
        return makePresetTree (model.currentId, model.currentName, model.cleanStateText());
    };

    manager.restoreExtra = [&model] (const juce::ValueTree& preset)
    {
        model.setCurrent (preset.getProperty ("id").toString(), preset.getProperty ("name").toString());
        model.restoreCleanState (preset.getProperty ("clean").toString());
    };
}

} // namespace vorant
