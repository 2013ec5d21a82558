#include "BandLabel.h"

#include "audio/FilterDesign.h"
#include "audio/ValueTexts.h"
#include "theme/Fonts.h"
#include "settings/Translations.h"

#include <algorithm>
#include <cmath>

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

    x = juce::jlimit (ax, ax + std::max (aw - bw, 0.0f), x);
    y = juce::jlimit (ay, ay + std::max (ah - 40.0f, 0.0f), y);
    return { x, y, std::min (aw, bw), std::min (ah, 40.0f) };
}

} // namespace vorant
