/*
 * Works out what the Global card shows without touching a component or the processor: switch
 * texts, the box id, whether gain scale matters, and the rectangles. The widest-text functions
 * call the ordinary text functions with extreme values, so a change of wording also reaches the
 * widths that the caller measures and hands to globalPanelGeometry().
 */
#include "GlobalPanelRules.h"

#include "processor/ValueTexts.h"
#include "settings/Translations.h"
#include "theme/ShareRow.h"
#include "theme/ToggleSwitch.h"

namespace vorant
{
juce::String autoGainText (bool on, float correctionDb)
{
    const auto caption = i18n::translate ("Auto Gain");
    return on ? caption + " " + formatDecibels (correctionDb, 1, true) : caption;
}

juce::String levelMatchText (bool on, float correctionDb)
{
    if (on)
        return i18n::translate ("Match {db}", { { "db", formatDecibels (correctionDb, 1, true) } });
    return i18n::translate ("Level Match");
}

juce::String widestAutoGainText()
{
    return autoGainText (true, 24.0f);
}

juce::String widestLevelMatchText()
{
    // A factor of 8 is 20 * log10 (8) = 18.06 dB, shown as 18.1 at one decimal.
    return levelMatchText (true, 18.1f);
}

bool gainScaleAffectsAnyBand (const BandSettings (&bands)[numBands])
{
    // A band that is used but switched off does not count, nor does one whose type has no gain.
    for (const auto& b : bands)
        if (b.used && b.on && isGainType (b.type))
            return true;
    return false;
}

int characterBoxId (float characterValue)
{
    return choiceIndex (choiceAt<Character> (juce::roundToInt (characterValue))) + 1;
}

GlobalPanelGeometry globalPanelGeometry (int width, int height, float autoGainCaption, float levelMatchCaption)
{
    GlobalPanelGeometry g;
    const int w = juce::jmax (0, width - 36), h = juce::jmax (0, height - 24);

    const int headHeight = juce::jmin (h, 22);
    const int headWidth = juce::jmax (0, w - 14);
    g.title = { 18, 12, juce::jmin (headWidth, 80), headHeight };
    const int rest = headWidth - g.title.getWidth();
    // Title and box shrink before they overlap. At width 300, w is 264 and headWidth 250: the
    // title takes 80, and the box gets its full 96 at x = 172.
    const int boxWidth = juce::jmin (rest, 96);
    g.character = { 18 + headWidth - boxWidth, 12, boxWidth, headHeight };

    const int rowHeight = juce::jmin (h - headHeight, 24);
    const int rowY = 12 + h - rowHeight;
    auto row = juce::Rectangle<int> (10, rowY + 1, w + 16, juce::jmax (rowHeight - 2, 0));
    constexpr float switchGap = 6.0f;
    // The second half is the remainder, so an odd width loses no pixel: 281 splits into 140 and
    // 141.
    const int half = (w + 16) / 2;
    const auto parts = theme::shareRow (w + 16, { half, w + 16 - half },
                                        { theme::toggleSwitchWidthFor (autoGainCaption, row.getHeight()) + switchGap,
                                          theme::toggleSwitchWidthFor (levelMatchCaption, row.getHeight()) });
    g.autoGain = row.removeFromLeft (parts[0]);
    // Takes whatever is left instead of parts[1], so the two switches always fill the row.
    g.levelMatch = row;

    auto knobs = juce::Rectangle<int> (18, 12 + headHeight, w, h - headHeight - rowHeight);
    knobs.removeFromBottom (juce::jmin (4, knobs.getHeight()));
    knobs.removeFromTop (juce::jmin (2, knobs.getHeight()));
    // Integer division can leave one or two pixels free at the right: w = 265 gives three slots of
    // 88.
    for (auto* slot : { &g.in, &g.out, &g.scale })
        *slot = knobs.removeFromLeft (juce::jmin (knobs.getWidth(), w / 3));
    return g;
}
} // namespace vorant
