/*
 * Paints a title and a dashed frame as a placeholder. Both areas are computed from the size alone,
 * and the text comes from the virtual paintedTitle(), so a subclass can change the wording without
 * touching paint().
 */
#include "StandInPanel.h"

#include "Drawing.h"
#include "Skins.h"

namespace vorant
{
using theme::Role;

StandInPanel::StandInPanel (juce::String englishTitle) : title (std::move (englishTitle))
{
    // Clicks pass through the panel itself but still reach its child components.
    setInterceptsMouseClicks (false, true);
}

juce::String StandInPanel::paintedTitle() const
{
    return title;
}

juce::Rectangle<float> StandInPanel::titleRow (int width, int height)
{
    return juce::Rectangle<float> (18.0f, 12.0f, (float) width - 50.0f, 22.0f)
        .getIntersection ({ (float) width, (float) height });
}

juce::Rectangle<float> StandInPanel::frameArea (int width, int height)
{
    // A panel of 300 x 200 gives a frame of 264 x 146 at (18, 42). The intersection turns negative
    // sizes of tiny panels into an empty rectangle.
    return juce::Rectangle<float> (18.0f, 42.0f, (float) width - 36.0f, (float) height - 54.0f)
        .getIntersection ({ (float) width, (float) height });
}

void StandInPanel::paint (juce::Graphics& g)
{
    theme::drawSectionLabel (g, paintedTitle(), titleRow (getWidth(), getHeight()),
                             theme::paletteColour (Role::text).withAlpha ((juce::uint8) 0xe6));

    const auto frame = frameArea (getWidth(), getHeight());
    if (frame.getWidth() < 8.0f || frame.getHeight() < 8.0f)
        return;

    const auto ink = theme::paletteColour (Role::ink);
    g.setColour (ink.withAlpha ((juce::uint8) 0x08));
    g.fillRoundedRectangle (frame, 8.0f);

    juce::Path outline;
    outline.addRoundedRectangle (frame.reduced (0.5f), 8.0f);
    g.setColour (ink.withAlpha ((juce::uint8) 0x1c));
    theme::strokeDashed (g, outline, 4.0f, 4.0f, 1.0f);
}
} // namespace vorant
