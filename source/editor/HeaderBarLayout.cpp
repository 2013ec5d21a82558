/*
 * Computes the header's geometry and words the tooltips of the A/B controls, as plain functions of
 * their arguments and the current language. headerLayout cuts columns off one span from both ends,
 * so the order of the cuts decides which part loses room first.
 */
#include "HeaderBarLayout.h"

#include "settings/Translations.h"

namespace vorant
{
namespace
{
    constexpr int buttonSize = 36;

    /** A square button of side at most 36, centred in its column, at y = (height - 36) / 2. */
    juce::Rectangle<int> buttonIn (juce::Rectangle<int> column, int height)
    {
        // Only the width gives way in a narrow column; the height stays 36. At a header height of
        // 64 the button sits at y = 14.
        const int w = juce::jmin (buttonSize, column.getWidth());
        return { column.getX() + (column.getWidth() - w) / 2, (height - buttonSize) / 2, w, buttonSize };
    }
} // namespace

HeaderLayout headerLayout (int width, int height)
{
    HeaderLayout layout;
    auto span = juce::Rectangle<int> (16, 0, juce::jmax (0, width - 32), height);

    layout.presets = buttonIn (span.removeFromLeft (buttonSize), height);
    span.removeFromLeft (14);
    // The third is taken from what the presets button and its gap leave. At width 1200 that is
    // 1118 / 3 = 372; from 1402 on the cap of 440 applies.
    layout.title = span.removeFromLeft (juce::jmin (span.getWidth() / 3, 440));

    layout.bypass = buttonIn (span.removeFromRight (buttonSize), height);
    span.removeFromRight (8);
    layout.help = buttonIn (span.removeFromRight (buttonSize), height);
    span.removeFromRight (8);
    layout.gear = buttonIn (span.removeFromRight (buttonSize), height);
    span.removeFromRight (20);
    layout.ab = span.removeFromRight (150);
    span.removeFromRight (20);
    layout.reset = buttonIn (span.removeFromRight (buttonSize), height);
    span.removeFromRight (6);
    layout.redo = buttonIn (span.removeFromRight (buttonSize), height);
    span.removeFromRight (6);
    layout.undo = buttonIn (span.removeFromRight (buttonSize), height);
    span.removeFromRight (20);

    // The 150 px divide into 110 for the control, a gap of 6 and 34 for the copy button.
    auto ab = layout.ab;
    const auto copyColumn = ab.removeFromRight (34);
    layout.copy = { copyColumn.getX(), (height - 34) / 2, copyColumn.getWidth(), 34 };
    ab.removeFromRight (6);
    layout.abControl = { ab.getX(), (height - 34) / 2, ab.getWidth(), 34 };

    // The cuts from the right add up to 454. At width 1600 that leaves 624, so the control gets
    // 420 with 102 on either side; at 1200 it fills the remaining 292, and at 763 nothing is left
    // for it.
    const int w = juce::jmin (span.getWidth(), 420);
    layout.presetControl = { span.getX() + (span.getWidth() - w) / 2, (height - 40) / 2, w, 40 };
    return layout;
}

juce::String abTooltip (int currentSlot, const AbSlot& a, const AbSlot& b)
{
    const auto line = [currentSlot] (int slot, const AbSlot& s)
    {
        const juce::String letter = slot == 0 ? "A" : "B";
        // The current slot is described by its preset even when inUse is false, because it is the
        // one playing.
        if (slot != currentSlot && ! s.inUse)
            return letter + ": " + i18n::translate ("not used yet (starts as a copy of {other})", { { "other", slot == 0 ? "B" : "A" } });

        auto text = letter + ": " + (s.presetName.isEmpty() ? juce::String ("Init") : s.presetName);
        if (slot == currentSlot)
            text << "  (" << i18n::translate ("playing") << ")";
        return text;
    };

    return i18n::translate ("A/B comparison: two independent sets of settings, each with its own preset and undo history.")
           + "\n" + line (0, a) + "\n" + line (1, b);
}

juce::String abCopyTooltip (int currentSlot)
{
    // A slot other than 1 counts as A.
    return currentSlot == 1 ? i18n::translate ("Copy B to A") : i18n::translate ("Copy A to B");
}
} // namespace vorant
