#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorant::theme
{
/** The yellow of the input level meter's upper range (-6 dB), the same in every skin: the
    palette has no yellow, and the output meter uses cyan there instead. */
inline juce::Colour inputMeterYellow() { return juce::Colour (0xffe8e23a); }

/** colour darkened by factor (below 1): red, green and blue each multiplied by it and
    truncated, alpha kept. The dark ends of the meters' gradients. */
inline juce::Colour darkenedBy (juce::Colour colour, float factor)
{
    const auto scale = [factor] (juce::uint8 v) { return (juce::uint8) (int) ((float) v * factor); };
    return juce::Colour (scale (colour.getRed()), scale (colour.getGreen()), scale (colour.getBlue()), colour.getAlpha());
}
} // namespace vorant::theme
