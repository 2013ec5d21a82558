#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorant::theme
{
/** Sets colour on g (left set) and draws the pictogram of a preset category or genre,
    named by its English name (exact match), in the square centred in area. Unknown names,
    "Favorites" among them, draw the filled heart. */
void drawCategoryIcon (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area, juce::Colour colour);

/** The fixed colour of a category or genre by its English name (exact match); any other
    name gets the current accent moved a sixth of the way to white, so it follows the skin. */
juce::Colour categoryColour (const juce::String& name);

/** Stroke thickness of the pictograms at square side s: max(0.1 s, 1.3). */
float categoryStrokeThickness (float s);
} // namespace vorant::theme
