/*
 * Builds the two text lines of a band's information box, measures them and finds the box a place
 * in the plot. The width from bandLabelTextWidth goes into placeBandLabel, whose second form
 * starts from the first form's answer and moves it only when it covers an area to keep clear.
 * Nothing is stored between calls.
 */
#include "BandLabel.h"

#include "dsp/FilterDesign.h"
#include "processor/ValueTexts.h"
#include "settings/Translations.h"
#include "theme/Fonts.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vorant
{

juce::String bandLabelTitle (int band, const BandSettings& b, int selectedCount, bool isSelected)
{
    auto title = i18n::translate ("Band {n}", { { "n", juce::String (band + 1) } }) + "  "
               + bandTypeNames()[b.type];
    if (b.placement != placeStereo)
        title << "  " << placementNames()[b.placement];
    if (isSelected && selectedCount > 1)
        title << "   (" << i18n::translate ("{n} selected", { { "n", juce::String (selectedCount) } }) << ")";
    return title;
}

juce::String bandLabelDetails (const BandSettings& b, float liveGainDb)
{
    auto text = formatFrequency (b.freq, false);
    if (isGainType (b.type))
        text << "   " << formatDecibels (b.gain, 1, false);
    // The same rule as the Q knob: a 9 dB/oct shelf has a working Q, so its label shows it.
    if (bandUsesQ (b.type, b.slope))
        text << "   Q " << formatQ (b.q);
    if (slopeApplies (b.type))
        text << "   " << juce::String (b.slope) << " dB/oct";
    if (b.dynamic && isGainType (b.type))
        text << "   " << (b.spectral ? i18n::translate ("spectral")
                                     : "dyn " + formatDecibels (liveGainDb, 1, false));
    return text;
}

float bandLabelTextWidth (const juce::String& title, const juce::String& details)
{
    return std::ceil (std::max (theme::textWidth (theme::uiFont (12.5f, juce::Font::bold), title),
                                theme::textWidth (theme::uiFont (12.5f), details)));
}

// With a plot of 400 x 300 at the origin, a handle at (380, 30) and a text width of 100, the box
// is 120 wide: 394 + 120 passes 396, so x becomes 246, and y = -22 is above 4, so it becomes 44.
juce::Rectangle<float> placeBandLabel (juce::Point<float> handle, juce::Rectangle<float> plot, float textWidth) noexcept
{
    const float bw = textWidth + 20.0f;
    const float aw = std::max (plot.getWidth() - 8.0f, 0.0f), ax = plot.getX() + 4.0f;
    const float ah = std::max (plot.getHeight() - 8.0f, 0.0f), ay = plot.getY() + 4.0f;

    float x = handle.x + 14.0f;
    if (x + bw > ax + aw)
        x = handle.x - 14.0f - bw;
    float y = handle.y - 52.0f;
    if (y < ay)
        y = handle.y + 14.0f;
    y = std::min (y, ay + ah - 40.0f);

    // The upper limits never fall below the lower ones, which jlimit requires: in a plot smaller
    // than the box it starts at the 4 px margin and is cut to the room there is.
    x = juce::jlimit (ax, ax + std::max (aw - bw, 0.0f), x);
    y = juce::jlimit (ay, ay + std::max (ah - 40.0f, 0.0f), y);
    return { x, y, std::min (aw, bw), std::min (ah, 40.0f) };
}

juce::Rectangle<float> placeBandLabel (juce::Point<float> handle, juce::Rectangle<float> plot, float textWidth,
                                       const std::vector<juce::Rectangle<float>>& keepClear)
{
    constexpr float gap = 4.0f, handleReach = 13.0f; // a hovered handle with its selection ring
    const auto preferred = placeBandLabel (handle, plot, textWidth);
    const float bw = preferred.getWidth(), bh = preferred.getHeight();
    const float ax = plot.getX() + 4.0f, ay = plot.getY() + 4.0f;
    const float right = ax + std::max (std::max (plot.getWidth() - 8.0f, 0.0f) - bw, 0.0f);
    const float bottom = ay + std::max (std::max (plot.getHeight() - 8.0f, 0.0f) - bh, 0.0f);
    const auto handleBox = juce::Rectangle<float> (2.0f * handleReach, 2.0f * handleReach).withCentre (handle);

    for (const auto& area : keepClear)
    {
        // An empty area, or one the box does not touch, ends the search at once, and later areas
        // are not looked at. The loop goes on only when an area leaves no free place.
        if (area.isEmpty() || ! preferred.intersects (area))
            return preferred;

        // Beside the handle as usual, or just off the area on any side; the nearest to where
        // the box would go.
        const float xs[] { preferred.getX(), handle.x + 14.0f, handle.x - 14.0f - bw, area.getX() - gap - bw, area.getRight() + gap };
        const float ys[] { preferred.getY(), handle.y - 52.0f, handle.y + 14.0f, area.getY() - gap - bh, area.getBottom() + gap };
        std::optional<juce::Rectangle<float>> best;
        float bestDistance = 0.0f;
        for (const float y : ys)
            for (const float x : xs)
            {
                // Each candidate is pulled into the plot before it is tested, since that shift can
                // push it back onto the area or the handle.
                const juce::Rectangle<float> box (juce::jlimit (ax, right, x), juce::jlimit (ay, bottom, y), bw, bh);
                if (box.intersects (area) || box.intersects (handleBox))
                    continue;
                const float d = box.getPosition().getDistanceSquaredFrom (preferred.getPosition());
                // The strict comparison keeps the earlier candidate when two are equally far away,
                // so the order of xs and ys settles ties.
                if (! best.has_value() || d < bestDistance)
                {
                    best = box;
                    bestDistance = d;
                }
            }
        if (best.has_value())
            return *best;
    }
    return preferred;
}

} // namespace vorant
