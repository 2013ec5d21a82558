/*
 * Computes the band card's header and the flow of its chips from plain values; the caller supplies
 * the text measuring, so no font is needed here. bandsPanelGeometry() yields the list rectangle
 * that layoutBandChips() fills, and chipIndexAt() searches the resulting chips. Band numbers are
 * zero-based throughout and become one-based only in the chip's text.
 */
#include "BandsPanelRules.h"

#include "theme/ShareRow.h"

#include "processor/ValueTexts.h"

#include <algorithm>

namespace vorant
{
BandsPanelGeometry bandsPanelGeometry (int width, int height, float titleWidth, float addWidth, float clearWidth)
{
    BandsPanelGeometry g;
    const auto area = juce::Rectangle<int> (18, 12, juce::jmax (0, width - 36), juce::jmax (0, height - 24));
    const int headHeight = juce::jmin (area.getHeight(), bandsHeaderHeight);

    auto header = area.withHeight (headHeight).withTrimmedRight (juce::jmin (14, area.getWidth()));
    const int usable = header.getWidth();
    // Until the limits of 60 and 95 apply, the buttons take what 76 px leave over. At width 300,
    // 250 px are usable: the buttons get 87 each, the gap 6 and the title 70.
    const int buttonWidth = juce::jlimit (60, 95, (usable - 76) / 2);
    constexpr int buttonGap = 6;

    const auto parts = theme::shareRow (usable, { juce::jmax (0, usable - 2 * buttonWidth - buttonGap), buttonWidth + buttonGap, buttonWidth },
                                        { titleWidth + (float) titleGap, addWidth + (float) buttonGap, clearWidth });
    g.title = header.removeFromLeft (juce::jmin (parts[0], header.getWidth()));
    g.title.setWidth (juce::jmax (0, g.title.getWidth() - titleGap));
    // The second share includes the gap after the button, so it is taken off here and cut
    // separately on the next line.
    g.add = header.removeFromLeft (juce::jmin (juce::jmax (0, parts[1] - buttonGap), header.getWidth()));
    header.removeFromLeft (juce::jmin (buttonGap, header.getWidth()));
    g.clear = header;

    // In a low panel the gap shrinks before the list could get a negative height.
    const int gap = juce::jmin (10, area.getHeight() - headHeight);
    g.list = area.withTrimmedTop (headHeight + gap);
    return g;
}

juce::String bandChipText (int band, const BandSettings& settings)
{
    const auto& names = bandTypeNames();
    const auto type = juce::isPositiveAndBelow (settings.type, names.size()) ? names[settings.type] : juce::String();
    return juce::String (band + 1) + "  " + type + "  " + formatFrequency (settings.freq, true);
}

BandChipLayout layoutBandChips (const BandSettings (&bands)[numBands], juce::Rectangle<int> list,
                                const std::function<int (const juce::String&)>& textWidth)
{
    std::vector<int> used;
    for (int band = 0; band < numBands; ++band)
        if (bands[band].used)
            used.push_back (band);

    // used is filled in ascending order, so a stable sort is enough to keep bands of equal
    // frequency in the order of their numbers.
    std::stable_sort (used.begin(), used.end(), [&bands] (int a, int b) { return bands[a].freq < bands[b].freq; });

    BandChipLayout layout;
    int x = list.getX(), y = list.getY();

    for (const int band : used)
    {
        auto text = bandChipText (band, bands[band]);
        const int width = textWidth (text) + chipTextPadding;

        // In a list from 18 to 282, a chip 130 wide ends at 148. The next would run from 154 to
        // 284 and wraps. Without the second condition a chip wider than the list would leave an
        // empty row above itself.
        if (x + width > list.getRight() && x > list.getX())
        {
            x = list.getX();
            y += chipRowPitch;
        }

        // y never decreases and all chips are equally high, so once one fails here every later one
        // does too. The chips shown are therefore the lowest frequencies, without holes.
        if (y + chipHeight > list.getBottom())
        {
            ++layout.moreCount;
            continue;
        }

        layout.chips.push_back ({ band, std::move (text), { x, y, width, chipHeight }, bands[band].on });
        x += width + chipGap;
    }

    return layout;
}

// The result is a position in chips, not a band number; callers look up the band member with it.
int chipIndexAt (const std::vector<BandChip>& chips, juce::Point<int> point)
{
    for (int i = (int) chips.size(); --i >= 0;)
        if (chips[(size_t) i].bounds.contains (point))
            return i;
    return -1;
}

// Counts from the settings and not from the chips, so bands that found no room in the list are
// included.
int countUsedBands (const BandSettings (&bands)[numBands])
{
    return (int) std::count_if (std::begin (bands), std::end (bands), [] (const BandSettings& b) { return b.used; });
}
} // namespace vorant
