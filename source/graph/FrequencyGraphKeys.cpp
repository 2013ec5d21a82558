// The frequency graph's keyboard: selection, clipboard, delete and the arrow-key nudges.

#include "FrequencyGraph.h"

#include "bands/BandActions.h"
#include "processor/EqProcessor.h"
#include "processor/ParameterLayout.h"

#include <cmath>

namespace vorant
{

namespace
{
    /** The one source identity of all four arrow keys, so that a run of presses within the
        coalescing time is one undo step, apart from the wheel's. */
    const char arrowKeysSource = 0;

    constexpr float gainStepDb = 0.5f, fineGainStepDb = 0.1f;
}

void FrequencyGraph::selectAllBands()
{
    std::vector<int> used;
    for (int b = 0; b < numBands; ++b)
        if (curves.bands[(size_t) b].used)
            used.push_back (b);
    // The primary band is passed on unchanged, so selecting everything does not move the focus of
    // later key presses.
    bandActions.selection.set (used, bandActions.selection.primary);
}

bool FrequencyGraph::keyPressed (const juce::KeyPress& key)
{
    auto& selection = bandActions.selection;
    const int primary = selection.primary;
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();

    // A negative result from paste or duplicate means no band was added, and the selection then
    // stays as it was.
    const auto selectIfAdded = [&selection] (int band)
    {
        if (band >= 0)
            selection.selectOnly (band);
    };

    // Command combinations end here. Those without a case return false, so Command with an arrow
    // key does not reach the nudges below.
    if (mods.isCommandDown())
    {
        switch (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code))
        {
            case 'A': selectAllBands(); return true;
            case 'C': if (primary >= 0) bandActions.copyBand (primary); return true;
            case 'V': selectIfAdded (bandActions.pasteBand (primary)); return true;
            case 'D': if (primary >= 0) selectIfAdded (bandActions.duplicateBand (primary)); return true;
            default: return false;
        }
    }

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (primary >= 0)
        {
            bandActions.deleteBands (primary);
            // The deleted bands must not stay selected, so the selection is emptied; -1 stands for
            // no band.
            selection.selectOnly (-1);
        }
        return true;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        selection.selectOnly (-1);
        return true;
    }

    if (code == juce::KeyPress::tabKey)
    {
        // The next used band cyclically, the primary band itself last.
        const bool backwards = mods.isShiftDown();
        // With no primary band, forwards starts at band 0 and backwards at the last one. From band
        // 2 the search starts at 3 or at 1.
        const int start = backwards ? (primary >= 0 ? primary - 1 : numBands - 1) : primary + 1;
        for (int k = 0; k < numBands; ++k)
        {
            // The remainder of a negative number is negative in C++, so numBands is added and the
            // remainder taken again: with 8 bands, -1 becomes 7. If no band is used, the selection
            // stays.
            const int b = ((backwards ? start - k : start + k) % numBands + numBands) % numBands;
            if (curves.bands[(size_t) b].used)
            {
                selection.selectOnly (b);
                break;
            }
        }
        return true;
    }

    const bool horizontal = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
    const bool vertical = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;
    if (primary < 0 || ! (horizontal || vertical))
        return false;

    auto& tree = processor.parameters;
    const bool fine = mods.isShiftDown();

    if (horizontal)
    {
        const double semitones = (code == juce::KeyPress::rightKey ? 1.0 : -1.0) * (fine ? 0.25 : 1.0);
        // The step is a ratio, so selected bands keep their intervals until one meets a limit: a
        // semitone takes 1000 Hz to about 1059.5, the fine quarter step to about 1014.5.
        const double factor = std::pow (2.0, semitones / 12.0);
        // Pushed before the first parameter changes, so that undo returns to the frequencies
        // before the nudge.
        processor.stateManager.pushUndoCoalesced (&arrowKeysSource);
        for (int b : bandActions.targetBands (primary))
        {
            const double freq = juce::jlimit (10.0, 40000.0, readBand (tree, b).freq * factor);
            bandActions.setParameter (b, "freq", (float) freq);
        }
        return true;
    }

    const float step = (code == juce::KeyPress::upKey ? 1.0f : -1.0f) * (fine ? fineGainStepDb : gainStepDb);
    bool changed = false;
    for (int b : bandActions.targetBands (primary))
    {
        const auto band = readBand (tree, b);
        if (! isGainType (band.type))
            continue;
        const float gain = juce::jlimit (-30.0f, 30.0f, band.gain + step);
        // A band already at its limit is skipped. The undo step is pushed at the first real
        // change, so a press that moves nothing leaves none and returns false.
        if (gain == band.gain)
            continue;
        if (! changed)
            processor.stateManager.pushUndoCoalesced (&arrowKeysSource);
        changed = true;
        bandActions.setParameter (b, "gain", gain);
    }
    return changed;
}

} // namespace vorant
