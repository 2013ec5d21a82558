// The undo and redo stacks, A/B slots and their snapshots (StateManager.h).

#include "StateManager.h"

namespace vorant
{

// Keeps history as whole states rather than differences: a step is a deep copy of the parameter
// tree plus the tree from captureExtra. The two member stacks belong to the current slot; a switch
// parks them in the slot being left and takes over those of the slot entered. Recording, stepping
// and switching each end with changed() and then edited(), once the stacks are settled. lastSource
// ties a run of coalesced calls to one step, and is reset by these operations so that the next
// gesture records its own.
StateManager::StateManager (juce::AudioProcessorValueTreeState& t)
    : clock ([] { return juce::Time::getMillisecondCounter(); }), tree (t)
{
}

StateManager::~StateManager() = default;

StateSnapshot StateManager::capture() const
{
    return { tree.copyState(), captureExtra ? captureExtra() : juce::ValueTree() };
}

void StateManager::restore (const StateSnapshot& snapshot)
{
    if (! snapshot.holdsState())
        return;

    // The live tree must never be the stored one, or later edits would rewrite history.
    tree.replaceState (snapshot.parameters.createCopy());

    if (restoreExtra && snapshot.extra.isValid())
        restoreExtra (snapshot.extra);
}

void StateManager::appendLimited (std::vector<StateSnapshot>& stack, StateSnapshot snapshot)
{
    stack.push_back (std::move (snapshot));

    // The oldest step goes first: a 129th push leaves steps 2 to 129.
    if (stack.size() > maxUndoSteps)
        stack.erase (stack.begin());
}

void StateManager::pushUndo()
{
    lastSource = nullptr;
    appendLimited (undoStack, capture());
    redoStack.clear();
    changed();
    edited();
}

void StateManager::pushUndoCoalesced (const void* source)
{
    const juce::uint32 now = clock ? clock() : juce::Time::getMillisecondCounter();

    // Unsigned subtraction survives the clock's wrap: from 0xFFFFFF9C to 100 is 200 ms.
    if (source == nullptr || source != lastSource || (juce::uint32) (now - lastTime) >= coalesceMs)
    {
        pushUndo();
        // Set after pushUndo, which resets it; set earlier, no later call would ever coalesce.
        lastSource = source;
    }

    // Also moved by coalesced calls, so the window slides: calls at 0, 500 and 1000 ms make one
    // step.
    lastTime = now;
}

void StateManager::undo() { step (undoStack, redoStack); }
void StateManager::redo() { step (redoStack, undoStack); }

void StateManager::step (std::vector<StateSnapshot>& from, std::vector<StateSnapshot>& to)
{
    if (from.empty())
        return;

    lastSource = nullptr;
    // Needs no limit: a step only moves an entry across, and pushUndo clears redo, so both stacks
    // together hold at most 128.
    to.push_back (capture());
    // Taken out before pop_back destroys the element.
    const auto target = std::move (from.back());
    from.pop_back();
    restore (target);
    changed();
    edited();
}

void StateManager::selectSlot (int slot)
{
    const int target = limitSlot (slot);
    if (target == currentSlot)
        return;

    lastSource = nullptr;

    auto& left = slots[currentSlot];
    // Must precede the restore below, which overwrites the live settings.
    left.snapshot = capture();
    left.undo = std::move (undoStack);
    left.redo = std::move (redoStack);

    currentSlot = target;
    auto& entered = slots[target];

    if (entered.snapshot.holdsState())
        restore (entered.snapshot);
    else
        entered.snapshot = left.snapshot;   // the first visit starts as a copy of the slot just left

    undoStack = std::move (entered.undo);
    redoStack = std::move (entered.redo);
    entered.undo.clear();
    entered.redo.clear();
    changed();
    edited();
}

void StateManager::copyToOtherSlot()
{
    auto& other = slots[1 - currentSlot];

    // What the other slot held stays reachable through its own undo.
    if (other.snapshot.holdsState())
    {
        appendLimited (other.undo, other.snapshot);
        other.redo.clear();
    }

    other.snapshot = capture();
    changed();
}

void StateManager::changed()
{
    ++changes;
    sendChangeMessage();
}

void StateManager::edited() const
{
    if (onEdit)
        onEdit();
}

bool StateManager::slotHasState (int slot) const noexcept
{
    const int s = limitSlot (slot);
    // The current slot's stored snapshot can be empty or outdated, as it is filled on leaving; its
    // state is the live one.
    return s == currentSlot || slots[s].snapshot.holdsState();
}

juce::ValueTree StateManager::getSlotExtra (int slot) const
{
    const int s = limitSlot (slot);

    if (s == currentSlot)
        return captureExtra ? captureExtra() : juce::ValueTree();

    // Copied because a ValueTree is a shared reference, and a caller's edit would otherwise reach
    // the stored snapshot.
    return slots[s].snapshot.extra.createCopy();
}

StateSnapshot StateManager::getSlotSnapshot (int slot) const
{
    const int s = limitSlot (slot);
    return s == currentSlot ? capture() : slots[s].snapshot;
}

void StateManager::clearHistory()
{
    undoStack.clear();
    redoStack.clear();
    lastSource = nullptr;
    changed();
}

void StateManager::clearAll()
{
    // The live parameters stay as they are; they simply count as slot A from here.
    currentSlot = 0;

    for (auto& slot : slots)
        slot = {};

    undoStack.clear();
    redoStack.clear();
    lastSource = nullptr;
    changed();
}

//==============================================================================
juce::ValueTree makePresetTree (const juce::String& id, const juce::String& name, const juce::String& clean)
{
    juce::ValueTree preset ("Preset");
    preset.setProperty ("id", id, nullptr);
    preset.setProperty ("name", name, nullptr);
    preset.setProperty ("clean", clean, nullptr);
    return preset;
}

} // namespace vorant
