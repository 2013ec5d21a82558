#pragma once

#include "dsp/BandSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vorant
{

// The information box of the hovered or dragged band: its two lines of text and where the
// box goes, as pure functions so the rules are testable without a window.

/** "Band 3  Bell", with "  Left" for a placement other than Stereo and "   (4 selected)" when
    this band is one of several selected. Translated. */
juce::String bandLabelTitle (int band, const BandSettings& settings, int selectedCount, bool isSelected);

/** "1.00k   +3.0   Q 1.00": frequency, gain for the gain types, Q wherever it acts on the
    response (the same rule as the Q knob), the slope for the types that have one, and for a
    dynamic gain band "spectral" or "dyn" with the live gain. */
juce::String bandLabelDetails (const BandSettings& settings, float liveGainDb);

/** The text width the box is sized for: the title as it is drawn (bold 12.5) and the details
    (plain 12.5), whichever is wider; measuring the bold title in the plain font cut its end. */
float bandLabelTextWidth (const juce::String& title, const juce::String& details);

/** The box for a text width of textWidth next to the handle: right of it unless that passes the
    plot's right side (then left), 52 px above unless that leaves the plot (then below), always
    within the plot less 4 px on each side. */
juce::Rectangle<float> placeBandLabel (juce::Point<float> handle, juce::Rectangle<float> plot, float textWidth) noexcept;

/** As above, kept off what is drawn beneath it: the first of the areas to keep clear that the
    box can be kept off (the hint's box, then its text) decides, and where the box would lie on
    it, it goes to the nearest place beside or above or below it that covers neither it nor the
    handle, within the plot as above. Where no place is clear of any of them, as above. */
juce::Rectangle<float> placeBandLabel (juce::Point<float> handle, juce::Rectangle<float> plot, float textWidth,
                                       const std::vector<juce::Rectangle<float>>& keepClear);

} // namespace vorant
