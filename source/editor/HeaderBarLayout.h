#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorant
{
/** Where the header bar's parts go in a header of width x height. From the left: the
    presets button and the title (logo, wordmark, caption); from the right: bypass, help,
    gear, the A/B area (control and copy button), reset, redo, undo; the preset control
    in the middle of what is left. Each column and gap takes at most what is left, in that
    order, so the middle shrinks first. */
struct HeaderLayout
{
    juce::Rectangle<int> presets, title, presetControl, undo, redo, reset, ab, abControl, copy, gear, help, bypass;
};

HeaderLayout headerLayout (int width, int height);

/** What the A/B control's tooltip tells of one slot. */
struct AbSlot
{
    bool inUse = false;         // the current slot, or one holding settings
    juce::String presetName;    // its preset's name; empty shows as Init
};

/** The A/B control's tooltip: what A/B is, then one line per slot ("A: Vocal Air  (playing)",
    "B: not used yet (starts as a copy of A)"), in the current language. */
juce::String abTooltip (int currentSlot, const AbSlot& a, const AbSlot& b);

/** The copy button's tooltip for the current slot: "Copy A to B" or "Copy B to A". */
juce::String abCopyTooltip (int currentSlot);
} // namespace vorant
